#pragma once

// InputCaptureFilter: the front end's side of window-local input capture
// (ui/InputCapture.h). Installed on the application, it looks at the keys and mouse
// buttons Qt delivers to the program's windows; when the window they reach has a
// capture handler, the input goes to that handler first and, when taken, no further.
// Only input that Qt gives this process is seen: nothing is grabbed.
//
// Key codes: on X11 and Wayland a key event's native scan code is the Linux input code
// plus 8 (the X keycode convention both use); platforms without one give code 0.

#include <QObject>

namespace quorvex::ui {
struct CapturedInput;
}

class QEvent;
class QKeyEvent;
class QMouseEvent;

namespace quorvex::frontend {

class InputCaptureFilter final : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override;

  // The capture record of a Qt key or mouse button event.
  static ui::CapturedInput FromKey(const QKeyEvent& event);
  static ui::CapturedInput FromMouse(const QMouseEvent& event);

private:
  // A mouse event the receiver ignores travels up to its parents as the same event;
  // it is delivered to the capture once.
  const QEvent* lastMouse_ = nullptr;
  unsigned long lastMouseTime_ = 0;
  // A press and its release may share the time and even the address of their event.
  int lastMouseType_ = 0;
};

} // namespace quorvex::frontend
