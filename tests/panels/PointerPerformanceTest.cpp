/*
 * Checks that resolution steps and shown values convert both ways, and checks the repeat delay
 * label.
 */
#include "panels/PointerPerformance.h"

#include <gtest/gtest.h>

namespace quorvex::panels {
namespace {

TEST(PointerPerformance, ResolutionsShownAndTypedBack) {
  const ResolutionScale plain{50, 100, 200, 0x1234};
  const ResolutionScale fast{100, 100, 120, kFastStepSensor};
  struct Case {
    ResolutionScale scale;
    int step;
    int shown;
  };
  // With plain, step 3 shows 100 + 3 * 50 = 250. With fast, each step adds 100 up to 4900 at step
  // 48 and 200 after that, so step 60 shows 5100 + 11 * 200 = 7300.
  const Case shown[] = {
      {plain, 0, 100},  {plain, 3, 250},  {fast, 48, 4900},
      {fast, 49, 5100}, {fast, 60, 7300}, {plain, 200, 10100},
  };
  for (const Case& c : shown) {
    EXPECT_EQ(ShownResolution(c.step, c.scale), c.shown) << c.step;
    // Every shown value typed back is its own step.
    EXPECT_EQ(StepOfTypedResolution(std::to_string(c.shown), c.scale), c.step) << c.shown;
  }
  struct Typed {
    ResolutionScale scale;
    const char* text;
    int step;
  };
  // Typed values round down to a step: 260 and " 299x" give 3 and 5299 gives 49. Text that is too
  // small, empty or not a number gives 0, and a value that is too large gives step 200.
  const Typed typed[] = {
      {plain, "260", 3},   {plain, "40", 0},   {plain, "", 0},     {plain, "abc", 0},
      {plain, " 299x", 3}, {fast, "5000", 48}, {fast, "5299", 49}, {plain, "99999999", 200},
  };
  for (const Typed& t : typed) {
    EXPECT_EQ(StepOfTypedResolution(t.text, t.scale), t.step) << t.text;
  }
}

TEST(PointerPerformance, RepeatDelayLabel) {
  EXPECT_EQ(RepeatDelayText("Delay", 0), "Delay 250ms");
  EXPECT_EQ(RepeatDelayText("Delay", 3), "Delay 1000ms");
  // Index 3 gives 1000 ms, while index 7 falls back to the same 250 ms as index 0.
  EXPECT_EQ(RepeatDelayText("Delay", 7), "Delay 250ms");
}

} // namespace
} // namespace quorvex::panels
