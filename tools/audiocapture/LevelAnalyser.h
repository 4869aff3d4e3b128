#pragma once

// LevelAnalyser: turns the played sound into the level blocks the application's music
// lighting reads. Every hop of samples gives one block of 500 levels (the spectrum of
// the last 1024 samples, bin 1 upward, each 0 to 8192) and one block of 6 band levels
// (the mean level of six frequency ranges, low to high).

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvex::audiocapture {

inline constexpr std::size_t kWindowSize = 1024;
inline constexpr std::size_t kLevelCount = 500;
inline constexpr std::size_t kBandCount = 6;
inline constexpr std::int32_t kFullScale = 8192;

class LevelAnalyser {
public:
  LevelAnalyser();

  // Appends mono 16-bit samples to the window (the oldest fall out) and computes the
  // blocks from the window as it is then.
  void Feed(std::span<const std::int16_t> samples);

  const std::array<std::int32_t, kLevelCount>& Levels() const { return levels_; }
  const std::array<std::int32_t, kBandCount>& Bands() const { return bands_; }

private:
  void Analyse();

  std::vector<float> window_; // the last kWindowSize samples, oldest first
  std::vector<float> hann_;
  std::vector<std::complex<float>> spectrum_;
  std::vector<std::complex<float>> twiddle_;
  std::array<std::int32_t, kLevelCount> levels_{};
  std::array<std::int32_t, kBandCount> bands_{};
};

// Little-endian 32-bit words, as the application reads them.
std::vector<std::uint8_t> ToBytes(std::span<const std::int32_t> values);

} // namespace quorvex::audiocapture
