/*
 * Runs the macro editor panel: a list of macro names backed by library_, a CMacroActionListUI with
 * the selected macro's events, and a hook-driven recorder that adds rows to it. Selecting a name
 * loads the stored events into rows through RowOfStoredEvent. Row moves, deletes and delay edits
 * go back through SaveMacro, which reads the typed delays, writes each one into its event's
 * "Delay" and passes the events to the library. While recording, OnHookKey and OnHookMouse drop
 * repeats per hook mode, and Record inserts or replaces a row, sets the previous row's measured
 * delay, and starts a short timer whose tick scrolls the selection into view. Controls are found
 * by name inside the panel each time they are used.
 */
#include "macros/CMacroControlUI.h"

#include "documents/JsonHelpers.h"
#include "macros/MacroEvent.h"
#include "platform/DebugOutput.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/WindowWnd.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace quorvex::macros {
namespace {

// Each recording handler keeps its own memory; its slot by hook mode.
int SlotOf(int hookMode) {
  // Modes outside these four give -1, and both hook handlers then ignore the event.
  switch (hookMode) {
  case kHookAppend:
    return 0;
  case kHookInsertBefore:
    return 1;
  case kHookInsertAfter:
    return 2;
  case kHookReplace:
    return 3;
  default:
    return -1;
  }
}

// The decimal value at the start of a delay edit's text, saturated to 32 bits.
long long DecimalOf(std::string_view text) {
  // Stops at the first non-digit, so "12ab" gives 12 and "-5" gives 0; each step caps at
  // 0x7FFFFFFF, so a long run of digits cannot overflow.
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    value = std::min<long long>(value * 10 + (c - '0'), 0x7FFFFFFF);
  }
  return value;
}

// Enabled by LoadMacro and disabled by OpenMacroLibrary, or by DeleteMacro when no macro is left.
constexpr std::array<const char*, 5> kMacroControls = {"macro_action_layout", "mouse_move_layout",
                                                       "macro_btn_export", "macro_btn_name_sub",
                                                       "macro_btn_name_edit"};

} // namespace

CMacroControlUI::CMacroControlUI() = default;

CMacroControlUI::~CMacroControlUI() = default;

std::string_view CMacroControlUI::GetClass() const {
  return "MacroControl";
}

void CMacroControlUI::SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) {
  // The callback kills this panel's timers on the manager passed to it; it is registered before
  // the base class takes the new manager.
  notifier_.Follow(manager, [this](ui::CPaintManagerUI& left) { left.KillTimer(this); });
  CHorizontalLayoutUI::SetManager(manager, parent, init);
}

void CMacroControlUI::DoEvent(ui::TEventUI& event) {
  // The timer is killed on its first tick, so it acts once after each Record call and scrolls to
  // the selection Record set.
  if (event.type == ui::UiEvent::kTimer && event.wParam == kTimerScrollToRecorded) {
    if (GetManager() != nullptr) {
      GetManager()->KillTimer(this, kTimerScrollToRecorded);
    }
    if (CMacroActionListUI* list = ActionList()) {
      list->EnsureVisible(list->GetCurSel());
    }
    return;
  }
  CHorizontalLayoutUI::DoEvent(event);
}

// --- controls ---

ui::CControlUI* CMacroControlUI::Find(std::string_view name) const {
  // FindSubControlByName takes a non-const control, hence the cast in this const lookup.
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CMacroControlUI*>(this), name);
}

ui::CListUI* CMacroControlUI::NameList() const {
  return dynamic_cast<ui::CListUI*>(Find("macro_name_list"));
}

CMacroActionListUI* CMacroControlUI::ActionList() const {
  return dynamic_cast<CMacroActionListUI*>(Find("macro_action_list"));
}

ui::CEditUI* CMacroControlUI::Edit(std::string_view name) const {
  return dynamic_cast<ui::CEditUI*>(Find(name));
}

void CMacroControlUI::EnableMacroControls(bool on) {
  for (const char* name : kMacroControls) {
    if (ui::CControlUI* c = Find(name)) {
      c->SetEnabled(on);
    }
  }
}

// A clock_ set from outside replaces the steady clock; the milliseconds are cut to 32 bits, so
// differences wrap like hook time stamps.
std::uint32_t CMacroControlUI::Now() const {
  if (clock_) {
    return clock_();
  }
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// --- the library ---

void CMacroControlUI::SetFolder(std::string folder) {
  library_.SetFolder(std::move(folder));
}

void CMacroControlUI::ShowNames() {
  ui::CListUI* list = NameList();
  // names_ is refilled before the list check, so it follows the library even when the list control
  // is missing.
  names_.clear();
  for (const MacroEntry& entry : library_.Entries()) {
    names_.push_back(entry.name);
  }
  if (list == nullptr) {
    return;
  }
  // Each row's user data holds the entry's identifier, and its text holds the name.
  list->RemoveAll();
  for (const MacroEntry& entry : library_.Entries()) {
    auto row = std::make_unique<ui::CListTextElementUI>();
    row->SetFixedHeight(30);
    row->SetAttribute("textpadding", "10,0,10,0");
    row->SetText(entry.name);
    row->SetUserData(entry.identifier);
    list->Add(std::move(row));
  }
}

void CMacroControlUI::OpenMacroLibrary() {
  // With no folder set, nothing is opened and the panel stays as it is.
  if (library_.GetFolder().empty()) {
    return;
  }
  // The list shows the library as it is on disk, once; opening again does not add the
  // names a second time.
  library_.OpenMacroLibrary();
  ShowNames();
  if (CMacroActionListUI* actions = ActionList()) {
    actions->RemoveAllRows();
  }
  EnableMacroControls(false);
}

std::string CMacroControlUI::AddMacro() {
  ui::CListUI* list = NameList();
  if (list == nullptr) {
    return {};
  }
  std::string name = library_.AddMacro();
  if (name.empty()) {
    return {};
  }
  ShowNames();
  // The new macro is the library's last entry, so the last row is selected.
  list->SelectItem(library_.Count() - 1);
  return name;
}

MacroRenameResult CMacroControlUI::RenameMacro() {
  const int number = GetSelectedMacro();
  if (number < 0) {
    return {};
  }
  ui::CEditUI* edit = Edit("macro_edit_macroname");
  const std::string wanted = edit != nullptr ? edit->GetText() : std::string();
  MacroRenameResult result = library_.RenameMacro(number, wanted);
  // An empty text or "IsEmpty" leaves names_, the list and the edit unchanged; the result still
  // goes back to the caller.
  if (!result.text.empty() && result.text != "IsEmpty") {
    names_[static_cast<std::size_t>(number)] = result.text;
    if (ui::CListUI* list = NameList()) {
      if (auto* row = dynamic_cast<ui::CListTextElementUI*>(list->GetRow(number))) {
        row->SetText(result.text);
      }
    }
    if (edit != nullptr) {
      edit->SetText({});
    }
  }
  return result;
}

int CMacroControlUI::DeleteMacro() {
  const int number = GetSelectedMacro();
  // A negative return from the library means the delete failed, and the panel is left as it was.
  if (number < 0 || library_.DeleteMacro(number) < 0) {
    return -1;
  }
  if (CMacroActionListUI* actions = ActionList()) {
    actions->RemoveAllRows();
  }
  ShowNames();
  // After a delete the first macro is selected; with none left the macro controls are disabled.
  if (ui::CListUI* list = NameList(); list != nullptr && list->GetRowCount() > 0) {
    list->SelectItem(0);
  } else {
    EnableMacroControls(false);
  }
  return number;
}

void CMacroControlUI::LoadMacro() {
  CMacroActionListUI* actions = ActionList();
  if (actions == nullptr) {
    return;
  }
  const int number = GetSelectedMacro();
  // With no macro selected, the action list is only emptied and the controls keep their state.
  if (number < 0) {
    actions->RemoveAllRows();
    return;
  }
  EnableMacroControls(true);
  const std::vector<Json::Value> events = library_.LoadMacro(number);
  std::vector<MacroActionRow> rows;
  rows.reserve(events.size());
  for (const Json::Value& event : events) {
    rows.push_back(RowOfStoredEvent(event));
  }
  // SetRows clears the selection and scrolls to the top.
  actions->SetRows(std::move(rows));
}

bool CMacroControlUI::SaveMacro() {
  const int number = GetSelectedMacro();
  CMacroActionListUI* actions = ActionList();
  if (number < 0 || actions == nullptr) {
    return false;
  }
  // Delays typed into visible edits are taken into their rows before the rows are read.
  actions->TakeTypedDelays();
  std::vector<Json::Value> events;
  events.reserve(static_cast<std::size_t>(actions->GetRowCount()));
  for (int i = 0; i < actions->GetRowCount(); ++i) {
    MacroActionRow row = actions->Row(i);
    // An empty delay counts as 0; other text is normalised by DecimalOf, so "0042x" becomes "42".
    if (row.delay.empty()) {
      row.delay = "0";
    }
    row.delay = std::to_string(DecimalOf(row.delay));
    // A row with no event text ends the walk, and rows after it are not saved.
    if (row.event.empty()) {
      break;
    }
    Json::Value event = documents::ParseJsonText(row.event);
    // Even for an unreadable event, the normalised delay is written back into the row.
    if (!event.isObject()) {
      actions->SetRow(i, std::move(row));
      continue; // a row whose event cannot be read is left out
    }
    // Delay is stored as text in the event, and the row's event text is rebuilt so it matches what
    // is saved.
    event["Delay"] = row.delay;
    row.event = documents::FormatJsonCompact(event);
    actions->SetRow(i, std::move(row));
    events.push_back(std::move(event));
  }
  return library_.SaveMacro(number, events);
}

std::string CMacroControlUI::ImportMacro(const std::string& path) {
  ui::CListUI* list = NameList();
  if (path.empty() || list == nullptr) {
    return {};
  }
  std::string name = library_.ImportMacro(path);
  if (name.empty()) {
    return {};
  }
  ShowNames();
  // The imported macro is the library's last entry, so the last row is selected.
  list->SelectItem(library_.Count() - 1);
  return name;
}

bool CMacroControlUI::ExportMacro(const std::string& path) {
  const int number = GetSelectedMacro();
  return !path.empty() && number >= 0 && library_.ExportMacro(number, path);
}

int CMacroControlUI::GetSelectedMacro() const {
  const ui::CListUI* list = NameList();
  if (list == nullptr || list->GetRowCount() == 0) {
    return -1;
  }
  const int sel = list->GetCurSel();
  // A selection beyond the library's count is treated as no selection.
  return sel >= 0 && sel < library_.Count() ? sel : -1;
}

// --- rows of stored events ---

MacroActionRow CMacroControlUI::RowOfStoredEvent(const Json::Value& event) {
  const StoredEventLabel label = LabelOfStoredEvent(event);
  MacroActionRow row;
  row.event = documents::FormatJsonCompact(event);
  row.nameKey = std::string(label.nameKey);
  row.nameStyle = label.nameStyle;
  row.actionStyle = label.actionStyle;
  // When the label asks for it, the event's Button value is shown as the action text, as
  // InsertMouseRow does for the move rows it creates.
  if (label.actionShowsDistance) {
    row.actionText = std::to_string(documents::JsonIntMember(event, "Button"));
  }
  // Clamped to 0..65535, the range the delay edits accept.
  row.delay = std::to_string(std::clamp<std::int64_t>(MacroEventDelay(event), 0, 65535));
  return row;
}

// --- recording ---

int CMacroControlUI::IsFixedDelay() const {
  const auto* check = dynamic_cast<const ui::COptionUI*>(Find("macro_check_time"));
  // Returns 1 when the check option is found and selected, otherwise 0.
  return check != nullptr && check->IsSelected() ? 1 : 0;
}

void CMacroControlUI::ReadFixedDelay() {
  ui::CEditUI* edit = Edit("macro_fixed_time_edit");
  if (edit == nullptr) {
    return;
  }
  // The edit is rewritten only when the typed value differs: "70000" is capped to 65535 and the
  // edit then shows "65535".
  const long long typed = DecimalOf(edit->GetText());
  if (typed != fixedDelay_) {
    fixedDelay_ = static_cast<int>(std::min<long long>(typed, 65535));
    edit->SetText(std::to_string(fixedDelay_));
  }
}

void CMacroControlUI::StartRecording(int mode) {
  mode_ = mode;
  // Timing starts here, so the first recorded event's delay counts from the start of the
  // recording.
  lastEventTime_ = Now();
  if (mode == kRecordFixed) {
    ReadFixedDelay();
  }
  recording_ = true;
  // 0 gives the recording look and 1 the normal look; see SetRecordingLook.
  SetRecordingLook(0);
}

void CMacroControlUI::StopRecording() {
  recording_ = false;
  SetRecordingLook(1);
}

// Fixed mode returns fixedDelay_, no-delay mode 0, and other modes the milliseconds since the last
// event, capped at 65535. A zero time falls back to Now(); with last 1000 and now 1250 the result
// is 250, and with last 0xFFFFFF00 and now 0x100 it wraps to 512.
int CMacroControlUI::NextDelay(std::uint32_t time) {
  switch (mode_) {
  case kRecordFixed:
    return fixedDelay_;
  case kRecordNoDelay:
    return 0;
  default: {
    const std::uint32_t now = time != 0 ? time : Now();
    const std::uint32_t elapsed = now - lastEventTime_; // wraps like the tick count
    lastEventTime_ = now;
    return static_cast<int>(std::min<std::uint32_t>(elapsed, 65535));
  }
  }
}

void CMacroControlUI::OnHookKey(int hookMode, std::uint32_t message, const KeyHookRecord& record) {
  const int slot = SlotOf(hookMode);
  if (slot < 0) {
    return;
  }
  // Key down and system key down count as down; every other message is taken as an up.
  const bool down = message == kMsgKeyDown || message == kMsgSysKeyDown;
  const bool extended = (record.flags & 1U) != 0;
  KeyMemory& memory = keyMemory_[static_cast<std::size_t>(slot)];
  // Each hook mode remembers its last pressed key; a second down of the same scan code and
  // extended flag is a repeat and is dropped, its up clears the memory, and an up of another key
  // leaves the memory as it is.
  const bool same = memory.scanCode == record.scanCode && memory.extended == extended;
  if (down) {
    if (same) {
      return; // the key repeats while held
    }
    memory = {record.scanCode, extended};
  } else if (same) {
    memory = {};
  }
  // Keys with no table row are not recorded, though the memory above has already been updated.
  const KeyRecorderRow* row = FindKeyRecorderRow(record.scanCode, extended);
  if (row == nullptr) {
    return;
  }
  Record(hookMode, down, row->button, row->type, row->nameKey, NameStyle::kKeyboard, record.time);
}

bool CMacroControlUI::OnStopButton(std::int32_t x, std::int32_t y) const {
  const ui::CControlUI* stop = Find("macro_btn_stopredio");
  if (stop == nullptr || GetManager() == nullptr) {
    return false;
  }
  // The button's place on the desktop: the window's corner plus its place in the window.
  const ui::UiRect window = GetManager()->GetWindow() != nullptr
                                ? GetManager()->GetWindow()->GetWindowRect()
                                : ui::UiRect{};
  const ui::UiRect& button = stop->GetPos();
  const ui::UiRect screen{window.left + button.left, window.top + button.top,
                          window.left + button.right, window.top + button.bottom};
  return screen.Contains({x, y});
}

void CMacroControlUI::OnHookMouse(int hookMode, std::uint32_t message,
                                  const MouseHookRecord& record) {
  const int slot = SlotOf(hookMode);
  if (slot < 0) {
    return;
  }
  // Messages and mouse data with no table row are ignored.
  const MouseEventRow* row = FindRecordedMouseRow(message, record.mouseData);
  if (row == nullptr) {
    return;
  }
  std::uint32_t& memory = mouseMemory_[static_cast<std::size_t>(slot)];
  // Each hook mode drops an event whose table message equals the last one recorded in its slot, so
  // the same kind of event twice in a row is recorded once.
  if (row->message == memory) {
    return;
  }
  // The memory is updated before the stop-button check, so the click that stops recording still
  // counts as the last message.
  memory = row->message;
  if ((message == kMsgLeftDown || message == kMsgLeftUp) && OnStopButton(record.x, record.y)) {
    return; // the click that ends the recording
  }
  // The table's type byte carries the down flag in its 0x80 bit and the event type in its low
  // seven bits.
  Record(hookMode, (row->typeByte & 0x80) != 0, row->button, row->typeByte & 0x7F, row->nameKey,
         NameStyle::kMouse);
}

void CMacroControlUI::Record(int hookMode, bool down, int button, int type,
                             std::string_view nameKey, NameStyle style, std::uint32_t time) {
  CMacroActionListUI* list = ActionList();
  if (list == nullptr) {
    return;
  }
  const int selected = list->GetCurSel();
  // Replace mode rewrites the selected row's Button and Type in place and keeps its delay; the
  // action style comes from the event's existing Action member, and an unreadable event starts as
  // an empty object.
  if (hookMode == kHookReplace) {
    if (selected < 0) {
      return;
    }
    MacroActionRow row = list->Row(selected);
    Json::Value event = documents::ParseJsonText(row.event);
    if (!event.isObject()) {
      event = Json::Value(Json::objectValue);
    }
    event["Button"] = button;
    event["Type"] = type;
    row.event = documents::FormatJsonCompact(event);
    row.nameKey = std::string(nameKey);
    row.nameStyle = style;
    row.actionStyle = documents::JsonToText(documents::JsonMember(event, "Action")) == "down"
                          ? ActionStyle::kDown
                          : ActionStyle::kUp;
    row.actionText.clear();
    list->SetRow(selected, std::move(row));
    return;
  }
  // With row 3 selected: insert-before uses at 3, previous 2 and reselects the old row at 4;
  // insert-after uses at 4, previous 3 and selects the new row; append on 5 rows uses at 5,
  // previous 4.
  int at = 0;
  int previous = -1;
  bool firstRow = false;
  int selectAfter = 0;
  switch (hookMode) {
  case kHookAppend:
    at = list->GetRowCount();
    previous = at - 1;
    firstRow = at == 0;
    selectAfter = at;
    break;
  case kHookInsertBefore:
    if (selected < 0) {
      return;
    }
    at = selected;
    previous = selected - 1;
    firstRow = selected == 0;
    selectAfter = selected + 1;
    break;
  case kHookInsertAfter:
    if (selected < 0) {
      return;
    }
    platform::DebugPrintf("m_MacroRedioTime %d", mode_);
    at = selected + 1;
    previous = selected;
    selectAfter = at;
    break;
  default:
    return;
  }
  // At kMaxMacroRows rows, nothing more is recorded.
  if (list->GetRowCount() >= kMaxMacroRows) {
    return;
  }
  // Computed even for the first row, so lastEventTime_ always moves on to this event.
  const int delay = NextDelay(time);
  MacroActionRow row;
  row.nameKey = std::string(nameKey);
  row.nameStyle = style;
  row.padded = style == NameStyle::kKeyboard;
  row.actionStyle = down ? ActionStyle::kDown : ActionStyle::kUp;
  Json::Value event;
  // The new row gets 0 or the fixed delay; the measured delay is the time since the previous
  // event, so it is written into the previous row instead.
  if (firstRow) {
    event = MakeMacroEvent(down, button, type, 0);
    row.delay = "0";
  } else {
    const std::string text = mode_ == kRecordFixed ? std::to_string(fixedDelay_) : "0";
    event = MakeMacroEvent(down, button, type, text);
    row.delay = text;
    // Only once continueFlag_ is set by a recorded row is the previous row's delay overwritten, in
    // both its event and its edit text.
    if (continueFlag_ && previous >= 0) {
      MacroActionRow before = list->Row(previous);
      Json::Value previousEvent = documents::ParseJsonText(before.event);
      if (previousEvent.isObject()) {
        previousEvent["Delay"] = std::to_string(delay);
        before.event = documents::FormatJsonCompact(previousEvent);
      }
      before.delay = std::to_string(delay);
      list->SetRow(previous, std::move(before));
    }
  }
  row.event = documents::FormatJsonCompact(event);
  list->InsertRow(at, std::move(row));
  continueFlag_ = true;
  // Selected without notification; the scroll waits for the timer instead of running now.
  list->SelectItem(selectAfter, false, false);
  if (GetManager() != nullptr) {
    GetManager()->SetTimer(this, kTimerScrollToRecorded, 50);
  }
}

// --- rows ---

void CMacroControlUI::SetRecordingLook(int flag) {
  // A nonzero flag gives the normal look, zero the recording look.
  const bool normal = flag != 0;
  auto setMouse = [&](ui::CControlUI* c) {
    if (normal) {
      // The recording look saves each control's mouse setting once, with try_emplace keeping the
      // first, and turns it off; the normal look restores the saved settings, and the map is then
      // cleared.
      if (auto it = mouseBefore_.find(c); it != mouseBefore_.end()) {
        c->SetMouseEnabled(it->second);
      }
    } else {
      mouseBefore_.try_emplace(c, c->IsMouseEnabled());
      c->SetMouseEnabled(false);
    }
  };
  // A std::function is used so the lambda can call itself to walk the whole tree.
  std::function<void(ui::CControlUI*)> walk = [&](ui::CControlUI* c) {
    setMouse(c);
    for (int i = 0; i < c->GetCount(); ++i) {
      walk(c->GetItemAt(i));
    }
  };
  if (ui::CControlUI* tab = Find("macro_name_tab")) {
    walk(tab);
  }
  if (normal) {
    mouseBefore_.clear();
  }
  for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"}) {
    if (ui::CControlUI* c = Find(name)) {
      c->SetEnabled(normal);
    }
  }
  if (CMacroActionListUI* list = ActionList()) {
    list->SetRowsMouseEnabled(normal);
  }
  if (ui::CControlUI* start = Find("macro_btn_starredio")) {
    start->SetVisible(normal);
  }
  if (ui::CControlUI* stop = Find("macro_btn_stopredio")) {
    stop->SetVisible(!normal);
  }
}

void CMacroControlUI::MoveSelectedRow(int to) {
  CMacroActionListUI* list = ActionList();
  // Typed delays are collected first so RemoveRow and InsertRow lose no edit text; the row is
  // rebuilt from its event for its labels, and `to` counts positions after the removal, so moving
  // row 2 to 3 lands it at 3.
  const int from = list->GetCurSel();
  list->TakeTypedDelays();
  const Json::Value event = documents::ParseJsonText(list->Row(from).event);
  MacroActionRow row = RowOfStoredEvent(event.isObject() ? event : Json::Value());
  // The row keeps its event text, and the delay typed into it that was not saved yet.
  row.event = list->Row(from).event;
  row.delay = list->Row(from).delay;
  list->RemoveRow(from);
  list->InsertRow(to, std::move(row));
  list->SelectItem(to, false, false);
}

void CMacroControlUI::MoveRow(RowMove move) {
  CMacroActionListUI* list = ActionList();
  if (list == nullptr) {
    return;
  }
  const int s = list->GetCurSel();
  const int n = list->GetRowCount();
  const bool up = move == RowMove::kUp || move == RowMove::kTop;
  // Up moves need s of 1 or more; down moves need a selection that is not the last row, so with n
  // 10 and s 9 nothing happens.
  if (up ? s < 1 : (s == -1 || s == n - 1)) {
    return; // nothing selected, or already at that edge
  }
  switch (move) {
  case RowMove::kTop:
    MoveSelectedRow(0);
    list->ScrollToTop();
    return;
  case RowMove::kBottom:
    MoveSelectedRow(n - 1);
    list->ScrollToEnd();
    return;
  case RowMove::kUp:
  case RowMove::kDown: {
    MoveSelectedRow(up ? s - 1 : s + 1);
    // A few rows beyond the moved one stay in sight.
    const int reveal = s + (up ? 5 : 7);
    // Moving row 3 down with n 20 reveals row 10; moving row 17 down gives 24, which is not below
    // 20, so the list scrolls to the end.
    if (reveal < n) {
      list->EnsureVisible(reveal);
    } else {
      list->ScrollToEnd();
    }
    return;
  }
  }
}

void CMacroControlUI::MoveRowUp() {
  MoveRow(RowMove::kUp);
}

void CMacroControlUI::MoveRowDown() {
  MoveRow(RowMove::kDown);
}

void CMacroControlUI::MoveRowToTop() {
  MoveRow(RowMove::kTop);
}

void CMacroControlUI::MoveRowToBottom() {
  MoveRow(RowMove::kBottom);
}

void CMacroControlUI::DeleteRow() {
  if (CMacroActionListUI* list = ActionList(); list != nullptr && list->GetCurSel() >= 0) {
    list->RemoveRow(list->GetCurSel());
  }
}

void CMacroControlUI::DeleteAllRows() {
  if (CMacroActionListUI* list = ActionList()) {
    list->RemoveAllRows();
  }
}

void CMacroControlUI::InsertMouseRow(std::uint32_t message, int variant) {
  CMacroActionListUI* list = ActionList();
  if (list == nullptr) {
    return;
  }
  int button = 0;
  int typeByte = 0;
  std::string_view nameKey;
  bool move = false;
  if (message == kMsgExtraDown || message == kMsgExtraUp) {
    const MouseEventRow& r = kMouseEventRows[(variant == 0 ? 6 : 8) + (message == kMsgExtraUp)];
    button = r.button;
    typeByte = r.typeByte;
    nameKey = r.nameKey;
  } else if (message == kMsgMouseMove) {
    static constexpr std::array<const char*, 4> kEdits = {"mouse_x_left_edit", "mouse_x_right_edit",
                                                          "mouse_y_up_edit", "mouse_y_down_edit"};
    // variant picks both the table row and the distance edit, in the order of kEdits; values
    // outside 0..3 insert nothing.
    if (variant < 0 || variant > 3) {
      return;
    }
    const MouseEventRow& r = kMouseEventRows[10 + static_cast<std::size_t>(variant)];
    const ui::CEditUI* edit = Edit(kEdits[static_cast<std::size_t>(variant)]);
    // Only the low 8 bits of the typed distance are kept: 300 becomes 44.
    button = static_cast<int>(DecimalOf(edit != nullptr ? edit->GetText() : "") & 0xFF);
    typeByte = r.typeByte;
    nameKey = r.nameKey;
    move = true;
  } else {
    const MouseEventRow* r = FindRecordedMouseRow(message, 0);
    if (r == nullptr) {
      return;
    }
    button = r->button;
    typeByte = r->typeByte;
    nameKey = r->nameKey;
  }
  const bool down = (typeByte & 0x80) != 0;
  // Inserted rows always use fixedDelay_, whether or not fixed-delay recording was used.
  const std::string delay = std::to_string(fixedDelay_);
  const Json::Value event = MakeMacroEvent(down, button, typeByte & 0x7F, delay);
  MacroActionRow row;
  row.event = documents::FormatJsonCompact(event);
  row.nameKey = std::string(nameKey);
  row.nameStyle = NameStyle::kMouse;
  row.actionStyle = move ? ActionStyle::kText : (down ? ActionStyle::kDown : ActionStyle::kUp);
  row.actionText = move ? std::to_string(button) : std::string();
  row.delay = delay;

  // The row goes after the selected one, at 1 when nothing is selected, or at 0 in an empty list;
  // the selection is cleared first so InsertRow does not shift it.
  const int p = std::max(0, list->GetCurSel());
  list->SelectItem(-1, false, false);
  const int at = list->GetRowCount() > 0 ? p + 1 : 0;
  list->InsertRow(at, std::move(row));
  // The new row at p + 1 is selected; in a list that was empty, p + 1 is 1, which is not below the
  // count, so nothing is selected.
  list->SelectItem(p + 1 < list->GetRowCount() ? p + 1 : -1, false, false);
  list->ScrollLines(1);
}

// --- notifications of the panel's own controls ---

void CMacroControlUI::Notify(ui::TNotifyUI& msg) {
  ui::CControlUI* sender = msg.sender;
  if (sender == nullptr) {
    return;
  }
  bool mine = false;
  // Only notifications from this panel or controls inside it are handled.
  for (ui::CControlUI* c = sender; c != nullptr; c = c->GetParent()) {
    if (c == this) {
      mine = true;
      break;
    }
  }
  if (!mine) {
    return;
  }
  const std::string& name = sender->GetName();
  // Selecting a name loads its macro, and leaving any delay edit saves the whole macro.
  if (msg.type == ui::notify::kItemSelect && name == "macro_name_list") {
    LoadMacro();
  } else if (msg.type == ui::notify::kKillFocus && name == "macro_delay") {
    SaveMacro();
  } else if (msg.type == ui::notify::kClick) {
    using Operation = void (CMacroControlUI::*)();
    static const std::array<std::pair<const char*, Operation>, 6> kRowButtons = {{
        {"macro_btn_up", &CMacroControlUI::MoveRowUp},
        {"macro_btn_down", &CMacroControlUI::MoveRowDown},
        {"macro_btn_uptop", &CMacroControlUI::MoveRowToTop},
        {"macro_btn_downbottom", &CMacroControlUI::MoveRowToBottom},
        {"macro_btn_delete", &CMacroControlUI::DeleteRow},
        {"macro_btn_deleteall", &CMacroControlUI::DeleteAllRows},
    }};
    static constexpr std::array<const char*, 4> kMoveButtons = {
        "macro_inset_moveleftkey_btn", "macro_inset_moverightkey_btn", "macro_inset_moveupkey_btn",
        "macro_inset_movedownkey_btn"};
    // Each row button runs its operation and then saves the macro.
    for (const auto& [button, operation] : kRowButtons) {
      if (name == button) {
        (this->*operation)();
        SaveMacro();
        return;
      }
    }
    // The index of the move button is the variant, so the four buttons insert left, right, up and
    // down moves in that order.
    for (std::size_t i = 0; i < kMoveButtons.size(); ++i) {
      if (name == kMoveButtons[i]) {
        InsertMouseRow(kMsgMouseMove, static_cast<int>(i));
        SaveMacro();
        return;
      }
    }
    if (name == "macro_btn_save") {
      SaveMacro();
    } else if (name == "macro_btn_cancel") {
      // Cancel reloads the macro from the library, dropping changes not yet saved.
      LoadMacro();
    }
  }
}

} // namespace quorvex::macros
