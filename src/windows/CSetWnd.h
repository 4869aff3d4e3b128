#pragma once

// CSetWnd: the settings window. The user picks the display language, and the window
// asks the update service about every update entry (the connected devices' firmware
// and the application) on a worker thread, one row per entry.
//
// Threads: everything here runs on the UI thread except the update worker, which only
// runs the network checks, writes "updatetime.config" and posts its results back as a
// window message; the rows are changed on the UI thread. Closing the window cancels a
// running check at once (the update client's cancel token) and joins the worker.

#include "ui/WindowImplBase.h"
#include "update/UpdateClient.h"
#include "windows/CUpdateInfoListItemUI.h"
#include "windows/OneOpen.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::windows {

inline constexpr int kSetWndWidth = 630;
inline constexpr int kSetWndHeight = 500;
inline constexpr std::string_view kUpdateTimeFile = "updatetime.config";

// The language message: the settings window sends it to the main window with the
// chosen language index in wParam; the main window sends it back (wParam 0) once the
// language changed.
inline constexpr std::uint32_t kMsgSetLanguage = 0x0C11;
// Posted by the update worker to its window: results are waiting.
inline constexpr std::uint32_t kMsgUpdateResults = 0x0F01;
inline constexpr std::uint32_t kMsgSysCommand = 0x0112;
inline constexpr ui::WParam kSysCommandClose = 0xF060;

// Overall status shown above the list.
enum UpdateOverallStatus : int {
  kOverallChecking = 0,  // "GetUpdateInfoText", ring
  kOverallHasUpdate = 1, // "HaveUpdateInfoText"
  kOverallNoService = 2, // "NoUpdateInfoText": no entry could be checked
  kOverallUpdating = 3,  // "ISUpdateINGText"
  kOverallLatest = 4,    // "UpdateIsLastText" + the last-check date
};

struct SetWndOptions {
  ui::WindowHandle mainWindow = ui::kNoWindow;
  int languageIndex = 0;
  // "Language_text" of every "Language.config" entry, in list order (the main window's
  // language list, so that an index means the same on both sides).
  std::vector<std::string> languages;
  // Entries with version 0 are dropped.
  std::vector<update::UpdateEntry> entries;
  // The service address comes from configuration; an empty base URL means no service.
  update::UpdateServiceSettings service;
  int dpi = 96;
  // Empty: the user's data folder.
  std::string dataFolder;
};

class CSetWnd : public ui::WindowImplBase, public OneOpen<CSetWnd> {
public:
  explicit CSetWnd(SetWndOptions options);
  ~CSetWnd() override;

  std::string GetSkinFile() override { return "XML/setwnd.xml"; }
  std::string_view GetWindowClassName() const override { return "SetWnd"; }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  ui::LResult HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                  bool& handled) override;

  // Creates the window (not yet modal), scaled to the options' DPI, 630 x 500 units,
  // centred on the main window or with its right edge 30 units inside the main
  // window's right edge and its top 60 units below the main window's top.
  bool Open(const ui::UiContext& context, bool centred);

  // 48, 72, 96, 120, 144, 168 or 192; other values: "SET_WND DPI SET ERROR", 96.
  bool SetDpi(int dpi);

  int GetOverallStatus() const { return overall_; }
  bool IsCheckRunning() const { return worker_.joinable() && !checkDone_; }
  bool IsCheckDone() const { return checkDone_; }
  const std::string& GetLastCheckDate() const { return lastCheckDate_; }
  int GetLanguageIndex() const { return languageIndex_; }
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  CUpdateInfoListItemUI* GetRow(int index) const;
  const std::vector<update::UpdateAnswer>& GetAnswers() const { return answers_; }
  // The file a confirmed row would be saved to: download folder, name, ".exe"; empty
  // when the name cannot be a file name.
  const std::string& GetLocalPath(int row) const;
  std::string GetUpdateTimePath() const;

  // Cancels a running check and waits for the worker (it ends at once).
  void StopWorkers();

protected:
  void OnDestroyed() override;

private:
  struct Shared;

  void FillLanguages();
  void StartUpdateCheck();
  void AddRows();
  void TakeResults();
  void FinishCheck();
  void ShowOverallStatus(int status);
  void ConfirmUpdate();
  void RefreshUpdateButton();
  bool AnyRowBusy() const;
  void ShowZoomed(bool zoomed);
  void FillFromEntry(update::UpdateAnswer& answer, const update::UpdateEntry& entry) const;

  SetWndOptions options_;
  int languageIndex_ = 0;
  std::vector<CUpdateInfoListItemUI*> rows_;
  std::vector<update::UpdateAnswer> answers_;
  std::vector<std::string> localPaths_;
  std::string lastCheckDate_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  int overall_ = -1;
  int failures_ = 0;
  int dpi_ = 96;
  bool checkDone_ = false;
};

// The date text of the last-check file: "%d-%d-%d" of today's local date.
std::string TodayDateText();

// Opens the settings window modally over the main window (only one at a time: -1 when
// one is open; it is brought forward instead). Returns the close code.
int ShowSettingsWindow(const ui::UiContext& context, SetWndOptions options, bool centred);

} // namespace quorvex::windows
