#pragma once

// Resolution stages as the performance controls show and take them. A stage stores a
// step number; what the user sees and types is a resolution in dots per inch, made
// from the device's information block: step size s, lowest resolution r0, sensor id.
//
//   shown(v) = r0 + v * s; the sensor 0x3325 counts 200 per step above step 48.
//   typed(x) = (x - r0) / s for x >= r0 (smaller values are raised to r0); the sensor
//              0x3325 above shown(48) counts 48 + (x - shown(48)) / 200, the exact
//              inverse, so a shown value typed back gives its own step.

#include "devices/DeviceInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::panels {

inline constexpr int kFastStepSensor = 0x3325;
inline constexpr int kFastStepFrom = 48;
inline constexpr int kFastStepSize = 200;

struct ResolutionScale {
  int stepSize = 1; // s (0 in a block counts as 1)
  int lowest = 0;   // r0
  int steps = 0;    // n: the slider's range 0..n
  int sensorId = 0;
  static ResolutionScale Of(const devices::DeviceInfo& info);
};

// The resolution of step `v`.
int ShownResolution(int step, const ResolutionScale& scale);
// The step of a typed resolution: decimal text, empty or not a number reads as 0, and
// anything below the lowest resolution as the lowest; the result stays within 0..n when
// n is known.
int StepOfTypedResolution(std::string_view text, const ResolutionScale& scale);

// The keyboard's repeat-delay label: "<text> <250 * (k + 1)>ms".
std::string RepeatDelayText(std::string_view translated, int option);

} // namespace quorvex::panels
