#pragma once

// The base preview steps every family shares. Each writes red, green, blue and alpha of
// every LED of `leds` (the custom flag is left alone) and returns the number of LEDs.
// "level" is the brightness level of "Light".

#include "lighting/EffectState.h"

namespace quorvex::lighting {

// Phase 0-127 along the breathing curve (direction "Fx"); at each wrap to 0 the colour
// index moves 16 wheel entries on. Colour: the wheel at the colour index with
// "MultiColor", else the fixed colour. Alpha = curve[phase] * level / 256.
int StepBreathing(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);
// As StepBreathing, the colour index stepping through the four-colour table.
int StepBreathingFourColour(const LightParams& params, EffectState& state, LedSpan leds,
                            TimePoint now);
// The fixed colour at alpha = level.
int StepStatic(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);
// Phase 0-191 through the wheel; every LED the wheel entry at the phase, alpha = level.
int StepSpectrum(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);
// Toggles once the flash period of "Speed" has passed since the last toggle, moving the
// phase 16 wheel entries on. On: the wheel at the phase ("MultiColor") or the fixed
// colour at alpha = level; off: all 0.
int StepFlash(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);
// As StepFlash with the four-colour table.
int StepFlashFourColour(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);
// All LEDs 0.
int StepOff(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);

// When the flash of `state` toggles next: the last toggle plus the flash period.
TimePoint NextFlashToggle(const LightParams& params, const EffectState& state);

// Every LED the same colour and alpha.
void FillLeds(LedSpan leds, Rgb colour, std::uint8_t alpha);

} // namespace quorvex::lighting
