#pragma once

// The fixed tables of the lighting preview: colour wheel, breathing curve, brightness
// levels, flash periods, the four-colour table, step intervals and the keyboard's
// geometry (key grid, diagonal bands, key order, zones). Each is declared here once, as
// data; tests check their shapes and a few values against the description.

#include <array>
#include <chrono>
#include <cstdint>

namespace quorvex::lighting {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The grids' "no LED" mark, and the size of the per-key reactive buffers.
inline constexpr std::uint8_t kNoLed = 170;
inline constexpr int kReactiveKeys = 170;

// --- colour wheel: 192 entries, six segments of 32, red -> yellow -> green -> cyan ->
// blue -> magenta -> red ---
inline constexpr int kWheelSize = 192;
inline constexpr std::array<std::uint8_t, 32> kWheelRising = {
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
inline constexpr std::array<std::uint8_t, 32> kWheelFalling = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

namespace detail {
constexpr std::array<Rgb, kWheelSize> MakeWheel() {
  std::array<Rgb, kWheelSize> wheel{};
  for (int i = 0; i < 32; ++i) {
    const std::uint8_t r = kWheelRising[static_cast<std::size_t>(i)];
    const std::uint8_t f = kWheelFalling[static_cast<std::size_t>(i)];
    wheel[static_cast<std::size_t>(i)] = {255, r, 0};
    wheel[static_cast<std::size_t>(32 + i)] = {f, 255, 0};
    wheel[static_cast<std::size_t>(64 + i)] = {0, 255, r};
    wheel[static_cast<std::size_t>(96 + i)] = {0, f, 255};
    wheel[static_cast<std::size_t>(128 + i)] = {r, 0, 255};
    wheel[static_cast<std::size_t>(160 + i)] = {255, 0, f};
  }
  return wheel;
}
} // namespace detail

inline constexpr std::array<Rgb, kWheelSize> kColourWheel = detail::MakeWheel();

// The wheel entry at `index` taken modulo the wheel's size (any int).
constexpr Rgb WheelAt(int index) {
  const int i = ((index % kWheelSize) + kWheelSize) % kWheelSize;
  return kColourWheel[static_cast<std::size_t>(i)];
}

// --- breathing curve: 128 entries, the rising half then the same values reversed ---
inline constexpr int kBreathingSize = 128;
inline constexpr std::array<std::uint8_t, 64> kBreathingRising = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

namespace detail {
constexpr std::array<std::uint8_t, kBreathingSize> MakeBreathing() {
  std::array<std::uint8_t, kBreathingSize> curve{};
  for (std::size_t i = 0; i < 64; ++i) {
    curve[i] = kBreathingRising[i];
    curve[127 - i] = kBreathingRising[i];
  }
  return curve;
}
} // namespace detail

inline constexpr std::array<std::uint8_t, kBreathingSize> kBreathingCurve = detail::MakeBreathing();

constexpr std::uint8_t BreathingAt(int index) {
  const int i = ((index % kBreathingSize) + kBreathingSize) % kBreathingSize;
  return kBreathingCurve[static_cast<std::size_t>(i)];
}

// A falling fade of 16 steps (every fourth value of the breathing curve's falling
// half), used by the fading reactive patterns; entry 0 is full brightness.
inline constexpr std::array<std::uint8_t, 16> kFadeCurve = {255, 227, 200, 176, 152, 129, 109, 89,
                                                            73,  57,  45,  33,  24,  16,  8,   4};

// --- levels and periods ---
// "Light" 0-4 -> alpha. Values beyond 4 read as 4.
inline constexpr std::array<std::uint8_t, 5> kBrightnessLevels = {0, 80, 135, 195, 255};
constexpr std::uint8_t BrightnessLevel(int light) {
  return kBrightnessLevels[static_cast<std::size_t>(light < 0 ? 0 : (light > 4 ? 4 : light))];
}

// "Speed" 0-4 -> (8, 6, 4, 2, 1). Times 200 ms the flash period; the mouse pad's step
// interval in milliseconds; the per-LED colour run's step count.
inline constexpr std::array<std::uint8_t, 5> kSpeedUnits = {8, 6, 4, 2, 1};
constexpr int SpeedUnits(int speed) {
  return kSpeedUnits[static_cast<std::size_t>(speed < 0 ? 0 : (speed > 4 ? 4 : speed))];
}
constexpr std::chrono::milliseconds FlashPeriod(int speed) {
  return std::chrono::milliseconds(SpeedUnits(speed) * 200);
}

inline constexpr std::array<Rgb, 4> kFourColours = {Rgb{0, 255, 180}, Rgb{0, 255, 0},
                                                    Rgb{255, 255, 255}, Rgb{255, 0, 0}};

// Milliseconds between two keyboard steps at "Speed" 0-4.
inline constexpr std::array<std::uint8_t, 5> kStepIntervals = {10, 8, 5, 3, 1};
// Modes 16 and 18 step every 3 ms at every speed.
inline constexpr std::uint8_t kFixedStepInterval = 3;
// Mode 29 (music) steps every 2 ms.
inline constexpr std::uint8_t kMusicStepInterval = 2;

// Ticks of the synchronisation clock between two shared steps, by speed 0-4.
inline constexpr std::array<std::uint8_t, 5> kSharedIntervals = {28, 23, 18, 13, 7};
constexpr int SharedInterval(int speed) {
  return kSharedIntervals[static_cast<std::size_t>(speed < 0 ? 0 : (speed > 4 ? 4 : speed))];
}

// --- keyboard geometry (LED index = key index) ---
inline constexpr int kGridColumns = 23;
inline constexpr int kGridRows = 6;
// Row by row, top to bottom; kNoLed where the grid has no key. Column 0 holds the macro
// keys M1-M5.
extern const std::array<std::array<std::uint8_t, kGridColumns>, kGridRows> kKeyGrid;
// 12 diagonal bands (top-left to bottom-right) of up to 12 LEDs each, kNoLed padded.
inline constexpr int kDiagonalBands = 12;
extern const std::array<std::array<std::uint8_t, 12>, kDiagonalBands> kDiagonalGrid;
// The 126 LEDs 0-125 in reading order (row by row, left to right), then the indices
// that carry no key on this board.
inline constexpr int kKeyOrderSize = 126;
// The first kGridKeys entries of the key order are the keys the grid holds.
inline constexpr int kGridKeys = 118;
extern const std::array<std::uint8_t, kKeyOrderSize> kKeyOrder;
// Zone modes ("ZZCCLedMode"): 1 WASD, 2 arrows, 3 function keys; 0 (all keys) has no
// list. kNoLed padded.
extern const std::array<std::array<std::uint8_t, 12>, 4> kZoneKeys;

// Column and row of `led` in the key grid; false when the grid does not hold it.
bool FindInGrid(int led, int& column, int& row);

} // namespace quorvex::lighting
