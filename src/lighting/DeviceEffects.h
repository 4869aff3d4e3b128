#pragma once

// The mouse's and the mouse pad's previews: the step of each mode of their mode lists
// and their step intervals.
//
// Mouse: 0 wave of wheel colours across the LEDs, 1 spectrum, 2 breathing, 3 static,
// 4 flash, 5 colour wave, 6 reactive, 7 four-colour breathing, 8 four-colour flash,
// 9 off. Mouse pad: 0 wave (each LED 7 wheel entries further), 1 spectrum, 2 breathing,
// 3 static, 4 flash, 6 band, 7 second colour, 8 off. Other modes play the effect
// sequence.

#include "lighting/EffectState.h"

#include <chrono>

namespace quorvex::lighting {

bool MouseHasStep(int mode);
// The keyboard's row: 10, 8, 5, 3, 1 ms for speeds 0-4.
std::chrono::milliseconds MouseStepInterval(int mode, int speed);
bool MouseModeIsHeld(int mode);
bool MouseModeIsFlash(int mode);
bool StepMouse(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);
// Mode 6: a button press lights every LED, which then fades.
void PressMouseButton(const LightParams& params, EffectState& state);

bool MousePadHasStep(int mode);
// (8, 6, 4, 2, 1) ms for speeds 0-4, every mode.
std::chrono::milliseconds MousePadStepInterval(int mode, int speed);
bool MousePadModeIsHeld(int mode);
bool MousePadModeIsFlash(int mode);
bool StepMousePad(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);

// The pad's extra steps, also usable on their own.
// Wave: LED i shows the wheel entry `phase + i * spacing`; the phase runs with "Fx".
int StepWave(const LightParams& params, EffectState& state, LedSpan leds, int spacing);
// Band: a lit band of a quarter of the LEDs travels round the pad ("Fx" sets the way);
// it changes wheel colour each lap with "MultiColor", else shows the fixed colour.
int StepBand(const LightParams& params, EffectState& state, LedSpan leds);
// Second colour: half the LEDs show the fixed colour and half its complement (or two
// opposite wheel colours with "MultiColor"); the halves turn round the pad.
int StepSecondColour(const LightParams& params, EffectState& state, LedSpan leds);

} // namespace quorvex::lighting
