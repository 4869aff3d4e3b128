/*
 * Test driver that works a window's controls through its paint manager. Find turns "name" or
 * "name#N" into a control. Actions first pass the control through Operable, which clears error_
 * and checks that the control exists, is shown and is enabled through its ancestors. Act then runs
 * the action inside a DispatchScope, and Finish pumps the message loop. Failures store their
 * reason through Fail, which returns false, so an action can end with "ok || Fail(...)".
 * NotifyRecorder registers with a manager for its lifetime and keeps every notification's type,
 * sender name and parameters in order.
 */
#include "ui/UiDriver.h"

#include "ui/ColorPalette.h"
#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/MenuWnd.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"

#include <charconv>

namespace quorvex::ui {

UiDriver::UiDriver(CPaintManagerUI& manager) : manager_(manager), loop_(manager.GetLoop()) {}

// manager_ is declared before loop_ and so is initialised first, which lets loop_ be read from it
// here.
UiDriver::UiDriver(WindowImplBase& window)
    : manager_(*window.GetPaintManager()), loop_(manager_.GetLoop()) {}

namespace {

// The `index`-th control named `name` under `c`, in layout (depth-first) order.
CControlUI* FindNth(CControlUI* c, std::string_view name, int& index) {
  if (c == nullptr) {
    return nullptr;
  }
  // The index is shared by reference across the recursion and drops only on a name match. The
  // search is pre-order, so a control is counted before its children. With index 1, the first
  // match makes it 0 and the second match is returned.
  if (c->GetName() == name && index-- == 0) {
    return c;
  }
  for (int i = 0; i < c->GetCount(); ++i) {
    if (CControlUI* found = FindNth(c->GetItemAt(i), name, index)) {
      return found;
    }
  }
  return nullptr;
}

} // namespace

CControlUI* UiDriver::Find(std::string_view name) const {
  // "name#2": the third control of that name, for names that repeat (the controls of
  // each selector item, for example).
  const auto hash = name.rfind('#');
  // A "#" with nothing after it, non-digit text, trailing characters or a negative number makes
  // the whole name, "#" included, go to FindControl as a literal name. For example, "row#2"
  // searches for the third "row".
  if (hash != std::string_view::npos && hash + 1 < name.size()) {
    int index = 0;
    const std::string_view digits = name.substr(hash + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec == std::errc() && end == digits.data() + digits.size() && index >= 0) {
      return FindNth(manager_.GetRoot(), name.substr(0, hash), index);
    }
  }
  return manager_.FindControl(name);
}

bool UiDriver::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool UiDriver::Finish(bool ok) {
  Pump();
  return ok;
}

void UiDriver::Pump() {
  // The pass lays out every window; the manager itself may be gone after it (a
  // handler closed the window).
  loop_.ProcessPending();
}

CControlUI* UiDriver::Operable(std::string_view name) {
  // Clearing the error here lets callers such as SetValue tell an Operable failure (error set)
  // apart from a later type check (error still empty).
  error_.clear();
  CControlUI* c = Find(name);
  if (c == nullptr) {
    Fail("no control named \"" + std::string(name) + "\"");
    return nullptr;
  }
  if (!c->IsShown()) {
    Fail("\"" + std::string(name) + "\" is hidden");
    return nullptr;
  }
  if (!c->IsEnabledInTree()) {
    Fail("\"" + std::string(name) + "\" is disabled");
    return nullptr;
  }
  return c;
}

namespace {

void SendMouse(CControlUI* c, UiEvent type, std::uint32_t keyState = 0) {
  TEventUI ev;
  ev.type = type;
  ev.sender = c;
  const UiRect& r = c->GetPos();
  // The event point is the control's centre. For left 10, width 40, top 0 and height 20, the point
  // is (30, 10).
  ev.point = {r.left + r.Width() / 2, r.top + r.Height() / 2};
  ev.keyState = keyState;
  c->DoEvent(ev);
}

} // namespace

bool UiDriver::Click(std::string_view name) {
  // Pumping first brings layout and pending messages up to date before the control is looked up
  // and checked.
  Pump();
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    if (c->IsFocusable()) {
      c->SetFocus();
    }
    // List rows get a mouse press and release rather than Activate, so they take their own
    // selection path.
    if (dynamic_cast<IListItemUI*>(c) != nullptr) {
      SendMouse(c, UiEvent::kButtonDown);
      SendMouse(c, UiEvent::kButtonUp);
      return (true);
    }
    return (c->Activate() || Fail("\"" + std::string(name) + "\" did not react"));
  });
}

bool UiDriver::ClickAt(UiPoint point) {
  CControlUI* c = manager_.FindControl(point);
  if (c == nullptr) {
    return Fail("nothing at the point");
  }
  // A named control goes through Click and gets its full checks. An unnamed one is only checked
  // for being enabled.
  if (!c->GetName().empty()) {
    return Click(c->GetName());
  }
  return Act([&]() -> bool { return c->IsEnabledInTree() && c->Activate(); });
}

bool UiDriver::DoubleClick(std::string_view name) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    SendMouse(c, UiEvent::kButtonDown);
    SendMouse(c, UiEvent::kButtonUp);
    SendMouse(c, UiEvent::kDoubleClick);
    return (true);
  });
}

bool UiDriver::SelectItem(std::string_view name, int index) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    if (auto* combo = dynamic_cast<CComboUI*>(c)) {
      return (combo->UserSelectItem(index) || Fail("row " + std::to_string(index) + " of \"" +
                                                   std::string(name) + "\" cannot be picked"));
    }
    if (auto* list = dynamic_cast<CListUI*>(c)) {
      IListItemUI* row = list->GetRow(index);
      // Rows that cannot be seen or are disabled are refused before any mouse event reaches them.
      if (row == nullptr || !row->GetControl()->IsVisible() || !row->GetControl()->IsEnabled()) {
        return Fail("row " + std::to_string(index) + " of \"" + std::string(name) +
                    "\" cannot be picked");
      }
      SendMouse(row->GetControl(), UiEvent::kButtonDown);
      SendMouse(row->GetControl(), UiEvent::kButtonUp);
      return (true);
    }
    return Fail("\"" + std::string(name) + "\" is not a combo or list");
  });
}

bool UiDriver::SelectItemByText(std::string_view name, std::string_view text) {
  CControlUI* c = Find(name);
  int rows = 0;
  if (auto* combo = dynamic_cast<CComboUI*>(c)) {
    rows = combo->GetRowCount();
  } else if (auto* list = dynamic_cast<CListUI*>(c)) {
    rows = list->GetRowCount();
  }
  // Without a combo or list, rows stays 0, so the loop is skipped and the call ends in the "no
  // row" failure. The first row with a matching text wins, and SelectItem then applies its usual
  // checks.
  for (int i = 0; i < rows; ++i) {
    if (RowAt(*c, i)->GetControl()->GetText() == text) {
      return SelectItem(name, i);
    }
  }
  return Fail("no row with text \"" + std::string(text) + "\" in \"" + std::string(name) + "\"");
}

bool UiDriver::Focus(std::string_view name) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  if (!c->IsFocusable()) {
    return Fail("\"" + std::string(name) + "\" does not take the focus");
  }
  c->SetFocus();
  // IsFocused is evaluated before Finish pumps, so the result reflects focus right after SetFocus.
  return Finish(c->IsFocused());
}

void UiDriver::Blur() {
  manager_.SetFocus(nullptr);
  Pump();
}

bool UiDriver::Type(std::string_view name, std::string_view text) {
  // The focus moves before the edit checks below, so it stays moved even when they fail.
  if (!Focus(name)) {
    return false;
  }
  auto* edit = dynamic_cast<CEditUI*>(Find(name));
  if (edit == nullptr) {
    return Fail("\"" + std::string(name) + "\" is not an edit");
  }
  if (edit->IsReadOnly()) {
    return Fail("\"" + std::string(name) + "\" is read-only");
  }
  return Act([&]() -> bool {
    // One character at a time, as keys arrive.
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t len = 1;
      // UTF-8 continuation bytes (10xxxxxx) stay with their lead byte, so "é" (0xC3 0xA9) is
      // inserted as one two-byte piece.
      while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) {
        ++len;
      }
      edit->UserInsertText(text.substr(i, len));
      i += len;
    }
    return (true);
  });
}

bool UiDriver::ReplaceText(std::string_view name, std::string_view text) {
  if (!Focus(name)) {
    return false;
  }
  auto* edit = dynamic_cast<CEditUI*>(Find(name));
  if (edit == nullptr || edit->IsReadOnly()) {
    return Fail("\"" + std::string(name) + "\" is not a writable edit");
  }
  // The clear runs in its own event scope and pump. Type then focuses again and its result is the
  // one returned.
  Act([&]() -> bool {
    edit->UserSetText("");
    return true;
  });
  return Type(name, text);
}

bool UiDriver::PressReturn(std::string_view name) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    // Only a key-down is sent; there is no matching key-up.
    TEventUI ev;
    ev.type = UiEvent::kKeyDown;
    ev.sender = c;
    ev.wParam = kKeyReturn;
    c->DoEvent(ev);
    return (true);
  });
}

bool UiDriver::PressCapturedKey(std::uint16_t evdevCode) {
  Pump();
  if (!manager_.IsCapturingInput()) {
    return Fail("the window does not capture input");
  }
  CapturedInput input;
  input.evdevCode = evdevCode;
  const bool taken = manager_.DeliverCapturedInput(input);
  // The release is delivered too, but only whether the press was taken decides the result.
  input.down = false;
  manager_.DeliverCapturedInput(input);
  Pump();
  return taken || Fail("the captured key was not taken");
}

bool UiDriver::SetValue(std::string_view name, int value) {
  auto* slider = dynamic_cast<CSliderUI*>(Operable(name));
  if (slider == nullptr) {
    // A non-empty error means Operable already failed and recorded why. An empty one means the
    // control exists but is not a slider.
    return error_.empty() ? Fail("\"" + std::string(name) + "\" is not a slider") : false;
  }
  return Act([&]() -> bool {
    slider->UserSetValue(value);
    return (true);
  });
}

bool UiDriver::Drag(std::string_view name, const std::vector<int>& values) {
  auto* slider = dynamic_cast<CSliderUI*>(Operable(name));
  if (slider == nullptr) {
    return error_.empty() ? Fail("\"" + std::string(name) + "\" is not a slider") : false;
  }
  return Act([&]() -> bool {
    // An empty list sends only the release.
    for (int v : values) {
      slider->UserDragTo(v);
    }
    slider->UserEndDrag();
    return (true);
  });
}

bool UiDriver::PickColor(std::string_view name, Argb color) {
  auto* palette = dynamic_cast<CColorPaletteUI*>(Operable(name));
  if (palette == nullptr) {
    return error_.empty() ? Fail("\"" + std::string(name) + "\" is not a colour palette") : false;
  }
  return Act([&]() -> bool { return (palette->UserPickColor(color)); });
}

bool UiDriver::MouseEnter(std::string_view name) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    SendMouse(c, UiEvent::kMouseEnter);
    return (true);
  });
}

bool UiDriver::MouseLeave(std::string_view name) {
  // Find is used instead of Operable, so the pointer can leave a hidden or disabled control.
  CControlUI* c = Find(name);
  if (c == nullptr) {
    return Fail("no control named \"" + std::string(name) + "\"");
  }
  return Act([&]() -> bool {
    SendMouse(c, UiEvent::kMouseLeave);
    return (true);
  });
}

bool UiDriver::ContextMenu(std::string_view name) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    SendMouse(c, UiEvent::kContextMenu);
    return (true);
  });
}

bool UiDriver::Event(std::string_view name, UiEvent type, UiPoint point, std::uint32_t keyState) {
  CControlUI* c = Operable(name);
  if (c == nullptr) {
    return false;
  }
  return Act([&]() -> bool {
    TEventUI ev;
    ev.type = type;
    ev.sender = c;
    // The point is used as given, not centred on the control as SendMouse does.
    ev.point = point;
    ev.keyState = keyState;
    c->DoEvent(ev);
    return true;
  });
}

bool UiDriver::PickMenuItem(CMenuWnd& menu, std::string_view item) {
  CMessageLoop* loop = menu.GetLoop();
  const bool ok = menu.PickItem(item);
  // The menu may report no loop, and then nothing is pumped.
  if (loop != nullptr) {
    loop->ProcessPending();
  }
  return ok;
}

std::string UiDriver::Text(std::string_view name) const {
  CControlUI* c = Find(name);
  // A missing control reads as an empty string, just like a control with no text.
  return c != nullptr ? c->GetText() : std::string();
}

bool UiDriver::Shown(std::string_view name) const {
  CControlUI* c = Find(name);
  return c != nullptr && c->IsShown();
}

bool UiDriver::Enabled(std::string_view name) const {
  CControlUI* c = Find(name);
  return c != nullptr && c->IsEnabledInTree();
}

// Only options and list rows can report being selected; a missing control or any other type reads
// as false.
bool UiDriver::Selected(std::string_view name) const {
  CControlUI* c = Find(name);
  if (auto* option = dynamic_cast<COptionUI*>(c)) {
    return option->IsSelected();
  }
  if (auto* row = dynamic_cast<IListItemUI*>(c)) {
    return row->IsSelected();
  }
  return false;
}

int UiDriver::CurSel(std::string_view name) const {
  // -1 is returned for a missing control or one that does not own a list.
  if (auto* owner = dynamic_cast<IListOwnerUI*>(Find(name))) {
    return owner->GetCurSel();
  }
  return -1;
}

int UiDriver::Value(std::string_view name) const {
  // Values are read only from progress controls; anything else reads as 0.
  if (auto* progress = dynamic_cast<CProgressUI*>(Find(name))) {
    return progress->GetValue();
  }
  return 0;
}

UiRect UiDriver::Rect(std::string_view name) {
  // Layout is brought up to date first, so the rectangle reflects pending changes. A missing
  // control yields an empty rectangle.
  manager_.UpdateLayout();
  CControlUI* c = Find(name);
  return c != nullptr ? c->GetPos() : UiRect{};
}

std::string UiDriver::FocusName() const {
  return manager_.GetFocus() != nullptr ? manager_.GetFocus()->GetName() : std::string();
}

NotifyRecorder::NotifyRecorder(CPaintManagerUI& manager) : manager_(manager) {
  manager_.AddNotifier(this);
}

NotifyRecorder::~NotifyRecorder() {
  manager_.RemoveNotifier(this);
}

void NotifyRecorder::Notify(TNotifyUI& msg) {
  // A notification without a sender is recorded with an empty sender name.
  entries_.push_back({msg.type, msg.sender != nullptr ? msg.sender->GetName() : std::string(),
                      msg.wParam, msg.lParam});
}

int NotifyRecorder::Count(std::string_view type, std::string_view sender) const {
  int n = 0;
  for (const auto& e : entries_) {
    // An empty sender counts every entry of that type.
    if (e.type == type && (sender.empty() || e.sender == sender)) {
      ++n;
    }
  }
  return n;
}

std::vector<std::string> NotifyRecorder::Summary() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    // For example, a "click" from "ok" becomes "click:ok".
    out.push_back(e.type + ":" + e.sender);
  }
  return out;
}

} // namespace quorvex::ui
