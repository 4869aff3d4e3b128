// The headset's sound logic against the scripted backend.

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvex::headset;
using quorvex::headset::test::IntWrites;
using quorvex::headset::test::SoundFixture;

namespace {

// Shorthands for the two flows: in these tests the equaliser writes go to playback, and the
// microphone, monitoring and voice-changer writes go to recording.
constexpr AudioFlow kPlay = AudioFlow::kPlayback;
constexpr AudioFlow kRec = AudioFlow::kRecording;

using HeadsetSound = SoundFixture;

TEST_F(HeadsetSound, CurrentValuesOverrideTheProfileWithLevelsTruncated) {
  backend_->SetReadText(kRec, "MuteControl", "1");
  backend_->SetReadText(kRec, "VolumeScalarControl", "0.999000");
  backend_->SetReadText(kRec, "GetAAMaxVol", "0.00");
  backend_->SetReadText(kRec, "AAMuteControl", "0");
  backend_->SetReadText(kRec, "AAVolumeScalarControl", "0.290000");
  StartUp();

  const auto& s = sound_.State();
  EXPECT_EQ(s[kMicInSelect], 0);
  EXPECT_EQ(sound_.MicMuteFlag(), 1);
  EXPECT_EQ(s[kMicInValue], 99);
  EXPECT_EQ(s[kMicMoniterSelect], 1);
  EXPECT_EQ(s[kMicMoniterValue], 29);
  EXPECT_FALSE(view_.micSwitch);
  EXPECT_TRUE(view_.monitorSwitch);
  EXPECT_TRUE(view_.messages.empty());
}

// Once GetAAMaxVol fails, the scripted AAMuteControl and AAVolumeScalarControl reads are ignored
// and the profile's monitor select 0 and level 25 stay.
TEST_F(HeadsetSound, FailedMonitorProbeKeepsTheProfileMonitorValues) {
  backend_->SetReadText(kRec, "AAMuteControl", "0");
  backend_->SetReadText(kRec, "AAVolumeScalarControl", "0.9");
  backend_->SetReadFailure(kRec, "GetAAMaxVol", kAudioUnsupported);
  StartUp();
  EXPECT_EQ(sound_.State()[kMicMoniterSelect], 0);
  EXPECT_EQ(sound_.State()[kMicMoniterValue], 25);
}

// A read of "0" gives effect 1 and "3" gives effect 4, so the device index is one below the
// effect. The out-of-range values 7 and -1 and the unparsable "x" all keep the profile's effect 2.
TEST_F(HeadsetSound, VoiceEffectReadMapsOnlyTheFourSelections) {
  struct Case {
    const char* text;
    std::int32_t magicType;
  };
  // The profile holds effect 2.
  for (const Case c : {Case{"0", 1}, Case{"3", 4}, Case{"7", 2}, Case{"-1", 2}, Case{"x", 2}}) {
    SCOPED_TRACE(c.text);
    backend_->SetReadText(kRec, "MagicVoice_Selection", c.text);
    // StartUp reloads the profile file on every pass, so each case starts again from effect 2.
    StartUp();
    EXPECT_EQ(sound_.State()[kMagicType], c.magicType);
  }
}

// The Enable_MAGICVOICE read of 1 is taken only when the recording flow's GetSupportFeature starts
// with 131072; with all seven fields zero the profile's 0 stays.
TEST_F(HeadsetSound, VoiceChangerStateIsReadOnlyWhenTheFeatureIsOffered) {
  backend_->SetReadText(kRec, "Enable_MAGICVOICE", "1");
  backend_->SetReadText(kRec, "GetSupportFeature", "0,0,0,0,0,0,0");
  StartUp();
  EXPECT_EQ(sound_.State()[kMagicEnable], 0);

  backend_->SetReadText(kRec, "GetSupportFeature", "131072,0,0,0,0,0,0");
  StartUp();
  EXPECT_EQ(sound_.State()[kMagicEnable], 1);
}

// Selecting preset 6 writes Enable_EQ_GFX followed by all ten sliders in order. It stores the type
// and the curve, and shows the bands with the custom area off.
TEST_F(HeadsetSound, PresetWritesTheCurveAndStoresIt) {
  StartUp();
  backend_->ClearCalls();
  sound_.SelectEqType(6);

  // Slider names are 1-based, so ten bands give EQ_Slider1 to EQ_Slider10.
  std::vector<std::string> expected{"w:Enable_EQ_GFX"};
  for (int b = 1; b <= 10; ++b) {
    expected.push_back("w:EQ_Slider" + std::to_string(b));
  }
  EXPECT_EQ(backend_->CallNames(), expected);
  EXPECT_EQ(IntWrites(*backend_, kPlay, "Enable_EQ_GFX"), std::vector<std::int32_t>{1});
  EXPECT_EQ(IntWrites(*backend_, kPlay, "EQ_Slider3"), std::vector<std::int32_t>{-13});
  // The preset table is indexed by type minus one, so type 6 reads row 5. The curve is saved under
  // that type, here 6.
  const std::vector<std::int32_t> preset(kEqPresetBands[5].begin(), kEqPresetBands[5].end());
  EXPECT_EQ(SavedField("EqType"), 6);
  EXPECT_EQ(SavedCurve("EQHzValueInfo", 6), preset);
  EXPECT_EQ(std::vector<std::int32_t>(view_.bands.begin(), view_.bands.end()), preset);
  EXPECT_EQ(view_.eqType, 6);
  EXPECT_FALSE(view_.customArea);
}

// Types 0, 14 and -1 each fall outside the accepted range. They make no backend call, leave the
// saved file identical and keep type 6.
TEST_F(HeadsetSound, TypesOutsideTheTableChangeNothing) {
  StartUp();
  sound_.SelectEqType(6);
  backend_->ClearCalls();
  // The snapshot is taken after preset 6 is selected, so any difference could only come from the
  // rejected calls.
  const Json::Value before = Saved();
  for (int type : {0, 14, -1}) {
    sound_.SelectEqType(type);
  }
  EXPECT_TRUE(backend_->Calls().empty());
  EXPECT_EQ(Saved(), before);
  EXPECT_EQ(sound_.State()[kEqType], 6);
}

// The setup saves the curve "Mine" and reselects preset 4, so the file holds both a custom curve
// and a preset state before the slider moves.
TEST_F(HeadsetSound, MovingOneSliderSwitchesToCustomWithoutTouchingTheStoredPreset) {
  StartUp();
  sound_.SelectEqType(4);
  ASSERT_EQ(sound_.SaveCustomCurve("Mine"), 1);
  sound_.SelectEqType(4);
  const Json::Value stored = Saved();
  backend_->ClearCalls();

  // Band 2 is 0-based and maps to EQ_Slider3. Moving it writes only that slider and does not save
  // anything.
  sound_.ChangeBand(2, 9);

  EXPECT_EQ(sound_.State()[kEqType], kEqCustomType);
  EXPECT_EQ(sound_.CurveSelection(), -1);
  EXPECT_EQ(view_.eqType, kEqCustomType);
  EXPECT_EQ(view_.selection, -1);
  EXPECT_TRUE(view_.customArea);
  // Only the one slider is written, and Enable_EQ_GFX is not written again.
  EXPECT_EQ(backend_->CallNames(), std::vector<std::string>{"w:EQ_Slider3"});
  EXPECT_EQ(IntWrites(*backend_, kPlay, "EQ_Slider3"), std::vector<std::int32_t>{9});
  EXPECT_EQ(sound_.Sliders()[2], 9);
  // The same band reads 9 through Sliders and -2 through Bands. The test pins both views.
  EXPECT_EQ(sound_.Bands()[2], -2);
  EXPECT_EQ(Saved(), stored);
}

// SaveCustomCurve returns 1 when the curve is saved, 0 when the name clashes with an existing one,
// and -1 when the save is refused. Name comparison ignores case, including the non-ASCII letters
// in "Ärger".
TEST_F(HeadsetSound, CustomCurvesSaveOverwriteAndRefuse) {
  StartUp();
  sound_.ChangeBand(0, 5);
  EXPECT_EQ(sound_.SaveCustomCurve(""), -1); // nothing selected
  ASSERT_EQ(sound_.SaveCustomCurve("Bass"), 1);
  EXPECT_EQ(sound_.CurveSelection(), 0);
  EXPECT_EQ(view_.selection, 0);
  EXPECT_EQ(Saved()["CustomEQNameInfo"][0]["Name"].asString(), "Bass");
  EXPECT_EQ(SavedCurve("CustomEQHzValueInfo", 0)[0], 5);
  EXPECT_EQ(SavedField("CustomEqSeletIndex"), 0);

  EXPECT_EQ(sound_.SaveCustomCurve("bASS"), 0);
  ASSERT_EQ(sound_.SaveCustomCurve("Ärger"), 1);
  EXPECT_EQ(sound_.SaveCustomCurve("äRGER"), 0);

  // An empty name overwrites the selected curve with the sliders.
  sound_.SelectCustomCurve(0);
  // Band 9 is the last of the ten.
  sound_.ChangeBand(9, -4);
  // An empty name together with a selection rewrites the selected curve in place, so the name
  // count stays at 2.
  EXPECT_EQ(sound_.SaveCustomCurve(""), 1);
  EXPECT_EQ(SavedCurve("CustomEQHzValueInfo", 0)[9], -4);
  EXPECT_EQ(Saved()["CustomEQNameInfo"].size(), 2u);

  // "Bass" and "Ärger" are curves 1 and 2. Indices 2 to 19 add 18 more, reaching 20, so the 21st
  // save is refused and the file also keeps 20.
  for (int i = 2; i < 20; ++i) {
    ASSERT_EQ(sound_.SaveCustomCurve("Curve " + std::to_string(i)), 1);
  }
  EXPECT_EQ(sound_.SaveCustomCurve("One too many"), -1);
  EXPECT_EQ(sound_.CurveNames().size(), 20u);
  EXPECT_EQ(Saved()["CustomEQNameInfo"].size(), 20u);
}

// Saving a curve touches only the profile. The curve reaches the device only when the custom type
// is selected, which writes Enable_EQ_GFX 1 and then its bands: band 4 is EQ_Slider5 = 7.
TEST_F(HeadsetSound, SelectingACurveAppliesItAndSavingWritesNothingToTheDevice) {
  StartUp();
  sound_.ChangeBand(4, 7);
  backend_->ClearCalls();
  ASSERT_EQ(sound_.SaveCustomCurve("Loud"), 1);
  EXPECT_TRUE(backend_->Calls().empty());

  sound_.SelectEqType(1);
  backend_->ClearCalls();
  sound_.SelectEqType(kEqCustomType);
  EXPECT_EQ(IntWrites(*backend_, kPlay, "Enable_EQ_GFX"), std::vector<std::int32_t>{1});
  EXPECT_EQ(IntWrites(*backend_, kPlay, "EQ_Slider5"), std::vector<std::int32_t>{7});
  EXPECT_EQ(SavedField("EqType"), kEqCustomType);
  EXPECT_EQ(view_.bands[4], 7);
}

// Deleting the only curve falls back to preset 1, turns the custom area off and empties the name
// list. Both the state and the file record type 1.
TEST_F(HeadsetSound, DeletingTheLastCurveReturnsToTypeOne) {
  StartUp();
  ASSERT_EQ(sound_.SaveCustomCurve("Only"), 1);
  sound_.DeleteCustomCurve();

  EXPECT_EQ(sound_.State()[kEqType], 1);
  EXPECT_EQ(view_.eqType, 1);
  EXPECT_FALSE(view_.customArea);
  EXPECT_TRUE(view_.names.empty());
  EXPECT_EQ(SavedField("EqType"), 1);
  // The name is gone from the file too, so a reload does not bring it back.
  EXPECT_EQ(Saved()["CustomEQNameInfo"].size(), 0u);
  sound_.LoadFromProfile();
  EXPECT_TRUE(sound_.CurveNames().empty());
}

// The three curves C0 to C2 carry band 0 values 10, 11 and 12. Deleting index 1 shifts C2 down to
// index 1 with its own 12, and the selection moves to 0.
TEST_F(HeadsetSound, DeletingACurveKeepsEveryOtherNameWithItsBands) {
  StartUp();
  for (int i = 0; i < 3; ++i) {
    sound_.ChangeBand(0, 10 + i);
    ASSERT_EQ(sound_.SaveCustomCurve("C" + std::to_string(i)), 1);
  }
  sound_.SelectCustomCurve(1);
  sound_.DeleteCustomCurve();

  EXPECT_EQ(sound_.CurveNames(), (std::vector<std::string>{"C0", "C2"}));
  EXPECT_EQ(sound_.CurveSelection(), 0);
  EXPECT_EQ(SavedCurve("CustomEQHzValueInfo", 0)[0], 10);
  EXPECT_EQ(SavedCurve("CustomEQHzValueInfo", 1)[0], 12);
  EXPECT_EQ(Saved()["CustomEQNameInfo"][1]["Name"].asString(), "C2");
}

// A failed MuteControl write leaves MicInSelect at the profile's 1, both in state and in the file.
// The test pins the mute flag at 1 and the switch off.
TEST_F(HeadsetSound, MuteAndLevelFollowTheWriteResult) {
  StartUp();
  backend_->ClearCalls();
  backend_->SetWriteResult(kRec, "MuteControl", kAudioDeviceError);
  sound_.ToggleMicMute();
  EXPECT_EQ(sound_.MicMuteFlag(), 1);
  EXPECT_FALSE(view_.micSwitch);
  EXPECT_EQ(sound_.State()[kMicInSelect], 1);
  EXPECT_EQ(SavedField("MicInSelect"), 1);

  backend_->SetWriteResult(kRec, "MuteControl", kAudioOk);
  sound_.ToggleMicMute();
  // Both attempts are recorded: the failed 1 and then the successful 0.
  EXPECT_EQ(IntWrites(*backend_, kRec, "MuteControl"), (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(sound_.State()[kMicInSelect], 1);

  // Monitoring starts muted (select 0), so toggling writes AAMuteControl 0 and saves select 1, the
  // same inversion as the read at start-up.
  sound_.ToggleMonitorMute(); // profile: monitoring muted
  EXPECT_EQ(IntWrites(*backend_, kRec, "AAMuteControl"), std::vector<std::int32_t>{0});
  EXPECT_EQ(SavedField("MicMoniterSelect"), 1);

  // A microphone level of 73 goes out as the float 0.73, that is level / 100, and is saved as the
  // integer 73.
  sound_.SetMicLevel(73);
  const auto writes = backend_->Writes(kRec, "VolumeScalarControl");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0].isFloat);
  EXPECT_FLOAT_EQ(writes[0].real, 0.73f);
  EXPECT_EQ(backend_->Calls().back().parameter.words[0], -1);
  EXPECT_EQ(SavedField("MicInValue"), 73);

  // With the AAVolumeScalarControl write failing, the monitor level stays 25 in both state and
  // file, and the last call's first parameter word is 0.
  backend_->SetWriteResult(kRec, "AAVolumeScalarControl", kAudioDeviceError);
  sound_.SetMonitorLevel(60);
  EXPECT_EQ(backend_->Calls().back().parameter.words[0], 0);
  EXPECT_EQ(sound_.State()[kMicMoniterValue], 25);
  EXPECT_EQ(SavedField("MicMoniterValue"), 25);
}

// Turning the voice changer on writes Enable_MAGICVOICE and then Enable_MICECHO 0. Turning it off
// writes only Enable_MAGICVOICE.
TEST_F(HeadsetSound, VoiceChangerWrites) {
  StartUp();
  backend_->ClearCalls();
  sound_.ToggleVoiceChanger(true);
  EXPECT_EQ(backend_->CallNames(),
            (std::vector<std::string>{"w:Enable_MAGICVOICE", "w:Enable_MICECHO"}));
  EXPECT_EQ(IntWrites(*backend_, kRec, "Enable_MICECHO"), std::vector<std::int32_t>{0});
  EXPECT_TRUE(view_.effectOptions);
  EXPECT_EQ(SavedField("MagicEnable"), 1);

  backend_->ClearCalls();
  sound_.ToggleVoiceChanger(false);
  EXPECT_EQ(backend_->CallNames(), std::vector<std::string>{"w:Enable_MAGICVOICE"});
  EXPECT_EQ(SavedField("MagicEnable"), 0);

  backend_->ClearCalls();
  const std::int32_t effect = sound_.State()[kMagicType];
  // Effects 0 and 5 are rejected without any call. Effect 3 is written as selection 2, one below
  // the effect, which mirrors the read mapping.
  sound_.SelectVoiceEffect(0);
  sound_.SelectVoiceEffect(5);
  EXPECT_TRUE(backend_->Calls().empty());
  EXPECT_EQ(sound_.State()[kMagicType], effect);

  sound_.SelectVoiceEffect(3);
  EXPECT_EQ(IntWrites(*backend_, kRec, "MagicVoice_Selection"), std::vector<std::int32_t>{2});
  EXPECT_EQ(view_.voiceEffect, 3);
  EXPECT_EQ(SavedField("MagicType"), 3);
}

// When the card is absent, nothing reaches the backend and no message is shown. Profile values
// still load and settings still save, but the mute write fails, so select stays 1.
TEST_F(HeadsetSound, WithoutTheCardEveryCallFailsAndTheProfileStillWorks) {
  backend_->SetPresent(false);
  StartUp();
  EXPECT_TRUE(backend_->Calls().empty());
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(sound_.State()[kMicInValue], 40); // from the profile
  EXPECT_EQ(view_.eqType, 3);

  sound_.SelectEqType(2);
  EXPECT_EQ(SavedField("EqType"), 2);
  sound_.ToggleMicMute(); // the write fails: the state stays
  EXPECT_EQ(sound_.State()[kMicInSelect], 1);
  EXPECT_EQ(sound_.SaveCustomCurve("Offline"), 1);
  EXPECT_TRUE(backend_->Calls().empty());

  std::int32_t count = 7;
  AudioDeviceDescriptor d{1, 1, 0, 1};
  PropertyBuffer value{};
  // Each library entry point reports kAudioNotLoaded, and none of them touches its output
  // argument: count stays 7.
  EXPECT_EQ(library_.ConfLibInit(), kAudioNotLoaded);
  EXPECT_EQ(library_.CreateDeviceList(), kAudioNotLoaded);
  EXPECT_EQ(library_.GetDeviceCount(0, &count), kAudioNotLoaded);
  EXPECT_EQ(library_.GetDeviceById(0, 0, &d), kAudioNotLoaded);
  EXPECT_EQ(library_.PropertyControl(d, "MuteControl", &value, nullptr, 0), kAudioNotLoaded);
  EXPECT_EQ(library_.PropertyControl(d, "MuteControl", &value, nullptr, 1), kAudioNotLoaded);
  EXPECT_EQ(count, 7);
}

// An init failure and a three-field GetSupportFeature on playback each add one message, in this
// order.
TEST_F(HeadsetSound, StartUpMessages) {
  backend_->SetInitResult(kAudioDeviceError);
  backend_->SetReadText(kPlay, "GetSupportFeature", "1,2,3");
  StartUp();
  EXPECT_EQ(view_.messages,
            (std::vector<std::string>{"ConfLibInit called failed!", "UpdateAPOAvailable failed!"}));
  // Start-up went on past both.
  EXPECT_FALSE(backend_->Writes(kRec, "MuteControl").empty());
}

} // namespace
