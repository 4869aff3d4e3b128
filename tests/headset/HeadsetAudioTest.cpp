// Audio start-up of the headset: device choice, probe and default, value parsing.

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvex::headset;

namespace {

constexpr AudioFlow kPlay = AudioFlow::kPlayback;
constexpr AudioFlow kRec = AudioFlow::kRecording;

// The members are built in declaration order, and each one takes the member above it, so the fake
// backend exists before the library and the library exists before the audio object.
class HeadsetAudio : public ::testing::Test {
protected:
  std::shared_ptr<CFakeAudioBackend> backend_ = std::make_shared<CFakeAudioBackend>();
  CAudioConfLib library_{backend_};
  CHeadsetAudio audio_{library_};
};

// Parsing truncates fractions instead of rounding them (0.999 gives 99, 0.005 gives 0). It keeps
// the sign, accepts exponents and surrounding whitespace, rejects trailing text, empty input and
// nan, and saturates large values at the int32 maximum.
TEST(HeadsetAudioParse, Percent) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> percent;
  };
  const Case cases[] = {
      {"0.999", 99},
      {"0.999000", 99},
      {"0.29", 29},
      {"0.290000", 29},
      {"1", 100},
      {"1.000000", 100},
      {".5", 50},
      {"0.005", 0},
      {"-0.5", -50},
      {"1e-1", 10},
      {" 0.42 ", 42},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"0.5x", std::nullopt},
      {"nan", std::nullopt},
      {"99999999999", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePercent(c.text), c.percent);
  }
}

// Surrounding whitespace is accepted, a fractional part is rejected, and overflow saturates at the
// int32 maximum, the same as ParsePercent.
TEST(HeadsetAudioParse, DecimalInt) {
  EXPECT_EQ(ParseDecimalInt("7"), 7);
  EXPECT_EQ(ParseDecimalInt(" -3\n"), -3);
  EXPECT_EQ(ParseDecimalInt("131072"), 131072);
  EXPECT_EQ(ParseDecimalInt("1.5"), std::nullopt);
  EXPECT_EQ(ParseDecimalInt(""), std::nullopt);
  EXPECT_EQ(ParseDecimalInt("99999999999"), 2147483647);
}

// Only MuteControl's read is scripted to succeed, so it is the only probe that is not followed by
// a default write.
TEST_F(HeadsetAudio, ProbesInOrderAndWritesDefaultsOnlyForFailedReads) {
  backend_->SetReadText(kRec, "MuteControl", "0");
  const AudioStartUpResult result = audio_.StartUp();
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.playbackCount, 1);

  const char* order[] = {"VirtualSurroundEffectControl",
                         "Enable_ENC_LFX",
                         "VolumeControl",
                         "Enable_EQ_GFX",
                         "EQ_Slider1",
                         "EQ_Slider2",
                         "EQ_Slider3",
                         "EQ_Slider4",
                         "EQ_Slider5",
                         "EQ_Slider6",
                         "EQ_Slider7",
                         "EQ_Slider8",
                         "EQ_Slider9",
                         "EQ_Slider10",
                         "Enable_RFX_GFX",
                         "RFX_ENVIRONMENT",
                         "RFX_ROOMSIZE",
                         "MuteControl",
                         "VolumeScalarControl",
                         "AAVolumeControl",
                         "AAMuteControl",
                         "AAVolumeScalarControl",
                         "Enable_MAGICVOICE",
                         "MagicVoice_Selection"};
  // Start-up first reads GetSupportFeature twice. It then reads each property in order and writes
  // its default right after any read that failed.
  std::vector<std::string> expected{"r:GetSupportFeature", "r:GetSupportFeature"};
  for (const char* name : order) {
    expected.push_back(std::string("r:") + name);
    if (std::string(name) != "MuteControl") {
      expected.push_back(std::string("w:") + name);
    }
  }
  EXPECT_EQ(backend_->CallNames(), expected);

  // Each listed default write must be zero-valued, and its flow, float flag, parameter count and
  // first parameter word must match the case.
  struct Check {
    AudioFlow flow;
    const char* name;
    bool isFloat;
    std::size_t paramCount;
    std::int32_t firstWord;
  };
  const Check checks[] = {
      {kPlay, "VirtualSurroundEffectControl", false, 3, 4},
      {kRec, "Enable_ENC_LFX", false, 0, 0},
      {kRec, "VolumeControl", true, 3, -1},
      {kRec, "AAVolumeScalarControl", true, 3, 0},
      {kPlay, "EQ_Slider4", false, 0, 0},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    for (const auto& call : backend_->Calls()) {
      if (call.write && call.property == c.name) {
        EXPECT_EQ(call.flow, c.flow);
        EXPECT_EQ(call.value.isFloat, c.isFloat);
        EXPECT_EQ(call.value.integer, 0);
        EXPECT_EQ(call.value.real, 0.0f);
        EXPECT_EQ(call.parameter.count, c.paramCount);
        EXPECT_EQ(call.parameter.words[0], c.firstWord);
      }
    }
  }
  // The surround probe passes 4, -1, 0; the noise-reduction read a zeroed buffer.
  EXPECT_EQ(backend_->Calls()[2].parameter.words, (std::array<std::int32_t, 3>{4, -1, 0}));
  // Index 4 is Enable_ENC_LFX's read (after the two feature reads and the surround read and
  // write). It carries three parameter words while its default write carries none.
  EXPECT_EQ(backend_->Calls()[4].parameter.count, 3u);
}

// The chosen playback device is the kind-12 entry although it is listed third, so kinds are ranked
// in a preferred order rather than taken by list position.
TEST_F(HeadsetAudio, ChoosesThePlaybackKindsInOrderAndTheFirstMicrophone) {
  backend_->SetDevices(kPlay, {{0, 4, 0, 1}, {0, 1, 0, 0}, {0, 12, 0, 1}, {0, 7, 0, 1}});
  backend_->SetDevices(kRec, {{0, 3, 0, 1}, {0, 2, 0, 0}, {0, 2, 0, 1}});
  audio_.StartUp();
  EXPECT_EQ(audio_.Playback().kind, 12);
  EXPECT_EQ(audio_.Playback().identity, 3);
  EXPECT_EQ(audio_.Recording().kind, 2);
  EXPECT_EQ(audio_.Recording().identity, 102); // the first of kind 2, active or not
}

// With no playback device, start-up still reports loaded but makes no backend call. Later reads
// come back empty, and writes fail without ever reaching the backend.
TEST_F(HeadsetAudio, NoPlaybackDeviceEndsStartUpAndLaterWritesFail) {
  backend_->SetDevices(kPlay, {});
  const AudioStartUpResult result = audio_.StartUp();
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.playbackCount, 0);
  EXPECT_TRUE(backend_->Calls().empty());
  const AudioReadout readout = audio_.ReadCurrentValues();
  EXPECT_FALSE(readout.micLevel.has_value());
  EXPECT_NE(audio_.WriteInt(kRec, "MuteControl", 1), kAudioOk);
  EXPECT_NE(audio_.WriteBand(0, 3), kAudioOk);
  EXPECT_TRUE(backend_->Calls().empty());
}

} // namespace
