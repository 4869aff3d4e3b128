/*
 * Checks each lighting step function against hand-worked frames. Each case seeds an EffectState,
 * calls one step or effect container on a small LED vector at a set time, then checks the state it
 * moved on and the colours it wrote. The base steps (breathing, flash, four-colour, static,
 * spectrum and off) come first. Reactive key decay and ripples over the key grid follow, then
 * per-LED effect sets and timed sequences, and last the mouse-pad and mouse steps. Every time is
 * kStart plus an offset, so FlashPeriod values decide which call toggles.
 */
#include "lighting/BaseSteps.h"
#include "lighting/DeviceEffects.h"
#include "lighting/LedEffects.h"
#include "lighting/ReactiveKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::lighting {
namespace {

using std::chrono::milliseconds;

const TimePoint kStart{milliseconds(1'000'000)};

// Narrows each int to a byte. The colour defaults to pure red and fx to 1, which the breathing
// cases treat as the upward direction.
LightParams Params(int light, int speed, int multi, Rgb colour = {255, 0, 0}, int fx = 1) {
  LightParams p;
  p.light = static_cast<std::uint8_t>(light);
  p.speed = static_cast<std::uint8_t>(speed);
  p.fx = static_cast<std::uint8_t>(fx);
  p.multiColor = static_cast<std::uint8_t>(multi);
  p.red = colour.red;
  p.green = colour.green;
  p.blue = colour.blue;
  return p;
}

TEST(BaseStepsTest, BreathingAlphaFollowsTheCurveAtTheLevel) {
  struct Case {
    std::uint8_t before;
    int light;
    std::uint8_t phase;
    std::uint8_t alpha;
  };
  // With fx 1, each step moves the phase up by one and wraps 127 to 0. Alpha is the curve at the
  // new phase scaled by the level: phase 63 gives 255 at level 4, but only 135 at level 2, the
  // level-2 entry of kBrightnessLevels.
  const Case cases[] = {
      {62, 4, 63, 255}, // top of the curve at full level
      {127, 4, 0, 0},   // wraps to 0: dark
      {9, 4, 10, 10},
      {62, 2, 63, 135}, // top of the curve at level 2
  };
  for (const Case& c : cases) {
    EffectState state;
    state.phase = c.before;
    std::vector<LedColour> leds(3);
    // The expected return equals the number of LEDs in the vector.
    EXPECT_EQ(StepBreathing(Params(c.light, 0, 0), state, leds, kStart), 3);
    EXPECT_EQ(state.phase, c.phase);
    for (const LedColour& led : leds) {
      EXPECT_EQ(led.alpha, c.alpha) << "phase " << int(c.phase);
      EXPECT_EQ(led.red, 255);
      EXPECT_EQ(led.green, 0);
    }
  }
}

// With multiColor 1 the colour index moves by 16 each time the phase reaches 0, and it wraps to 0
// rather than leaving the 192-entry wheel.
TEST(BaseStepsTest, BreathingColourIndexStaysInsideTheWheel) {
  EffectState state;
  state.phase = 127;
  state.colourIndex = 176;
  std::vector<LedColour> leds(1);
  StepBreathing(Params(4, 0, 1), state, leds, kStart);
  EXPECT_EQ(state.phase, 0);
  EXPECT_EQ(state.colourIndex, 0); // 176 + 16 = 192 is past the last entry
  // Downward ("Fx" 0) the phase runs 1 -> 0 -> 127.
  state.phase = 1;
  StepBreathing(Params(4, 0, 1, {}, 0), state, leds, kStart);
  EXPECT_EQ(state.phase, 0);
  // Reaching 0 moves the index in the downward direction too, while the step from 0 on to 127 does
  // not.
  EXPECT_EQ(state.colourIndex, 16);
  StepBreathing(Params(4, 0, 1, {}, 0), state, leds, kStart);
  EXPECT_EQ(state.phase, 127);
}

// Each speed has its own period. The first call switches the flash on, and it stays on until
// exactly one period has passed, when blue and alpha drop to 0.
TEST(BaseStepsTest, FlashTogglesOncePerPeriodOfItsSpeed) {
  for (int speed = 0; speed < 5; ++speed) {
    const milliseconds period = FlashPeriod(speed);
    EffectState state;
    std::vector<LedColour> leds(2);
    const LightParams params = Params(4, speed, 0, {0, 0, 255});
    StepFlash(params, state, leds, kStart);
    EXPECT_TRUE(state.flashOn);
    EXPECT_EQ(leds[1].blue, 255);
    EXPECT_EQ(leds[1].alpha, 255);
    // One millisecond short of the period, no toggle may happen.
    StepFlash(params, state, leds, kStart + period - milliseconds(1));
    EXPECT_TRUE(state.flashOn) << "speed " << speed;
    StepFlash(params, state, leds, kStart + period);
    EXPECT_FALSE(state.flashOn) << "speed " << speed;
    EXPECT_EQ(leds[1].blue, 0);
    EXPECT_EQ(leds[1].alpha, 0);
    // The next toggle is reported one further period after the one just made.
    EXPECT_EQ(NextFlashToggle(params, state), kStart + 2 * period);
  }
}

TEST(BaseStepsTest, FourColourStepsWalkTheTable) {
  EffectState state;
  std::vector<LedColour> leds(1);
  const LightParams params = Params(4, 4, 0);
  std::vector<Rgb> seen;
  for (int i = 0; i < 5; ++i) {
    // Each call lands exactly one speed-4 period after the last, so every call toggles.
    StepFlashFourColour(params, state, leds, kStart + i * FlashPeriod(4));
    if (state.flashOn) {
      seen.push_back({leds[0].red, leds[0].green, leds[0].blue});
    }
  }
  // On at toggles 1, 3, 5: indices 1, 3, 1.
  EXPECT_EQ(seen, (std::vector<Rgb>{kFourColours[1], kFourColours[3], kFourColours[1]}));
}

TEST(BaseStepsTest, StaticSpectrumAndOffWriteEveryLed) {
  EffectState state;
  // The initial LEDs are all 9 with the last field 1, so any field a step leaves alone still shows
  // its old value.
  std::vector<LedColour> leds(4, LedColour{9, 9, 9, 9, 1});
  StepStatic(Params(1, 0, 0, {10, 20, 30}), state, leds, kStart);
  EXPECT_EQ(leds[3].red, 10);
  EXPECT_EQ(leds[3].blue, 30);
  // Level 1 gives alpha 80, the level-1 entry of the brightness levels.
  EXPECT_EQ(leds[3].alpha, 80);
  EXPECT_EQ(leds[3].isBright, 1); // the custom flag is not the steps' business
  // Spectrum wraps phase 191 to 0, the first wheel entry.
  state.phase = 191;
  StepSpectrum(Params(4, 0, 0), state, leds, kStart);
  EXPECT_EQ(state.phase, 0);
  EXPECT_EQ((Rgb{leds[0].red, leds[0].green, leds[0].blue}), kColourWheel[0]);
  StepOff(Params(4, 0, 0), state, leds, kStart);
  for (const LedColour& led : leds) {
    EXPECT_EQ(led.red + led.green + led.blue + led.alpha, 0);
  }
}

// How far a level drops depends on both the mode and the level. In mode 0, 255 loses 40 but 16
// loses only 1, and 0 stays 0.
TEST(ReactiveKeysTest, DecayRulesByMode) {
  struct Case {
    int mode;
    std::uint8_t level;
    std::uint8_t after;
  };
  const Case cases[] = {
      {0, 255, 215},
      {0, 64, 34},
      {0, 32, 17},
      {0, 20, 12},
      {0, 16, 15},
      {0, 0, 0},
      {9, 32, 22},
      {9, 128, 88},
      {29, 144, 99},
      {29, 96, 61},
      {29, 15, 14},
      // The music rule's drops can exceed the level; it ends at 0 instead of wrapping.
      {29, 16, 0},
      {29, 32, 0},
  };
  for (const Case& c : cases) {
    EffectState state;
    state.keyLevel[7] = c.level;
    DecayKeyLevel(state, 7, c.mode);
    EXPECT_EQ(state.keyLevel[7], c.after) << "mode " << c.mode << " level " << int(c.level);
  }
  EffectState state;
  // These carry no expectation: the calls must simply return for indices outside the level buffer.
  DecayKeyLevel(state, 170, 0); // outside the buffer: ignored
  DecayKeyLevel(state, -1, 0);
}

TEST(ReactiveKeysTest, RippleSpreadsOutwardFromItsKey) {
  EffectState state;
  // LED 18 has no cell in the key grid, so no ripple can start there.
  EXPECT_FALSE(StartRipple(state, 18)); // no key there
  ASSERT_TRUE(StartRipple(state, 51));  // "O": column 10, row 2
  for (const auto& band : state.bands) {
    // Each band marks the start column with the row as a bit, 1 << 2 for row 2.
    EXPECT_EQ(band[10], 1u << 2);
  }
  RippleStep(LightParams{}, state, 8);
  // Left one column ("I" 50), right one column ("P" 52), up one row ("9" 30), down one
  // row ("L" 72).
  EXPECT_EQ(state.keyLevel[50], 255);
  EXPECT_EQ(state.keyLevel[52], 255);
  EXPECT_EQ(state.keyLevel[30], 255);
  EXPECT_EQ(state.keyLevel[72], 255);
  // 215 is one mode-0 decay of 255, as in the decay cases above.
  EXPECT_EQ(state.keyLevel[51], 215); // lit at the start, now decaying
  RippleStep(LightParams{}, state, 8);
  EXPECT_EQ(state.keyLevel[50], 215); // decaying behind the wave
  EXPECT_EQ(state.keyLevel[49], 255);
  // The second step reaches two rows above the start, row 0.
  EXPECT_EQ(state.keyLevel[8], 255); // column 10 row 0: F8
}

TEST(ReactiveKeysTest, RotateBandBothWays) {
  std::array<std::uint8_t, kGridColumns> band{};
  band[0] = 1;
  // Direction 1 moves entries one column right. Direction 0 moves them left, and moving left from
  // column 0 wraps to the last column.
  RotateBand(band, 1);
  EXPECT_EQ(band[1], 1);
  RotateBand(band, 0);
  RotateBand(band, 0);
  EXPECT_EQ(band[kGridColumns - 1], 1);
}

// Like Params, but for a per-LED effect: green by default, and always enabled.
LedEffect Effect(int type, int brightness, int speed, int multi, Rgb colour = {0, 255, 0}) {
  LedEffect e;
  e.mode = static_cast<std::uint8_t>(type);
  e.brightness = static_cast<std::uint8_t>(brightness);
  e.speed = static_cast<std::uint8_t>(speed);
  e.multiColor = static_cast<std::uint8_t>(multi);
  e.red = colour.red;
  e.green = colour.green;
  e.blue = colour.blue;
  e.enabled = 1;
  return e;
}

TEST(LedEffectsTest, EachTypeUpdatesItsOwnLed) {
  // Effect i drives leds[i]: breathing, blink, colour run, and a fourth that is disabled on the
  // next line.
  std::vector<LedEffect> effects = {Effect(0, 4, 2, 0), Effect(2, 4, 4, 1), Effect(3, 4, 3, 1),
                                    Effect(0, 4, 0, 0)};
  effects[3].enabled = 0;
  LedEffectSet set;
  set.Load(effects, kStart);
  EXPECT_TRUE(set.Active());
  std::vector<LedColour> leds(4, LedColour{1, 2, 3, 4, 0});

  set.Step(leds, kStart);
  // Breathing: the counter grows by speed + 4 = 6; curve[6] = 6.
  EXPECT_EQ(leds[0].green, 255);
  EXPECT_EQ(leds[0].alpha, 6);
  // Blink: not yet toggled, off.
  EXPECT_EQ(leds[1].alpha, 0);
  // Colour run at speed 3: two steps per wheel entry; first step, still entry 0.
  EXPECT_EQ((Rgb{leds[2].red, leds[2].green, leds[2].blue}), kColourWheel[0]);
  EXPECT_EQ(leds[3].red, 1); // disabled: untouched

  // One speed-4 flash period later the blink effect, also at speed 4, toggles on.
  set.Step(leds, kStart + FlashPeriod(4));
  EXPECT_EQ(leds[0].alpha, 14);                                                 // curve[12]
  EXPECT_EQ((Rgb{leds[1].red, leds[1].green, leds[1].blue}), kColourWheel[14]); // on, +14
  EXPECT_EQ(leds[1].alpha, 255);
  EXPECT_EQ((Rgb{leds[2].red, leds[2].green, leds[2].blue}), kColourWheel[1]);
}

// The colour index here does not wrap like StepBreathing's. After enough cycles the shown colour
// holds at wheel entry 191.
TEST(LedEffectsTest, BreathingColourIndexStopsAtTheLastEntry) {
  LedEffectSet set;
  const std::vector<LedEffect> effects = {Effect(0, 4, 4, 1)};
  set.Load(effects, kStart);
  std::vector<LedColour> leds(1);
  // 8 per step: 16 steps per cycle; 200 cycles run the index past 191.
  for (int i = 0; i < 16 * 200; ++i) {
    set.Step(leds, kStart);
  }
  EXPECT_EQ((Rgb{leds[0].red, leds[0].green, leds[0].blue}), kColourWheel[191]);
}

// Brightness is fixed at 4. The duration goes through SetTime, and the sequence test shows it
// counts in milliseconds.
EffectStep SequenceStep(int type, int time, Rgb colour) {
  EffectStep s;
  s.mode = static_cast<std::uint8_t>(type);
  s.brightness = 4;
  s.red = colour.red;
  s.green = colour.green;
  s.blue = colour.blue;
  s.SetTime(time);
  return s;
}

// The first entry shows from 0 to 99 ms and the second from 100 ms. At 150 ms (100 + 50) the
// sequence wraps back to entry 0 and its position reads 0.
TEST(EffectSequenceTest, EntriesPlayForTheirTimeThenWrap) {
  EffectSequence sequence;
  sequence.Load({SequenceStep(0, 100, {255, 0, 0}), SequenceStep(0, 50, {0, 0, 255})}, kStart);
  EffectState state;
  std::vector<LedColour> leds(2);
  const auto colourAt = [&](int ms) {
    sequence.Step(state, leds, kStart + milliseconds(ms));
    return Rgb{leds[1].red, leds[1].green, leds[1].blue};
  };
  EXPECT_EQ(colourAt(0), (Rgb{255, 0, 0}));
  EXPECT_EQ(colourAt(99), (Rgb{255, 0, 0}));
  EXPECT_EQ(colourAt(100), (Rgb{0, 0, 255}));
  EXPECT_EQ(sequence.Position(), 1u);
  EXPECT_EQ(colourAt(150), (Rgb{255, 0, 0}));
  EXPECT_EQ(sequence.Position(), 0u);
}

TEST(EffectSequenceTest, EmptySequenceTurnsEveryLedOff) {
  EffectSequence sequence;
  EffectState state;
  std::vector<LedColour> leds(3, LedColour{5, 5, 5, 5, 0});
  // This sequence was never loaded, yet a step still clears each LED's colour and alpha.
  sequence.Step(state, leds, kStart);
  EXPECT_EQ(leds[2].alpha, 0);
  EXPECT_EQ(leds[2].red, 0);
}

TEST(MousePadStepsTest, WaveSpacesLedsSevenWheelEntriesApart) {
  EffectState state;
  std::vector<LedColour> leds(4);
  LightParams p = Params(4, 0, 0);
  p.selectItem = 0;
  // A true return means mode 0 has its own step; LED i shows wheel entry 1 + 7i.
  ASSERT_TRUE(StepMousePad(p, state, leds, kStart));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((Rgb{leds[static_cast<std::size_t>(i)].red, leds[static_cast<std::size_t>(i)].green,
                   leds[static_cast<std::size_t>(i)].blue}),
              WheelAt(1 + 7 * i));
  }
  p.selectItem = 5; // no step of its own: the effect sequence plays
  EXPECT_FALSE(StepMousePad(p, state, leds, kStart));
  // Two byte arguments choose the interval in milliseconds: 8 ms for (0, 0) and 1 ms for (6, 4).
  EXPECT_EQ(MousePadStepInterval(0, 0).count(), 8);
  EXPECT_EQ(MousePadStepInterval(6, 4).count(), 1);
}

TEST(MousePadStepsTest, BandLightsAQuarterAndSecondColourSplitsInHalves) {
  EffectState state;
  std::vector<LedColour> leds(8);
  const LightParams p = Params(4, 0, 0, {200, 0, 0});
  StepBand(p, state, leds);
  int lit = 0;
  for (const LedColour& led : leds) {
    lit += led.alpha != 0 ? 1 : 0;
  }
  // Two of the eight LEDs are lit, a quarter of the strip.
  EXPECT_EQ(lit, 2);

  StepSecondColour(p, state, leds);
  int first = 0;
  int second = 0;
  for (const LedColour& led : leds) {
    first += led.red == 200 ? 1 : 0;
    // The second colour is each channel taken from 255: 255 - 200 = 55, and 255 - 0 = 255.
    second += (led.red == 55 && led.green == 255 && led.blue == 255) ? 1 : 0;
  }
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 4);
}

TEST(MouseStepsTest, WaveReactiveAndSequenceModes) {
  EffectState state;
  std::vector<LedColour> leds(11);
  LightParams p = Params(4, 0, 0, {0, 0, 250});
  p.selectItem = 0;
  ASSERT_TRUE(StepMouse(p, state, leds, kStart));
  // Mouse wave LEDs sit 16 wheel entries apart, so LED 2 shows entry 1 + 32.
  EXPECT_EQ((Rgb{leds[2].red, leds[2].green, leds[2].blue}), WheelAt(1 + 2 * 16));

  p.selectItem = 6;
  state = EffectState{};
  // A press in mode 6 lights all 11 LEDs in the parameter colour, and the following step decays
  // them.
  PressMouseButton(p, state);
  ASSERT_TRUE(StepMouse(p, state, leds, kStart));
  for (const LedColour& led : leds) {
    EXPECT_EQ(led.blue, 250);
    EXPECT_EQ(led.alpha, 215); // lit by the press, one decay step on
  }
  p.selectItem = 10;
  // Mode 10 has no step of its own, so StepMouse returns false.
  EXPECT_FALSE(StepMouse(p, state, leds, kStart));
  EXPECT_EQ(MouseStepInterval(0, 2).count(), 5);
}

} // namespace
} // namespace quorvex::lighting
