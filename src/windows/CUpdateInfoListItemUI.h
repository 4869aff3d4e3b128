#pragma once

// CUpdateInfoListItemUI ("UpdateInfoListItem"): one row of the settings window's update
// list: the item's option with its name, the installed and offered versions, and the
// row's status (text, progress or done mark). Its content comes from
// "XML/CustomControlXML/device_Update_list_item.xml"; its user data is the download
// path the service gave. UI thread only.

#include "ui/ListElements.h"

#include <string>

namespace quorvex::ui {
class COptionUI;
}

namespace quorvex::windows {

inline constexpr std::string_view kUpdateItemSkin =
    "XML/CustomControlXML/device_Update_list_item.xml";
inline constexpr int kUpdateItemHeight = 40;

// Row statuses.
enum UpdateRowStatus : int {
  kRowNoUpdate = 0,     // "LessUpdateText"
  kRowNeedUpdate = 1,   // "NeedUpdateText"
  kRowNeedUpdate2 = 2,  // "NeedUpdateText"
  kRowDownloadWait = 3, // "DownloadWaitText"
  kRowDownloading = 4,  // "DownloadIngText", progress shown
  kRowDownloaded = 5,   // "DownloadOkText", done mark
  kRowUpdating = 6,     // "UpdateIngText", progress shown
  kRowUpToDate = 7,     // "UpdateOkText"
  kRowUpdateFailed = 8, // "UpdateFailText"
  // The service gave no usable answer: the row says so instead of claiming the item is
  // up to date.
  kRowNotChecked = 9, // "UpdateNotCheckedText"
};

// The language key a status shows, or "" for an unknown status.
std::string_view UpdateStatusTextKey(int status);

class CUpdateInfoListItemUI : public ui::CListContainerElementUI {
public:
  CUpdateInfoListItemUI();
  std::string_view GetClass() const override;
  void DoInit() override;
  void DoEvent(ui::TEventUI& event) override;

  void SetItemName(std::string name);
  void SetOldVersionText(std::string text);
  // An empty text hides "updateRev".
  void SetNewVersionText(std::string text);
  void SetDownloadPath(std::string path) { SetUserData(std::move(path)); }

  // Shows `status` (table in the settings window's description). Setting the status
  // the row has does nothing; an unknown status is refused. Returns whether it changed.
  bool SetStatus(int status);
  int GetStatus() const { return status_; }
  // The bar and "update_progress_value" ("<percent>%") show 0 to 100.
  void SetProgress(int percent);

  ui::COptionUI* GetOption() const { return option_; }
  bool IsOptionSelected() const;
  void SelectOption(bool selected, bool sendNotify);
  void EnableOption(bool enable);

  // The one-pixel frame in the list's hot colour: while the pointer is over the row and
  // its option is not selected.
  bool ShowsHotFrame() const;
  // Draws or drops the frame after the option changed by the user's hand.
  void RefreshHotFrame();

private:
  ui::CControlUI* Child(std::string_view name) const;

  ui::COptionUI* option_ = nullptr;
  int status_ = -1;
  bool built_ = false;
  bool hot_ = false;
};

} // namespace quorvex::windows
