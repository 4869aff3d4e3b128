/*
 * Checks the fixed lighting tables and their lookup helpers: spot entries of the colour wheel, the
 * shape of the breathing and fade curves, brightness levels, flash periods and shared intervals.
 * It also checks that the keyboard grid, key order and diagonal bands each hold every key exactly
 * once.
 */
#include "lighting/LightingTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quorvex::lighting {
namespace {

TEST(LightingTablesTest, ColourWheelSegmentsRunThroughTheHues) {
  struct Case {
    int index;
    Rgb colour;
  };
  // The 192-entry wheel runs in 32-entry segments, each moving one channel between 0 and 255.
  // WheelAt wraps 192 to 0 and -1 to 191.
  const Case cases[] = {
      {0, {255, 1, 0}},     {31, {255, 255, 0}},  {32, {248, 255, 0}}, {63, {0, 255, 0}},
      {64, {0, 255, 1}},    {96, {0, 248, 255}},  {127, {0, 0, 255}},  {128, {1, 0, 255}},
      {159, {255, 0, 255}}, {160, {255, 0, 248}}, {191, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kColourWheel[static_cast<std::size_t>(c.index)], c.colour) << "entry " << c.index;
  }
  EXPECT_EQ(WheelAt(192), kColourWheel[0]);
  EXPECT_EQ(WheelAt(-1), kColourWheel[191]);
}

// The 128-entry curve climbs over its first 64 entries and mirrors them on the way down. Sorting
// the fade curve in reverse checks that it never rises.
TEST(LightingTablesTest, BreathingCurveRisesToFullAndFallsBackSymmetrically) {
  EXPECT_EQ(kBreathingCurve[0], 0);
  EXPECT_EQ(kBreathingCurve[63], 255);
  EXPECT_EQ(kBreathingCurve[64], 255);
  EXPECT_EQ(kBreathingCurve[127], 0);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(kBreathingCurve[static_cast<std::size_t>(i)],
              kBreathingCurve[static_cast<std::size_t>(127 - i)]);
  }
  EXPECT_TRUE(std::is_sorted(kBreathingCurve.begin(), kBreathingCurve.begin() + 64));
  EXPECT_TRUE(std::is_sorted(kFadeCurve.rbegin(), kFadeCurve.rend()));
}

TEST(LightingTablesTest, LevelsPeriodsAndIntervals) {
  EXPECT_EQ(kBrightnessLevels, (std::array<std::uint8_t, 5>{0, 80, 135, 195, 255}));
  // Any index past the five levels reads as the top level.
  EXPECT_EQ(BrightnessLevel(9), 255); // out-of-range bytes from a file
  const int periods[] = {1600, 1200, 800, 400, 200};
  for (int speed = 0; speed < 5; ++speed) {
    EXPECT_EQ(FlashPeriod(speed).count(), periods[speed]) << "speed " << speed;
  }
  // Speeds above 4 use the fastest period, 200 ms.
  EXPECT_EQ(FlashPeriod(200).count(), 200);
  EXPECT_EQ(kSharedIntervals, (std::array<std::uint8_t, 5>{28, 23, 18, 13, 7}));
}

TEST(LightingTablesTest, KeyboardGeometryHoldsEachKeyOnce) {
  std::multiset<int> inGrid;
  for (const auto& row : kKeyGrid) {
    for (const std::uint8_t led : row) {
      // kNoLed marks empty grid cells, which are skipped.
      if (led != kNoLed) {
        inGrid.insert(led);
      }
    }
  }
  EXPECT_EQ(inGrid.size(), static_cast<std::size_t>(kGridKeys));
  EXPECT_EQ(std::set<int>(inGrid.begin(), inGrid.end()).size(), inGrid.size());

  // The key order is a permutation of 0-125 that starts with the grid's keys.
  std::array<std::uint8_t, kKeyOrderSize> sorted = kKeyOrder;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < kKeyOrderSize; ++i) {
    EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
  }
  for (int i = 0; i < kGridKeys; ++i) {
    EXPECT_EQ(inGrid.count(kKeyOrder[static_cast<std::size_t>(i)]), 1u) << "order " << i;
  }

  // The diagonal bands cover the grid's keys exactly once.
  std::multiset<int> inBands;
  for (const auto& band : kDiagonalGrid) {
    for (const std::uint8_t led : band) {
      if (led != kNoLed) {
        inBands.insert(led);
      }
    }
  }
  EXPECT_EQ(inBands, inGrid);

  int column = -1;
  int row = -1;
  ASSERT_TRUE(FindInGrid(51, column, row)); // "O"
  EXPECT_EQ(column, 10);
  EXPECT_EQ(row, 2);
  // An LED missing from the grid or out of range gives false.
  EXPECT_FALSE(FindInGrid(18, column, row));
  EXPECT_FALSE(FindInGrid(170, column, row));
  EXPECT_FALSE(FindInGrid(-1, column, row));
}

} // namespace
} // namespace quorvex::lighting
