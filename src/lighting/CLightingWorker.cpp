#include "lighting/CLightingWorker.h"

#include "platform/DebugOutput.h"

#include <algorithm>

#include <pthread.h>

namespace quorvex::lighting {

CLightingWorker::CLightingWorker(ILightTarget& target, LightFamily family, int ledCount,
                                 const platform::Clock& clock)
    : target_(target), clock_(clock), family_(family), engine_(family, ledCount) {}

CLightingWorker::~CLightingWorker() {
  Stop();
}

bool CLightingWorker::Start() {
  std::lock_guard lock(lock_);
  if (thread_.joinable()) {
    return false;
  }
  stop_ = false;
  kicked_ = false;
  ended_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool CLightingWorker::Stop(std::chrono::milliseconds bound) {
  std::unique_lock lock(lock_);
  if (!thread_.joinable()) {
    return true;
  }
  stop_ = true;
  wake_.notify_all();
  const bool inTime = passed_.wait_for(lock, bound, [this] { return ended_; });
  std::thread thread = std::move(thread_);
  lock.unlock();
  // The loop blocks only on its condition variable, so the join is short even when a
  // target call made it late.
  thread.join();
  if (!inTime) {
    platform::DebugOutput("lighting worker ended late");
  }
  return inTime;
}

bool CLightingWorker::IsRunning() const {
  std::lock_guard lock(lock_);
  return thread_.joinable() && !ended_;
}

void CLightingWorker::Post(const std::function<void(Inbox&)>& fill) {
  std::lock_guard lock(lock_);
  fill(inbox_);
  kicked_ = true;
  wake_.notify_all();
}

void CLightingWorker::Kick() {
  Post([](Inbox&) {});
}
void CLightingWorker::SetLedCount(int count) {
  Post([count](Inbox& in) { in.ledCount = count; });
}
void CLightingWorker::LoadEffects(std::vector<LedEffect> effects) {
  Post([&effects](Inbox& in) { in.effects = std::move(effects); });
}
void CLightingWorker::LoadSequence(std::vector<EffectStep> steps) {
  Post([&steps](Inbox& in) { in.sequence = std::move(steps); });
}
void CLightingWorker::RestartMode() {
  Post([](Inbox& in) { in.restart = true; });
}
void CLightingWorker::SeedFrame(std::vector<LedColour> colours) {
  Post([&colours](Inbox& in) { in.seed = std::move(colours); });
}
void CLightingWorker::PressKey(int led) {
  Post([led](Inbox& in) { in.presses.push_back(led); });
}
void CLightingWorker::StartRipple(int led) {
  Post([led](Inbox& in) { in.ripples.push_back(led); });
}

std::optional<TimePoint> CLightingWorker::NextDue() const {
  if (!hasDue_.load()) {
    return std::nullopt;
  }
  return TimePoint(platform::Clock::Duration(due_.load()));
}

bool CLightingWorker::WaitForPasses(std::uint64_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(lock_);
  return passed_.wait_for(lock, bound, [this, count] {
    return passes_.load() >= count || ended_;
  }) && passes_.load() >= count;
}

TimePoint CLightingWorker::Pass(Inbox& inbox) {
  const TimePoint now = clock_.Now();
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
  if (!state.ready || state.synchronised) {
    wasSynchronised_ = wasSynchronised_ || state.synchronised;
    return now + kHeldRecheck;
  }
  if (wasSynchronised_) {
    // The shared steps wrote the page's LEDs; show the page's own effect again at once.
    wasSynchronised_ = false;
    engine_.RequestStep();
  }
  const std::uint64_t before = engine_.Steps();
  // Every step due by now, each at its own due time; steps due long ago are dropped.
  bool changed = false;
  for (int i = 0; i < kMaxStepsPerPass; ++i) {
    const TimePoint due = engine_.NextDue();
    if (i > 0 && due > now) {
      break;
    }
    const std::uint64_t stepsBefore = engine_.Steps();
    changed =
        engine_.Run(state.params, due < now - kCatchUpWindow ? now : std::min(due, now)) || changed;
    if (engine_.Steps() == stepsBefore) {
      break;
    }
  }
  if (changed) {
    target_.WriteFrame(engine_.Frame());
    target_.FrameReady();
    frames_.fetch_add(1);
  }
  steps_.fetch_add(engine_.Steps() - before);
  return engine_.NextDue();
}

void CLightingWorker::Run() {
  ::pthread_setname_np(::pthread_self(), "qx-lighting");
  std::unique_lock lock(lock_);
  while (!stop_) {
    Inbox inbox = std::move(inbox_);
    inbox_ = Inbox{};
    kicked_ = false;
    lock.unlock();
    const TimePoint passAt = clock_.Now();
    const TimePoint next =
        std::max(Pass(inbox), passAt + std::chrono::milliseconds(frameGap_.load()));
    lock.lock();
    due_.store(next.time_since_epoch().count());
    hasDue_.store(true);
    passes_.fetch_add(1);
    passed_.notify_all();
    const auto wake = [this] { return stop_ || kicked_; };
    if (const auto steady = clock_.ToSteady(next)) {
      wake_.wait_until(lock, *steady, wake);
    } else {
      wake_.wait(lock, wake);
    }
  }
  ended_ = true;
  passed_.notify_all();
  lock.unlock();
  platform::DebugOutput(family_ == LightFamily::kKeyboard ? "KB灯光线程设定退出"
                                                          : "MS灯光线程设定退出");
}

} // namespace quorvex::lighting
