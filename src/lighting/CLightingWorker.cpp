/*
 * Carries owner-thread requests to the worker thread and drives the engine there. Each request
 * posts a lambda that fills inbox_. TakePosted moves inbox_ into taken_, and Pass applies taken_
 * to the engine in a fixed order before it reads the page's state and runs every due step. A frame
 * reaches the target only when some step of the pass changed it. Pass returns the engine's next
 * due time as the loop's wake time.
 */
#include "lighting/CLightingWorker.h"

#include "platform/DebugOutput.h"

#include <algorithm>

namespace quorvex::lighting {

CLightingWorker::CLightingWorker(ILightTarget& target, LightFamily family, int ledCount,
                                 const platform::Clock& clock)
    : CPacedLoop(clock, "qx-lighting"), target_(target), family_(family),
      engine_(family, ledCount) {}

CLightingWorker::~CLightingWorker() {
  Stop();
}

bool CLightingWorker::Stop(std::chrono::milliseconds bound) {
  const bool inTime = CPacedLoop::Stop(bound);
  if (!inTime) {
    platform::DebugOutput("lighting worker ended late");
  }
  return inTime;
}

void CLightingWorker::PostToInbox(const std::function<void(Inbox&)>& fill) {
  // Optional fields keep only the latest value posted before a pass, while presses and ripples
  // collect in order.
  Post([this, &fill] { fill(inbox_); });
}

void CLightingWorker::SetLedCount(int count) {
  PostToInbox([count](Inbox& in) { in.ledCount = count; });
}
void CLightingWorker::LoadEffects(std::vector<LedEffect> effects) {
  PostToInbox([&effects](Inbox& in) { in.effects = std::move(effects); });
}
void CLightingWorker::LoadSequence(std::vector<EffectStep> steps) {
  PostToInbox([&steps](Inbox& in) { in.sequence = std::move(steps); });
}
void CLightingWorker::RestartMode() {
  PostToInbox([](Inbox& in) { in.restart = true; });
}
void CLightingWorker::SeedFrame(std::vector<LedColour> colours) {
  PostToInbox([&colours](Inbox& in) { in.seed = std::move(colours); });
}
void CLightingWorker::PressKey(int led) {
  PostToInbox([led](Inbox& in) { in.presses.push_back(led); });
}
void CLightingWorker::StartRipple(int led) {
  PostToInbox([led](Inbox& in) { in.ripples.push_back(led); });
}

void CLightingWorker::TakePosted() {
  // Leaves inbox_ empty so each request is applied once.
  taken_ = std::move(inbox_);
  inbox_ = Inbox{};
}

TimePoint CLightingWorker::Pass(TimePoint now) {
  // Resetting taken_ stops a pass with no new posts from applying the same requests again.
  Inbox inbox = std::move(taken_);
  taken_ = Inbox{};
  // SetLedCount zeroes the frame, so it runs before SeedFrame; the other order would wipe colours
  // seeded in the same pass.
  if (inbox.ledCount) {
    engine_.SetLedCount(*inbox.ledCount);
  }
  if (inbox.effects) {
    engine_.LoadEffects(*inbox.effects, now);
  }
  if (inbox.sequence) {
    engine_.LoadSequence(std::move(*inbox.sequence), now);
  }
  if (inbox.restart) {
    engine_.RequestRestart();
  }
  if (inbox.seed) {
    engine_.SeedFrame(*inbox.seed);
  }
  for (const int led : inbox.presses) {
    engine_.PressKey(led);
  }
  for (const int led : inbox.ripples) {
    engine_.StartRipple(led);
  }

  const LightTargetState state = target_.ReadLightState();
  // A closed channel or a synchronised page steps nothing. The flag remembers that the shared
  // steps may have written the LEDs.
  if (!state.ready || state.synchronised) {
    wasSynchronised_ = wasSynchronised_ || state.synchronised;
    return now + kHeldRecheck;
  }
  if (wasSynchronised_) {
    // The shared steps wrote the page's LEDs; show the page's own effect again at once.
    wasSynchronised_ = false;
    engine_.RequestStep();
  }
  // Every step due by now, each at its own due time. The first look is always made (a
  // change asks for a step at once, whatever is due).
  const std::uint64_t before = engine_.Steps();
  bool changed = false;
  // Starting at the earlier of due time and now makes the first call run even when the engine is
  // not due, so a pending step request or parameter change is seen. A call that runs no step
  // returns no next time.
  RunDueSteps(std::min(engine_.NextDue(), now), now,
              [this, &state, &changed](TimePoint at) -> std::optional<TimePoint> {
                const std::uint64_t stepsBefore = engine_.Steps();
                // Run is evaluated first, so every due step runs even after an earlier one changed
                // the frame.
                changed = engine_.Run(state.params, at) || changed;
                if (engine_.Steps() == stepsBefore) {
                  return std::nullopt;
                }
                return engine_.NextDue();
              });
  if (changed) {
    target_.WriteFrame(engine_.Frame());
    target_.FrameReady();
    frames_.fetch_add(1);
  }
  // Counts the steps of the whole pass, not the number of calls.
  steps_.fetch_add(engine_.Steps() - before);
  return engine_.NextDue();
}

void CLightingWorker::OnEnded() {
  platform::DebugOutput(family_ == LightFamily::kKeyboard ? "KB灯光线程设定退出"
                                                          : "MS灯光线程设定退出");
}

} // namespace quorvex::lighting
