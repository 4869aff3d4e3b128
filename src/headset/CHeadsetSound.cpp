/*
 * Keeps the headset's sound settings in three places: the sound state and curve fields here, the
 * profile, and the panel view. User actions update view and state on the caller's thread and hand
 * library work to the runner through Submit; most apply their change at once, while mute and level
 * changes reach the state and profile only in the follow-up, once the write succeeded. Job lambdas
 * capture their inputs by value and pass results back through a shared_ptr that the follow-up also
 * holds.
 */
#include "headset/CHeadsetSound.h"

#include "documents/TextHelpers.h"

namespace quorvex::headset {
namespace {

EqBands ToBands(const std::vector<std::int32_t>& list) {
  EqBands bands{};
  // A shorter list leaves the remaining bands at zero and a longer one is cut to the band count: 7
  // values fill bands 0-6 and leave 7-9 at 0.
  for (std::size_t b = 0; b < bands.size() && b < list.size(); ++b) {
    bands[b] = list[b];
  }
  return bands;
}

std::vector<std::int32_t> ToList(const EqBands& bands) {
  return std::vector<std::int32_t>(bands.begin(), bands.end());
}

} // namespace

CHeadsetSound::CHeadsetSound(documents::CHs6533Profiledata& profile, IAudioRunner& runner,
                             SoundPanelView* view)
    : profile_(profile), runner_(runner), view_(view) {}

CHeadsetSound::~CHeadsetSound() = default;

void CHeadsetSound::Submit(std::function<void(CHeadsetAudio&)> job, std::function<void()> done) {
  std::function<void()> guarded;
  if (done) {
    // The follow-up holds only a weak reference to alive_, so one posted after this object is gone
    // finds it expired and does nothing; a job without a follow-up passes an empty function.
    guarded = [alive = std::weak_ptr<int>(alive_), done = std::move(done)] {
      if (!alive.expired()) {
        done();
      }
    };
  }
  runner_.Run(std::move(job), std::move(guarded));
}

void CHeadsetSound::StateToProfile() {
  profile_.WriteSoundState(state_);
}

void CHeadsetSound::SaveProfile() {
  profile_.SaveCurrent();
}

void CHeadsetSound::ShowBands(const EqBands& bands) {
  sliders_ = bands;
  for (int b = 0; b < kEqBandCount; ++b) {
    View().SetBand(b, bands[static_cast<std::size_t>(b)]);
  }
}

// ---- life cycle ----

void CHeadsetSound::StartAudio(std::function<void()> done) {
  auto result = std::make_shared<AudioStartUpResult>();
  Submit([result](CHeadsetAudio& audio) { *result = audio.StartUp(); },
         [this, result, done = std::move(done)] {
           if (result->initFailed) {
             View().ShowMessage("ConfLibInit called failed!");
           }
           for (int i = 0; i < result->featureFailures; ++i) {
             View().ShowMessage("UpdateAPOAvailable failed!");
           }
           if (done) {
             done();
           }
         });
}

void CHeadsetSound::LoadFromProfile() {
  state_ = profile_.ReadSoundState();
  const std::int32_t type = state_[kEqType];
  // A custom type reads the custom curve at the saved index, any other type the preset curve of
  // that type; the sliders start equal to the stored curve.
  bands_ = ToBands(type == kEqCustomType ? profile_.ReadCustomBands(state_[kCustomEqSeletIndex])
                                         : profile_.ReadPresetBands(type));
  sliders_ = bands_;
  names_ = profile_.ReadCustomEqNames();
  const std::int32_t index = state_[kCustomEqSeletIndex];
  selection_ = index >= 0 && static_cast<std::size_t>(index) < names_.size() ? index : -1;
  customArea_ = type == kEqCustomType;
  // The raw flags are the negations of the switches until the library says otherwise.
  micMute_ = state_[kMicInSelect] == 0 ? 1 : 0;
  // A switch value of 1 gives raw flag 0, and a switch of 0 gives raw flag 1.
  monitorMute_ = state_[kMicMoniterSelect] == 0 ? 1 : 0;
}

void CHeadsetSound::ReadCurrentValues(std::function<void()> done) {
  auto readout = std::make_shared<AudioReadout>();
  Submit([readout](CHeadsetAudio& audio) { *readout = audio.ReadCurrentValues(); },
         [this, readout, done = std::move(done)] {
           ApplyReadout(*readout);
           RefreshPanels();
           if (done) {
             done();
           }
         });
}

void CHeadsetSound::ApplyReadout(const AudioReadout& r) {
  const documents::SoundState before = state_;
  if (r.micMute) {
    micMute_ = *r.micMute;
    // The switch is the negation of the raw flag: a read mute of 1 sets kMicInSelect to 0.
    Field(kMicInSelect) = micMute_ == 0 ? 1 : 0;
  }
  if (r.micLevel) {
    Field(kMicInValue) = *r.micLevel;
  }
  if (r.monitorMute) {
    monitorMute_ = *r.monitorMute;
    Field(kMicMoniterSelect) = monitorMute_ == 0 ? 1 : 0;
  }
  if (r.monitorLevel) {
    Field(kMicMoniterValue) = *r.monitorLevel;
  }
  if (r.magicEnable) {
    Field(kMagicEnable) = *r.magicEnable;
  }
  if (r.magicType) {
    Field(kMagicType) = *r.magicType;
  }
  // The profile follows the sound state whenever a field changes; it is saved with
  // the next change the user makes.
  if (state_ != before) {
    StateToProfile();
  }
}

void CHeadsetSound::RefreshPanels() {
  SoundPanelView& v = View();
  v.ShowVoiceChanger(state_[kMagicEnable] != 0);
  v.ShowVoiceEffect(state_[kMagicType] >= 1 && state_[kMagicType] <= 4 ? state_[kMagicType] : 0);
  v.SetMicSwitch(state_[kMicInSelect] != 0);
  v.SetMicLevel(state_[kMicInValue]);
  v.SetMonitorSwitch(state_[kMicMoniterSelect] != 0);
  v.SetMonitorLevel(state_[kMicMoniterValue]);
  v.ShowEqType(state_[kEqType]);
  v.SetCustomNames(names_);
  v.SelectCustomCurve(selection_);
  customArea_ = state_[kEqType] == kEqCustomType;
  v.EnableCustomArea(customArea_);
  ShowBands(bands_);
}

// ---- equaliser ----

void CHeadsetSound::SelectEqType(int type) {
  // The custom type sends a curve only when a custom curve is selected, since ApplySelectedCurve
  // returns early otherwise; the state is still written and saved.
  if (type == kEqCustomType) {
    Field(kEqType) = kEqCustomType;
    View().ShowEqType(kEqCustomType);
    customArea_ = true;
    View().EnableCustomArea(true);
    ApplySelectedCurve();
    StateToProfile();
    SaveProfile();
    return;
  }
  // Types outside the presets are ignored before any state changes.
  if (type < 1 || type > kEqPresetCount) {
    return;
  }
  const EqBands& preset = kEqPresetBands[static_cast<std::size_t>(type - 1)];
  // The preset write is queued without a follow-up, so the state, view and profile below change
  // whether or not it succeeds.
  Submit([preset](CHeadsetAudio& audio) { audio.WriteCurve(preset); }, {});
  bands_ = preset;
  ShowBands(preset);
  Field(kEqType) = type;
  View().ShowEqType(type);
  customArea_ = false;
  View().EnableCustomArea(false);
  StateToProfile();
  profile_.WritePresetBands(type, ToList(bands_));
  SaveProfile();
}

void CHeadsetSound::ChangeBand(int band, std::int32_t value) {
  if (band < 0 || band >= kEqBandCount) {
    return;
  }
  // Only the sliders move; bands_ keeps the stored curve until SaveCustomCurve copies the sliders
  // into it.
  sliders_[static_cast<std::size_t>(band)] = value;
  if (state_[kEqType] != kEqCustomType) {
    // The moved curve is the user's own from now on, but the profile keeps the preset
    // until the curve is saved.
    Field(kEqType) = kEqCustomType;
    View().ShowEqType(kEqCustomType);
    // Leaving a preset drops the custom selection, so a later save without a name returns -1 until
    // a curve is picked.
    selection_ = -1;
    View().SelectCustomCurve(-1);
    customArea_ = true;
    View().EnableCustomArea(true);
  }
  Submit([band, value](CHeadsetAudio& audio) { audio.WriteBand(band, value); }, {});
}

void CHeadsetSound::SelectCustomCurve(int index) {
  // An out-of-range index sets no selection, and ApplySelectedCurve then does nothing.
  selection_ = index >= 0 && static_cast<std::size_t>(index) < names_.size() ? index : -1;
  ApplySelectedCurve();
}

void CHeadsetSound::ApplySelectedCurve() {
  if (selection_ < 0) {
    return;
  }
  bands_ = ToBands(profile_.ReadCustomBands(selection_));
  const EqBands curve = bands_;
  Submit([curve](CHeadsetAudio& audio) { audio.WriteCurve(curve); }, {});
  ShowBands(curve);
  Field(kCustomEqSeletIndex) = selection_;
  StateToProfile();
  SaveProfile();
}

int CHeadsetSound::SaveCustomCurve(const std::string& name) {
  if (name.empty()) {
    // An empty name overwrites the selected curve with the sliders and returns 1; with no
    // selection it returns -1.
    if (selection_ < 0) {
      return -1;
    }
    bands_ = sliders_;
    Field(kCustomEqSeletIndex) = selection_;
    StateToProfile();
    profile_.WriteCustomBands(selection_, ToList(bands_));
    SaveProfile();
    return 1;
  }
  // A full list returns -1 before names are compared, so a duplicate name on a full list also gets
  // -1; otherwise a duplicate, ignoring case, returns 0.
  if (names_.size() >= kMaxCustomCurves) {
    return -1;
  }
  for (const std::string& existing : names_) {
    if (documents::EqualsIgnoringCase(existing, name)) {
      return 0;
    }
  }
  names_.push_back(name);
  View().SetCustomNames(names_);
  bands_ = sliders_;
  // The new curve goes to the end, so its index is the new list size minus one: a third name gets
  // index 2.
  selection_ = static_cast<int>(names_.size()) - 1;
  Field(kCustomEqSeletIndex) = selection_;
  View().SelectCustomCurve(selection_);
  StateToProfile();
  profile_.WriteCustomBands(selection_, ToList(bands_));
  profile_.WriteCustomEqNames(names_);
  SaveProfile();
  return 1;
}

void CHeadsetSound::DeleteCustomCurve() {
  if (selection_ < 0 || static_cast<std::size_t>(selection_) >= names_.size()) {
    return;
  }
  const auto removed = static_cast<std::size_t>(selection_);
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(removed));
  // Curves are stored by position: move the later ones down so that every remaining
  // name keeps its own bands.
  for (std::size_t i = removed; i < names_.size(); ++i) {
    // With A, B and C stored and B deleted, the bands of index 2 are copied to index 1 and the
    // loop ends, so A and C keep their own curves.
    profile_.WriteCustomBands(static_cast<int>(i),
                              profile_.ReadCustomBands(static_cast<int>(i + 1)));
  }
  View().SetCustomNames(names_);
  if (names_.empty()) {
    selection_ = -1;
    View().SelectCustomCurve(-1);
    // With no custom curve left, the type falls back to preset 1 and its stored bands are shown;
    // no curve is sent to the headset here.
    Field(kEqType) = 1;
    View().ShowEqType(1);
    StateToProfile();
    bands_ = ToBands(profile_.ReadPresetBands(1));
    ShowBands(bands_);
    customArea_ = false;
    View().EnableCustomArea(false);
  } else {
    // Otherwise the first remaining curve is selected and shown, also without a library write.
    Field(kCustomEqSeletIndex) = 0;
    selection_ = 0;
    View().SelectCustomCurve(0);
    StateToProfile();
    bands_ = ToBands(profile_.ReadCustomBands(0));
    ShowBands(bands_);
  }
  // Written in both cases: otherwise the last deleted name would come back with the
  // next load of the profile.
  profile_.WriteCustomEqNames(names_);
  SaveProfile();
}

// ---- microphone and monitoring ----

void CHeadsetSound::ToggleMute(bool monitor) {
  std::int32_t& raw = monitor ? monitorMute_ : micMute_;
  // The raw flag and the switch flip at once; the state field and profile change only in the
  // follow-up, and only when the write returned kAudioOk.
  raw = raw == 0 ? 1 : 0;
  const std::int32_t flag = raw;
  if (monitor) {
    View().SetMonitorSwitch(flag == 0);
  } else {
    View().SetMicSwitch(flag == 0);
  }
  auto result = std::make_shared<int>(kAudioNotLoaded);
  const char* name = monitor ? "AAMuteControl" : "MuteControl";
  Submit([result, name, flag](
             CHeadsetAudio& audio) { *result = audio.WriteInt(AudioFlow::kRecording, name, flag); },
         [this, result, monitor, flag] {
           if (*result != kAudioOk) {
             return;
           }
           Field(monitor ? kMicMoniterSelect : kMicInSelect) = flag == 0 ? 1 : 0;
           StateToProfile();
           SaveProfile();
         });
}

void CHeadsetSound::SetLevel(bool monitor, std::int32_t percent) {
  auto result = std::make_shared<int>(kAudioNotLoaded);
  const char* name = monitor ? "AAVolumeScalarControl" : "VolumeScalarControl";
  // Parameter -1 for the microphone and 0 for monitoring match the buffers ReadCurrentValues reads
  // the levels with; percent 45 is written as 0.45f.
  const std::int32_t parameter = monitor ? 0 : -1;
  const float level = static_cast<float>(percent) / 100.0f;
  Submit([result, name, level,
          parameter](CHeadsetAudio& audio) { *result = audio.WriteLevel(name, level, parameter); },
         [this, result, monitor, percent] {
           if (*result != kAudioOk) {
             return;
           }
           Field(monitor ? kMicMoniterValue : kMicInValue) = percent;
           StateToProfile();
           SaveProfile();
         });
}

void CHeadsetSound::ToggleMicMute() {
  ToggleMute(false);
}
void CHeadsetSound::SetMicLevel(std::int32_t percent) {
  SetLevel(false, percent);
}
void CHeadsetSound::ToggleMonitorMute() {
  ToggleMute(true);
}
void CHeadsetSound::SetMonitorLevel(std::int32_t percent) {
  SetLevel(true, percent);
}

// ---- voice changer ----

void CHeadsetSound::ToggleVoiceChanger(bool on) {
  View().EnableEffectOptions(on);
  const std::int32_t a = on ? 1 : 0;
  Submit(
      [a](CHeadsetAudio& audio) {
        audio.WriteInt(AudioFlow::kRecording, "Enable_MAGICVOICE", a);
        if (a == 1) {
          // Turning the changer on also writes Enable_MICECHO = 0; turning it off writes only the
          // enable flag.
          audio.WriteInt(AudioFlow::kRecording, "Enable_MICECHO", 0);
        }
      },
      {});
  // State and profile change without waiting for the results of the writes.
  Field(kMagicEnable) = a;
  StateToProfile();
  SaveProfile();
}

void CHeadsetSound::SelectVoiceEffect(int effect) {
  // 0 is "no option"; values past the four effects would reach the driver as
  // selections it does not have.
  if (effect < 1 || effect > 4) {
    return;
  }
  Submit(
      [effect](CHeadsetAudio& audio) {
        audio.WriteInt(AudioFlow::kRecording, "MagicVoice_Selection", effect - 1);
      },
      {});
  Field(kMagicType) = effect;
  View().ShowVoiceEffect(effect);
  StateToProfile();
  SaveProfile();
}

} // namespace quorvex::headset
