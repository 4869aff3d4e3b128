#pragma once

// CMacroControlUI ("MacroControl", named "MacroControlItem" on the keyboard and mouse
// pages): the macro editor. The name list "macro_name_list" shows the page's macro
// library; the action list "macro_action_list" the events of the selected macro, one
// editable row each. Rows come from recordings (keys and mouse buttons that reach the
// window while a recording runs), from the insert buttons and the action menu.
//
// The panel handles its own row and file buttons (save, cancel, move, delete, pointer
// moves), the name list's selection and the delay edits. The main window handles what
// reaches beyond the panel: starting and stopping recordings (it owns the input
// capture), adding, renaming, deleting, importing and exporting macros (the key
// assignment panel and the profiles follow), and the action menu.
//
// Recording: StartRecording sets the mode, then the main window hands every captured
// key and mouse button to OnHookKey / OnHookMouse with the hook mode of the recording
// (append, insert before or after the selected row, or replace its key or button).
// Each of the eight handlers (two families times four modes) keeps its own memory of
// the last event it took: a key held down is recorded once, and a mouse button message
// is not taken twice in a row.
//
// UI thread only.

#include "macros/CMacroActionListUI.h"
#include "macros/MacroLibrary.h"
#include "ui/BoxLayout.h"
#include "ui/NotifierLink.h"
#include "ui/Notify.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex::ui {
class CEditUI;
class CListUI;
} // namespace quorvex::ui

namespace quorvex::macros {

// Who receives captured input, and what a recording does with it.
inline constexpr int kHookSingleKey = 1;
inline constexpr int kHookHitKey = 2;
inline constexpr int kHookAppend = 4;
inline constexpr int kHookInsertBefore = 8;
inline constexpr int kHookInsertAfter = 16;
inline constexpr int kHookReplace = 32;

// Recording modes.
inline constexpr int kRecordMeasured = 1;
inline constexpr int kRecordFixed = 2;
inline constexpr int kRecordNoDelay = 3;

// A macro holds at most this many events; a recording stops adding rows there.
inline constexpr int kMaxMacroRows = 4000;

// The panel's timer that scrolls a freshly recorded row into view.
inline constexpr std::uint32_t kTimerScrollToRecorded = 4101;

// A key event as the recorder receives it.
struct KeyHookRecord {
  std::uint32_t virtualKey = 0;
  std::uint32_t scanCode = 0;
  std::uint32_t flags = 0; // bit 0: extended key
  // When the event happened on the recorder's clock; 0: when it is handled.
  std::uint32_t time = 0;
  std::uint64_t extraInfo = 0;
};

// A mouse button event as the recorder receives it: the pointer's desktop position in
// the first 8 bytes; at byte 20 a word whose high 16 bits name the extra button (1 back,
// 2 forward).
struct MouseHookRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::array<std::uint32_t, 3> reserved{};
  std::uint32_t mouseData = 0;
};
static_assert(offsetof(MouseHookRecord, mouseData) == 20);

class CMacroControlUI : public ui::CHorizontalLayoutUI, private ui::INotifyUI {
public:
  using Clock = std::function<std::uint32_t()>; // milliseconds, wrapping at 32 bits

  CMacroControlUI();
  ~CMacroControlUI() override;
  std::string_view GetClass() const override;
  void SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) override;
  void DoEvent(ui::TEventUI& event) override;

  // --- the library ---
  // The page's user data folder, ending with '/'.
  void SetFolder(std::string folder);
  // Reads the library and shows its names; nothing is selected afterwards.
  void OpenMacroLibrary();
  // Appends a new macro and selects it; its name, or "" when full or not written.
  std::string AddMacro();
  // Renames the selected macro to the text of "macro_edit_macroname".
  MacroRenameResult RenameMacro();
  // Removes the selected macro (its file and its library entry) and selects the first
  // one; the macro's number, or -1.
  int DeleteMacro();
  // Shows the events of the selected macro (none without a selection).
  void LoadMacro();
  // Writes the selected macro's rows to its file; false when nothing was written.
  bool SaveMacro();
  std::string ImportMacro(const std::string& path);
  bool ExportMacro(const std::string& path);
  int GetSelectedMacro() const;
  std::vector<std::string> GetMacroNames() const { return names_; }
  CMacroLibrary& Library() { return library_; }

  // --- recording ---
  int IsFixedDelay() const;
  void ReadFixedDelay();
  void StartRecording(int mode);
  void StopRecording();
  bool IsRecording() const { return recording_; }
  int GetRecordingMode() const { return mode_; }
  int GetFixedDelay() const { return fixedDelay_; }
  // `message`: 256/260 down, 257/261 up. Nothing happens outside a recording's modes.
  void OnHookKey(int hookMode, std::uint32_t message, const KeyHookRecord& record);
  // `message`: 513-524.
  void OnHookMouse(int hookMode, std::uint32_t message, const MouseHookRecord& record);
  // The clock of measured delays; the system's monotonic clock by default.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  std::uint32_t Now() const;

  // --- rows ---
  void SetRecordingLook(int flag); // 0 recording, 1 normal
  void MoveRowUp();
  void MoveRowDown();
  void MoveRowToTop();
  void MoveRowToBottom();
  void DeleteRow();
  void DeleteAllRows();
  void InsertMouseRow(std::uint32_t message, int variant);
  CMacroActionListUI* ActionList() const;

  // The row a stored event makes (its name and action look, the delay capped at 65535).
  static MacroActionRow RowOfStoredEvent(const Json::Value& event);

private:
  void Notify(ui::TNotifyUI& msg) override;
  ui::CListUI* NameList() const;
  ui::CEditUI* Edit(std::string_view name) const;
  ui::CControlUI* Find(std::string_view name) const;
  void ShowNames();
  // Enables the controls that need a shown macro.
  void EnableMacroControls(bool on);
  // The delay of a new recorded event (measured, fixed or none); `time` as in the records.
  int NextDelay(std::uint32_t time = 0);
  // Adds or replaces a row for a recorded event, by hook mode.
  void Record(int hookMode, bool down, int button, int type, std::string_view nameKey,
              NameStyle style, std::uint32_t time = 0);
  void MoveSelectedRow(int to);
  enum class RowMove { kUp, kDown, kTop, kBottom };
  void MoveRow(RowMove move);
  bool OnStopButton(std::int32_t x, std::int32_t y) const;

  CMacroLibrary library_;
  std::vector<std::string> names_;
  ui::NotifierLink notifier_{*this};

  bool recording_ = false;
  int mode_ = kRecordMeasured;
  int fixedDelay_ = 50;
  std::uint32_t lastEventTime_ = 0;
  bool continueFlag_ = true;
  Clock clock_;

  struct KeyMemory {
    std::uint32_t scanCode = 0;
    bool extended = false;
  };
  // Per hook mode (append, before, after, replace).
  std::array<KeyMemory, 4> keyMemory_{};
  std::array<std::uint32_t, 4> mouseMemory_{};

  // Mouse input taken away by the recording look, to give back as it was.
  std::unordered_map<ui::CControlUI*, bool> mouseBefore_;
};

} // namespace quorvex::macros
