#pragma once

// LevelAnalyser: turns the played sound into the level blocks the application's music
// lighting reads. Each step of samples gives one block of 500 levels (the spectrum of
// the last 1024 samples, bin 1 upward, each 0 to 8192) and one block of 6 band levels
// (the mean level of six frequency ranges, low to high). The window is longer than a
// step (10 ms at 48 kHz): consecutive blocks share part of their sound.
//
// It runs on every step while music plays, so it allocates nothing after construction
// and transforms the real window as a complex one of half the length.

#include <array>
#include <cstdint>
#include <span>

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
  // Appends only; the blocks stay as they were.
  void Append(std::span<const std::int16_t> samples);

  const std::array<std::int32_t, kLevelCount>& Levels() const { return levels_; }
  const std::array<std::int32_t, kBandCount>& Bands() const { return bands_; }

private:
  static constexpr std::size_t kHalf = kWindowSize / 2;

  void Analyse();
  void Transform();

  std::array<float, kWindowSize> window_{}; // the last kWindowSize samples, oldest first
  std::array<float, kWindowSize> hann_{};
  // exp(-2 pi i k / kWindowSize) for k < kHalf.
  std::array<float, kHalf> cos_{};
  std::array<float, kHalf> sin_{};
  // The half-length transform's twiddles, stage by stage: the stage that joins blocks of
  // h points reads entries h - 1 to 2h - 2 (exp(-2 pi i k / 2h), k < h).
  std::array<float, kHalf> stageCos_{};
  std::array<float, kHalf> stageSin_{};
  std::array<std::uint16_t, kHalf> reversed_{}; // bit-reversed indices
  std::array<float, kHalf> re_{};
  std::array<float, kHalf> im_{};
  std::array<std::int32_t, kLevelCount> levels_{};
  std::array<std::int32_t, kBandCount> bands_{};
};

// Little-endian 32-bit words, as the application reads them, into `bytes` (4 per value;
// values past its end are left out).
void ToBytes(std::span<const std::int32_t> values, std::span<std::uint8_t> bytes);

} // namespace quorvex::audiocapture
