// The headset's own preview steps and their place in the engine.

#include "lighting/HeadsetEffects.h"
#include "lighting/CLightingEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::lighting {
namespace {

LightParams Params(int mode, bool multi, bool fx) {
  LightParams p;
  p.selectItem = static_cast<std::uint8_t>(mode);
  p.light = 4;
  p.speed = 2;
  p.multiColor = multi ? 1 : 0;
  p.fx = fx ? 1 : 0;
  p.red = 200;
  return p;
}

TEST(HeadsetEffects, WaveCurveIsSymmetricAndWaveStartsLedZeroAtTheWheelsStart) {
  EXPECT_EQ(kHeadsetWaveCurve[0], 22);
  EXPECT_EQ(kHeadsetWaveCurve[47], 255);
  EXPECT_EQ(kHeadsetWaveCurve[48], 255);
  EXPECT_EQ(kHeadsetWaveCurve[95], 22);
  std::vector<LedColour> leds(13);
  EffectState state;
  state.phase = 190;
  StepHeadsetWave(Params(0, true, true), state, leds); // phase 191
  EXPECT_EQ(state.phase, 191);
  EXPECT_EQ(leds[0].red, kColourWheel[0].red);
  EXPECT_EQ(leds[0].green, kColourWheel[0].green);
  EXPECT_EQ(leds[1].blue, kColourWheel[16].blue);
  EXPECT_EQ(leds[0].alpha, 255);
}

// Where the lit place of the mask is after `steps` steps.
int LitPlace(int mode, bool fx, int steps, std::vector<LedColour>& leds) {
  EffectState state;
  for (int i = 0; i < steps; ++i) {
    StepHeadset(Params(mode, false, fx), state, leds, {});
  }
  for (int i = 0; i < kGridColumns; ++i) {
    if (state.bands[kBandLeft][static_cast<std::size_t>(i)] != 0) {
      return i;
    }
  }
  return -1;
}

TEST(HeadsetEffects, StreamerAndMirrorRunTheirMaskOppositeWays) {
  std::vector<LedColour> leds(13);
  struct Case {
    int mode;
    bool fx;
    int place; // after two turns of the mask seeded at place 0
  };
  for (const Case c :
       {Case{6, true, 2}, Case{6, false, kGridColumns - 2}, Case{7, true, 6}, Case{7, false, 2}}) {
    EXPECT_EQ(LitPlace(c.mode, c.fx, 6, leds), c.place) << c.mode << " fx " << c.fx;
  }
  // The streamer lit LED 0 at its first turn and it fades afterwards.
  std::vector<LedColour> streamer(13);
  EffectState state;
  for (int i = 0; i < 3; ++i) {
    StepHeadsetStreamer(Params(6, false, true), state, streamer);
  }
  EXPECT_GT(streamer[0].alpha, 0);
  EXPECT_EQ(streamer[0].red, 200);
  EXPECT_EQ(streamer[5].alpha, 0);
  // The mirror lights both LEDs of a pair, and skips members the headset lacks.
  std::vector<LedColour> mirror(13);
  EffectState m;
  for (int i = 0; i < 3; ++i) {
    StepHeadsetMirror(Params(7, false, true), m, mirror);
  }
  EXPECT_GT(mirror[0].alpha, 0);  // LED 1 of pair (1, 14)
  EXPECT_EQ(mirror[12].alpha, 0); // LED 13 belongs to pair (2, 13), still dark
}

TEST(HeadsetEffects, EngineRunsHeadsetModesAndTheSequenceForOthers) {
  EXPECT_TRUE(CLightingEngine::HasStep(LightFamily::kHeadset, 6));
  EXPECT_FALSE(CLightingEngine::HasStep(LightFamily::kHeadset, 5));
  EXPECT_EQ(CLightingEngine::StepInterval(LightFamily::kHeadset, 0, 0),
            std::chrono::milliseconds(8));
  EXPECT_EQ(CLightingEngine::StepInterval(LightFamily::kHeadset, 7, 4),
            std::chrono::milliseconds(1));
  CLightingEngine engine(LightFamily::kHeadset, 13);
  EXPECT_TRUE(engine.Run(Params(3, false, false), TimePoint{}));
  EXPECT_EQ(engine.Frame()[12].red, 200);
  // Mode 5 is none of the headset's: an empty sequence switches every LED off.
  engine.RequestRestart();
  engine.Run(Params(5, false, false), TimePoint{} + std::chrono::milliseconds(100));
  EXPECT_EQ(engine.Frame()[12].alpha, 0);
}

} // namespace
} // namespace quorvex::lighting
