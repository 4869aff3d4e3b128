#include "headset/CQuorvexHS6533Device.h"

#include "devices/DeviceInfo.h"
#include "headset/CMagicControlUI.h"
#include "headset/CVoice6533ControlUI.h"
#include "link/Commands.h"
#include "platform/DebugOutput.h"
#include "ui/Control.h"

#include <algorithm>

namespace quorvex::headset {

namespace {
// The headset's frames come at most this often (twelve reports each; the eye sees no
// difference, the USB link and the CPU do): its lighting worker looks once per gap, and
// frames from the window's thread keep to it. An unchanged frame goes again once a second.
constexpr std::chrono::milliseconds kMinFrameGap{33};
// A frame the kernel has not taken by then is dropped; the next one follows.
constexpr std::uint32_t kFrameWriteTimeoutMs = 100;
} // namespace

CQuorvexHS6533Device::CQuorvexHS6533Device()
    : sound_(std::make_unique<CHeadsetSound>(profile_, inlineRunner_, &view_)) {
  SetDeviceType(devices::kTypeHeadset6533, 0);
}

CQuorvexHS6533Device::~CQuorvexHS6533Device() {
  // The workers may still reach the page: they end first.
  if (lighting_ != nullptr) {
    lighting_->Stop();
  }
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
  if (lighting_ == nullptr) {
    lighting_ = std::make_unique<lighting::CLightingWorker>(
        static_cast<lighting::ILightTarget&>(*this), lighting::LightFamily::kHeadset, GetLedCount(),
        *PageClock());
    // Its frames go out at most every kMinFrameGap: no step needs to be looked at sooner.
    lighting_->SetFrameGap(kMinFrameGap);
  }
  PublishLightParams();
  lighting_->Start();
}

void CQuorvexHS6533Device::ReadProfileFiles() {
  if (OpenModelProfile(profile_)) {
    const std::string folder = GetUserDataFolder();
    profile_.SetLightLibraryPath(folder + "vimor_light.config");
  }
}

void CQuorvexHS6533Device::LoadProfile() {
  ReadProfileFiles();
  LoadLightModeLists();
  TakeProfile();
}

void CQuorvexHS6533Device::LoadLightModeLists() {
  modeListReader_.Load(GetDefaultDataFolder(), GetUserDataFolder(), GetLightListIndex(), lists_);
  if (!lists_.codes.empty()) {
    modeCodes_.clear();
    for (const int code : lists_.codes) {
      modeCodes_.push_back(static_cast<std::uint8_t>(std::clamp(code, 0, 255)));
    }
  }
}

void CQuorvexHS6533Device::TakeProfile() {
  ApplyProfile();
  sound_->LoadFromProfile();
}

void CQuorvexHS6533Device::RefreshPanels() {
  sound_->RefreshPanels();
  RunRefreshPanelsHook();
}

void CQuorvexHS6533Device::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                        std::uint32_t w3) {
  CQuorvexUSBDevice::SetLightInfo(w0, w1, w2, w3);
  profile_.WriteLightInfo(GetLightInfoRecord());
  ApplyLightInfo(lightRecord_, GetLightInfoRecord());
  PublishLightParams();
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

// --- lights ---

void CQuorvexHS6533Device::PushLedFrame() {
  if (!IsHostLighting()) {
    return;
  }
  const std::vector<devices::LedColour> leds = SnapshotLeds();
  for (std::size_t i = 0; IsPictureShown() && i < leds.size(); ++i) {
    ui::CControlUI* button = GetLightButton(static_cast<int>(i));
    if (button != nullptr && button->IsVisible()) {
      if (auto* light = dynamic_cast<devices::IDeviceLightButton*>(button)) {
        light->SetLight(devices::PackPictureColour(leds[i].red, leds[i].green, leds[i].blue),
                        leds[i].alpha, true);
      }
    }
  }
  // The base's record of the frame tells the selector item whether the picture changed.
  auto& shown = LedStreamBuffer();
  shown.fill(0);
  for (std::size_t i = 0; i < leds.size() && 3 * i + 2 < shown.size(); ++i) {
    shown[3 * i] = static_cast<std::uint8_t>((leds[i].red * leds[i].alpha) >> 8);
    shown[3 * i + 1] = static_cast<std::uint8_t>((leds[i].green * leds[i].alpha) >> 8);
    shown[3 * i + 2] = static_cast<std::uint8_t>((leds[i].blue * leds[i].alpha) >> 8);
  }
  FinishLedFrame(std::min(3 * leds.size(), shown.size()), false);
  // Frames the lighting worker made went out from its thread already (WriteFrame); this
  // sends what others wrote (synchronised lighting) and the keep-alive frame.
  SendFrame(EncodeHeadsetFrame(leds), true);
}

void CQuorvexHS6533Device::SendFrame(const HeadsetFrame& frame, bool gapped) {
  if (!IsChannelOpen()) {
    return;
  }
  const platform::Clock::TimePoint now = PageClock()->Now();
  // One sender at a time, so frames reach the lane in the order they were decided on.
  std::lock_guard lock(frameLock_);
  const bool changed = !frameSent_ || frame != lastFrame_;
  const auto wait = !changed ? platform::Clock::Duration(devices::kStreamRefresh)
                             : (gapped ? platform::Clock::Duration(kMinFrameGap)
                                       : platform::Clock::Duration::zero());
  if (frameSent_ && now - lastFrameAt_ < wait) {
    return;
  }
  // A frame never waits for a command or the device: while a command holds the channel,
  // or the lane still sends the last frame, this one is dropped (and goes out with the
  // next frame or the refresh).
  link::CDeviceChannel& channel = GetChannel();
  std::unique_lock command(channel.commandLock(), std::try_to_lock);
  if (channel.busy() || !command.owns_lock()) {
    platform::DebugOutput("放弃灯光数据");
    return;
  }
  // The twelve reports in one trip to the node's write lane; nobody waits for the kernel
  // and the results are not acted on: the next frame follows soon.
  static_assert(sizeof(HeadsetFrame) == kHeadsetFrameReports * kHeadsetFrameReportBytes);
  if (channel.transportA().offerReports(reinterpret_cast<const std::uint8_t*>(frame.data()),
                                        kHeadsetFrameReportBytes, frame.size(),
                                        kFrameWriteTimeoutMs)) {
    lastFrame_ = frame;
    frameSent_ = true;
    lastFrameAt_ = now;
  }
}

void CQuorvexHS6533Device::OnDeviceSyncRequest() {
  auto read = std::make_shared<std::pair<std::uint8_t, HeadsetLightRecord>>();
  PostDeviceJob({devices::kJobUnique, "headset light record",
                 [channel = &GetChannel(), read] {
                   int result = link::CMD_READ_SETTINGS(*channel, &read->first, 1, 0);
                   if (result != link::kResultSuccess) {
                     return result;
                   }
                   return link::CMD_READ_SETTINGS(*channel, read->second.data(),
                                                  read->second.size(),
                                                  HeadsetLightRecordAddress(read->first));
                 },
                 [this, read](int result) {
                   if (result != link::kResultSuccess) {
                     return;
                   }
                   lightRecord_ = DecodeHeadsetLightRecord(read->second, read->first, modeCodes_);
                   PublishLightParams();
                   SendToMainWindow(kMsgActiveProfile, read->first, 0);
                 }});
}

int CQuorvexHS6533Device::WriteSettings(int page, int /*value*/, int /*a*/, int /*b*/, int /*c*/) {
  const auto bytes = EncodeHeadsetLightRecord(lightRecord_, modeCodes_);
  const std::uint16_t address = HeadsetLightRecordAddress(page);
  return PostDeviceJob({kJobHeadsetLightWrite, "headset light record write",
                        [channel = &GetChannel(), bytes, address] {
                          int result = link::CMD_BEGIN(*channel);
                          if (result == link::kResultSuccess) {
                            result = link::CMD_WRITE_SETTINGS(*channel, bytes.data(), bytes.size(),
                                                              address);
                          }
                          link::CMD_END(*channel);
                          return result;
                        },
                        nullptr})
             ? 1
             : 0;
}

int CQuorvexHS6533Device::ApplyProfile() {
  MutableLightInfo() = profile_.ReadLightInfo();
  ApplyLightInfo(lightRecord_, GetLightInfoRecord());
  PublishLightParams();
  if (lighting_ != nullptr) {
    lighting_->LoadEffects(profile_.ReadLedEffects());
    lighting_->LoadSequence(profile_.ReadEffectSequence());
  }
  return 1;
}

void CQuorvexHS6533Device::PublishLightParams() {
  lighting::LightParams params = GetLightInfoRecord();
  params.selectItem = lightRecord_[1];
  params.light = lightRecord_[2];
  params.speed = lightRecord_[3];
  params.multiColor = lightRecord_[5];
  params.red = lightRecord_[6];
  params.green = lightRecord_[7];
  params.blue = lightRecord_[8];
  {
    std::lock_guard lock(paramsLock_);
    params_ = params;
  }
  if (lighting_ != nullptr) {
    lighting_->Kick();
  }
}

lighting::LightTargetState CQuorvexHS6533Device::ReadLightState() {
  lighting::LightTargetState state;
  {
    std::lock_guard lock(paramsLock_);
    state.params = params_;
  }
  state.ready = IsChannelOpen();
  state.synchronised = GetChannel().lightingSync();
  return state;
}

void CQuorvexHS6533Device::WriteFrame(std::span<const lighting::LedColour> frame) {
  // The headset's frame goes out from here, so the device's lights do not wait for the
  // window's thread (which has nothing to do while the picture is not shown).
  const bool host = IsHostLighting();
  HeadsetFrame encoded{};
  {
    std::lock_guard lock(LedLock());
    std::vector<devices::LedColour>& list = Leds();
    std::copy_n(frame.begin(), std::min(frame.size(), list.size()), list.begin());
    if (host) {
      encoded = EncodeHeadsetFrame(list);
    }
  }
  if (host) {
    SendFrame(encoded, false);
  }
  if (IsPictureShown()) {
    // Setting LED 0 to what it now holds tells the selector item that a frame waits.
    const auto [rgba, flags] = GetLedColour(0);
    SetLedColour(0, rgba, flags);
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
