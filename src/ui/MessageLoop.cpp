/*
 * Runs the UI thread's message loop. Other threads post messages and tasks, or send a message and
 * block for its result; all of these go through one mutex-guarded queue. The UI thread drains that
 * queue in passes: each ProcessPending handles only the entries queued when it started, then fires
 * the timers that are due, then lays out every registered paint manager and reschedules the
 * driver's wake-up. The loop either runs itself (RunUntil with WaitForWork) or is run by an
 * IUiLoopDriver, which is asked to process whenever work arrives. With a virtual clock, an alarm
 * stops the clock at each timer deadline and runs a pass there. Shutdown and window removal
 * release blocked senders with an empty result.
 */
#include "ui/MessageLoop.h"

#include "platform/DebugOutput.h"
#include "platform/clock/VirtualClock.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/WindowWnd.h"

#include <algorithm>

namespace quorvex::ui {

// Lets a virtual clock stop at each timer's deadline.
class CMessageLoop::Alarm final : public platform::ClockAlarm {
public:
  explicit Alarm(CMessageLoop& loop) : loop_(loop) {}
  // The earliest timer deadline, or nullopt when no timer is armed.
  std::optional<platform::Clock::TimePoint> NextDeadline() const override {
    return loop_.NextTimerDue();
  }
  // At each deadline the alarm runs a full pass, not just the timers.
  void OnDeadline(platform::Clock::TimePoint) override { loop_.ProcessPending(); }

private:
  CMessageLoop& loop_;
};

CMessageLoop::CMessageLoop(platform::Clock& clock)
    : clock_(clock), uiThread_(std::this_thread::get_id()) {
  // The alarm exists only for a virtual clock; a real clock needs no stops.
  virtualClock_ = dynamic_cast<platform::VirtualClock*>(&clock_);
  if (virtualClock_ != nullptr) {
    alarm_ = std::make_unique<Alarm>(*this);
    virtualClock_->AddAlarm(alarm_.get());
  }
}

CMessageLoop::~CMessageLoop() {
  // Shutdown marks every queued send as done. The wait below then lasts until every sender that is
  // still blocked has woken and decremented waitingSenders_.
  Shutdown();
  {
    // Released senders still need the mutex to return; the members must outlive them.
    std::unique_lock lock(mutex_);
    sendersGone_.wait(lock, [&] { return waitingSenders_ == 0; });
  }
  if (virtualClock_ != nullptr) {
    virtualClock_->RemoveAlarm(alarm_.get());
  }
}

bool CMessageLoop::PostMessage(WindowHandle window, std::uint32_t msg, WParam wParam,
                               LParam lParam) {
  {
    std::lock_guard lock(mutex_);
    // Posting checks only registration, not refusingSends_, so a window that refuses sends still
    // accepts posts.
    if (stopped_ || windows_.count(window) == 0) {
      return false;
    }
    queue_.push_back(Entry{window, msg, wParam, lParam, {}, {}});
    // woken_ is set under the lock, so a WaitForWork that has not yet gone to sleep sees it and
    // returns.
    woken_ = true;
  }
  wake_.notify_one();
  if (IUiLoopDriver* d = driver_.load()) {
    d->RequestProcessing();
  }
  return true;
}

bool CMessageLoop::PostTask(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // An empty function is refused.
    if (stopped_ || !task) {
      return false;
    }
    queue_.push_back(Entry{kNoWindow, 0, 0, 0, std::move(task), {}});
    woken_ = true;
  }
  wake_.notify_one();
  if (IUiLoopDriver* d = driver_.load()) {
    d->RequestProcessing();
  }
  return true;
}

SendResult CMessageLoop::SendMessage(WindowHandle window, std::uint32_t msg, WParam wParam,
                                     LParam lParam) {
  // On the UI thread the message is dispatched directly. Queuing it and then waiting would block
  // the very thread that has to process it.
  if (IsUiThread()) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) {
        return {};
      }
    }
    CWindowWnd* target = FindWindow(window);
    if (target == nullptr) {
      return {};
    }
    return {true, target->DispatchMessage(msg, wParam, lParam)};
  }
  // The slot is shared because the queue entry and this frame both hold it, and Dispatch, Shutdown
  // or DropEntriesOf may be the one that completes it.
  auto slot = std::make_shared<SendSlot>();
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || windows_.count(window) == 0 || refusingSends_.count(window) != 0) {
      return {};
    }
    queue_.push_back(Entry{window, msg, wParam, lParam, {}, slot});
    woken_ = true;
    // Counted under the same lock as the push, so the destructor cannot miss a sender that is
    // about to block.
    ++waitingSenders_;
  }
  wake_.notify_one();
  // Outside the lock: the driver may call back into the loop.
  if (IUiLoopDriver* d = driver_.load()) {
    d->RequestProcessing();
  }
  {
    std::unique_lock lock(mutex_);
    // A dropped entry completes with a default SendResult (delivered false).
    sendDone_.wait(lock, [&] { return slot->done; });
    if (--waitingSenders_ == 0) {
      // The last sender to leave wakes the destructor.
      sendersGone_.notify_all();
    }
  }
  return slot->result;
}

bool CMessageLoop::PopEntry(Entry& out) {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    // Clearing woken_ here keeps the next WaitForWork from returning at once for a wake whose work
    // this pass has already taken.
    woken_ = false;
    return false;
  }
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void CMessageLoop::Dispatch(Entry& entry) {
  if (entry.task) {
    entry.task();
    return;
  }
  CWindowWnd* target = FindWindow(entry.window);
  SendResult result;
  // A window unregistered after the message was queued yields delivered false.
  if (target != nullptr) {
    result.delivered = true;
    result.result = target->DispatchMessage(entry.msg, entry.wParam, entry.lParam);
  }
  if (entry.send) {
    {
      // The result is written under the mutex because the sender reads `done` in its wait
      // predicate under the same mutex.
      std::lock_guard lock(mutex_);
      entry.send->result = result;
      entry.send->done = true;
    }
    sendDone_.notify_all();
  }
}

std::size_t CMessageLoop::ProcessPending() {
  std::size_t handled = 0;
  // Only what is queued now: a handler that posts again is served on the next pass.
  std::size_t budget;
  {
    std::lock_guard lock(mutex_);
    // For example, with 3 entries queued, a handler that posts 2 more gets them served next pass:
    // this pass handles 3. Clearing passRequested_ here means a RequestPass made during the pass
    // sets it again and earns another pass.
    budget = queue_.size();
    passRequested_ = false;
  }
  Entry entry;
  while (budget-- > 0 && PopEntry(entry)) {
    Dispatch(entry);
    // Resetting the entry releases the task and send slot before the next pop.
    entry = Entry{};
    ++handled;
  }
  handled += RunDueTimers();
  FinishPass();
  return handled;
}

void CMessageLoop::FinishPass() {
  // The loop walks a copy, and the find skips any manager that an earlier UpdateLayout in this
  // loop unregistered.
  for (CPaintManagerUI* m : std::vector<CPaintManagerUI*>(managers_)) {
    if (std::find(managers_.begin(), managers_.end(), m) != managers_.end()) {
      m->UpdateLayout();
    }
  }
  // Handlers and layouts may have armed timers, so the driver's wake-up is rescheduled.
  TimersChanged();
}

std::size_t CMessageLoop::RunDueTimers() {
  std::size_t fired = 0;
  const auto now = clock_.Now();
  // Each timer fires at most once per pass; the order is by due time, then by arming.
  std::vector<std::uint64_t> firedSeqs;
  // Each round picks the due timer with the earliest deadline, breaking ties by the lowest seq,
  // and skips timers already fired in this pass.
  for (;;) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->due <= now &&
          std::find(firedSeqs.begin(), firedSeqs.end(), it->seq) == firedSeqs.end() &&
          (best == timers_.end() || it->due < best->due ||
           (it->due == best->due && it->seq < best->seq))) {
        best = it;
      }
    }
    if (best == timers_.end()) {
      break;
    }
    // Copied because the handler may change timers_, which would leave `best` invalid.
    const Timer timer = *best;
    // Re-arm before delivering, so the handler's KillTimer or SetTimer has the last
    // word.
    best->due = timer.due + timer.interval;
    // For example, with an interval of 100, a deadline of 1000 and now at 1350 on a real clock,
    // the next deadline 1100 is already past, so it becomes 1450: missed periods are skipped, not
    // fired in a burst. On a virtual clock it stays 1100, and each period fires on a later pass.
    if (best->due <= now && virtualClock_ == nullptr) {
      best->due = now + timer.interval;
    }
    // The fresh seq orders the re-armed timer after timers armed earlier with the same deadline,
    // and marks it as fired for this pass.
    best->seq = ++timerSeq_;
    firedSeqs.push_back(best->seq);
    FireTimer(timer);
    ++fired;
  }
  return fired;
}

void CMessageLoop::FireTimer(const Timer& timer) {
  // A control timer reaches the control's DoEvent; a window timer reaches the window as kMsgTimer,
  // and only if the window is still registered.
  if (timer.control != nullptr) {
    CPaintManagerUI::DispatchScope scope(timer.manager);
    TEventUI ev;
    ev.type = UiEvent::kTimer;
    ev.sender = timer.control;
    ev.wParam = timer.id;
    timer.control->DoEvent(ev);
  } else if (CWindowWnd* w = FindWindow(timer.window)) {
    w->DispatchMessage(kMsgTimer, timer.id, 0);
  }
}

void CMessageLoop::SetTimer(CPaintManagerUI* manager, CControlUI* control, WindowHandle window,
                            std::uint32_t id, std::uint32_t elapseMs) {
  // An elapse of 0 becomes 1 ms, so a timer never stays due forever.
  const platform::Clock::Duration interval(std::max<std::uint32_t>(elapseMs, 1));
  const auto due = clock_.Now() + interval;
  for (Timer& t : timers_) {
    // The same manager, control, window and id re-arms the existing timer instead of adding a
    // second one.
    if (t.manager == manager && t.control == control && t.window == window && t.id == id) {
      t.interval = interval;
      t.due = due;
      t.seq = ++timerSeq_;
      TimersChanged();
      return;
    }
  }
  timers_.push_back(Timer{manager, control, window, id, interval, due, ++timerSeq_});
  TimersChanged();
}

bool CMessageLoop::KillTimer(CPaintManagerUI* manager, CControlUI* control, WindowHandle window,
                             std::uint32_t id) {
  const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return t.manager == manager && t.control == control && t.window == window && t.id == id;
  });
  if (it == timers_.end()) {
    // No such timer: nothing changes and the driver is not rescheduled.
    return false;
  }
  timers_.erase(it);
  TimersChanged();
  return true;
}

void CMessageLoop::KillTimersOf(const CControlUI* control) {
  if (std::erase_if(timers_, [&](const Timer& t) { return t.control == control; }) > 0) {
    TimersChanged();
  }
}

void CMessageLoop::KillTimersOf(const CPaintManagerUI* manager) {
  if (std::erase_if(timers_, [&](const Timer& t) { return t.manager == manager; }) > 0) {
    TimersChanged();
  }
}

void CMessageLoop::KillTimersOf(WindowHandle window) {
  if (std::erase_if(timers_, [&](const Timer& t) {
        // Only window timers go; timers of the window's controls stay until KillTimersOf is called
        // for the control or the manager.
        return t.control == nullptr && t.window == window;
      }) > 0) {
    TimersChanged();
  }
}

std::optional<platform::Clock::TimePoint> CMessageLoop::NextTimerDue() const {
  std::optional<platform::Clock::TimePoint> next;
  for (const Timer& t : timers_) {
    // Includes deadlines already past.
    if (!next || t.due < *next) {
      next = t.due;
    }
  }
  return next;
}

void CMessageLoop::TimersChanged() {
  IUiLoopDriver* d = driver_.load();
  // Calls from other threads skip the reschedule.
  if (d != nullptr && IsUiThread()) {
    d->ScheduleWakeUp(NextTimerDue());
  }
}

bool CMessageLoop::HasQueuedWork() const {
  std::lock_guard lock(mutex_);
  // A requested pass counts as work even with an empty queue.
  return !queue_.empty() || passRequested_;
}

void CMessageLoop::WaitForWork() {
  std::unique_lock lock(mutex_);
  // A wake that came in since the last wait, such as a post or Quit that raced ahead, is consumed
  // here instead of causing a sleep.
  if (!queue_.empty() || passRequested_ || woken_ || stopped_) {
    woken_ = false;
    return;
  }
  const auto next = NextTimerDue();
  // When the deadline cannot be mapped to steady time, the wait has no timeout.
  const auto steady = next ? clock_.ToSteady(*next) : std::nullopt;
  if (steady) {
    wake_.wait_until(lock, *steady, [&] { return woken_ || stopped_; });
  } else {
    if (virtualClock_ != nullptr && !toldIdle_) {
      // A test that forgot its idle hook would otherwise hang without a word.
      toldIdle_ = true;
      platform::DebugOutput("UI loop idle on a virtual clock: waiting for another thread "
                            "(no idle hook acted, time moves only with Advance)");
    }
    wake_.wait(lock, [&] { return woken_ || stopped_; });
  }
  woken_ = false;
}

int CMessageLoop::Run() {
  // A Quit that came before Run (from a windowinit handler, say) ends it at once.
  RunUntil([] { return false; });
  // Clearing quit_ lets a later Run start normally.
  quit_ = false;
  return quitCode_;
}

void CMessageLoop::RunUntil(const std::function<bool()>& done) {
  auto finished = [&] { return quit_ || done(); };
  // With a driver, the driver runs the loop and calls `finished` itself.
  if (IUiLoopDriver* d = driver_.load()) {
    d->RunUntil(finished);
    return;
  }
  while (!finished()) {
    ProcessPending();
    if (finished()) {
      break;
    }
    const auto next = NextTimerDue();
    const bool timerDue = next && *next <= clock_.Now();
    // More work is already waiting, so another pass runs without sleeping.
    if (timerDue || HasQueuedWork()) {
      continue;
    }
    // The idle hook gets a chance to act before the loop sleeps. If it produces work or a due
    // timer, the loop passes again.
    if (idleHook_) {
      idleHook_();
      if (finished() || HasQueuedWork()) {
        continue;
      }
      const auto due = NextTimerDue();
      if (due && *due <= clock_.Now()) {
        continue;
      }
    }
    {
      std::lock_guard lock(mutex_);
      // After Shutdown, RunUntil returns even though `done` is still false.
      if (stopped_) {
        break;
      }
    }
    WaitForWork();
  }
}

void CMessageLoop::Quit(int code) {
  quitCode_ = code;
  quit_ = true;
  {
    std::lock_guard lock(mutex_);
    // Wakes a sleeping WaitForWork so the loop checks `finished` again.
    woken_ = true;
  }
  wake_.notify_one();
  if (IUiLoopDriver* d = driver_.load()) {
    d->RequestProcessing();
  }
}

void CMessageLoop::Shutdown() {
  std::deque<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    woken_ = true;
    // The queue is swapped out under the lock. The dropped tasks and messages are destroyed when
    // `dropped` goes out of scope, after the lock is released.
    dropped.swap(queue_);
    for (Entry& e : dropped) {
      if (e.send) {
        // Each pending sender is released with an empty result; after this, stopped_ refuses every
        // new post and send.
        e.send->done = true;
        e.send->result = {};
      }
    }
  }
  sendDone_.notify_all();
  wake_.notify_all();
}

void CMessageLoop::SetDriver(IUiLoopDriver* driver) {
  driver_ = driver;
  // The new driver gets the current timer deadline at once.
  TimersChanged();
}

WindowHandle CMessageLoop::RegisterWindow(CWindowWnd* window) {
  std::lock_guard lock(mutex_);
  // Handles only count up, so sorting by handle gives registration order.
  const WindowHandle h = nextHandle_++;
  windows_[h] = window;
  return h;
}

void CMessageLoop::DropEntriesOf(WindowHandle window, bool sendsOnly) {
  {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      // Tasks are never dropped. With `sendsOnly`, posted messages stay queued.
      if (!it->task && it->window == window && (it->send || !sendsOnly)) {
        if (it->send) {
          it->send->done = true;
          it->send->result = {};
        }
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
  }
  sendDone_.notify_all();
}

void CMessageLoop::RefuseSends(WindowHandle window) {
  {
    std::lock_guard lock(mutex_);
    // The window is marked first and its queued sends dropped after, so no send can slip in
    // between.
    refusingSends_.insert(window);
  }
  DropEntriesOf(window, true);
}

void CMessageLoop::UnregisterWindow(WindowHandle window) {
  {
    std::lock_guard lock(mutex_);
    // Also drops every queued message and the window timers; control timers are untouched.
    windows_.erase(window);
    refusingSends_.erase(window);
  }
  DropEntriesOf(window, false);
  KillTimersOf(window);
}

CWindowWnd* CMessageLoop::FindWindow(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(window);
  return it != windows_.end() ? it->second : nullptr;
}

std::vector<CWindowWnd*> CMessageLoop::GetWindows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<WindowHandle, CWindowWnd*>> sorted(windows_.begin(), windows_.end());
  // Sorted by handle, which is registration order.
  std::sort(sorted.begin(), sorted.end());
  std::vector<CWindowWnd*> out;
  for (auto& [h, w] : sorted) {
    out.push_back(w);
  }
  return out;
}

void CMessageLoop::RegisterManager(CPaintManagerUI* manager) {
  // Managers registered here are laid out at the end of each pass.
  managers_.push_back(manager);
}

void CMessageLoop::UnregisterManager(CPaintManagerUI* manager) {
  managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

std::size_t CMessageLoop::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void CMessageLoop::RequestPass() {
  {
    std::lock_guard lock(mutex_);
    // Requests coalesce: a second one before the pass starts returns without waking anyone again.
    if (passRequested_) {
      return;
    }
    passRequested_ = true;
    woken_ = true;
  }
  wake_.notify_one();
  if (IUiLoopDriver* d = driver_.load()) {
    d->RequestProcessing();
  }
}

} // namespace quorvex::ui
