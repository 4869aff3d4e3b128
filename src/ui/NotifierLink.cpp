/*
 * Moves a notifier's registration between managers, calling the stored leaving callback on the old
 * manager first.
 */
#include "ui/NotifierLink.h"

#include "ui/PaintManager.h"

namespace quorvex::ui {

void NotifierLink::Follow(CPaintManagerUI* manager,
                          const std::function<void(CPaintManagerUI&)>& leaving) {
  // An empty argument keeps the earlier callback, so the destructor's Follow(nullptr) still runs
  // it.
  if (leaving) {
    leaving_ = leaving;
  }
  if (manager == manager_) {
    return;
  }
  if (manager_ != nullptr) {
    if (leaving_) {
      leaving_(*manager_);
    }
    manager_->RemoveNotifier(&notifier_);
  }
  manager_ = manager;
  if (manager_ != nullptr) {
    manager_->AddNotifier(&notifier_);
  }
}

} // namespace quorvex::ui
