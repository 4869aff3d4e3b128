#pragma once

// CQuorvexHS6533Device: the page of the headset (device type 7).
//
// Besides the base's picture and lighting state, the page keeps the headset's sound
// settings (equaliser, custom curves, microphone and monitoring, voice changer). They
// live in the sound system and in the profile document, not in the device: the sound
// logic (CHeadsetSound) keeps them in step through the audio configuration layer, whose
// calls run as jobs on the process-wide audio runner the main window hands over
// (SetAudioRunner). A page without one works on the profile's values alone, as on a
// system without the headset's sound card.
//
// The main window forwards the sound panels' actions to the page in front when it is a
// headset page; the operations read the panels (slider positions, combo selection, name
// edit) and hand the values to the sound logic.
//
// The headset reports device-side changes on its own collection: code 0x0401 arms the
// selector item's timer 1002 after 500 ms; other codes are ignored.
//
// Threads: as the base. Every call here is made on the UI thread; the sound logic's
// library calls run on the audio runner's thread and their results come back as tasks.

#include "devices/CQuorvexUSBDevice.h"
#include "devices/LightModeLists.h"
#include "documents/CHs6533Profiledata.h"
#include "headset/CAudioConfLib.h"
#include "headset/CHeadsetAudio.h"
#include "headset/CHeadsetSound.h"
#include "headset/CSoundPanelBinding.h"
#include "headset/HeadsetLightFrame.h"
#include "headset/IAudioRunner.h"
#include "lighting/CLightingWorker.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace quorvex::headset {

class CMagicControlUI;
class CVoice6533ControlUI;

// Window message the page sends the main window after reading the device light record;
// wParam is the headset's active profile.
inline constexpr std::uint32_t kMsgActiveProfile = 0x0D00;
// Window message the page sends the main window after a status read; wParam is the
// status block's profile byte.
inline constexpr std::uint32_t kMsgDeviceStatus = 0x0D01;
// The headset's re-read request arms timer 1002 after this long.
inline constexpr std::uint32_t kHeadsetSyncDelayMs = 500;
inline constexpr std::size_t kHeadsetStatusBytes = 6;
// Replace key of the light record write: a newer write replaces a queued one.
inline constexpr int kJobHeadsetLightWrite = 0x500;

class CQuorvexHS6533Device : public devices::CQuorvexUSBDevice, private lighting::ILightTarget {
public:
  CQuorvexHS6533Device();
  ~CQuorvexHS6533Device() override;

  std::string_view GetClass() const override;

  // Before BindPage. `runner` must outlive the page; null goes back to the page's own
  // stand-in, which finds no sound card.
  void SetAudioRunner(IAudioRunner* runner);
  // Modal messages of the audio start-up ("ConfLibInit called failed!", ...).
  void SetMessageHook(CSoundPanelBinding::MessageHook hook);

  // --- overrides ---
  // The picture, then the panels (BindControls), then the audio start-up.
  void BindPage() override;
  // Profile, panels, then the current values read from the sound system (the panels
  // show them once they arrive).
  void OnDeviceReady() override;
  void ReadProfileFiles() override;
  void LoadProfile() override;
  // The sound panels, then the hook (the lighting panel above the page).
  void RefreshPanels() override;
  // The headset's lighting modes and their device codes from the shipped light file
  // ("value" of each mode), and the user's custom names.
  void LoadLightModeLists() override;
  const devices::LightModeLists& GetModeLists() const { return lists_; }
  documents::CBasicProfiledata* ProfileDocument() override { return &profile_; }
  std::string GetProfileName() override { return profile_.GetProfilePath(); }
  void SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                    std::uint32_t w3) override;
  // Reads the six status bytes; the connection byte is set from the page's link, the
  // power indicator shows them and the main window hears kMsgDeviceStatus.
  void PollStatus() override;
  bool SupportsSyncLane(devices::SyncLane lane) const override;
  void OnDeviceSyncCode(devices::SyncLane lane, std::uint16_t code) override;

  // --- lights ---
  // Paints the picture's light buttons from the LED colours and sends the frame
  // (HeadsetLightFrame.h) on the page's frame thread: a new frame at once, an unchanged
  // one again only after kStreamRefresh. Nothing while host lighting is off.
  void PushLedFrame() override;
  // Reads the active profile and its light record from the headset, then tells the
  // main window the profile (kMsgActiveProfile).
  void OnDeviceSyncRequest() override;
  // Writes the light record of profile `page`; 1 when queued, 0 with the channel closed.
  int WriteSettings(int page, int value, int a, int b, int c) override;
  // The profile's lighting state into the page and into the light record.
  int ApplyProfile() override;
  // The preview's thread, started when the device is ready (null before).
  lighting::CLightingWorker* LightingWorker() const { return lighting_.get(); }
  // The device effect code of each lighting effect index (identity until set).
  void SetModeCodes(std::vector<std::uint8_t> codes) { modeCodes_ = std::move(codes); }
  const HeadsetLightRecord& LightRecord() const { return lightRecord_; }

  // --- binding ---
  // Finds the sound panels and the voice changer panel, tells them the page's type
  // and shows the sound state on them.
  virtual void BindControls();

  // --- sound operations, forwarded by the main window ---
  void SelectEqType(int type);
  void ChangeEqBand(int band);
  void SelectCustomCurve();
  // 1 saved, 0 the name is taken (the main window shows "message_text_5"), -1 refused.
  int SaveCustomCurve();
  void DeleteCustomCurve();
  void ToggleMicMute();
  void SetMicLevel();
  void ToggleMonitorMute();
  void SetMonitorLevel();
  void ToggleVoiceChanger();
  void SelectVoiceEffect(int effect);

  // --- state ---
  CHeadsetSound& Sound() { return *sound_; }
  documents::CHs6533Profiledata& Profile() { return profile_; }
  CVoice6533ControlUI* SoundPanel() const { return soundPanel_; }
  CMagicControlUI* VoicePanel() const { return voicePanel_; }
  const std::array<std::uint8_t, kHeadsetStatusBytes>& LastStatus() const { return status_; }

  // The sound state, band list and curve names from the loaded profile document, and
  // its lighting state.
  void TakeProfile() override;

private:
  // The lighting worker's view of the page (worker thread).
  lighting::LightTargetState ReadLightState() override;
  void WriteFrame(std::span<const lighting::LedColour> frame) override;
  void FrameReady() override {}
  // Hands the twelve reports of `frame` to the headset without waiting (any thread): a
  // changed frame (with `gapped`, not sooner than kMinFrameGap after the last one), an
  // unchanged one again once devices::kStreamRefresh has passed.
  void SendFrame(const HeadsetFrame& frame, bool gapped);
  // The effect parameters from the light record (effect, brightness, speed, colours)
  // and the lighting state (direction), for the worker; UI thread.
  void PublishLightParams();

  documents::CHs6533Profiledata profile_;
  // The stand-in audio side: a layer without a backend, run inline.
  CAudioConfLib noLibrary_{nullptr};
  CHeadsetAudio noAudio_{noLibrary_};
  CInlineAudioRunner inlineRunner_{noAudio_};
  IAudioRunner* runner_ = &inlineRunner_;
  CSoundPanelBinding view_;
  std::unique_ptr<CHeadsetSound> sound_;
  CVoice6533ControlUI* soundPanel_ = nullptr;
  CMagicControlUI* voicePanel_ = nullptr;
  std::array<std::uint8_t, kHeadsetStatusBytes> status_{};
  std::vector<std::uint8_t> modeCodes_ = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  devices::CLightModeListReader modeListReader_;
  devices::LightModeLists lists_;
  HeadsetLightRecord lightRecord_{};
  std::mutex frameLock_;
  HeadsetFrame lastFrame_{};                 // under frameLock_
  bool frameSent_ = false;                   // under frameLock_
  platform::Clock::TimePoint lastFrameAt_{}; // under frameLock_
  std::mutex paramsLock_;
  lighting::LightParams params_; // under paramsLock_
  std::unique_ptr<lighting::CLightingWorker> lighting_;
};

} // namespace quorvex::headset
