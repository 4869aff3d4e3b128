#pragma once

// Keeps a control's notification handler registered with the paint manager the control
// is in: a panel that reacts to its own controls' notifications holds one, calls Follow
// from its SetManager, and is unregistered when it moves or goes.

#include <functional>

namespace quorvex::ui {

class CPaintManagerUI;
class INotifyUI;

class NotifierLink {
public:
  explicit NotifierLink(INotifyUI& notifier) : notifier_(notifier) {}
  ~NotifierLink() { Follow(nullptr); }
  NotifierLink(const NotifierLink&) = delete;
  NotifierLink& operator=(const NotifierLink&) = delete;

  // Registers with `manager` (null: with none). `leaving` runs for the manager left,
  // before the handler is taken off it (to release what the owner holds there).
  void Follow(CPaintManagerUI* manager, const std::function<void(CPaintManagerUI&)>& leaving = {});
  CPaintManagerUI* Manager() const { return manager_; }

private:
  INotifyUI& notifier_;
  CPaintManagerUI* manager_ = nullptr;
  std::function<void(CPaintManagerUI&)> leaving_;
};

} // namespace quorvex::ui
