/*
 * Converts between the resolution steps a device stores and the dots-per-inch values the
 * performance controls show and accept, and builds the repeat-delay label. ResolutionScale::Of
 * copies the scale out of the device information block. ShownResolution and StepOfTypedResolution
 * then invert each other over that scale, including the 200-per-step stretch of one sensor above
 * step 48.
 */
#include "panels/PointerPerformance.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace quorvex::panels {

ResolutionScale ResolutionScale::Of(const devices::DeviceInfo& info) {
  ResolutionScale scale;
  // A step size of 0 or below becomes 1, so the scale never goes flat and the later division
  // cannot divide by zero.
  scale.stepSize = std::max(1, info.ResolutionStep());
  scale.lowest = info.LowestResolution();
  scale.steps = info.ResolutionSteps();
  scale.sensorId = info.SensorId();
  return scale;
}

int ShownResolution(int step, const ResolutionScale& scale) {
  if (scale.sensorId == kFastStepSensor && step > kFastStepFrom) {
    // Example on the fast sensor with lowest 100 and step size 50: step 50 gives 100 + 48*50 +
    // 2*200 = 2900.
    return scale.lowest + kFastStepFrom * scale.stepSize + (step - kFastStepFrom) * kFastStepSize;
  }
  return scale.lowest + step * scale.stepSize;
}

int StepOfTypedResolution(std::string_view text, const ResolutionScale& scale) {
  std::int64_t typed = 0;
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
    ++i;
  }
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    // Clamping after each digit keeps a long digit run from overflowing. Parsing stops at the
    // first non-digit, so "800dpi" reads as 800 and "abc" reads as 0.
    typed = std::min<std::int64_t>(typed * 10 + (text[i] - '0'), 1'000'000);
  }
  typed = std::max<std::int64_t>(typed, scale.lowest);
  std::int64_t step = 0;
  // The exact inverse of the shown resolution, so that a typed value comes back as the
  // step whose resolution it is (or the one below).
  const std::int64_t fastFrom = scale.lowest + std::int64_t{kFastStepFrom} * scale.stepSize;
  if (scale.sensorId == kFastStepSensor && typed > fastFrom) {
    // With the same scale, 2900 gives fastFrom 2500 and step 48 + 400/200 = 50. A value of 2999
    // also rounds down to 50.
    step = kFastStepFrom + (typed - fastFrom) / kFastStepSize;
  } else {
    step = (typed - scale.lowest) / std::max(1, scale.stepSize);
  }
  // When steps is 0 (range unknown), there is no upper clamp.
  if (scale.steps > 0) {
    step = std::min<std::int64_t>(step, scale.steps);
  }
  return static_cast<int>(std::max<std::int64_t>(step, 0));
}

std::string RepeatDelayText(std::string_view translated, int option) {
  // Options outside 0..3 read as 0, so the label runs from 250ms to 1000ms. For example, option 2
  // gives "<text> 750ms".
  const int k = option >= 0 && option <= 3 ? option : 0;
  return std::string(translated) + " " + std::to_string(250 * (k + 1)) + "ms";
}

} // namespace quorvex::panels
