/*
 * Exercises the keyboard effect functions directly, with no engine involved. The same EffectState
 * is passed to StartKeyboardMode and then to each StepKeyboard, which fills a 170-LED frame and
 * reports whether the mode has a step at all. The tests pin the interval table by mode and speed,
 * which modes step, hand-computed first frames, custom-flag filtering, reactive key fades and the
 * reset done on a mode start.
 */
#include "lighting/KeyboardEffects.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::lighting {
namespace {

using std::chrono::milliseconds;

const TimePoint kStart{milliseconds(1'000'000)};

// By default the mode is multi-colour red, at full light, speed 2 and fx 1.
LightParams Mode(int mode, int multi = 1, Rgb colour = {255, 0, 0}) {
  LightParams p;
  p.selectItem = static_cast<std::uint8_t>(mode);
  p.light = 4;
  p.speed = 2;
  p.fx = 1;
  p.multiColor = static_cast<std::uint8_t>(multi);
  p.red = colour.red;
  p.green = colour.green;
  p.blue = colour.blue;
  return p;
}

// Drops alpha and the flag, so colour and alpha are checked separately.
Rgb ColourOf(const LedColour& led) {
  return {led.red, led.green, led.blue};
}

// Mode 1 maps speeds 0 to 4 onto 10, 8, 5, 3 and 1 ms, and modes 23 and 40 match it at the speeds
// shown. Modes 16 and 18 stay at 3 ms and mode 29 at 2 ms whatever the speed.
TEST(KeyboardEffectsTest, StepIntervalsByModeAndSpeed) {
  struct Case {
    int mode;
    int speed;
    int ms;
  };
  const Case cases[] = {
      {1, 0, 10}, {1, 1, 8},  {1, 2, 5},  {1, 3, 3},  {1, 4, 1},  {23, 0, 10}, {40, 3, 3},
      {16, 0, 3}, {16, 4, 3}, {18, 0, 3}, {18, 2, 3}, {29, 0, 2}, {29, 4, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyboardStepInterval(c.mode, c.speed).count(), c.ms)
        << "mode " << c.mode << " speed " << c.speed;
  }
}

TEST(KeyboardEffectsTest, EveryNamedModeHasAStepAndOthersPlayTheSequence) {
  // These 33 modes must each report a step and keep returning true for 300 steps at rising times.
  for (int mode : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14, 15, 16, 17, 18, 19,
                   20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 40, 41, 42, 43, 44, 45}) {
    EXPECT_TRUE(KeyboardHasStep(mode)) << mode;
    EffectState state;
    std::vector<LedColour> leds(170);
    const LightParams params = Mode(mode);
    StartKeyboardMode(params, state);
    // A few hundred steps of every pattern stay inside their buffers.
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(StepKeyboard(params, state, leds, kStart + milliseconds(i)));
    }
  }
  // These modes have no step: StepKeyboard returns false for them.
  for (int mode : {0, 11, 12, 25, 31, 39, 46, 255}) {
    EXPECT_FALSE(KeyboardHasStep(mode)) << mode;
    EffectState state;
    std::vector<LedColour> leds(170);
    EXPECT_FALSE(StepKeyboard(Mode(mode), state, leds, kStart));
  }
}

// The expected colour and alpha of one LED after the first step.
struct FrameCase {
  const char* name;
  LightParams params;
  int led;
  Rgb colour;
  std::uint8_t alpha;
};

TEST(KeyboardEffectsTest, FirstFrameOfPatternsAgainstHandComputedLeds) {
  const FrameCase cases[] = {
      // Column wave: the phase is 1 after one step; column c shows wheel[1 + 8c].
      {"wave Esc (column 1)", Mode(1), 0, {255, 32, 0}, 255},
      {"wave F12 (column 14)", Mode(1), 12, {0, 61, 255}, 255},
      {"wave, no key at 18", Mode(1), 18, {0, 0, 0}, 0},
      // Single colour: the colour breathes along the wave, curve[9 * 2 / 3] = 6.
      {"wave single colour", Mode(1, 0), 0, {255, 0, 0}, 6},
      // Row offset of 24 wheel entries: "`" is column 1, row 1: wheel[1 + 8 + 24].
      {"offset wave", Mode(2), 21, {234, 255, 0}, 255},
      // Row wave: row 5 is 160 entries on.
      {"row wave LCtrl", Mode(19), 105, {255, 0, 234}, 255},
      // Diagonal: band 0 is outermost and leads by 5 * 16 ("Fx" 1, outside in).
      {"diagonal outer band", Mode(3), 0, {255, 1, 0}, 146},
      {"diagonal inner band", Mode(3), 70, {0, 255, 81}, 1},
      // Gradient: column 1 of 23 at full level.
      {"gradient Esc", Mode(7, 0, {0, 0, 200}), 0, {0, 0, 200}, 22},
      {"gradient keypad -", Mode(7, 0, {0, 0, 200}), 41, {0, 0, 200}, 255},
      {"off", Mode(28), 64, {0, 0, 0}, 0},
      {"static", Mode(5, 0, {1, 2, 3}), 64, {1, 2, 3}, 255},
  };
  for (const FrameCase& c : cases) {
    EffectState state;
    // Every LED starts as 7s, so an LED the pattern leaves alone would still read 7. The "no key
    // at 18" case expects 0, which means slots without a key are cleared.
    std::vector<LedColour> leds(170, LedColour{7, 7, 7, 7, 0});
    StartKeyboardMode(c.params, state);
    ASSERT_TRUE(StepKeyboard(c.params, state, leds, kStart)) << c.name;
    const LedColour& led = leds[static_cast<std::size_t>(c.led)];
    EXPECT_EQ(ColourOf(led), c.colour) << c.name;
    EXPECT_EQ(led.alpha, c.alpha) << c.name;
  }
}

// The flag decides what shows, not the stored alpha. LED 3, flagged, shows its own colour at 255,
// while LED 4, with alpha 99 and no flag, goes dark.
TEST(KeyboardEffectsTest, CustomColoursShowOnlyTheKeysWithTheirFlag) {
  EffectState state;
  std::vector<LedColour> leds(170);
  leds[3] = {10, 20, 30, 0, 1};
  leds[4] = {40, 50, 60, 99, 0};
  const LightParams params = Mode(21);
  StartKeyboardMode(params, state);
  StepKeyboard(params, state, leds, kStart);
  EXPECT_EQ(ColourOf(leds[3]), (Rgb{10, 20, 30}));
  EXPECT_EQ(leds[3].alpha, 255);
  EXPECT_EQ(leds[4].alpha, 0);
}

// Key 44 lights green at alpha 215 on the first step, while index 500, outside the keys, is
// ignored. One hundred more steps at the same time point fade the key to 0, so the fade advances
// per call.
TEST(KeyboardEffectsTest, ReactiveKeysLightOnPressAndFade) {
  EffectState state;
  std::vector<LedColour> leds(170);
  const LightParams params = Mode(9, 0, {0, 255, 0});
  StartKeyboardMode(params, state);
  PressKeyboardKey(params, state, 44);  // W
  PressKeyboardKey(params, state, 500); // outside the keys: ignored
  StepKeyboard(params, state, leds, kStart);
  EXPECT_EQ(ColourOf(leds[44]), (Rgb{0, 255, 0}));
  EXPECT_EQ(leds[44].alpha, 215);
  EXPECT_EQ(leds[45].alpha, 0);
  for (int i = 0; i < 100; ++i) {
    StepKeyboard(params, state, leds, kStart);
  }
  EXPECT_EQ(leds[44].alpha, 0);
}

// A mode start clears key levels, the phase and the flash state. Mode 22 then seeds key 69 at 255,
// so its ripple is visible before the first step.
TEST(KeyboardEffectsTest, ModeStartClearsReactiveState) {
  EffectState state;
  state.keyLevel[5] = 200;
  state.phase = 77;
  state.flashOn = true;
  StartKeyboardMode(Mode(9), state);
  EXPECT_EQ(state.keyLevel[5], 0);
  EXPECT_EQ(state.phase, 0);
  EXPECT_FALSE(state.flashOn);
  StartKeyboardMode(Mode(22), state); // the band ripple starts at once
  EXPECT_EQ(state.keyLevel[69], 255);
}

} // namespace
} // namespace quorvex::lighting
