/*
 * Takes raw blocks of 32-bit levels or of six band values and compares each level block with the
 * one before it. For the 25 groups of five among the first 125 values, the first four absolute
 * differences give a mean and a sample deviation. Every third level block returns kLevelsReady
 * with an output block of 500 levels starting with the group means, and the counter goes back to
 * 0. Blocks are size checked, short ones padded with zeros, and the arithmetic is checked at the
 * int32 extremes.
 */
#include "headset/AudioLevelProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace quorvex::headset {
namespace {

// A level block of 500 values, all 0 except `set` (index -> level), as raw bytes.
std::vector<std::uint8_t> Block(const std::map<int, std::int32_t>& set, std::size_t count = 500) {
  // A smaller count gives a short block; every set index must lie below count.
  std::vector<std::uint8_t> bytes(count * 4, 0);
  for (const auto& [index, level] : set) {
    std::memcpy(&bytes[4 * static_cast<std::size_t>(index)], &level, 4);
  }
  return bytes;
}

std::int32_t LevelAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  std::int32_t value = 0;
  std::memcpy(&value, &bytes[4 * index], 4);
  return value;
}

using Outcome = AudioLevelProcessor::Outcome;

TEST(AudioLevelProcessor, MeansAndDeviationsPerGroupAndTheBlockOnEveryThirdLevelBlock) {
  AudioLevelProcessor p;
  // Group 0 differs by 10, 20, 30, 40 from silence; the fifth value of each group and
  // everything from 125 on take no part.
  const auto first = Block({{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 99}, {124, 500}, {300, 7000}});
  EXPECT_EQ(p.Take(kAudioKindLevels, first), Outcome::kCounted);
  EXPECT_EQ(p.Means()[0], 25);      // 100 / 4
  EXPECT_EQ(p.Deviations()[0], 12); // sqrt((225 + 25 + 25 + 225) / 3 = 166)
  EXPECT_EQ(p.Means()[24], 0);
  EXPECT_EQ(p.Differences()[300], 7000);

  // The same block again changes nothing, so means and deviations drop to 0: they describe this
  // block's change, not a running total.
  EXPECT_EQ(p.Take(kAudioKindLevels, first), Outcome::kCounted); // no change: all 0
  EXPECT_EQ(p.Means()[0], 0);
  EXPECT_EQ(p.Deviations()[0], 0);

  // Back to silence in group 0, and 8, 8, 8, 4 in group 1.
  EXPECT_EQ(p.Take(kAudioKindLevels, Block({{5, 8}, {6, 8}, {7, 8}, {8, 4}})),
            Outcome::kLevelsReady);
  EXPECT_EQ(p.Means()[0], 25);
  EXPECT_EQ(p.Means()[1], 7);      // 28 / 4
  EXPECT_EQ(p.Deviations()[1], 2); // sqrt((1 + 1 + 1 + 9) / 3 = 4)
  // Index 300 also changed by 7000 here but does not appear; only group means fill the output.
  const std::span<const std::uint8_t> out = p.LevelBlock();
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_EQ(LevelAt(out, 0), 25);
  EXPECT_EQ(LevelAt(out, 1), 7);
  for (std::size_t i = 2; i < 500; ++i) {
    ASSERT_EQ(LevelAt(out, i), 0) << i;
  }
  EXPECT_EQ(p.BlockCounter(), 0);
  EXPECT_EQ(p.Take(kAudioKindLevels, first), Outcome::kCounted);
  EXPECT_EQ(p.BlockCounter(), 1);
}

// Other kinds and empty blocks are ignored, and blocks over 500 levels or six bands are refused.
// Only accepted level blocks count towards the third.
TEST(AudioLevelProcessor, BlocksFromOutsideAreSizeCheckedAndPadded) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::size_t bytes;
    Outcome outcome;
  };
  const Case cases[] = {
      {"empty level block", kAudioKindLevels, 0, Outcome::kIgnored},
      {"another kind", 3, 40, Outcome::kIgnored},
      {"kind 0", 0, 40, Outcome::kIgnored},
      {"500 levels", kAudioKindLevels, 2000, Outcome::kCounted},
      {"one byte too many", kAudioKindLevels, 2001, Outcome::kRefused},
      {"six bands", kAudioKindBands, 24, Outcome::kBandsReady},
      {"seven bands", kAudioKindBands, 28, Outcome::kRefused},
      {"empty band block", kAudioKindBands, 0, Outcome::kIgnored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioLevelProcessor p;
    const std::vector<std::uint8_t> data(c.bytes, 1);
    EXPECT_EQ(p.Take(c.kind, data), c.outcome);
    EXPECT_EQ(p.BlockCounter(), c.outcome == Outcome::kCounted ? 1 : 0);
  }

  // A short block: the missing levels are 0, a partial last value keeps its bytes.
  AudioLevelProcessor p;
  // 17 bytes: the levels 4, 8, 12, 16 with mean 10, then one byte 5 that becomes the fifth level.
  const std::vector<std::uint8_t> shortBlock = {4, 0, 0, 0,  8, 0, 0, 0, 12,
                                                0, 0, 0, 16, 0, 0, 0, 5};
  EXPECT_EQ(p.Take(kAudioKindLevels, shortBlock), Outcome::kCounted);
  EXPECT_EQ(p.Means()[0], 10);
  EXPECT_EQ(p.Differences()[4], 5);
  EXPECT_EQ(p.Differences()[5], 0);

  const std::vector<std::uint8_t> bands = {1, 0, 0, 0, 2, 0};
  EXPECT_EQ(p.Take(kAudioKindBands, bands), Outcome::kBandsReady);
  const std::span<const std::uint8_t> kept = p.BandBytes();
  ASSERT_EQ(kept.size(), 24u);
  EXPECT_EQ(LevelAt(kept, 0), 1);
  EXPECT_EQ(LevelAt(kept, 1), 2);
  EXPECT_EQ(LevelAt(kept, 5), 0);
}

TEST(AudioLevelProcessor, ExtremeLevelsNeitherOverflowNorWrap) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  // Block 2 against block 1: differences of 2^32 - 1.
  AudioLevelProcessor q;
  // INT32_MIN to INT32_MAX is a change of 4294967295. Group 0 gets two of them and two zeros, so
  // 8589934590 / 4 = 2147483647 after truncation; group 1 gets four.
  q.Take(kAudioKindLevels,
         Block({{0, lo}, {1, 0}, {2, lo}, {3, 0}, {5, lo}, {6, lo}, {7, lo}, {8, lo}}));
  q.Take(kAudioKindLevels,
         Block({{0, hi}, {1, 0}, {2, hi}, {3, 0}, {5, hi}, {6, hi}, {7, hi}, {8, hi}}));
  EXPECT_EQ(q.Differences()[0], 4294967295LL);
  EXPECT_EQ(q.Means()[0], 2147483647LL);
  EXPECT_GT(q.Deviations()[0], 2147483647LL);
  EXPECT_EQ(q.Means()[1], 4294967295LL);
  // This third block moves group 1 back to INT32_MIN, so its mean is 4294967295 again, more than
  // an int32 level holds.
  q.Take(kAudioKindLevels, Block({{0, hi}, {2, hi}, {5, lo}, {6, lo}, {7, lo}, {8, lo}}));
  // The page gets the largest 32-bit level instead of a wrapped negative one.
  EXPECT_EQ(LevelAt(q.LevelBlock(), 1), hi);
}

// Floor square root over the whole 64-bit range: (2^32 - 1)^2 = 18446744065119617025 and the
// largest value both give 4294967295.
TEST(AudioLevelProcessor, IntegerSqrt) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0},
      {1, 1},
      {3, 1},
      {4, 2},
      {166, 12},
      {169, 13},
      {4294967296ULL, 65536},
      {18446744065119617025ULL, 4294967295ULL},
      {std::numeric_limits<std::uint64_t>::max(), 4294967295ULL}};
  for (const auto& [value, root] : cases) {
    EXPECT_EQ(IntegerSqrt(value), root) << value;
  }
}

} // namespace
} // namespace quorvex::headset
