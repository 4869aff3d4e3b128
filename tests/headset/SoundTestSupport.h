/*
 * Builds the headset sound stack over a scripted backend. The constructor writes a one-device
 * profile into a temporary folder and loads it. The backend is wired through CAudioConfLib and
 * CHeadsetAudio into an inline runner, and from there into CHeadsetSound, which reports to
 * RecordingView. Tests script reads, failures and write results on backend_ first, then call
 * StartUp, which replays the page's order: reload profile, start audio, load profile state, read
 * device values. Saved and its helpers re-read the file, so they show only what was actually
 * written.
 */
#pragma once

// A headset sound fixture over the scripted backend: profile file in a temporary
// folder, library, audio side run inline, and a view that records what it is shown.

#include "documents/CHs6533Profiledata.h"
#include "documents/JsonHelpers.h"
#include "headset/CAudioConfLib.h"
#include "headset/CFakeAudioBackend.h"
#include "headset/CHeadsetAudio.h"
#include "headset/CHeadsetSound.h"
#include "headset/IAudioRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::headset::test {

// Keeps the last value passed to each view call. Messages accumulate in order. The defaults of -1
// and -2 show that a setter was never called.
class RecordingView : public SoundPanelView {
public:
  void ShowEqType(int type) override { eqType = type; }
  void SetBand(int band, std::int32_t value) override {
    bands[static_cast<std::size_t>(band)] = value;
  }
  void EnableCustomArea(bool enabled) override { customArea = enabled; }
  void SetCustomNames(const std::vector<std::string>& list) override { names = list; }
  void SelectCustomCurve(int index) override { selection = index; }
  void SetMicSwitch(bool on) override { micSwitch = on; }
  void SetMonitorSwitch(bool on) override { monitorSwitch = on; }
  void ShowVoiceEffect(int effect) override { voiceEffect = effect; }
  void EnableEffectOptions(bool enabled) override { effectOptions = enabled; }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }

  int eqType = -1;
  EqBands bands{};
  bool customArea = false;
  std::vector<std::string> names;
  // The default is -2, so it differs from the -1 that the sound logic sends when no curve is
  // selected.
  int selection = -2;
  bool micSwitch = false;
  bool monitorSwitch = false;
  int voiceEffect = -1;
  bool effectOptions = false;
  std::vector<std::string> messages;
};

// Sound state of the fixture's profile: voice changer off with effect 2, preset 3,
// microphone on at 40, monitoring muted at 25.
inline constexpr const char* kProfileEntry = R"({"SystemSetStages": {
    "MagicEnable": 0, "MagicType": 2, "EqType": 3, "CustomEqSeletIndex": 0,
    "MicInSelect": 1, "MicInValue": 40, "MicMoniterSelect": 0, "MicMoniterValue": 25}})";

class SoundFixture : public ::testing::Test {
protected:
  SoundFixture() {
    quorvex::test::WriteTextFile(path_, std::string("{\"Device\": [") + kProfileEntry + "]}");
    profile_.SetProfilePath(path_);
    profile_.LoadCurrent(path_);
    // Both flows start with seven zero feature fields, which leaves the voice-changer state unread
    // unless a test scripts otherwise.
    backend_->SetReadText(AudioFlow::kPlayback, "GetSupportFeature", "0,0,0,0,0,0,0");
    backend_->SetReadText(AudioFlow::kRecording, "GetSupportFeature", "0,0,0,0,0,0,0");
  }

  // Binding and device-ready as the page runs them.
  void StartUp() {
    // Reloading first makes each StartUp begin from the saved file. The device reads come last, so
    // they override the profile values.
    profile_.LoadCurrent(path_);
    sound_.StartAudio();
    sound_.LoadFromProfile();
    sound_.ReadCurrentValues();
  }

  // The device element as saved in the profile file.
  Json::Value Saved() const {
    // The file is read fresh on every call, so the result reflects writes made to disk and not
    // in-memory state.
    const Json::Value doc = documents::ReadJsonDocument(path_);
    return doc["Device"][0];
  }
  std::int32_t SavedField(const char* key) const { return Saved()["SystemSetStages"][key].asInt(); }
  // Collects each band's "value" in file order.
  std::vector<std::int32_t> SavedCurve(const char* section, int index) const {
    std::vector<std::int32_t> bands;
    const Json::Value saved = Saved();
    for (const Json::Value& band : saved[section][index]) {
      bands.push_back(band["value"].asInt());
    }
    return bands;
  }

  // Members are built in declaration order, and the order matters: path_ needs dir_, library_
  // needs backend_, and sound_ needs profile_, runner_ and view_, all declared before it.
  quorvex::test::TempDir dir_;
  std::string path_ = dir_.File("p.Json");
  std::shared_ptr<CFakeAudioBackend> backend_ = std::make_shared<CFakeAudioBackend>();
  CAudioConfLib library_{backend_};
  CHeadsetAudio audio_{library_};
  CInlineAudioRunner runner_{audio_};
  documents::CHs6533Profiledata profile_;
  RecordingView view_;
  CHeadsetSound sound_{profile_, runner_, &view_};
};

// Returns the integer field of each recorded write to that flow and name, in call order.
inline std::vector<std::int32_t> IntWrites(const CFakeAudioBackend& backend, AudioFlow flow,
                                           const std::string& name) {
  std::vector<std::int32_t> values;
  for (const AudioValue& v : backend.Writes(flow, name)) {
    values.push_back(v.integer);
  }
  return values;
}

} // namespace quorvex::headset::test
