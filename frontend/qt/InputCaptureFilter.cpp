/*
 * Routes keys and mouse buttons to a window's paint manager while that manager is capturing input.
 * Every event the application sees passes through eventFilter. CapturingManagerOf climbs from the
 * receiver to its top-level WindowWidget, then to the WindowImplBase's paint manager. FromKey and
 * FromMouse turn the Qt event into a CapturedInput record, and the event is stopped only when
 * DeliverCapturedInput returns true.
 */
#include "frontend/qt/InputCaptureFilter.h"

#include "frontend/qt/WindowWidget.h"
#include "ui/InputCapture.h"
#include "ui/PaintManager.h"
#include "ui/WindowImplBase.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quorvex::frontend {
namespace {

// X keycodes (and Wayland's, which follow them) are Linux input codes plus 8.
constexpr quint32 kNativeKeyOffset = 8;

// Returns null for non-widgets, for top-level windows that are not a WindowWidget or have no
// window, and for managers that are not capturing.
ui::CPaintManagerUI* CapturingManagerOf(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) {
    return nullptr;
  }
  auto* top = dynamic_cast<WindowWidget*>(widget->window());
  if (top == nullptr || top->Window() == nullptr) {
    return nullptr;
  }
  auto* window = dynamic_cast<ui::WindowImplBase*>(top->Window());
  ui::CPaintManagerUI* manager = window != nullptr ? window->GetPaintManager() : nullptr;
  return manager != nullptr && manager->IsCapturingInput() ? manager : nullptr;
}

// Numbers left, right, middle, back and forward as 1 to 5; any other button is 0.
int ButtonNumber(Qt::MouseButton button) {
  switch (button) {
  case Qt::LeftButton:
    return 1;
  case Qt::RightButton:
    return 2;
  case Qt::MiddleButton:
    return 3;
  case Qt::BackButton:
    return 4;
  case Qt::ForwardButton:
    return 5;
  default:
    return 0;
  }
}

} // namespace

ui::CapturedInput InputCaptureFilter::FromKey(const QKeyEvent& event) {
  ui::CapturedInput input;
  input.kind = ui::CapturedInput::Kind::kKey;
  input.down = event.type() == QEvent::KeyPress;
  input.autoRepeat = event.isAutoRepeat();
  input.timestamp = event.timestamp();
  const quint32 native = event.nativeScanCode();
  // The code is set only when the scan code exceeds 8 and the difference fits 16 bits: scan code
  // 38 gives 30. Otherwise the record keeps its default code.
  if (native > kNativeKeyOffset && native - kNativeKeyOffset <= 0xFFFF) {
    input.evdevCode = static_cast<std::uint16_t>(native - kNativeKeyOffset);
  }
  return input;
}

ui::CapturedInput InputCaptureFilter::FromMouse(const QMouseEvent& event) {
  ui::CapturedInput input;
  input.kind = ui::CapturedInput::Kind::kMouseButton;
  // A double click counts as a press.
  input.down =
      event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
  input.button = ButtonNumber(event.button());
  const QPoint at = event.globalPosition().toPoint();
  input.screen = {at.x(), at.y()};
  return input;
}

bool InputCaptureFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    ui::CPaintManagerUI* manager = CapturingManagerOf(watched);
    return manager != nullptr &&
           manager->DeliverCapturedInput(FromKey(*static_cast<QKeyEvent*>(event)));
  }
  case QEvent::ShortcutOverride:
    // A captured key must not trigger a shortcut on its way in.
    if (CapturingManagerOf(watched) != nullptr) {
      // An accepted ShortcutOverride is sent on as a key press instead of triggering a shortcut;
      // returning false lets it still reach the receiver.
      event->accept();
    }
    return false;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseButtonRelease: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event == lastMouse_ && mouse->timestamp() == lastMouseTime_ &&
        static_cast<int>(event->type()) == lastMouseType_) {
      return false; // the same event on its way to a parent
    }
    ui::CPaintManagerUI* manager = CapturingManagerOf(watched);
    if (manager == nullptr) {
      return false;
    }
    // The event is recorded only once a capture has been found for it.
    lastMouse_ = event;
    lastMouseTime_ = mouse->timestamp();
    lastMouseType_ = static_cast<int>(event->type());
    return manager->DeliverCapturedInput(FromMouse(*mouse));
  }
  default:
    return false;
  }
}

} // namespace quorvex::frontend
