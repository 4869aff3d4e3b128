/*
 * Mirrors the message loop's windows and control trees as Qt widgets. As the loop's observer it
 * creates a WindowWidget per toolkit window and a ControlWidget per control, and keeps both in
 * hash maps keyed by the toolkit object, which every WidgetOf lookup reads. A control's widget is
 * parented to its parent control's widget, or for a root control to its window's widget, so a
 * control whose parent has no widget gets none. Layout passes push geometry and visibility down
 * each tree and, after a tree change, rebuild the tab order; toolkit focus changes move or clear
 * Qt focus.
 */
#include "frontend/qt/QtFrontend.h"

#include "frontend/qt/ControlWidget.h"
#include "frontend/qt/ControlWidgets.h"
#include "frontend/qt/InputCaptureFilter.h"
#include "frontend/qt/WindowWidget.h"
#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/MenuElement.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"

#include <QApplication>
#include <QScreen>

namespace quorvex::frontend {

QtFrontend::QtFrontend(ui::CMessageLoop& loop)
    : loop_(loop), capture_(std::make_unique<InputCaptureFilter>()) {
  // The application's end is not tied to Qt closing its last widget, so Qt must not quit on its
  // own.
  QApplication::setQuitOnLastWindowClosed(false);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->installEventFilter(capture_.get());
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Qt gives width and height and the toolkit wants right and bottom edges: an available area at
    // (0,40) of 1920x1040 becomes {0,40,1920,1080}.
    const QRect a = screen->availableGeometry();
    loop_.SetWorkArea({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
  }
  loop_.SetObserver(this);
}

// The observer is removed first so no callbacks arrive during teardown. Control widgets are only
// detached, because each is a Qt child of a window widget or another control widget and is deleted
// with it.
QtFrontend::~QtFrontend() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->removeEventFilter(capture_.get());
  }
  loop_.SetObserver(nullptr);
  for (ControlWidget* w : std::as_const(controls_)) {
    w->Detach();
  }
  for (WindowWidget* w : std::as_const(windows_)) {
    w->Detach();
    delete w;
  }
}

WindowWidget* QtFrontend::WidgetOf(const ui::CWindowWnd& window) const {
  return windows_.value(&window, nullptr);
}

WindowWidget* QtFrontend::WidgetOf(ui::WindowHandle window) const {
  ui::CWindowWnd* w = loop_.FindWindow(window);
  return w != nullptr ? WidgetOf(*w) : nullptr;
}

ControlWidget* QtFrontend::WidgetOf(const ui::CControlUI& control) const {
  return controls_.value(&control, nullptr);
}

void QtFrontend::WindowPainted(WindowWidget& widget) {
  if (onFirstPaint && widget.Window() != nullptr) {
    onFirstPaint(*widget.Window());
  }
}

// A window whose parent handle is unknown, or whose parent has no widget, gets a top-level widget.
// The map owns the new widget until OnWindowDestroyed or the destructor deletes it.
void QtFrontend::OnWindowCreated(ui::CWindowWnd& window) {
  QWidget* parent = nullptr;
  if (ui::CWindowWnd* owner = loop_.FindWindow(window.GetParentHWND())) {
    parent = WidgetOf(*owner);
  }
  windows_.insert(&window, new WindowWidget(*this, window, parent));
}

void QtFrontend::OnWindowShown(ui::CWindowWnd& window, bool shown) {
  if (WindowWidget* w = WidgetOf(window)) {
    w->SetShown(shown);
  }
}

void QtFrontend::OnWindowMoved(ui::CWindowWnd& window, const ui::UiRect&) {
  if (WindowWidget* w = WidgetOf(window)) {
    w->SyncGeometry();
  }
}

void QtFrontend::OnWindowDestroyed(ui::CWindowWnd& window) {
  // Taken out of the map first, so lookups made during the rest of the teardown find no widget.
  WindowWidget* w = windows_.take(&window);
  if (w == nullptr) {
    return;
  }
  w->Detach();
  w->SetShown(false);
  w->deleteLater();
}

// Menus are left as they are. Qt ignores a modality change on a visible widget, so a shown window
// is hidden, changed and shown again; with a parent widget it blocks only that chain, otherwise
// the whole application.
void QtFrontend::OnModalBegin(ui::CWindowWnd& window) {
  WindowWidget* w = WidgetOf(window);
  if (w == nullptr || w->IsMenu()) {
    return;
  }
  const bool visible = w->isVisible();
  if (visible) {
    w->SetShown(false);
  }
  w->setWindowModality(w->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  if (visible) {
    w->SetShown(true);
  }
}

// Controls without a manager are skipped. A root control needs its window's widget, whose skin
// look is applied before the first control widget joins it.
void QtFrontend::OnControlCreated(ui::CControlUI& control) {
  ui::CPaintManagerUI* pm = control.GetManager();
  if (pm == nullptr) {
    return;
  }
  QWidget* parent = nullptr;
  ui::CControlUI* parentControl = control.GetParent();
  if (parentControl == nullptr) {
    if (pm->GetWindow() == nullptr) {
      return;
    }
    WindowWidget* host = WidgetOf(*pm->GetWindow());
    if (host == nullptr) {
      return;
    }
    host->ApplySkinLook();
    parent = host;
  } else {
    // Combo items live in the drop-down and submenu items in their own popup.
    if (dynamic_cast<ui::CComboUI*>(parentControl) != nullptr ||
        dynamic_cast<ui::CMenuElementUI*>(parentControl) != nullptr) {
      return;
    }
    parent = WidgetOf(*parentControl);
    if (parent == nullptr) {
      return;
    }
  }
  // Factories are asked in the order added and the first non-null result wins; otherwise the
  // built-in widget matching the control's type, or the generic one.
  ControlWidget* widget = nullptr;
  for (const WidgetFactory& factory : factories_) {
    if ((widget = factory(*this, control, parent)) != nullptr) {
      break;
    }
  }
  if (widget != nullptr) {
  } else if (dynamic_cast<ui::CEditUI*>(&control) != nullptr) {
    widget = new EditWidget(*this, control, parent);
  } else if (dynamic_cast<ui::CComboUI*>(&control) != nullptr) {
    widget = new ComboWidget(*this, control, parent);
  } else if (dynamic_cast<ui::CSliderUI*>(&control) != nullptr) {
    widget = new SliderWidget(*this, control, parent);
  } else {
    widget = new ControlWidget(*this, control, parent);
  }
  controls_.insert(&control, widget);
  // A control inserted before others lies below them, as later siblings lie on top.
  if (parentControl != nullptr) {
    for (int i = 0; i < parentControl->GetCount(); ++i) {
      ui::CControlUI* sibling = parentControl->GetItemAt(i);
      if (sibling == &control) {
        for (int j = i + 1; j < parentControl->GetCount(); ++j) {
          if (ControlWidget* above = WidgetOf(*parentControl->GetItemAt(j))) {
            widget->stackUnder(above);
            break;
          }
        }
        break;
      }
    }
  }
  widget->SyncGeometry();
  // Marks the window so the next OnLayoutDone rebuilds its tab order.
  treeChanged_.insert(pm);
}

void QtFrontend::OnControlDestroyed(ui::CControlUI& control) {
  // Taken out of the map first, so later calls for this control do nothing.
  ControlWidget* w = controls_.take(&control);
  if (w == nullptr) {
    return;
  }
  w->Detach();
  w->hide();
  // Later: the widget may be the one whose input handler removed the control.
  w->deleteLater();
}

void QtFrontend::AddBackdropHolder(ControlWidget& holder) {
  backdropHolders_.emplace_back(&holder);
}

void QtFrontend::OnControlInvalidated(ui::CControlUI& control) {
  ControlWidget* w = WidgetOf(control);
  if (w == nullptr) {
    return;
  }
  w->SyncState();
  // Holders already deleted show as null QPointers and are dropped. Only holders inside this
  // widget's subtree are told.
  std::erase_if(backdropHolders_, [](const QPointer<ControlWidget>& h) { return h.isNull(); });
  for (const QPointer<ControlWidget>& holder : backdropHolders_) {
    if (w->isAncestorOf(holder)) {
      holder->OnUnderlyingChanged();
    }
  }
}

void QtFrontend::OnControlRepaint(ui::CControlUI& control) {
  if (ControlWidget* w = WidgetOf(control)) {
    w->Repaint();
  }
}

// Only direct children are resynced; deeper widgets are positioned relative to their own parent,
// which has not moved.
void QtFrontend::OnControlGeometryChanged(ui::CControlUI& control) {
  ControlWidget* w = WidgetOf(control);
  if (w == nullptr) {
    return;
  }
  w->SyncGeometry();
  // Children are placed relative to this widget.
  for (int i = 0; i < control.GetCount(); ++i) {
    if (ControlWidget* child = WidgetOf(*control.GetItemAt(i))) {
      child->SyncGeometry();
    }
  }
}

void QtFrontend::SyncTree(ui::CControlUI& control) {
  if (ControlWidget* w = WidgetOf(control)) {
    w->SyncGeometry();
    // isHidden equal to IsVisible means they disagree: a hidden widget for a visible control gets
    // shown, and the reverse.
    if (w->isHidden() == control.IsVisible()) {
      w->setVisible(control.IsVisible());
    }
  }
  // Recurses through every control, including those without a widget.
  for (int i = 0; i < control.GetCount(); ++i) {
    SyncTree(*control.GetItemAt(i));
  }
}

// Depth-first, parent before children; focusable widgets met as A, B, C are chained as A then B,
// then B then C.
void QtFrontend::FixTabOrder(ui::CControlUI& root) {
  QWidget* previous = nullptr;
  std::function<void(ui::CControlUI&)> walk = [&](ui::CControlUI& c) {
    ControlWidget* w = WidgetOf(c);
    if (w != nullptr && w->focusPolicy() != Qt::NoFocus) {
      if (previous != nullptr) {
        QWidget::setTabOrder(previous, w);
      }
      previous = w;
    }
    for (int i = 0; i < c.GetCount(); ++i) {
      walk(*c.GetItemAt(i));
    }
  };
  walk(root);
}

void QtFrontend::OnLayoutDone(ui::CPaintManagerUI& manager) {
  if (manager.GetRoot() == nullptr) {
    return;
  }
  SyncTree(*manager.GetRoot());
  // remove is true only when the window was marked, so unchanged trees keep their tab order.
  if (treeChanged_.remove(&manager)) {
    FixTabOrder(*manager.GetRoot());
  }
}

void QtFrontend::OnFocusChanged(ui::CPaintManagerUI& manager, ui::CControlUI* focus) {
  if (focus != nullptr) {
    // Focus is set only when neither the widget nor its focus proxy holds it already, so Qt is not
    // sent a focus change for the current owner.
    ControlWidget* w = WidgetOf(*focus);
    if (w != nullptr && !w->hasFocus() &&
        (w->focusProxy() == nullptr || !w->focusProxy()->hasFocus())) {
      w->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // No toolkit focus: Qt focus is cleared only when it lies inside this manager's window, leaving
  // other windows' focus alone.
  QWidget* current = QApplication::focusWidget();
  WindowWidget* host = manager.GetWindow() != nullptr ? WidgetOf(*manager.GetWindow()) : nullptr;
  if (current != nullptr && host != nullptr && host->isAncestorOf(current)) {
    current->clearFocus();
  }
}

} // namespace quorvex::frontend
