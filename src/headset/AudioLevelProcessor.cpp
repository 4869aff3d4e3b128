/*
 * Converts raw level and band blocks into the bytes the keyboard page reads. Take checks each
 * block's kind and size and copies band blocks straight into a zero-padded buffer. For level
 * blocks it decodes 500 little-endian values and runs ProcessLevels, which compares them with the
 * previous block and summarises groups as means and deviations. Every level block refreshes the
 * summary and LevelBlock; the counter only decides when Take reports kLevelsReady.
 */
#include "headset/AudioLevelProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorvex::headset {
namespace {

std::int32_t ReadLe32(const std::uint8_t* b) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
      (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

void WriteLe32(std::uint8_t* b, std::uint32_t value) {
  b[0] = static_cast<std::uint8_t>(value);
  b[1] = static_cast<std::uint8_t>(value >> 8);
  b[2] = static_cast<std::uint8_t>(value >> 16);
  b[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

} // namespace

std::uint64_t IntegerSqrt(std::uint64_t value) {
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(value)));
  // The floating estimate can be one off either way near large values.
  while (root > 0 && (root > std::numeric_limits<std::uint32_t>::max() || root * root > value)) {
    --root;
  }
  // The root never exceeds the 32-bit maximum, so each square stays within 64 bits. For 15 the
  // estimate 3 is kept, since 9 <= 15 < 16.
  while (root < std::numeric_limits<std::uint32_t>::max() && (root + 1) * (root + 1) <= value) {
    ++root;
  }
  return root;
}

AudioLevelProcessor::Outcome AudioLevelProcessor::Take(std::uint32_t kind,
                                                       std::span<const std::uint8_t> data) {
  if (data.empty() || (kind != kAudioKindLevels && kind != kAudioKindBands)) {
    return Outcome::kIgnored;
  }
  if (kind == kAudioKindBands) {
    if (data.size() > bandBytes_.size()) {
      return Outcome::kRefused;
    }
    bandBytes_.fill(0);
    std::memcpy(bandBytes_.data(), data.data(), data.size());
    return Outcome::kBandsReady;
  }
  if (data.size() > current_.size() * 4) {
    return Outcome::kRefused;
  }
  // A partial last value keeps the bytes that arrived, the rest zero.
  std::array<std::uint8_t, kAudioLevelCount * 4> raw{};
  std::memcpy(raw.data(), data.data(), data.size());
  // With 7 bytes, value 0 is whole and value 1 is built from three bytes under a zero top byte.
  // Values 2 to 499 are 0.
  for (std::size_t i = 0; i < current_.size(); ++i) {
    current_[i] = ReadLe32(&raw[4 * i]);
  }
  ProcessLevels();
  // Counters of 1 and 2 report kCounted; the third block resets the counter and reports
  // kLevelsReady, so hand-on happens on blocks 3, 6, 9 and so on.
  if (counter_ < kAudioBlocksPerHandOn) {
    return Outcome::kCounted;
  }
  counter_ = 0;
  return Outcome::kLevelsReady;
}

void AudioLevelProcessor::ProcessLevels() {
  ++counter_;
  for (std::size_t i = 0; i < current_.size(); ++i) {
    // Differences are taken in 64 bits because two 32-bit levels can differ by nearly 2^32.
    diffs_[i] = std::abs(static_cast<std::int64_t>(current_[i]) - previous_[i]);
  }
  previous_ = current_;
  for (std::size_t j = 0; j < kAudioGroupCount; ++j) {
    // Group j reads differences 5j to 5j+3, so group 24 ends at index 123. Every fifth difference
    // and all levels from 125 on take no part.
    const std::int64_t* d = &diffs_[5 * j];
    const std::int64_t mean = (d[0] + d[1] + d[2] + d[3]) / 4;
    std::uint64_t squares = 0;
    for (int k = 0; k < 4; ++k) {
      const auto gap = static_cast<std::uint64_t>(std::abs(d[k] - mean));
      squares = SaturatingAdd(squares, gap * gap);
    }
    means_[j] = mean;
    // Dividing by three gives the sample deviation of four values. Differences 2, 4, 6, 8 give
    // mean 5, squared gaps 9+1+1+9=20, 20/3=6 and deviation 2. Each gap is below 2^32, so its
    // square fits; only the sum can saturate.
    deviations_[j] = static_cast<std::int64_t>(IntegerSqrt(squares / 3));
  }
  levelBytes_.fill(0);
  for (std::size_t j = 0; j < kAudioGroupCount; ++j) {
    // A mean can reach nearly 2^32, so it is capped at the int32 maximum. Only the first 100 bytes
    // carry means; the rest stay zero.
    const std::int64_t value =
        std::min<std::int64_t>(means_[j], std::numeric_limits<std::int32_t>::max());
    WriteLe32(&levelBytes_[4 * j], static_cast<std::uint32_t>(value));
  }
}

// Assigning a fresh object also zeroes previous_ and the counter. The next block's differences
// then equal its own levels.
void AudioLevelProcessor::Reset() {
  *this = AudioLevelProcessor{};
}

} // namespace quorvex::headset
