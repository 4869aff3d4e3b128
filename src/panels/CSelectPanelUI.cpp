/*
 * Lets the user drag a band over the panel's key buttons. A press arms the drag at the anchor,
 * each move while armed rebuilds the rectangle and repaints, and the release ends the drag. If the
 * pointer moved, every DeviceKeyButton child is marked band-selected exactly when its position
 * meets the rectangle; kClickSelectEnd is sent on each armed release.
 */
#include "panels/CSelectPanelUI.h"

#include "panels/CDeviceKeyButtonUI.h"
#include "ui/PaintManager.h"

#include <algorithm>

namespace quorvex::panels {

std::string_view CSelectPanelUI::GetClass() const {
  return "SelectPanel";
}

void CSelectPanelUI::DoEvent(ui::TEventUI& event) {
  ui::CPaintManagerUI::DispatchScope scope(GetManager());
  switch (event.type) {
  case ui::UiEvent::kButtonDown:
    if (IsEnabledInTree()) {
      anchor_ = event.point;
      selection_ = {event.point.x, event.point.y, event.point.x, event.point.y};
      armed_ = true;
      drawn_ = false;
    }
    return;
  case ui::UiEvent::kMouseMove:
    if (armed_) {
      // Normalised so the corners follow a drag in any direction: anchor (50,40) and pointer
      // (20,60) give (20,40,50,60).
      selection_ = {std::min(anchor_.x, event.point.x), std::min(anchor_.y, event.point.y),
                    std::max(anchor_.x, event.point.x), std::max(anchor_.y, event.point.y)};
      drawn_ = true;
      Repaint(); // only the selection rectangle changed
    }
    return;
  case ui::UiEvent::kButtonUp:
    if (!armed_) {
      return;
    }
    armed_ = false;
    // A click without movement leaves every button's band state as it was.
    if (drawn_) {
      ApplySelection();
    }
    drawn_ = false;
    Invalidate();
    Notify(ui::notify::kClickSelectEnd);
    return;
  default:
    CVerticalLayoutUI::DoEvent(event);
    return;
  }
}

void CSelectPanelUI::ApplySelection() {
  for (int i = 0; i < GetCount(); ++i) {
    ui::CControlUI* child = GetItemAt(i);
    if (child->GetClass() != "DeviceKeyButton") {
      continue;
    }
    if (auto* button = dynamic_cast<CDeviceKeyButtonUI*>(child)) {
      button->SetBandSelected(child->GetPos().Intersects(selection_));
    }
  }
}

} // namespace quorvex::panels
