/*
 * Runs one page's preview. Run decides whether a step is due. StepOnce fills the frame from the
 * family's mode step, or from the effect sequence when the family has no step for the mode, and
 * then lays the per-LED effects over it. ScheduleAfter then picks the next due time. The static
 * helpers dispatch by family to the keyboard, mouse, mouse pad and headset tables. Loaders and
 * SeedFrame set stepNow_ so the next Run steps whatever due_ says. SetLedCount and a changed
 * selectItem restart the mode through StartMode.
 */
#include "lighting/CLightingEngine.h"

#include "lighting/BaseSteps.h"
#include "lighting/DeviceEffects.h"
#include "lighting/HeadsetEffects.h"
#include "lighting/KeyboardEffects.h"
#include "lighting/ReactiveKeys.h"

#include <algorithm>
#include <cstring>

namespace quorvex::lighting {

namespace {
// The largest LED list a page holds.
constexpr int kMaxLeds = 1024;
} // namespace

CLightingEngine::CLightingEngine(LightFamily family, int ledCount) : family_(family) {
  SetLedCount(ledCount);
}

void CLightingEngine::SetLedCount(int count) {
  // Negative counts become 0 and counts above kMaxLeds become 1024. Both buffers are resized
  // together so the byte comparison in Run compares equal lengths.
  const auto n = static_cast<std::size_t>(std::clamp(count, 0, kMaxLeds));
  frame_.assign(n, LedColour{});
  previous_.assign(n, LedColour{});
  restart_ = true;
}

void CLightingEngine::SeedFrame(std::span<const LedColour> colours) {
  // Only as many colours as both sides hold are copied: a 3-entry span into a 10-LED frame sets
  // LEDs 0-2 and leaves 3-9.
  const std::size_t n = std::min(colours.size(), frame_.size());
  std::copy_n(colours.begin(), n, frame_.begin());
  stepNow_ = true;
}

void CLightingEngine::LoadEffects(std::span<const LedEffect> effects, TimePoint now) {
  effects_.Load(effects, now);
  stepNow_ = true;
}

void CLightingEngine::LoadSequence(std::vector<EffectStep> steps, TimePoint now) {
  sequence_.Load(std::move(steps), now);
  stepNow_ = true;
}

// Families other than keyboard and mouse ignore presses; the press shows at the next step.
void CLightingEngine::PressKey(int led) {
  if (family_ == LightFamily::kKeyboard) {
    PressKeyboardKey(params_, state_, led);
  } else if (family_ == LightFamily::kMouse) {
    PressMouseButton(params_, state_);
  }
}

void CLightingEngine::StartRipple(int led) {
  lighting::StartRipple(state_, led);
}

bool CLightingEngine::HasStep(LightFamily family, int mode) {
  switch (family) {
  case LightFamily::kKeyboard:
    return KeyboardHasStep(mode);
  case LightFamily::kMouse:
    return MouseHasStep(mode);
  case LightFamily::kMousePad:
    return MousePadHasStep(mode);
  case LightFamily::kHeadset:
    return HeadsetHasStep(mode);
  }
  return false;
}

std::chrono::milliseconds CLightingEngine::StepInterval(LightFamily family, int mode, int speed) {
  switch (family) {
  case LightFamily::kKeyboard:
    return KeyboardStepInterval(mode, speed);
  case LightFamily::kMouse:
    return MouseStepInterval(mode, speed);
  case LightFamily::kMousePad:
    return MousePadStepInterval(mode, speed);
  case LightFamily::kHeadset:
    return HeadsetStepInterval(mode, speed);
  }
  // A family outside the four enumerators falls back to the keyboard's intervals.
  return KeyboardStepInterval(mode, speed);
}

bool CLightingEngine::IsHeld(int mode) const {
  switch (family_) {
  case LightFamily::kKeyboard:
    return KeyboardModeIsHeld(mode);
  case LightFamily::kMouse:
    return MouseModeIsHeld(mode);
  case LightFamily::kMousePad:
    return MousePadModeIsHeld(mode);
  case LightFamily::kHeadset:
    return HeadsetModeIsHeld(mode);
  }
  return false;
}

bool CLightingEngine::IsFlash(int mode) const {
  switch (family_) {
  case LightFamily::kKeyboard:
    return KeyboardModeIsFlash(mode);
  case LightFamily::kMouse:
    return MouseModeIsFlash(mode);
  case LightFamily::kMousePad:
    return MousePadModeIsFlash(mode);
  case LightFamily::kHeadset:
    return HeadsetModeIsFlash(mode);
  }
  return false;
}

void CLightingEngine::StartMode(const LightParams& params) {
  if (family_ == LightFamily::kKeyboard) {
    StartKeyboardMode(params, state_);
  } else {
    // Only the keyboard has a mode start of its own; every other family just clears its effect
    // state.
    ResetEffectState(state_);
  }
}

void CLightingEngine::StepOnce(const LightParams& params, TimePoint now) {
  // Stays false when the family has no step for the selected mode, and then the effect sequence
  // draws the frame.
  bool stepped = false;
  switch (family_) {
  case LightFamily::kKeyboard:
    stepped = StepKeyboard(params, state_, frame_, now);
    break;
  case LightFamily::kMouse:
    stepped = StepMouse(params, state_, frame_, now);
    break;
  case LightFamily::kMousePad:
    stepped = StepMousePad(params, state_, frame_, now);
    break;
  case LightFamily::kHeadset:
    stepped = StepHeadset(params, state_, frame_, now);
    break;
  }
  if (!stepped) {
    sequence_.Step(state_, frame_, now);
  }
  // Per-LED effects run last, so they draw over whatever the mode or the sequence left.
  if (effects_.Active()) {
    effects_.Step(frame_, now);
  }
  ++steps_;
}

TimePoint CLightingEngine::ScheduleAfter(const LightParams& params, TimePoint now) const {
  const int mode = params.selectItem;
  const bool ownStep = HasStep(family_, mode);
  const auto interval = ownStep ? StepInterval(family_, mode, params.speed) : sequence_.Interval();
  // Counting from the previous due time keeps the pace. A step that ran later than a whole
  // interval counts from now instead: due 100, interval 5, now 107 gives 112, not 105.
  TimePoint next = due_ + interval;
  if (next <= now) {
    next = now + interval;
  }
  // With per-LED effects active every mode keeps its cadence, held ones too.
  if (effects_.Active()) {
    return next;
  }
  if (ownStep && IsHeld(mode)) {
    return now + kHeldRecheck;
  }
  if (ownStep && IsFlash(mode)) {
    // A flash mode sleeps until the later of its next step and its next toggle.
    return std::max(next, NextFlashToggle(params, state_));
  }
  // No mode step and no sequence loaded leaves nothing to animate.
  if (!ownStep && sequence_.Empty()) {
    return now + kHeldRecheck;
  }
  return next;
}

bool CLightingEngine::Run(const LightParams& params, TimePoint now) {
  bool stepAtOnce = stepNow_;
  stepNow_ = false;
  // A first run, a requested restart or a mode change restarts the mode; any other parameter
  // change only steps at once.
  if (!started_ || restart_ || params.selectItem != params_.selectItem) {
    params_ = params;
    StartMode(params);
    started_ = true;
    restart_ = false;
    stepAtOnce = true;
  } else if (!(params == params_)) {
    params_ = params;
    stepAtOnce = true;
  }
  const int mode = params.selectItem;
  // True when the frame cannot change on its own: a held mode, or no mode step with an empty
  // sequence, and no per-LED effects.
  const bool idleHeld = !effects_.Active() && ((HasStep(family_, mode) && IsHeld(mode)) ||
                                               (!HasStep(family_, mode) && sequence_.Empty()));
  // Nothing runs before due_. An idle page that has drawn once skips even when due; steps_ > 0
  // lets it draw its first frame.
  if (!stepAtOnce && (now < due_ || (idleHeld && steps_ > 0))) {
    if (idleHeld && now >= due_) {
      // Moves an overdue idle page's due time on, so the driver sleeps kHeldRecheck instead of
      // waking again at once.
      due_ = now + kHeldRecheck;
    }
    return false;
  }
  if (stepAtOnce) {
    // An immediate step counts as due now, so ScheduleAfter measures the next interval from here
    // rather than from an old due_.
    due_ = now;
  }
  previous_ = frame_;
  StepOnce(params, now);
  due_ = ScheduleAfter(params, now);
  // An empty frame never reports a change. The comparison relies on SetLedCount keeping previous_
  // and frame_ the same size.
  return !frame_.empty() &&
         std::memcmp(previous_.data(), frame_.data(), frame_.size() * sizeof(LedColour)) != 0;
}

} // namespace quorvex::lighting
