#include "headset/CQuorvexHS6533Device.h"

#include "devices/DeviceInfo.h"
#include "headset/CMagicControlUI.h"
#include "headset/CVoice6533ControlUI.h"
#include "link/Commands.h"
#include "platform/DebugOutput.h"

#include <cstring>

namespace quorvex::headset {

CQuorvexHS6533Device::CQuorvexHS6533Device()
    : sound_(std::make_unique<CHeadsetSound>(profile_, inlineRunner_, &view_)) {
  SetDeviceType(devices::kTypeHeadset6533, 0);
}

CQuorvexHS6533Device::~CQuorvexHS6533Device() {
  // The listener and the device worker may still reach the page: they end first.
  StopSyncWorkers();
  CloseChannel();
}

std::string_view CQuorvexHS6533Device::GetClass() const {
  return "QuorvexHS6533Device";
}

void CQuorvexHS6533Device::SetAudioRunner(IAudioRunner* runner) {
  runner_ = runner != nullptr ? runner : &inlineRunner_;
  // Nothing has reached the sound logic before binding; a new runner means a fresh one.
  sound_ = std::make_unique<CHeadsetSound>(profile_, *runner_, &view_);
}

void CQuorvexHS6533Device::SetMessageHook(CSoundPanelBinding::MessageHook hook) {
  view_.SetMessageHook(std::move(hook));
}

// --- binding and life cycle ---

void CQuorvexHS6533Device::BindPage() {
  CQuorvexUSBDevice::BindPage();
  BindControls();
  sound_->StartAudio();
}

void CQuorvexHS6533Device::BindControls() {
  soundPanel_ = dynamic_cast<CVoice6533ControlUI*>(FindInPage("Voice6533ControlItem"));
  voicePanel_ = dynamic_cast<CMagicControlUI*>(FindInPage("MagicControlItem"));
  if (soundPanel_ != nullptr) {
    soundPanel_->SetDeviceType(GetDeviceType());
  }
  if (voicePanel_ != nullptr) {
    voicePanel_->SetDeviceType(GetDeviceType());
  }
  view_.Bind(soundPanel_, voicePanel_);
}

void CQuorvexHS6533Device::OnDeviceReady() {
  LoadProfile();
  // The panels show the profile at once and the sound system's values when they come.
  RefreshPanels();
  sound_->ReadCurrentValues();
}

void CQuorvexHS6533Device::ReadProfileFiles() {
  if (OpenModelProfile(profile_)) {
    const std::string folder = GetUserDataFolder();
    profile_.SetLightLibraryPath(folder + "vimor_light.config");
  }
}

void CQuorvexHS6533Device::LoadProfile() {
  ReadProfileFiles();
  TakeProfile();
}

void CQuorvexHS6533Device::TakeProfile() {
  MutableLightInfo() = profile_.ReadLightInfo();
  sound_->LoadFromProfile();
}

void CQuorvexHS6533Device::RefreshPanels() {
  sound_->RefreshPanels();
}

void CQuorvexHS6533Device::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                        std::uint32_t w3) {
  CQuorvexUSBDevice::SetLightInfo(w0, w1, w2, w3);
  profile_.WriteLightInfo(GetLightInfoRecord());
}

// --- device status and device-side requests ---

void CQuorvexHS6533Device::PollStatus() {
  auto block = std::make_shared<std::array<std::uint8_t, kHeadsetStatusBytes>>();
  link::CDeviceChannel* channel = &GetChannel();
  PostDeviceJob({devices::kJobStatusPoll, "headset status",
                 [channel, block] {
                   return link::CMD_READ_STATUS(*channel, block->data(), block->size(), 0);
                 },
                 [this, block](int result) {
                   if (result != link::kResultSuccess) {
                     return;
                   }
                   status_ = *block;
                   status_[3] = IsWireless() ? 1 : 0;
                   if (devices::IDevicePowerIndicator* power = GetPowerIndicator()) {
                     power->ShowPowerStatus(status_.data(), status_.size());
                   }
                   SendToMainWindow(kMsgDeviceStatus, status_[4], 0);
                 }});
}

bool CQuorvexHS6533Device::SupportsSyncLane(devices::SyncLane lane) const {
  return lane == devices::SyncLane::kDirect;
}

void CQuorvexHS6533Device::OnDeviceSyncCode(devices::SyncLane /*lane*/, std::uint16_t code) {
  platform::DebugOutput("接收到自动添加设备的同步信息要求  TEST");
  if (code == devices::kSyncCodeRequest) {
    RequestDeviceSync(kHeadsetSyncDelayMs);
  }
}

// --- sound operations ---

void CQuorvexHS6533Device::SelectEqType(int type) {
  sound_->SelectEqType(type);
}

void CQuorvexHS6533Device::ChangeEqBand(int band) {
  // A band's level may be negative, so the slider's presence is asked for, not read.
  if (soundPanel_ != nullptr && soundPanel_->HasBand(band)) {
    sound_->ChangeBand(band, soundPanel_->GetBand(band));
  }
}

void CQuorvexHS6533Device::SelectCustomCurve() {
  sound_->SelectCustomCurve(soundPanel_ != nullptr ? soundPanel_->CurveSelection() : -1);
}

int CQuorvexHS6533Device::SaveCustomCurve() {
  const std::string name = soundPanel_ != nullptr ? soundPanel_->GetNameText() : std::string();
  const int result = sound_->SaveCustomCurve(name);
  if (result == 1 && soundPanel_ != nullptr) {
    soundPanel_->SetNameText({});
  }
  return result;
}

void CQuorvexHS6533Device::DeleteCustomCurve() {
  sound_->DeleteCustomCurve();
}

void CQuorvexHS6533Device::ToggleMicMute() {
  sound_->ToggleMicMute();
}

void CQuorvexHS6533Device::SetMicLevel() {
  if (soundPanel_ != nullptr && soundPanel_->GetMicLevel() >= 0) {
    sound_->SetMicLevel(soundPanel_->GetMicLevel());
  }
}

void CQuorvexHS6533Device::ToggleMonitorMute() {
  sound_->ToggleMonitorMute();
}

void CQuorvexHS6533Device::SetMonitorLevel() {
  if (soundPanel_ != nullptr && soundPanel_->GetMonitorLevel() >= 0) {
    sound_->SetMonitorLevel(soundPanel_->GetMonitorLevel());
  }
}

void CQuorvexHS6533Device::ToggleVoiceChanger() {
  sound_->ToggleVoiceChanger(voicePanel_ != nullptr && voicePanel_->VoiceChangerSelected());
}

void CQuorvexHS6533Device::SelectVoiceEffect(int effect) {
  sound_->SelectVoiceEffect(effect);
}

} // namespace quorvex::headset
