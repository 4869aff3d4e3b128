/*
 * Runs the settings window: a language list and an update check with one row per entry. The
 * window-init notification fills the rows and starts a worker thread that asks the update service
 * about each entry in turn. The worker pushes each result into the Shared queue under its mutex
 * and posts kMsgUpdateResults. The UI thread drains that queue in TakeResults, and once the worker
 * reports it finished, FinishCheck enables the rows that can update and shows an overall status.
 * The last-check date lives in a small JSON file in the data folder. StopWorkers cancels and joins
 * the worker before the window goes away.
 */
#include "windows/CSetWnd.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "ui/Combo.h"
#include "ui/DesktopServices.h"
#include "ui/List.h"
#include "ui/MessageLoop.h"
#include "ui/ResourceManager.h"
#include "ui/TabLayout.h"
#include "windows/CAboutWnd.h"
#include "windows/CMsgWnd.h"
#include "windows/WindowButtons.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>

namespace quorvex::windows {
namespace {

constexpr std::uint32_t kStylePopup = 0x80000000u;
// A date text longer than this in "updatetime.config" is not ours.
constexpr std::size_t kMaxDateText = 32;

// Null-tolerant, case-insensitive name test, so a notification with no sender never matches.
bool Is(const ui::CControlUI* c, std::string_view name) {
  return c != nullptr && documents::EqualsNoCaseAscii(c->GetName(), name);
}

std::string HexVersionText(std::int32_t version) {
  char text[16];
  // Lower-case hexadecimal, at least four digits: 0x1A2 gives "V01a2" and 0x12345 gives "V12345".
  // Sixteen bytes hold "V", eight digits and the terminator.
  std::snprintf(text, sizeof text, "V%04x", static_cast<unsigned>(version));
  return text;
}

// The stored last-check date, or "" when the file, the value or its form is missing.
std::string ReadLastCheckDate(const std::string& path) {
  // A missing or unreadable file gives a document without the member, which ends up as an empty
  // text.
  const Json::Value doc = documents::ReadJsonDocument(path);
  const Json::Value* last = documents::JsonMember(doc, "updatelasttime");
  std::string text = last != nullptr ? documents::JsonToText(documents::JsonMember(*last, "value"))
                                     : std::string();
  // Rejects texts over 32 bytes, texts that are not valid UTF-8 and, below, any control character,
  // so a tab or newline also yields "".
  if (text.size() > kMaxDateText || !documents::IsValidUtf8(text)) {
    return {};
  }
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      return {};
    }
  }
  return text;
}

bool WriteLastCheckDate(const std::string& path, const std::string& date) {
  // Builds a fresh document holding only this member, so anything else in the file is replaced.
  // The folder is created first, and the write is skipped when that fails.
  Json::Value doc(Json::objectValue);
  doc["updatelasttime"]["value"] = date;
  return platform::EnsureFolder(documents::FolderOfPath(path)) &&
         documents::WriteJsonDocumentChecked(path, doc);
}

} // namespace

// What the worker hands to the window.
struct CSetWnd::Shared {
  struct Result {
    // Index into options_.entries, which is also the index into rows_, answers_ and localPaths_.
    std::size_t row = 0;
    update::UpdateAnswer answer;
    // Set when the service could not be reached (the answer names kNoLinkServer). TakeResults
    // counts these to tell "no service" apart from "latest".
    bool failed = false;
    std::string date; // the new last-check date, "" when it did not change
  };
  // The HTTP settings point at this token, so cancelling it also interrupts a request in flight.
  update::CancelToken cancel;
  std::mutex mutex;
  std::deque<Result> results; // guarded by mutex
  bool finished = false;      // guarded by mutex
};

std::string TodayDateText() {
  // Local date as year-month-day without zero padding: month 3, day 5 end in "-3-5".
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
         std::to_string(local.tm_mday);
}

CSetWnd::CSetWnd(SetWndOptions options) : options_(std::move(options)) {
  // Entries with version 0 are dropped before any row exists, so row indices follow the filtered
  // list.
  std::erase_if(options_.entries, [](const update::UpdateEntry& e) { return e.version == 0; });
  languageIndex_ = options_.languageIndex;
}

CSetWnd::~CSetWnd() {
  // Both this and OnDestroyed stop the worker. StopWorkers returns at once when the thread was
  // already joined, so the second call is harmless.
  DestroyNow();
  StopWorkers();
  Closed();
}

void CSetWnd::InitWindow() {
  // Registers this window as the open one; ShowSettingsWindow asks Current() before creating
  // another.
  Opened(this);
}

void CSetWnd::OnDestroyed() {
  StopWorkers();
  rows_.clear();
  Closed();
  WindowImplBase::OnDestroyed();
}

std::string CSetWnd::GetUpdateTimePath() const {
  const std::string folder =
      options_.dataFolder.empty() ? platform::UserDataRoot() : options_.dataFolder;
  return folder + "/" + std::string(kUpdateTimeFile);
}

CUpdateInfoListItemUI* CSetWnd::GetRow(int index) const {
  // Out-of-range indices give nullptr, and so can an in-range row when the list control was
  // missing in AddRows.
  return index >= 0 && index < GetRowCount() ? rows_[static_cast<std::size_t>(index)] : nullptr;
}

const std::string& CSetWnd::GetLocalPath(int row) const {
  // A static empty string keeps the returned reference valid for an index out of range.
  static const std::string kNone;
  return row >= 0 && row < static_cast<int>(localPaths_.size())
             ? localPaths_[static_cast<std::size_t>(row)]
             : kNone;
}

bool CSetWnd::SetDpi(int dpi) {
  const bool accepted = ui::CPaintManagerUI::IsAcceptedDPI(dpi);
  // A DPI the paint manager rejects falls back to 96; the return value still reports the
  // rejection.
  if (!accepted) {
    platform::DebugOutput("SET_WND DPI SET ERROR");
    dpi = 96;
  }
  dpi_ = dpi;
  if (ui::CPaintManagerUI* pm = GetPaintManager()) {
    pm->SetDPI(dpi);
    pm->ResetDPIAssets();
    // The client area is always reset to the fixed settings size scaled to the new DPI.
    ResizeClient(pm->Scale(kSetWndWidth), pm->Scale(kSetWndHeight));
  }
  return accepted;
}

bool CSetWnd::Open(const ui::UiContext& context, bool centred) {
  if (Create(context, options_.mainWindow, "", kStylePopup | ui::kStyleVisible,
             ui::kStyleToolWindow) == ui::kNoWindow) {
    platform::DebugOutput("SET_WND could not be created");
    return false;
  }
  SetDpi(options_.dpi);
  ui::CWindowWnd* main = context.loop->FindWindow(options_.mainWindow);
  // Without a main window to align to, centring is the only choice.
  if (centred || main == nullptr) {
    CenterWindow();
  } else {
    ui::CPaintManagerUI* pm = GetPaintManager();
    const ui::UiRect& m = main->GetWindowRect();
    const int w = GetWindowRect().Width();
    const int h = GetWindowRect().Height();
    // Right-aligns the window 30 units inside the main window's right edge and 60 units below its
    // top, both scaled to this window's DPI.
    const int right = m.right - pm->Scale(30);
    const int top = m.top + pm->Scale(60);
    MoveWindow({right - w, top, right, top + h});
  }
  return true;
}

void CSetWnd::FillLanguages() {
  auto* combo = FindControlAs<ui::CComboUI>("Language_combox_info");
  if (combo == nullptr) {
    return;
  }
  combo->RemoveAll();
  for (const std::string& text : options_.languages) {
    combo->AddItem(text);
  }
  // Shows the language index given in the options, or the one the user last picked.
  combo->SelectItem(languageIndex_, false, true);
}

void CSetWnd::FillFromEntry(update::UpdateAnswer& answer, const update::UpdateEntry& entry) const {
  // Hex-versioned entries show their number as "Vxxxx"; others show their own version text. The
  // new-version fields are cleared because nothing has been checked yet.
  answer.currentVersionText =
      entry.versionIsHex != 0 ? HexVersionText(entry.version) : entry.versionText;
  answer.newVersionText.clear();
  answer.newVersionName.clear();
}

void CSetWnd::AddRows() {
  auto* list = FindControlAs<ui::CListUI>("device_update_list_info");
  // Downloads would go to the user's own data folder; nothing is downloaded yet, so the
  // folder is only named, not created.
  const std::string downloads =
      (options_.dataFolder.empty() ? platform::UserDataRoot() : options_.dataFolder) +
      "/UpdateData/";
  for (const update::UpdateEntry& entry : options_.entries) {
    update::UpdateAnswer answer;
    // The entry with project "ALL" is labelled "AP" until an answer arrives; TakeResults then
    // renames every row to its displayName.
    const bool app = documents::EqualsNoCaseAscii(entry.project, "ALL");
    answer.name = app ? std::string("AP") : entry.displayName;
    FillFromEntry(answer, entry);
    answer.status = kRowNotChecked; // until the service answers
    // Records an empty path when name plus ".exe" is not a safe file name, keeping localPaths_
    // one-to-one with entries.
    localPaths_.push_back(platform::IsSafeFileName(answer.name + ".exe")
                              ? downloads + answer.name + ".exe"
                              : std::string());
    CUpdateInfoListItemUI* row = nullptr;
    if (list != nullptr) {
      // Without the list control a nullptr row is still pushed, so rows_ keeps one slot per entry.
      row = list->Add(std::make_unique<CUpdateInfoListItemUI>());
      row->SetItemName(answer.name);
      row->SetOldVersionText(answer.currentVersionText);
      row->SetNewVersionText({});
      row->SetStatus(kRowNotChecked);
      row->SelectOption(false, false);
    }
    rows_.push_back(row);
    answers_.push_back(std::move(answer));
  }
}

void CSetWnd::StartUpdateCheck() {
  const std::string timePath = GetUpdateTimePath();
  lastCheckDate_ = ReadLastCheckDate(timePath);
  // With no usable stored date, today's date is saved at once, so "latest" always has a date to
  // show.
  if (lastCheckDate_.empty()) {
    lastCheckDate_ = TodayDateText();
    if (!WriteLastCheckDate(timePath, lastCheckDate_)) {
      platform::DebugPrintf("SET_WND could not write %s", timePath.c_str());
    }
  }
  ShowOverallStatus(kOverallChecking);
  // Rows must exist before the worker starts, because TakeResults indexes rows_ by the worker's
  // row number.
  AddRows();

  shared_ = std::make_shared<Shared>();
  update::UpdateServiceSettings settings = options_.service;
  // The settings copy points into the Shared block. The lambda holds its own shared_ptr to that
  // block, so the token outlives the window even if the thread ends later.
  settings.http.cancel = &shared_->cancel;
  worker_ = std::thread([shared = shared_, settings, entries = options_.entries, timePath,
                         loop = GetLoop(), window = GetHWND()] {
    // Entries are copied into the thread and checked one by one; a cancel stops it before the next
    // entry.
    for (std::size_t i = 0; i < entries.size() && !shared->cancel.IsCancelled(); ++i) {
      const update::UpdateEntry& e = entries[i];
      Shared::Result result;
      result.row = i;
      result.answer = update::CheckForUpdate(update::BuildApplicationKey(e), e.version,
                                             e.versionIsHex != 0, settings);
      if (shared->cancel.IsCancelled()) {
        return; // the window is closing: an interrupted check is no answer
      }
      result.failed = documents::EqualsNoCaseAscii(result.answer.name, update::kNoLinkServer);
      // Only an exchange with the service counts as a check.
      if (!result.failed) {
        result.date = TodayDateText();
        // Written from the worker thread. A failed write is ignored here, and the date still
        // reaches the window through the result.
        WriteLastCheckDate(timePath, result.date);
      }
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->results.push_back(std::move(result));
      }
      // Posts once per result. TakeResults drains the whole queue, so a later post may find it
      // empty.
      loop->PostMessage(window, kMsgUpdateResults, 0, 0);
    }
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      // A cancelled run leaves finished false, so FinishCheck never runs for an interrupted check.
      shared->finished = !shared->cancel.IsCancelled();
    }
    loop->PostMessage(window, kMsgUpdateResults, 0, 0);
  });
}

void CSetWnd::StopWorkers() {
  if (!worker_.joinable()) {
    return;
  }
  // Cancels before joining; otherwise join would wait for every remaining service request.
  shared_->cancel.Cancel();
  worker_.join();
  platform::DebugOutput("所有对象处于激发状态\n");
}

void CSetWnd::TakeResults() {
  std::deque<Shared::Result> results;
  bool finished = false;
  if (shared_ == nullptr) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Swaps the queue out under the lock and does the UI work after releasing it, so the worker
    // never waits on drawing.
    results.swap(shared_->results);
    finished = shared_->finished;
  }
  for (Shared::Result& r : results) {
    // Guards the indexing of entries, rows_ and answers_, which all have one slot per entry.
    if (r.row >= options_.entries.size()) {
      continue;
    }
    const update::UpdateEntry& entry = options_.entries[r.row];
    update::UpdateAnswer answer = std::move(r.answer);
    if (r.failed) {
      ++failures_;
      answer.name.clear();
    }
    // Keeps only answers naming an item with status "need update" or "up to date". Anything else,
    // including a failed exchange whose name was just cleared, shows the installed version as not
    // checked.
    if (answer.name.empty() || (answer.status != kRowNeedUpdate && answer.status != kRowUpToDate)) {
      // No usable answer: the row shows the installed version and that it was not
      // checked; only an answer of the service says an item is up to date.
      FillFromEntry(answer, entry);
      answer.status = kRowNotChecked;
    }
    answer.name = entry.displayName;
    if (answer.status != kRowNeedUpdate) {
      // A new version is shown only for an item that needs updating.
      answer.newVersionText.clear();
    }
    if (CUpdateInfoListItemUI* row = rows_[r.row]) {
      row->SetItemName(answer.name);
      row->SetOldVersionText(answer.currentVersionText);
      row->SetNewVersionText(answer.newVersionText);
      row->SetStatus(answer.status);
      row->SetDownloadPath(answer.downloadPath);
      row->SelectOption(false, false);
    }
    answers_[r.row] = std::move(answer);
    if (!r.date.empty()) {
      // Keeps the date of the latest successful answer for the "latest" status text.
      lastCheckDate_ = r.date;
    }
  }
  // checkDone_ makes FinishCheck run once even if more posts follow the finished flag.
  if (finished && !checkDone_) {
    FinishCheck();
  }
}

void CSetWnd::FinishCheck() {
  checkDone_ = true;
  bool offered = false;
  for (CUpdateInfoListItemUI* row : rows_) {
    if (row == nullptr) {
      continue;
    }
    const int status = row->GetStatus();
    // Every status other than up to date, no update and not checked counts as offered. Such rows
    // are enabled and preselected; the rest are disabled.
    if (status != kRowUpToDate && status != kRowNoUpdate && status != kRowNotChecked) {
      row->EnableOption(true);
      row->SelectOption(true, true);
      offered = true;
    } else {
      row->EnableOption(false);
    }
  }
  RefreshUpdateButton();
  if (offered) {
    ShowOverallStatus(kOverallHasUpdate);
  } else if (failures_ == static_cast<int>(options_.entries.size())) {
    ShowOverallStatus(kOverallNoService);
  } else {
    ShowOverallStatus(kOverallLatest);
  }
}

void CSetWnd::ShowOverallStatus(int status) {
  static constexpr std::string_view kTexts[] = {"GetUpdateInfoText", "HaveUpdateInfoText",
                                                "NoUpdateInfoText", "ISUpdateINGText",
                                                "UpdateIsLastText"};
  // Out-of-range codes are ignored and overall_ stays unchanged; a valid status indexes kTexts
  // directly.
  if (status < 0 || status > kOverallLatest) {
    return;
  }
  overall_ = status;
  if (ui::CControlUI* ring = FindControl("update_status_ring")) {
    // The ring shows only while checking; the image shows for every other status.
    ring->SetVisible(status == kOverallChecking);
  }
  if (ui::CControlUI* image = FindControl("update_status_image")) {
    image->SetVisible(status != kOverallChecking);
  }
  ui::CControlUI* text = FindControl("Update_Status_text");
  if (text == nullptr) {
    return;
  }
  const std::string_view key = kTexts[status];
  if (status == kOverallLatest) {
    // Resolved now and shown as plain text; a language change shows it again.
    text->SetText(GetPaintManager()->GetResources().TextOf(key) + lastCheckDate_);
  } else {
    // The key is stored as it is and the label translates it when shown, so it follows a language
    // change without extra work.
    text->SetText(std::string(key));
  }
}

bool CSetWnd::AnyRowBusy() const {
  for (const CUpdateInfoListItemUI* row : rows_) {
    // Only a running transfer holds the window; nothing here moves a row on from
    // "waiting for download", so that status must not lock the window for good.
    if (row != nullptr &&
        (row->GetStatus() == kRowDownloading || row->GetStatus() == kRowUpdating)) {
      return true;
    }
  }
  return false;
}

void CSetWnd::RefreshUpdateButton() {
  bool any = false;
  for (const CUpdateInfoListItemUI* row : rows_) {
    // The update button is shown and enabled only while some row's option is selected.
    any = any || (row != nullptr && row->IsOptionSelected());
  }
  if (ui::CControlUI* button = FindControl("update_fw_and_ap")) {
    button->SetEnabled(any);
    button->SetVisible(any);
  }
}

void CSetWnd::ConfirmUpdate() {
  for (CUpdateInfoListItemUI* row : rows_) {
    if (row == nullptr ||
        (row->GetStatus() != kRowNeedUpdate && row->GetStatus() != kRowNeedUpdate2)) {
      continue;
    }
    // Selected rows move to "waiting for download". Unselected rows that could update lose their
    // option, so they cannot be picked afterwards.
    if (row->IsOptionSelected()) {
      row->SetStatus(kRowDownloadWait);
    } else {
      row->EnableOption(false);
    }
  }
}

void CSetWnd::ShowZoomed(bool zoomed) {
  if (ui::CControlUI* max = FindControl("maxbtn")) {
    // Shows whichever of maximise or restore fits the current zoom state.
    max->SetVisible(!zoomed);
  }
  if (ui::CControlUI* restore = FindControl("restorebtn")) {
    restore->SetVisible(zoomed);
  }
}

void CSetWnd::Notify(ui::TNotifyUI& msg) {
  ui::CControlUI* sender = msg.sender;
  if (msg.type == ui::notify::kWindowInit) {
    FillLanguages();
    // Runs on window init, after the skin's controls exist, so AddRows finds the list and rows.
    StartUpdateCheck();
    return;
  }
  if (sender == nullptr) {
    return;
  }
  if (msg.type == ui::notify::kClick) {
    if (Is(sender, "closebtn") || Is(sender, "laterbtn")) {
      StopWorkers();
      // Joins the worker before closing, so no result message is posted to a closing window.
      Close(0);
    } else if (Is(sender, "set_in_update_wnd_btn")) {
      if (ui::CControlUI* hint = FindControl("update_tishi_layout")) {
        hint->SetVisible(false);
      }
      ui::CPaintManagerUI* pm = GetPaintManager();
      // Hiding the hint layout and resizing back to the scaled full size.
      ResizeClient(pm->Scale(kSetWndWidth), pm->Scale(kSetWndHeight));
    } else if (Is(sender, "update_fw_and_ap")) {
      if (auto* tab = FindControlAs<ui::CTabLayoutUI>("get_update_tab_layout")) {
        tab->SelectItem(1);
      }
    } else if (Is(sender, "update_OK_btn")) {
      ConfirmUpdate();
      if (ui::CControlUI* button = FindControl("update_fw_and_ap")) {
        button->SetEnabled(false);
      }
      if (auto* tab = FindControlAs<ui::CTabLayoutUI>("get_update_tab_layout")) {
        tab->SelectItem(0);
      }
    } else {
      // "menubtn", "homepage_btn": nothing.
      if (const std::optional<bool> zoomed =
              RunShowCommand(CaptionButtonOf(sender->GetName()), GetHWND())) {
        ShowZoomed(*zoomed);
      }
    }
  } else if (msg.type == ui::notify::kSelectChanged && Is(sender, "check_name_select")) {
    for (CUpdateInfoListItemUI* row : rows_) {
      if (row != nullptr) {
        // A toggled row checkbox redraws the row frames and re-evaluates the update button.
        row->RefreshHotFrame();
      }
    }
    RefreshUpdateButton();
  } else if (msg.type == ui::notify::kItemSelect && Is(sender, "Language_combox_info")) {
    // The combo's wParam carries the selected index, which is forwarded to the main window as the
    // new language.
    languageIndex_ = static_cast<int>(msg.wParam);
    if (options_.mainWindow != ui::kNoWindow) {
      GetLoop()->SendMessage(options_.mainWindow, kMsgSetLanguage,
                             static_cast<ui::WParam>(languageIndex_), 0);
    }
  }
}

ui::LResult CSetWnd::HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                         bool& handled) {
  handled = false;
  switch (msg) {
  case kMsgUpdateResults:
    TakeResults();
    handled = true;
    break;
  case kMsgSetLanguage:
    // Only the "latest" text was resolved at show time, so it is the one status rebuilt for the
    // new language.
    if (overall_ == kOverallLatest) {
      ShowOverallStatus(kOverallLatest);
    }
    if (ui::CPaintManagerUI* pm = GetPaintManager()) {
      pm->InvalidateAll();
    }
    handled = true;
    break;
  case ui::kMsgClose:
    // Marking the close handled keeps the window open while a row is downloading or updating.
    // Otherwise the worker is stopped and the close goes on.
    if (AnyRowBusy()) {
      platform::DebugOutput("SET_WND an update is running; the window stays open");
      handled = true;
    } else {
      StopWorkers();
    }
    break;
  case kMsgSysCommand:
    // The low four bits are masked off before comparing with the close command.
    if ((wParam & 0xFFF0u) == kSysCommandClose) {
      // The desktop's close ends the window whatever the rows show.
      StopWorkers();
      handled = true;
      DestroyWindow();
    }
    break;
  case kMsgDpiChanged:
    handled = true;
    FollowDpiChange(
        wParam, lParam, [this](int dpi) { SetDpi(dpi); },
        [this](const ui::UiRect& rect) { MoveWindow(rect); });
    break;
  case ui::kMsgSize:
    // Only maximise and restore change the caption buttons; other size events are ignored.
    if (wParam == kSizeMaximized || wParam == kSizeRestored) {
      ShowZoomed(wParam == kSizeMaximized);
    }
    break;
  default:
    break;
  }
  return 0;
}

int ShowSettingsWindow(const ui::UiContext& context, SetWndOptions options, bool centred) {
  // One settings window at a time: an open one is brought to the front and -1 is returned.
  if (CSetWnd* open = CSetWnd::Current()) {
    if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
      desktop->BringToFront(open->GetHWND());
    }
    return -1;
  }
  CSetWnd window(std::move(options));
  if (!window.Open(context, centred)) {
    return -1;
  }
  // Returns the modal result. The window is owned on this stack frame, so it is destroyed here
  // once the modal loop ends.
  return window.ShowModal();
}

} // namespace quorvex::windows
