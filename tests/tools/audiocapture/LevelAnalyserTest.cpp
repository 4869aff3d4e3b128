// The capture program's levels against a plain discrete Fourier transform of the same
// window, and the byte layout the application reads.

#include "LevelAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace quorvex::audiocapture {
namespace {

// The levels of the last kWindowSize samples (zeros before the first), computed the slow
// way in double precision: Hann window, DFT bins 1 to 500, fourth root of the power
// against a full-scale sine's.
std::vector<double> ReferenceLevels(const std::vector<std::int16_t>& samples) {
  std::vector<double> window(kWindowSize, 0.0);
  const std::size_t n = std::min(samples.size(), kWindowSize);
  for (std::size_t i = 0; i < n; ++i) {
    window[kWindowSize - n + i] = samples[samples.size() - n + i] / 32768.0;
  }
  for (std::size_t i = 0; i < kWindowSize; ++i) {
    window[i] *= 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                      static_cast<double>(kWindowSize - 1));
  }
  std::vector<double> levels(kLevelCount);
  const double reference = kWindowSize / 4.0;
  for (std::size_t k = 1; k <= kLevelCount; ++k) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < kWindowSize; ++i) {
      const double angle = -2.0 * std::numbers::pi * static_cast<double>(k * i) / kWindowSize;
      re += window[i] * std::cos(angle);
      im += window[i] * std::sin(angle);
    }
    const double amplitude = std::min(std::hypot(re, im) / reference, 1.0);
    levels[k - 1] = std::sqrt(amplitude) * kFullScale;
  }
  return levels;
}

struct SoundCase {
  const char* name;
  std::size_t steps; // 10 ms steps fed before the levels are compared
  double noise;      // amplitude of white noise, 0 to 1
  double tone;       // amplitude of a sine
  double bin;        // its frequency in bins
};

class LevelAnalyserTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(LevelAnalyserTest, LevelsMatchThePlainTransformOfTheWindow) {
  const SoundCase& c = GetParam();
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  constexpr std::size_t kStep = 480;
  std::vector<std::int16_t> all;
  LevelAnalyser analyser;
  for (std::size_t s = 0; s < c.steps; ++s) {
    std::vector<std::int16_t> step(kStep);
    for (std::size_t i = 0; i < kStep; ++i) {
      const double t = static_cast<double>(all.size() + i);
      const double v = c.noise * noise(random) +
                       c.tone * std::sin(2.0 * std::numbers::pi * c.bin * t / kWindowSize);
      step[i] = static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 32767.0);
    }
    all.insert(all.end(), step.begin(), step.end());
    analyser.Feed(step);
  }
  const std::vector<double> expected = ReferenceLevels(all);
  for (std::size_t k = 0; k < kLevelCount; ++k) {
    // Single precision against double: a few units near silence, where the fourth root
    // is steep.
    ASSERT_NEAR(analyser.Levels()[k], expected[k], 4.0) << "level " << k;
  }
  if (c.tone >= 1.0) {
    // A full-scale sine on a bin reads as full scale there.
    const auto top = static_cast<std::size_t>(c.bin) - 1;
    EXPECT_GE(analyser.Levels()[top], kFullScale - 64);
  }
}

INSTANTIATE_TEST_SUITE_P(Sounds, LevelAnalyserTest,
                         ::testing::Values(SoundCase{"Silence", 3, 0.0, 0.0, 0.0},
                                           SoundCase{"FirstStepOfNoise", 1, 0.5, 0.0, 0.0},
                                           SoundCase{"NoiseAfterTheWindowFilled", 5, 0.5, 0.0, 0.0},
                                           SoundCase{"LowSine", 4, 0.0, 1.0, 3.0},
                                           SoundCase{"SineOnTheLastLevel", 4, 0.0, 1.0, 500.0},
                                           SoundCase{"QuietSineInNoise", 4, 0.05, 0.01, 123.4}),
                         [](const ::testing::TestParamInfo<SoundCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(LevelAnalyser, BandsAreTheMeansOfTheirLevelsAndSilenceIsZero) {
  LevelAnalyser analyser;
  std::vector<std::int16_t> tone(kWindowSize);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<std::int16_t>(
        20000.0 * std::sin(2.0 * std::numbers::pi * 300.0 * static_cast<double>(i) / kWindowSize));
  }
  analyser.Feed(tone);
  // Bins 169 to 500 form the last band; the tone at bin 300 lifts it above the lowest.
  const auto& levels = analyser.Levels();
  std::int64_t sum = 0;
  for (std::size_t i = 169; i < kLevelCount; ++i) {
    sum += levels[i];
  }
  EXPECT_EQ(analyser.Bands()[5], sum / static_cast<std::int64_t>(kLevelCount - 169));
  EXPECT_GT(analyser.Bands()[5], analyser.Bands()[0]);

  analyser.Feed(std::vector<std::int16_t>(kWindowSize, 0));
  for (const std::int32_t band : analyser.Bands()) {
    EXPECT_EQ(band, 0);
  }
}

TEST(LevelAnalyser, AppendMovesTheWindowWithoutNewLevels) {
  LevelAnalyser fed;
  LevelAnalyser appended;
  std::vector<std::int16_t> sound(700);
  for (std::size_t i = 0; i < sound.size(); ++i) {
    sound[i] = static_cast<std::int16_t>((i * 7919) % 20000) - 10000;
  }
  fed.Feed(sound);
  appended.Append(sound);
  EXPECT_EQ(appended.Levels()[10], 0);
  appended.Feed({});
  EXPECT_EQ(appended.Levels(), fed.Levels());
}

TEST(LevelAnalyser, BytesAreLittleEndianWordsAndStopAtTheBuffersEnd) {
  const std::int32_t values[] = {0x01020304, 8192, -1};
  std::uint8_t bytes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0xAA};
  ToBytes(values, bytes);
  const std::uint8_t expected[9] = {0x04, 0x03, 0x02, 0x01, 0x00, 0x20, 0x00, 0x00, 0xAA};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  }
}

} // namespace
} // namespace quorvex::audiocapture
