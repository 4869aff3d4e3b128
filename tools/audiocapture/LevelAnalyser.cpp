#include "LevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::audiocapture {
namespace {

// First spectrum bin of each band (the last band runs to the end).
constexpr std::array<std::size_t, kBandCount + 1> kBandStarts = {0, 2, 7, 19, 59, 169, kLevelCount};
static_assert(kLevelCount < kWindowSize / 2, "the levels are bins below the Nyquist bin");

} // namespace

LevelAnalyser::LevelAnalyser() {
  for (std::size_t k = 0; k < kHalf; ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / kWindowSize;
    cos_[k] = static_cast<float>(std::cos(angle));
    sin_[k] = static_cast<float>(std::sin(angle));
  }
  for (std::size_t h = 1; h < kHalf; h *= 2) {
    for (std::size_t k = 0; k < h; ++k) {
      const double angle = -std::numbers::pi * static_cast<double>(k) / static_cast<double>(h);
      stageCos_[h - 1 + k] = static_cast<float>(std::cos(angle));
      stageSin_[h - 1 + k] = static_cast<float>(std::sin(angle));
    }
  }
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < kHalf) {
    ++bits;
  }
  for (std::size_t i = 0; i < kHalf; ++i) {
    std::size_t r = 0;
    for (std::size_t b = 0; b < bits; ++b) {
      r |= ((i >> b) & 1u) << (bits - 1 - b);
    }
    reversed_[i] = static_cast<std::uint16_t>(r);
  }
  for (std::size_t i = 0; i < kWindowSize; ++i) {
    hann_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                                      static_cast<float>(kWindowSize - 1));
  }
}

void LevelAnalyser::Feed(std::span<const std::int16_t> samples) {
  Append(samples);
  Analyse();
}

void LevelAnalyser::Append(std::span<const std::int16_t> samples) {
  if (samples.size() >= kWindowSize) {
    samples = samples.last(kWindowSize);
  }
  const std::size_t keep = kWindowSize - samples.size();
  std::copy(window_.end() - static_cast<std::ptrdiff_t>(keep), window_.end(), window_.begin());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    window_[keep + i] = static_cast<float>(samples[i]) / 32768.0f;
  }
}

// The windowed samples as kHalf complex points (even samples real, odd imaginary), in
// bit-reversed order, through an in-place radix-2 transform. Real and imaginary parts
// live in separate arrays: std::complex products go through memory and cost several
// times the arithmetic.
void LevelAnalyser::Transform() {
  for (std::size_t m = 0; m < kHalf; ++m) {
    const std::size_t r = reversed_[m];
    re_[r] = window_[2 * m] * hann_[2 * m];
    im_[r] = window_[2 * m + 1] * hann_[2 * m + 1];
  }
  for (std::size_t h = 1; h < kHalf; h *= 2) {
    const float* wc = &stageCos_[h - 1];
    const float* ws = &stageSin_[h - 1];
    for (std::size_t i = 0; i < kHalf; i += 2 * h) {
      float* ar = &re_[i];
      float* ai = &im_[i];
      float* br = &re_[i + h];
      float* bi = &im_[i + h];
      for (std::size_t k = 0; k < h; ++k) {
        const float vr = br[k] * wc[k] - bi[k] * ws[k];
        const float vi = br[k] * ws[k] + bi[k] * wc[k];
        br[k] = ar[k] - vr;
        bi[k] = ai[k] - vi;
        ar[k] += vr;
        ai[k] += vi;
      }
    }
  }
}

void LevelAnalyser::Analyse() {
  Transform();
  // A full-scale sine gives a magnitude of N/4 through the Hann window; the fourth root
  // of the power (the square root of the magnitude) lifts quiet music into view.
  const float reference = static_cast<float>(kWindowSize) / 4.0f;
  const float scale = 1.0f / (reference * reference);
  for (std::size_t k = 1; k <= kLevelCount; ++k) {
    // Bin k of the real window from bins k and kHalf - k of the half-length transform.
    const float a = re_[k];
    const float b = im_[k];
    const float c = re_[kHalf - k];
    const float d = im_[kHalf - k];
    const float er = 0.5f * (a + c);
    const float ei = 0.5f * (b - d);
    const float or_ = 0.5f * (b + d);
    const float oi = -0.5f * (a - c);
    const float xr = er + cos_[k] * or_ - sin_[k] * oi;
    const float xi = ei + cos_[k] * oi + sin_[k] * or_;
    const float power = std::min((xr * xr + xi * xi) * scale, 1.0f);
    levels_[k - 1] =
        static_cast<std::int32_t>(std::sqrt(std::sqrt(power)) * static_cast<float>(kFullScale));
  }
  for (std::size_t b = 0; b < kBandCount; ++b) {
    std::int64_t sum = 0;
    for (std::size_t i = kBandStarts[b]; i < kBandStarts[b + 1]; ++i) {
      sum += levels_[i];
    }
    bands_[b] = static_cast<std::int32_t>(
        sum / static_cast<std::int64_t>(kBandStarts[b + 1] - kBandStarts[b]));
  }
}

void ToBytes(std::span<const std::int32_t> values, std::span<std::uint8_t> bytes) {
  const std::size_t count = std::min(values.size(), bytes.size() / 4);
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint32_t>(values[i]);
    for (int k = 0; k < 4; ++k) {
      bytes[4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  }
}

} // namespace quorvex::audiocapture
