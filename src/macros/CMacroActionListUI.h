#pragma once

// CMacroActionListUI ("MacroActionList"): the macro editor's list of action rows.
//
// A macro may hold thousands of events, so the list keeps its rows as data and shows
// them through a few row controls, as many as fit in its height plus one: scrolling
// binds those controls to other rows instead of creating or moving thousands of them.
// Each row control is a "macro_action" list row with a name label, an action label and
// the delay edit "macro_delay".
//
// Rows are numbered 0..n-1 in the data. Selection, "itemselect" (wParam = new row,
// lParam = old row) and "menu" work on those numbers, as in a plain list; a right click
// selects the row it lands on before the "menu" notification.
//
// What the user types into a delay edit is kept in the row's data when the edit is
// bound to another row, and on TakeTypedDelays.
//
// UI thread only.

#include "macros/MacroTables.h"
#include "ui/Container.h"
#include "ui/ListElements.h"

#include <string>
#include <vector>

namespace quorvex::ui {
class CEditUI;
class CLabelUI;
} // namespace quorvex::ui

namespace quorvex::macros {

struct MacroActionRow {
  std::string event; // the event as JSON text
  std::string nameKey;
  NameStyle nameStyle = NameStyle::kNone;
  bool padded = false; // rows made by the recorder indent their name a little
  ActionStyle actionStyle = ActionStyle::kUp;
  std::string actionText;
  std::string delay; // the delay edit's text
};

class CMacroActionListUI : public ui::CContainerUI, public ui::IListOwnerUI {
public:
  // Skin units.
  static constexpr int kRowHeight = 30;

  CMacroActionListUI();
  std::string_view GetClass() const override;

  // --- rows ---
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  const MacroActionRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  // Replaces row `index`; false when out of range.
  bool SetRow(int index, MacroActionRow row);
  // Inserts before `index` (0..n); the selection follows its row.
  bool InsertRow(int index, MacroActionRow row);
  // Removes a row; removing the selected row leaves no selection.
  bool RemoveRow(int index);
  void RemoveAllRows();
  // Replaces every row at once (a macro being shown); no selection, scrolled to the top.
  void SetRows(std::vector<MacroActionRow> rows);
  // Takes the texts of the delay edits into their rows.
  void TakeTypedDelays();
  // The delay edit showing row `index`, or null when the row is not on screen.
  ui::CEditUI* DelayEditOf(int index);

  // --- selection (IListOwnerUI, on row numbers) ---
  bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) override;
  bool ToggleItem(int index, bool sendNotify = true) override;
  int GetCurSel() const override { return curSel_; }
  int GetRowIndex(const ui::IListItemUI* row) const override;

  // --- scrolling ---
  void EnsureVisible(int index);
  void ScrollToTop();
  void ScrollToEnd();
  void ScrollLines(int lines);

  // While off, no row takes mouse input (the recording look).
  void SetRowsMouseEnabled(bool on);

  // The row controls, for tests and the front end's hit testing.
  int GetShownRowControls() const { return static_cast<int>(items_.size()); }

protected:
  void LayoutChildren(const ui::UiRect& inner) override;

private:
  struct RowControls {
    ui::CControlUI* row = nullptr;
    ui::CLabelUI* name = nullptr;
    ui::CLabelUI* action = nullptr;
    ui::CEditUI* delay = nullptr;
    int bound = -1; // the data row shown, -1 for none
    // The looks last applied (a style is parsed each time it is applied).
    int nameLook = -1;
    int actionLook = -1;
    bool padded = false;
  };

  int RowPixels() const;
  void GrowPool(int count);
  void Bind(RowControls& controls, int index);
  // Takes a bound edit's text into its row.
  void TakeTypedDelay(const RowControls& controls);
  void Rebind();

  std::vector<MacroActionRow> rows_;
  std::vector<RowControls> pool_;
  int curSel_ = -1;
  int first_ = 0; // the data row the first control shows
  bool rowsMouse_ = true;
};

} // namespace quorvex::macros
