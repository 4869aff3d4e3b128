#pragma once

// The skin-change subject: the skin frame announces a new window background, and every
// registered receiver (the main window is one) hears it.
//
// ObserverImpl keeps its receivers in the order they were added and calls them in that
// order with a copy of the record. A receiver knows the observers it was added to and
// leaves them when it is destroyed, so an observer never calls a receiver that is gone.
// A receiver may add or remove receivers while it is being called; a receiver removed
// during a broadcast is not called afterwards.
//
// UI thread only.

#include "ui/UiTypes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex::ui {
class CPaintManagerUI;
}

namespace quorvex::windows {

// A new window background.
struct SkinChangedParam {
  bool bColor = false;  // true: use bkcolor; false: use bgimage
  ui::Argb bkcolor = 0; // 0xAARRGGBB
  std::string bgimage;  // a skin image name, or an absolute path the user chose
};

template <class ReturnT, class ParamT> class ReceiverImpl;

template <class ReturnT, class ParamT> class ObserverImpl {
public:
  using Receiver = ReceiverImpl<ReturnT, ParamT>;

  ObserverImpl() = default;
  ObserverImpl(const ObserverImpl&) = delete;
  ObserverImpl& operator=(const ObserverImpl&) = delete;
  virtual ~ObserverImpl() {
    const std::vector<Receiver*> receivers = receivers_;
    receivers_.clear();
    for (Receiver* r : receivers) {
      r->ForgetObserver(this);
    }
  }

  // Appends `receiver` (once) and tells it about this observer.
  virtual void AddReceiver(Receiver* receiver) {
    if (receiver == nullptr || Contains(receiver)) {
      return;
    }
    receivers_.push_back(receiver);
    receiver->AddObserver(this);
  }

  virtual void RemoveReceiver(Receiver* receiver) {
    const auto it = std::find(receivers_.begin(), receivers_.end(), receiver);
    if (it == receivers_.end()) {
      return;
    }
    receivers_.erase(it);
    receiver->ForgetObserver(this);
  }

  // Calls every receiver in list order with a copy of `param`.
  virtual void Broadcast(ParamT param) {
    const std::vector<Receiver*> snapshot = receivers_;
    for (Receiver* r : snapshot) {
      if (Contains(r)) {
        r->Receive(param);
      }
    }
  }

  bool Contains(const Receiver* receiver) const {
    return std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
  }
  std::size_t ReceiverCount() const { return receivers_.size(); }

private:
  std::vector<Receiver*> receivers_;
};

template <class ReturnT, class ParamT> class ReceiverImpl {
public:
  using Observer = ObserverImpl<ReturnT, ParamT>;

  ReceiverImpl() = default;
  ReceiverImpl(const ReceiverImpl&) = delete;
  ReceiverImpl& operator=(const ReceiverImpl&) = delete;
  virtual ~ReceiverImpl() {
    const std::vector<Observer*> observers = observers_;
    for (Observer* o : observers) {
      o->RemoveReceiver(this);
    }
  }

  // Called by the observer when it adds this receiver.
  virtual void AddObserver(Observer* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
      observers_.push_back(observer);
    }
  }
  // Called by the observer when it drops this receiver or goes away.
  void ForgetObserver(Observer* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  }

  virtual ReturnT Receive(ParamT param) = 0;

private:
  std::vector<Observer*> observers_;
};

using SkinChangeObserver = ObserverImpl<int, SkinChangedParam>;
using SkinChangeReceiver = ReceiverImpl<int, SkinChangedParam>;

// The process's one skin-change observer, created on first use.
SkinChangeObserver& GetSkinChangeObserver();

// What the main window does with a skin change: its control "root" gets the colour
// (and no image) in colour mode, else background colour 0 and the image. Returns 1;
// a tree without "root" is left alone (and 1 is returned as well).
int ApplySkinChange(ui::CPaintManagerUI& manager, const SkinChangedParam& param);

} // namespace quorvex::windows
