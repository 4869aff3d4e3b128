#pragma once

// For windows of which at most one is open at a time (settings, colour picker, about):
// Current() is the open one or null. The window calls Opened() once it is up and
// Closed() when it goes; destruction closes it as well.

namespace quorvex::windows {

template <class W> class OneOpen {
public:
  static W* Current() { return current_; }

protected:
  OneOpen() = default;
  ~OneOpen() { Closed(); }
  OneOpen(const OneOpen&) = delete;
  OneOpen& operator=(const OneOpen&) = delete;

  void Opened(W* self) {
    self_ = self;
    current_ = self;
  }
  void Closed() {
    if (self_ != nullptr && current_ == self_) {
      current_ = nullptr;
    }
  }

private:
  static inline W* current_ = nullptr;
  W* self_ = nullptr;
};

} // namespace quorvex::windows
