#include "LevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::audiocapture {
namespace {

// In-place radix-2 FFT of kWindowSize points; `twiddle` holds exp(-2 pi i k / N) for
// k < N / 2. The products are written out: std::complex's operator* checks for
// infinities on every call, which costs more than the transform itself.
void Fft(std::vector<std::complex<float>>& a, const std::vector<std::complex<float>>& twiddle) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) {
      j ^= bit;
    }
    j ^= bit;
    if (i < j) {
      std::swap(a[i], a[j]);
    }
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t stride = n / len;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<float> w = twiddle[k * stride];
        const std::complex<float> x = a[i + k + len / 2];
        const std::complex<float> v(x.real() * w.real() - x.imag() * w.imag(),
                                    x.real() * w.imag() + x.imag() * w.real());
        const std::complex<float> u = a[i + k];
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// First spectrum bin of each band (the last band runs to the end).
constexpr std::array<std::size_t, kBandCount + 1> kBandStarts = {0, 2, 7, 19, 59, 169, kLevelCount};

} // namespace

LevelAnalyser::LevelAnalyser()
    : window_(kWindowSize, 0.0f), hann_(kWindowSize), spectrum_(kWindowSize),
      twiddle_(kWindowSize / 2) {
  for (std::size_t k = 0; k < kWindowSize / 2; ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / kWindowSize;
    twiddle_[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
  for (std::size_t i = 0; i < kWindowSize; ++i) {
    hann_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                                      static_cast<float>(kWindowSize - 1));
  }
}

void LevelAnalyser::Feed(std::span<const std::int16_t> samples) {
  if (samples.size() >= kWindowSize) {
    samples = samples.last(kWindowSize);
  }
  const std::size_t keep = kWindowSize - samples.size();
  std::copy(window_.end() - static_cast<std::ptrdiff_t>(keep), window_.end(), window_.begin());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    window_[keep + i] = static_cast<float>(samples[i]) / 32768.0f;
  }
  Analyse();
}

void LevelAnalyser::Analyse() {
  for (std::size_t i = 0; i < kWindowSize; ++i) {
    spectrum_[i] = {window_[i] * hann_[i], 0.0f};
  }
  Fft(spectrum_, twiddle_);
  // A full-scale sine gives a magnitude of N/4 through the Hann window; the square
  // root lifts quiet music into view.
  const float reference = static_cast<float>(kWindowSize) / 4.0f;
  for (std::size_t i = 0; i < kLevelCount; ++i) {
    const std::complex<float> bin = spectrum_[i + 1];
    const float amplitude =
        std::sqrt(bin.real() * bin.real() + bin.imag() * bin.imag()) / reference;
    const float level = std::sqrt(std::min(amplitude, 1.0f)) * static_cast<float>(kFullScale);
    levels_[i] = static_cast<std::int32_t>(level);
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

std::vector<std::uint8_t> ToBytes(std::span<const std::int32_t> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto v = static_cast<std::uint32_t>(values[i]);
    for (int k = 0; k < 4; ++k) {
      bytes[4 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  }
  return bytes;
}

} // namespace quorvex::audiocapture
