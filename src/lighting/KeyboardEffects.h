#pragma once

// The keyboard's preview: the step of every mode of its mode list, the start steps, and
// the step interval of each mode. LED index = key index (0-169).
//
// Modes: 1 colour wave along the columns, 2 wave with a row offset, 3 diagonal
// breathing wave, 4 wave along the key order, 5 static, 6 breathing, 7 column gradient,
// 8 and 10 ripples from pressed keys, 9 and 16 reactive keys, 13 two-phase sweep,
// 14 bands, 15 random twinkle with fading, 17 random stars, 18 rain, 19 row wave,
// 20 twinkle, 21 custom colours, 22 ripple across the bands, 23 flash, 24 key-by-key
// wipe, 26 four-colour breathing, 27 four-colour flash, 28 off, 29 music, 30 host
// frame, 40 spectrum, 41-44 colour cycles, 45 zone. Every other mode plays the effect
// sequence (LedEffects.h).

#include "lighting/EffectState.h"

#include <chrono>

namespace quorvex::lighting {

// True when the keyboard has its own step for `mode`.
bool KeyboardHasStep(int mode);
// Milliseconds between two steps of `mode` at `speed`: 10, 8, 5, 3, 1 for speeds 0-4;
// modes 16 and 18 every 3 ms; mode 29 every 2 ms.
std::chrono::milliseconds KeyboardStepInterval(int mode, int speed);
// True for modes whose frame only changes with the parameters (static, gradient,
// custom, off, host frame): one step after a change is enough.
bool KeyboardModeIsHeld(int mode);
// True for the modes whose step is a flash (their frame changes only at a toggle).
bool KeyboardModeIsFlash(int mode);
// A mode (re)start: ResetEffectState, then the mode's start step (phase tables of 13,
// 14, 15, 18, 20, 22). Mode 21's custom colours are loaded into the frame by the page.
void StartKeyboardMode(const LightParams& params, EffectState& state);
// One step of the mode in "SelectItem". False, and nothing written, for a mode without
// a step of its own.
bool StepKeyboard(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);

// Reactive input: a key was pressed. Modes 8 and 10 start a ripple there, 9 and 16 light
// the key; other modes ignore it.
void PressKeyboardKey(const LightParams& params, EffectState& state, int led);

} // namespace quorvex::lighting
