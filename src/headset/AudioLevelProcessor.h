#pragma once

// AudioLevelProcessor: turns the level blocks of the audio capture program into what
// the music lighting of the keyboard page reads.
//
// Kind 1 carries up to 500 32-bit little-endian sound levels. Each block is compared
// with the one before it; the differences are summarised per group of five levels
// (the first four of each group, the first 125 levels only) as a mean and a deviation.
// Every third block, the 25 means followed by 475 zeros form the block handed to the
// first keyboard page. Kind 2 carries up to 6 band values, handed on as they are.
//
// The blocks come from another process and are untrusted: a block longer than its
// buffer is refused, a short one is padded with zeros, and any 32-bit values are
// processed without overflow. UI thread only (no locks).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvex::headset {

inline constexpr std::uint32_t kAudioKindLevels = 1;
inline constexpr std::uint32_t kAudioKindBands = 2;
inline constexpr std::size_t kAudioLevelCount = 500;
inline constexpr std::size_t kAudioBandCount = 6;
inline constexpr std::size_t kAudioGroupCount = 25;
// The block goes to the keyboard page on every third level block.
inline constexpr int kAudioBlocksPerHandOn = 3;
// What the page's OnAudioLevels is called with.
inline constexpr int kAudioHandOnCount = 500;

class AudioLevelProcessor {
public:
  enum class Outcome {
    kIgnored,     // empty block or another kind
    kRefused,     // longer than its buffer
    kCounted,     // a level block was processed; nothing to hand on yet
    kLevelsReady, // LevelBlock() is to be handed to the page's OnAudioLevels
    kBandsReady,  // BandBytes() is to be handed to the page's OnAudioBands
  };

  // Takes one block of `kind` as it arrived (raw bytes).
  Outcome Take(std::uint32_t kind, std::span<const std::uint8_t> data);

  // The 500 values of the last hand-on block, as 2000 little-endian bytes.
  std::span<const std::uint8_t> LevelBlock() const { return levelBytes_; }
  // The last band block, 24 little-endian bytes (zeros past what arrived).
  std::span<const std::uint8_t> BandBytes() const { return bandBytes_; }

  const std::array<std::int64_t, kAudioGroupCount>& Means() const { return means_; }
  const std::array<std::int64_t, kAudioGroupCount>& Deviations() const { return deviations_; }
  const std::array<std::int64_t, kAudioLevelCount>& Differences() const { return diffs_; }
  int BlockCounter() const { return counter_; }
  // Back to the state before the first block (the previous levels all 0).
  void Reset();

private:
  void ProcessLevels();

  std::array<std::int32_t, kAudioLevelCount> current_{};
  std::array<std::int32_t, kAudioLevelCount> previous_{};
  std::array<std::int64_t, kAudioLevelCount> diffs_{};
  std::array<std::int64_t, kAudioGroupCount> means_{};
  std::array<std::int64_t, kAudioGroupCount> deviations_{};
  std::array<std::uint8_t, kAudioLevelCount * 4> levelBytes_{};
  std::array<std::uint8_t, kAudioBandCount * 4> bandBytes_{};
  int counter_ = 0;
};

// The largest integer whose square is at most `value`.
std::uint64_t IntegerSqrt(std::uint64_t value);

} // namespace quorvex::headset
