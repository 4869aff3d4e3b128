#pragma once

// The headset page's sound logic: the sound state, the equaliser band list, the custom
// curves, microphone and monitoring, and the voice changer, kept in step with the
// profile document and the audio configuration library.
//
// The page owns one CHeadsetSound. All its calls are made on the thread that owns the
// profile document (the UI thread). Library calls, the only ones that may block (an
// alsa-lib mixer call waits for a USB control transfer), go to the IAudioRunner as
// jobs; their follow-ups (state updates that depend on a write's result, start-up
// messages, the panel refresh after reading the current values) arrive later on the
// owner's thread. With CAudioWorker no call here waits on the sound system; with
// CInlineAudioRunner everything happens inside the call, in the order the operations
// describe, and the calls block as long as the library does.
//
// Which results wait for the library: StartAudio (messages), ReadCurrentValues (state
// and refresh), ToggleMicMute / ToggleMonitorMute / SetMicLevel / SetMonitorLevel
// (state and profile only after the write succeeded). Every other operation updates
// state, view and profile at once and sends its writes without waiting for them.
//
// The class keeps its own model of what the sound panels show (slider values, combo
// entries and selection, switches), so the operations take the user's input as
// arguments and never read the panels back.
//
// Profile writes: "the sound state goes to the profile" is WriteSoundState of the
// eight fields; "the profile is saved" is SaveCurrent.

#include "documents/CHs6533Profiledata.h"
#include "headset/HeadsetEqPresets.h"
#include "headset/IAudioRunner.h"
#include "headset/SoundPanelView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::headset {

// The eight fields of the sound state, in profile order.
enum SoundField : std::size_t {
  kMagicEnable = 0,
  kMagicType,
  kEqType,
  kCustomEqSeletIndex,
  kMicInSelect,
  kMicInValue,
  kMicMoniterSelect,
  kMicMoniterValue,
};

inline constexpr std::size_t kMaxCustomCurves = 20;

class CHeadsetSound {
public:
  // `view` may be null (nothing shown). All three must outlive the object.
  CHeadsetSound(documents::CHs6533Profiledata& profile, IAudioRunner& runner, SoundPanelView* view);
  ~CHeadsetSound();
  CHeadsetSound(const CHeadsetSound&) = delete;
  CHeadsetSound& operator=(const CHeadsetSound&) = delete;

  void SetView(SoundPanelView* view) { view_ = view; }

  // ---- life cycle ----
  // Audio start-up at the end of binding: load, init, devices, feature words, probe
  // and default. Messages "ConfLibInit called failed!" and "UpdateAPOAvailable
  // failed!" go to the view. `done` (may be empty) runs after it.
  void StartAudio(std::function<void()> done = {});
  // The sound part of loading a profile: state, band list and curve names from the
  // profile document (which the page has loaded).
  void LoadFromProfile();
  // Reads the current values from the library into the sound state, then refreshes
  // the panels; `done` runs after that (the page then starts its lighting worker).
  void ReadCurrentValues(std::function<void()> done = {});
  // Pushes the whole state into the view.
  void RefreshPanels();

  // ---- user operations (forwarded by the main window for a headset page) ----
  void SelectEqType(int type);
  // The user moved band slider `band` (0-9) to `value`.
  void ChangeBand(int band, std::int32_t value);
  // The user picked combo entry `index` (-1: no selection).
  void SelectCustomCurve(int index);
  // 1 saved, 0 name already used (show "message_text_5"), -1 refused.
  int SaveCustomCurve(const std::string& name);
  void DeleteCustomCurve();
  void ToggleMicMute();
  void SetMicLevel(std::int32_t percent);
  void ToggleMonitorMute();
  void SetMonitorLevel(std::int32_t percent);
  // `on` is the voice changer switch's new selection.
  void ToggleVoiceChanger(bool on);
  void SelectVoiceEffect(int effect);

  // ---- state, for the page and for tests ----
  const documents::SoundState& State() const { return state_; }
  const EqBands& Bands() const { return bands_; }
  const EqBands& Sliders() const { return sliders_; }
  const std::vector<std::string>& CurveNames() const { return names_; }
  int CurveSelection() const { return selection_; }
  std::int32_t MicMuteFlag() const { return micMute_; }
  std::int32_t MonitorMuteFlag() const { return monitorMute_; }
  bool CustomAreaEnabled() const { return customArea_; }

private:
  SoundPanelView& View() { return view_ != nullptr ? *view_ : nullView_; }
  std::int32_t& Field(SoundField f) { return state_[f]; }
  void StateToProfile();
  void SaveProfile();
  void ShowBands(const EqBands& bands);
  void ApplySelectedCurve();
  void ApplyReadout(const AudioReadout& readout);
  void ToggleMute(bool monitor);
  void SetLevel(bool monitor, std::int32_t percent);
  // Runs `job`; `done` runs afterwards unless this object is gone by then.
  void Submit(std::function<void(CHeadsetAudio&)> job, std::function<void()> done);

  documents::CHs6533Profiledata& profile_;
  IAudioRunner& runner_;
  SoundPanelView* view_;
  SoundPanelView nullView_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  documents::SoundState state_{};
  std::int32_t micMute_ = 0;
  std::int32_t monitorMute_ = 0;
  EqBands bands_{};
  EqBands sliders_{};
  std::vector<std::string> names_;
  int selection_ = -1;
  bool customArea_ = false;
};

} // namespace quorvex::headset
