/*
 * Shows a list of macro action rows that may run into thousands while creating only a small pool
 * of row controls, enough for the visible height plus two. The row data lives in rows_, and
 * LayoutChildren finds the first visible data row from the vertical scroll position. It then binds
 * each pooled control to the row first_ + k and places it; controls past the end are cleared and
 * given an empty rectangle. SetRow, InsertRow, RemoveRow and SetRows change rows_, shift curSel_
 * so the selection follows its row, and rebind. Before indices shift, the typed delay texts are
 * copied back so an edit's text is not lost when its control moves to another row.
 */
#include "macros/CMacroActionListUI.h"

#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/PaintManager.h"

#include <algorithm>
#include <climits>

namespace quorvex::macros {
namespace {

// One row control: selects its row on a right click before the menu opens.
class CMacroActionRowUI : public ui::CListContainerElementUI {
public:
  // A right click selects this row before the base handler runs, so the context menu that follows
  // sees it as the current row; a control with a negative index is skipped.
  void DoEvent(ui::TEventUI& event) override {
    if (event.type == ui::UiEvent::kContextMenu && IsEnabledInTree() && IsMouseEnabled()) {
      if (ui::IListOwnerUI* owner = GetOwner(); owner != nullptr && GetIndex() >= 0) {
        owner->SelectItem(GetIndex(), true);
      }
    }
    ui::CListContainerElementUI::DoEvent(event);
  }
};

// Maps a name style to the skin style for the name label; kNone and any value the switch does not
// list fall through to the plain style.
std::string_view NameStyleOf(NameStyle style) {
  switch (style) {
  case NameStyle::kKeyboard:
    return "macro_label_keyboard_style";
  case NameStyle::kMouse:
    return "macro_label_mouse_style";
  case NameStyle::kNone:
    break;
  }
  return "macro_label_plain_style";
}

// Maps an action style to the skin style for the action label; kText and any value the switch does
// not list fall through to the text style.
std::string_view ActionStyleOf(ActionStyle style) {
  switch (style) {
  case ActionStyle::kDown:
    return "macro_label_down_style";
  case ActionStyle::kUp:
    return "macro_label_up_style";
  case ActionStyle::kText:
    break;
  }
  return "macro_label_text_style";
}

// Fixed widths, in skin units, that GrowPool gives each row's action label and delay edit.
constexpr int kActionWidth = 64;
constexpr int kDelayWidth = 76;

} // namespace

CMacroActionListUI::CMacroActionListUI() {
  EnableScrollBar(true, false);
}

std::string_view CMacroActionListUI::GetClass() const {
  return "MacroActionList";
}

// Kept at 1 or more because LayoutChildren divides the scroll offset and the view height by it.
int CMacroActionListUI::RowPixels() const {
  return std::max(1, ScaleValue(kRowHeight));
}

// --- rows ---

bool CMacroActionListUI::SetRow(int index, MacroActionRow row) {
  // Only the control now showing this row is rebound; the row count does not change, so no layout
  // pass is needed.
  if (index < 0 || index >= GetRowCount()) {
    return false;
  }
  rows_[static_cast<std::size_t>(index)] = std::move(row);
  for (RowControls& c : pool_) {
    if (c.bound == index) {
      Bind(c, index);
    }
  }
  return true;
}

bool CMacroActionListUI::InsertRow(int index, MacroActionRow row) {
  if (index < 0 || index > GetRowCount()) {
    return false;
  }
  // Typed delays are copied back first: Rebind marks every control with bound -2, which
  // TakeTypedDelay ignores, so unsaved edit text would otherwise be overwritten with the old row
  // data.
  TakeTypedDelays();
  rows_.insert(rows_.begin() + index, std::move(row));
  // The selection follows its row: with the selection at 4, inserting at 2 or at 4 moves it to 5.
  if (curSel_ >= index) {
    ++curSel_;
  }
  Rebind();
  return true;
}

bool CMacroActionListUI::RemoveRow(int index) {
  if (index < 0 || index >= GetRowCount()) {
    return false;
  }
  TakeTypedDelays();
  rows_.erase(rows_.begin() + index);
  // Removing the selected row clears the selection; removing a row above it shifts it up, so
  // selection 5 becomes 4 when row 2 goes.
  if (curSel_ == index) {
    curSel_ = -1;
  } else if (curSel_ > index) {
    --curSel_;
  }
  Rebind();
  return true;
}

// Nothing remains to hold typed delays, so none are taken; scrolling to the top makes first_ 0 on
// the next layout.
void CMacroActionListUI::RemoveAllRows() {
  rows_.clear();
  curSel_ = -1;
  SetScrollPos({0, 0});
  Rebind();
}

// Used when a whole macro is shown: the new rows start unselected and scrolled to the top.
void CMacroActionListUI::SetRows(std::vector<MacroActionRow> rows) {
  rows_ = std::move(rows);
  curSel_ = -1;
  SetScrollPos({0, 0});
  Rebind();
}

void CMacroActionListUI::TakeTypedDelay(const RowControls& controls) {
  // Only a control bound to an existing row writes back; -1 (past the end) and -2 (marked by
  // Rebind) are ignored.
  if (controls.bound >= 0 && controls.bound < GetRowCount() && controls.delay != nullptr) {
    rows_[static_cast<std::size_t>(controls.bound)].delay = controls.delay->GetText();
  }
}

void CMacroActionListUI::TakeTypedDelays() {
  for (const RowControls& c : pool_) {
    TakeTypedDelay(c);
  }
}

// Looks only in the pool, so rows outside the bound range give null; the returned edit is reused
// for another row after the next scroll or layout.
ui::CEditUI* CMacroActionListUI::DelayEditOf(int index) {
  for (RowControls& c : pool_) {
    if (c.bound == index && index >= 0) {
      return c.delay;
    }
  }
  return nullptr;
}

// --- selection ---

bool CMacroActionListUI::SelectItem(int index, bool takeFocus, bool sendNotify) {
  ui::CPaintManagerUI::DispatchScope scope(GetManager());
  // -1 is accepted and clears the selection.
  if (index < -1 || index >= GetRowCount()) {
    return false;
  }
  const int old = curSel_;
  curSel_ = index;
  // Every pooled control updates its selected look; a control with a negative bound never looks
  // selected.
  for (RowControls& c : pool_) {
    if (auto* row = dynamic_cast<ui::IListItemUI*>(c.row)) {
      row->SetSelectedState(c.bound >= 0 && c.bound == curSel_);
    }
  }
  if (index >= 0) {
    EnsureVisible(index);
    if (takeFocus) {
      // Focus goes only to a control already bound to the row; if none is, no control takes focus.
      for (RowControls& c : pool_) {
        if (c.bound == index) {
          c.row->SetFocus();
        }
      }
    }
  }
  // Sent only when the selection changed, with the new row in wParam and the old one in lParam.
  if (sendNotify && old != index && GetManager() != nullptr) {
    GetManager()->SendNotify(this, ui::notify::kItemSelect, static_cast<ui::WParam>(index), old);
  }
  return true;
}

bool CMacroActionListUI::ToggleItem(int index, bool sendNotify) {
  // Toggling selects the row without taking focus, the same as a plain selection.
  return SelectItem(index, false, sendNotify);
}

int CMacroActionListUI::GetRowIndex(const ui::IListItemUI* row) const {
  for (const RowControls& c : pool_) {
    // Returns the control's bound value, which may be -1 or -2 for a control that shows no row.
    if (dynamic_cast<const ui::IListItemUI*>(c.row) == row) {
      return c.bound;
    }
  }
  return -1;
}

// --- scrolling ---

void CMacroActionListUI::EnsureVisible(int index) {
  if (index < 0 || index >= GetRowCount()) {
    return;
  }
  // A pending layout runs first so InnerRect and the content height match the current rows.
  if (GetManager() != nullptr && GetManager()->IsUpdateNeeded()) {
    GetManager()->UpdateLayout();
  }
  const int h = RowPixels();
  const int view = InnerRect().Height();
  const int top = index * h;
  ui::UiSize pos = GetScrollPos();
  // With h 30 and view 300, row 20 has top 600; at scroll 0, 630 > 300, so the scroll becomes 330
  // and the row sits on the bottom edge.
  if (top < pos.cy) {
    pos.cy = top;
  } else if (top + h > pos.cy + view) {
    pos.cy = top + h - view;
  }
  SetScrollPos(pos);
}

void CMacroActionListUI::ScrollToTop() {
  SetScrollPos({0, 0});
}

void CMacroActionListUI::ScrollToEnd() {
  if (GetManager() != nullptr && GetManager()->IsUpdateNeeded()) {
    GetManager()->UpdateLayout();
  }
  // The layout is brought up to date first so the content height used for the end position counts
  // every row.
  SetScrollPos({0, INT_MAX});
}

void CMacroActionListUI::ScrollLines(int lines) {
  const ui::UiSize pos = GetScrollPos();
  // Computed in 64 bits and clamped to 0..INT_MAX: cy 90, lines -5, h 30 gives -60, so the scroll
  // becomes 0.
  const long long y = static_cast<long long>(pos.cy) + static_cast<long long>(lines) * RowPixels();
  SetScrollPos({pos.cx, static_cast<int>(std::clamp<long long>(y, 0, INT_MAX))});
}

void CMacroActionListUI::SetRowsMouseEnabled(bool on) {
  // Remembered so that controls GrowPool creates later take the same setting.
  rowsMouse_ = on;
  SetMouseEnabled(on);
  for (RowControls& c : pool_) {
    c.row->SetMouseEnabled(on);
    c.delay->SetMouseEnabled(on);
  }
}

// --- the row controls ---

void CMacroActionListUI::GrowPool(int count) {
  // The pool only grows; controls are added and never removed here, so it keeps the size of the
  // tallest view laid out.
  while (static_cast<int>(pool_.size()) < count) {
    RowControls c;
    auto* row = Add(std::make_unique<CMacroActionRowUI>());
    row->SetName("macro_action");
    row->SetFixedHeight(kRowHeight);
    row->SetChildVAlign(ui::ChildAlign::kCenter);
    row->SetContextMenuUsed(true);
    row->SetMouseEnabled(rowsMouse_);
    row->SetInset({6, 0, 6, 0});
    row->SetChildPadding(6);
    c.row = row;
    c.name = row->Add(std::make_unique<ui::CLabelUI>());
    c.name->SetMouseEnabled(false);
    c.action = row->Add(std::make_unique<ui::CLabelUI>());
    c.action->SetFixedWidth(kActionWidth);
    c.action->SetMouseEnabled(false);
    c.delay = row->Add(std::make_unique<ui::CEditUI>());
    c.delay->SetName("macro_delay");
    c.delay->SetAttribute("style", "macro_label_text_style");
    c.delay->SetBkColor(0xFF444444);
    c.delay->SetFixedHeight(25);
    c.delay->SetFixedWidth(kDelayWidth);
    // Input is limited to digits, 0..65535 and six characters; SaveMacro still parses the text
    // again with its own reader.
    c.delay->SetMaxChar(6);
    c.delay->SetNumberOnly(true);
    c.delay->SetMinValue(0);
    c.delay->SetMaxValue(65535);
    c.delay->SetMouseEnabled(rowsMouse_);
    pool_.push_back(c);
  }
}

void CMacroActionListUI::Bind(RowControls& c, int index) {
  // An index past the data clears the control and marks it unbound with -1.
  if (index < 0 || index >= GetRowCount()) {
    c.bound = -1;
    c.name->SetText({});
    c.action->SetText({});
    c.delay->SetText({});
    if (auto* row = dynamic_cast<ui::IListItemUI*>(c.row)) {
      row->SetSelectedState(false);
    }
    // Out of sight without a change of visibility, which would lay the window out again.
    c.row->SetPos({});
    return;
  }
  const MacroActionRow& data = rows_[static_cast<std::size_t>(index)];
  c.bound = index;
  // Applying a style parses it, so styles are reapplied only when the look changes; nameLook and
  // actionLook start at -1, so the first bind always applies them.
  if (c.nameLook != static_cast<int>(data.nameStyle) || c.padded != data.padded) {
    c.nameLook = static_cast<int>(data.nameStyle);
    c.padded = data.padded;
    c.name->SetAttribute("style", NameStyleOf(data.nameStyle));
    // The name's icon sits at the left; rows the recorder made are indented a little more.
    c.name->SetTextPadding(
        {data.nameStyle == NameStyle::kNone ? 6 : 24 + (data.padded ? 3 : 0), 0, 0, 0});
  }
  c.name->SetText(data.nameKey);
  if (c.actionLook != static_cast<int>(data.actionStyle)) {
    c.actionLook = static_cast<int>(data.actionStyle);
    c.action->SetAttribute("style", ActionStyleOf(data.actionStyle));
  }
  c.action->SetText(data.actionText);
  c.delay->SetText(data.delay);
  c.row->SetUserData(data.event);
  if (auto* row = dynamic_cast<ui::IListItemUI*>(c.row)) {
    row->SetSelectedState(index == curSel_);
  }
}

void CMacroActionListUI::Rebind() {
  for (RowControls& c : pool_) {
    c.bound = -2; // bound again, whatever it showed
  }
  // The list keeps its size: laying out its own rows is enough.
  if (!GetPos().IsEmpty()) {
    LayoutChildren(InnerRect());
  } else {
    NeedUpdate();
  }
}

void CMacroActionListUI::LayoutChildren(const ui::UiRect& inner) {
  const int h = RowPixels();
  // 64-bit arithmetic keeps row count times row height from overflowing; the content height is
  // capped at INT_MAX.
  const long long total = static_cast<long long>(h) * GetRowCount();
  SetContentSize({inner.Width(), static_cast<int>(std::min<long long>(total, INT_MAX))}, inner);
  // Enough controls for the view plus two partial rows at the edges: height 300 and h 30 give 12.
  GrowPool(std::max(1, inner.Height() / h + 2));
  const int scroll = GetScrollPos().cy;
  // With scroll 95 and h 30, first_ is 3 and control 0 sits at inner.top + 90 - 95, five pixels
  // above the view.
  first_ = scroll / h;
  for (std::size_t k = 0; k < pool_.size(); ++k) {
    RowControls& c = pool_[k];
    const int index = first_ + static_cast<int>(k);
    // A control already showing its target row is not rebound, so scrolling less than a row only
    // moves it; a control that changes rows first hands back its typed delay.
    if (c.bound != index) {
      TakeTypedDelay(c);
      Bind(c, index < GetRowCount() ? index : -1);
    }
    // Unbound controls keep the empty rectangle Bind gave them.
    if (c.bound >= 0) {
      const int top = inner.top + static_cast<int>(static_cast<long long>(index) * h - scroll);
      c.row->SetPos({inner.left, top, inner.right, top + h});
    }
  }
}

} // namespace quorvex::macros
