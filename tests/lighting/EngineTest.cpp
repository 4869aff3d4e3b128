/*
 * Drives CLightingEngine at chosen time points. Run reports whether it stepped, NextDue gives when
 * it next wants to run, and Steps counts the steps taken so far. The tests cover the animated
 * cadence, held modes that step only on change, flash timing, restart on a mode change, per-LED
 * effects, the sequence fallback, seeded custom colours and LED-count bounds.
 */
#include "lighting/CLightingEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::lighting {
namespace {

using std::chrono::milliseconds;

// All times are offsets from this fixed point.
const TimePoint kStart{milliseconds(1'000'000)};

// Only mode and speed vary; light 4, fx 1, multi-colour and red 255 are fixed.
LightParams Mode(int mode, int speed) {
  LightParams p;
  p.selectItem = static_cast<std::uint8_t>(mode);
  p.light = 4;
  p.speed = static_cast<std::uint8_t>(speed);
  p.fx = 1;
  p.multiColor = 1;
  p.red = 255;
  return p;
}

// Mode 1 at speed 2 steps every 5 ms. The start steps at once, and the per-millisecond ticks from
// 5 to 100 add 20 more steps, giving 21.
TEST(LightingEngineTest, AnimatedModeStepsOncePerInterval) {
  CLightingEngine engine(LightFamily::kKeyboard, 170);
  const LightParams params = Mode(1, 2);
  EXPECT_TRUE(engine.Run(params, kStart)); // the start steps at once
  EXPECT_EQ(engine.NextDue(), kStart + milliseconds(5));
  EXPECT_FALSE(engine.Run(params, kStart + milliseconds(4)));
  EXPECT_EQ(engine.Steps(), 1u);
  for (int t = 5; t <= 100; ++t) {
    engine.Run(params, kStart + milliseconds(t));
  }
  EXPECT_EQ(engine.Steps(), 21u); // 0, 5, 10, ... 100
}

// A held mode re-checks after kHeldRecheck but does not step on unchanged parameters. A changed
// colour makes it step at once.
TEST(LightingEngineTest, HeldModeStepsOnlyWhenItsParametersChange) {
  CLightingEngine engine(LightFamily::kKeyboard, 170);
  LightParams params = Mode(5, 0);
  EXPECT_TRUE(engine.Run(params, kStart));
  EXPECT_EQ(engine.NextDue(), kStart + kHeldRecheck);
  for (int t = 1; t <= 1000; t += 7) {
    EXPECT_FALSE(engine.Run(params, kStart + milliseconds(t)));
  }
  EXPECT_EQ(engine.Steps(), 1u);
  params.green = 255; // a colour edit shows at once
  EXPECT_TRUE(engine.Run(params, kStart + milliseconds(1001)));
  EXPECT_EQ(engine.Frame()[0].green, 255);
}

// Mode 23 sleeps until its toggle 1600 ms later. LED 10 goes from alpha 255 to 0 on that second
// step.
TEST(LightingEngineTest, FlashSleepsUntilItsToggle) {
  CLightingEngine engine(LightFamily::kKeyboard, 170);
  const LightParams params = Mode(23, 0);
  engine.Run(params, kStart);
  EXPECT_EQ(engine.NextDue(), kStart + milliseconds(1600));
  EXPECT_EQ(engine.Frame()[10].alpha, 255);
  EXPECT_TRUE(engine.Run(params, kStart + milliseconds(1600)));
  EXPECT_EQ(engine.Frame()[10].alpha, 0);
  EXPECT_EQ(engine.Steps(), 2u);
}

// Reactive mode 9 lights key 44 after a press. Switching to mode 8 steps immediately at 11 ms, the
// third step, and clears the key levels.
TEST(LightingEngineTest, ModeChangeRestartsTheEffect) {
  CLightingEngine engine(LightFamily::kKeyboard, 170);
  engine.Run(Mode(9, 0), kStart);
  engine.PressKey(44);
  engine.Run(Mode(9, 0), kStart + milliseconds(10));
  EXPECT_GT(engine.State().keyLevel[44], 0);
  engine.Run(Mode(8, 0), kStart + milliseconds(11)); // new mode, at once
  EXPECT_EQ(engine.Steps(), 3u);
  EXPECT_EQ(engine.State().keyLevel[44], 0);
}

// The mouse pad has four LEDs. LED 0's default LedEffect leaves the mode's colour, while LED 1
// blinks red 9. The blink keeps the normally held static mode on its 8 ms cadence, and 25 further
// steps up to 200 ms turn it on.
TEST(LightingEngineTest, PerLedEffectsRunAfterTheModeStep) {
  CLightingEngine engine(LightFamily::kMousePad, 4);
  LedEffect blink;
  blink.mode = 2;
  blink.brightness = 4;
  blink.speed = 4;
  blink.red = 9;
  blink.enabled = 1;
  const std::vector<LedEffect> effects = {LedEffect{}, blink};
  engine.LoadEffects(effects, kStart);
  const LightParams params = Mode(3, 0); // static, normally held
  engine.Run(params, kStart);
  EXPECT_EQ(engine.Frame()[0].red, 255); // the mode's colour
  EXPECT_EQ(engine.Frame()[1].alpha, 0); // the blink, not yet on
  // With an effect running the engine keeps the mode's cadence (8 ms at speed 0).
  EXPECT_EQ(engine.NextDue(), kStart + milliseconds(8));
  for (int t = 8; t <= 200; t += 8) {
    engine.Run(params, kStart + milliseconds(t));
  }
  EXPECT_EQ(engine.Frame()[1].red, 9);
  EXPECT_EQ(engine.Frame()[1].alpha, 255);
}

// Mouse mode 12 has no step of its own, so the loaded one-step blue sequence fills the LEDs,
// including the last one, and the next run is due 10 ms later.
TEST(LightingEngineTest, ModeWithoutStepPlaysTheSequence) {
  CLightingEngine engine(LightFamily::kMouse, 3);
  EffectStep blue;
  blue.blue = 255;
  blue.brightness = 4;
  blue.SetTime(1000);
  engine.LoadSequence({blue}, kStart);
  engine.Run(Mode(12, 0), kStart);
  EXPECT_EQ(engine.Frame()[2].blue, 255);
  EXPECT_EQ(engine.Frame()[2].alpha, 255);
  EXPECT_EQ(engine.NextDue(), kStart + milliseconds(10));
}

// Custom mode 21 shows only seeded LEDs whose flag is 1, at full alpha. The default-seeded LED 1
// stays dark.
TEST(LightingEngineTest, SeededColoursSurviveTheCustomMode) {
  CLightingEngine engine(LightFamily::kKeyboard, 170);
  std::vector<LedColour> seed(5);
  seed[2] = {1, 2, 3, 0, 1};
  engine.SeedFrame(seed);
  engine.Run(Mode(21, 0), kStart);
  EXPECT_EQ(engine.Frame()[2].blue, 3);
  EXPECT_EQ(engine.Frame()[2].alpha, 255);
  EXPECT_EQ(engine.Frame()[1].alpha, 0);
}

// A negative count clamps to 0 and 1 << 20 clamps to 1024. Running with zero LEDs must not fail.
TEST(LightingEngineTest, LedCountIsBounded) {
  CLightingEngine engine(LightFamily::kKeyboard, -5);
  EXPECT_EQ(engine.LedCount(), 0);
  engine.Run(Mode(1, 4), kStart); // nothing to write, nothing breaks
  engine.SetLedCount(1 << 20);
  EXPECT_EQ(engine.LedCount(), 1024);
  engine.Run(Mode(1, 4), kStart + milliseconds(1));
}

} // namespace
} // namespace quorvex::lighting
