/*
 * Checks the settings window CSetWnd: its update check against a LocalUpdateServer, the rows built
 * from the option entries, the stored date of the last check, when a close is allowed, the
 * language combo and DPI sizing. Options gives three entries and a data folder, and an empty base
 * URL leaves the window with no service to reach; OpenChecked opens the window and runs the loop
 * until the check is done, so rows and statuses are final when a test reads them. The last test
 * builds a bare paint manager to walk one CUpdateInfoListItemUI row through its statuses.
 */
#include "WindowsFixture.h"

#include "documents/JsonHelpers.h"
#include "platform/DebugOutput.h"
#include "ui/Combo.h"
#include "ui/List.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"
#include "ui/UiDriver.h"
#include "update/LocalUpdateServer.h"
#include "windows/CSetWnd.h"

#include <chrono>
#include <cstdlib>
#include <memory>

namespace quorvex::windows::test {
namespace {

using namespace std::chrono_literals;
using quorvex::test::LocalUpdateServer;
using quorvex::test::TempDir;

// Stands in for the main window and keeps the language messages it gets.
class LanguageOwner : public OwnerWindow {
public:
  std::vector<ui::WParam> languages;
  ui::LResult HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam,
                                  bool& handled) override {
    // Only kMsgSetLanguage is marked handled; any other message is reported as unhandled and
    // returns 0.
    handled = msg == kMsgSetLanguage;
    if (handled) {
      languages.push_back(wParam);
    }
    return 0;
  }
};

// Its version 0x0105 is shown as V0105 and sent as version=105, and its fields form app_key
// VIMOR_1_PJ20M41B_MS_3 in the first request body.
update::UpdateEntry Firmware() {
  return {1, 3, 0x0105, "VIMOR", "PJ20M41B", "MS", "Mouse", ""};
}
// Sent as app_key VIMOR_0_ALL_AP_0 with version=103; its row shows V1.0.3 as the installed
// version.
update::UpdateEntry Application() {
  return {0, 0, 103, "VIMOR", "ALL", "AP", "Quorvex", "V1.0.3"};
}
// Version 0: this is the entry that gets no row and no request.
update::UpdateEntry Absent() {
  return {1, 1, 0, "VIMOR", "PJ20K01", "KB", "Keyboard", ""};
}

class SetWndTest : public WindowsFixture {
protected:
  SetWndTest() {
    // Both spellings are set so that a proxy configured in the environment is not used for the
    // local server at 127.0.0.1.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
  }

  // An empty baseUrl means there is no service, which the first test expects to end as
  // kOverallNoService.
  SetWndOptions Options(std::string baseUrl = {}) {
    SetWndOptions o;
    o.mainWindow = owner.GetHWND();
    o.languageIndex = 0;
    o.languages = {"English", "简体中文"};
    o.entries = {Firmware(), Application(), Absent()};
    o.service.baseUrl = std::move(baseUrl);
    o.dataFolder = data.path();
    return o;
  }

  // Opens the window, lets "windowinit" start the check and runs until it is over.
  std::unique_ptr<CSetWnd> OpenChecked(SetWndOptions options) {
    auto wnd = std::make_unique<CSetWnd>(std::move(options));
    EXPECT_TRUE(wnd->Open(Context(), true));
    loop.RunUntil([&] { return wnd->IsCheckDone(); });
    return wnd;
  }

  std::string StoredDate() {
    const Json::Value doc = documents::ReadJsonDocument(data.File("updatetime.config"));
    const Json::Value* last = documents::JsonMember(doc, "updatelasttime");
    // Gives an empty text when the file or its updatelasttime member is missing.
    return last != nullptr ? documents::JsonToText(documents::JsonMember(*last, "value")) : "";
  }

  TempDir data;
  TempDir serverDir;
};

// Both rows must end kRowNotChecked with a disabled option and no offered version shown.
TEST_F(SetWndTest, WithoutTheServiceEveryRowShowsItsLocalDataAndThatItWasNotChecked) {
  auto wnd = OpenChecked(Options());
  ui::UiDriver driver(*wnd);
  // The entry that is not installed gets no row.
  ASSERT_EQ(wnd->GetRowCount(), 2);
  const char* names[] = {"Mouse", "Quorvex"};
  const char* versions[] = {"V0105", "V1.0.3"};
  for (int i = 0; i < 2; ++i) {
    CUpdateInfoListItemUI* row = wnd->GetRow(i);
    // No answer is no claim that the item is up to date.
    EXPECT_EQ(row->GetStatus(), kRowNotChecked);
    EXPECT_EQ(row->GetOption()->GetText(), names[i]);
    EXPECT_FALSE(row->GetOption()->IsEnabled());
    EXPECT_EQ(driver.Text("OldRev#" + std::to_string(i)), versions[i]);
    EXPECT_FALSE(driver.Shown("updateRev#" + std::to_string(i)));
    EXPECT_EQ(driver.Text("update_status_text#" + std::to_string(i)), "Not checked");
  }
  EXPECT_EQ(wnd->GetOverallStatus(), kOverallNoService);
  EXPECT_EQ(driver.Text("Update_Status_text"), "The update service could not be reached.");
  EXPECT_FALSE(driver.Shown("update_status_ring"));
  EXPECT_TRUE(driver.Shown("update_status_image"));
  EXPECT_FALSE(driver.Shown("update_fw_and_ap"));
  // The first start wrote today's date before checking.
  EXPECT_EQ(StoredDate(), TodayDateText());
}

TEST_F(SetWndTest, AFailedCheckDoesNotMoveTheLastCheckDate) {
  quorvex::test::WriteTextFile(data.File("updatetime.config"),
                               R"({"updatelasttime": {"value": "2020-1-2"}})");
  auto wnd = OpenChecked(Options());
  EXPECT_EQ(wnd->GetLastCheckDate(), "2020-1-2");
  EXPECT_EQ(StoredDate(), "2020-1-2");
}

TEST_F(SetWndTest, NothingNewerShowsTheDateOfThisCheckInTheCurrentLanguage) {
  LocalUpdateServer server(serverDir.path(), {});
  ASSERT_TRUE(server.Started());
  server.SetReply(R"({"version": "105", "version_name": "1.0.5", "name": "svc"})");
  quorvex::test::WriteTextFile(data.File("updatetime.config"),
                               R"({"updatelasttime": {"value": "2020-1-2"}})");
  SetWndOptions options = Options(server.BaseUrl());
  options.entries[1].version = 105; // the service's "105" is not newer for either entry
  auto wnd = OpenChecked(std::move(options));
  ui::UiDriver driver(*wnd);
  EXPECT_EQ(wnd->GetOverallStatus(), kOverallLatest);
  const std::string today = TodayDateText();
  EXPECT_EQ(StoredDate(), today);
  EXPECT_EQ(driver.Text("Update_Status_text"), "Everything is up to date. Last checked: " + today);
  // The service's own "name" is never shown.
  EXPECT_EQ(wnd->GetRow(0)->GetOption()->GetText(), "Mouse");
  // Two requests, one for each entry that has a row.
  EXPECT_EQ(server.Requests().size(), 2u);

  ASSERT_TRUE(resources.LoadLanguage("lan_cn.xml"));
  // Posting kMsgSetLanguage after loading the Chinese language file makes the window rebuild its
  // texts, the date line included, on the next pump.
  ASSERT_TRUE(wnd->PostMessage(kMsgSetLanguage));
  driver.Pump();
  EXPECT_EQ(driver.Text("Update_Status_text"), "已是最新版本。上次检查：" + today);
  EXPECT_EQ(driver.Text("update_status_text#0"), "已是最新");
}

TEST_F(SetWndTest, OfferedUpdatesAreChosenAndConfirmedRowsWaitForDownload) {
  LocalUpdateServer server(serverDir.path(), {});
  ASSERT_TRUE(server.Started());
  server.SetReply(R"({"version": "106", "version_name": "1.0.6", "name": "svc",
                      "path": "https://updates.invalid/fw.bin", "device_id": 3})");
  auto wnd = OpenChecked(Options(server.BaseUrl()));
  ui::UiDriver driver(*wnd);
  EXPECT_EQ(wnd->GetOverallStatus(), kOverallHasUpdate);
  ASSERT_EQ(wnd->GetRowCount(), 2);
  // Hexadecimal firmware: "V" and the service's text; the application: its version name.
  EXPECT_EQ(driver.Text("updateRev#0"), "V106");
  EXPECT_EQ(driver.Text("updateRev#1"), "1.0.6");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(wnd->GetRow(i)->GetStatus(), kRowNeedUpdate);
    EXPECT_TRUE(wnd->GetRow(i)->IsOptionSelected());
    EXPECT_EQ(wnd->GetRow(i)->GetUserData(), "https://updates.invalid/fw.bin");
  }
  EXPECT_TRUE(driver.Shown("update_fw_and_ap"));
  // The local download path is the data folder's UpdateData folder plus the row name and .exe.
  EXPECT_EQ(wnd->GetLocalPath(0), data.path() + "/UpdateData/Mouse.exe");

  // The user keeps only the firmware, and confirms.
  ASSERT_TRUE(driver.Click("check_name_select#1"));
  EXPECT_TRUE(driver.Enabled("update_fw_and_ap"));
  ASSERT_TRUE(driver.Click("update_fw_and_ap"));
  EXPECT_EQ(driver.Find("get_update_tab_layout")->As<ui::CTabLayoutUI>()->GetCurSel(), 1);
  ASSERT_TRUE(driver.Click("update_OK_btn"));
  // Only the row still selected when update_OK_btn was clicked waits for download; the unselected
  // row stays kRowNeedUpdate, its check box and the update button are disabled, and the tab layout
  // returns to page 0.
  EXPECT_EQ(wnd->GetRow(0)->GetStatus(), kRowDownloadWait);
  EXPECT_EQ(driver.Text("update_status_text#0"), "Waiting to download");
  EXPECT_EQ(wnd->GetRow(1)->GetStatus(), kRowNeedUpdate);
  EXPECT_FALSE(driver.Enabled("check_name_select#1"));
  EXPECT_FALSE(driver.Enabled("update_fw_and_ap"));
  EXPECT_EQ(driver.Find("get_update_tab_layout")->As<ui::CTabLayoutUI>()->GetCurSel(), 0);

  const auto bodies = server.Requests();
  ASSERT_EQ(bodies.size(), 2u);
  // The firmware's version goes out as 105, the hex digits of 0x0105, while the application sends
  // its decimal 103.
  EXPECT_NE(bodies[0].find("app_key=VIMOR_1_PJ20M41B_MS_3&version=105"), std::string::npos);
  EXPECT_NE(bodies[1].find("app_key=VIMOR_0_ALL_AP_0&version=103"), std::string::npos);
}

TEST_F(SetWndTest, TheWindowStaysOpenOnlyWhileARowTransfers) {
  struct Case {
    int status;
    bool staysOpen;
  };
  const Case cases[] = {{kRowDownloading, true}, {kRowUpdating, true},  {kRowDownloadWait, false},
                        {kRowDownloaded, false}, {kRowUpToDate, false}, {kRowUpdateFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    auto wnd = OpenChecked(Options());
    wnd->GetRow(1)->SetStatus(c.status);
    ui::UiDriver(*wnd).Click("closebtn");
    // Only kRowDownloading and kRowUpdating keep the window open after closebtn; every other
    // status lets it close.
    EXPECT_EQ(wnd->IsCreated(), c.staysOpen);
    if (c.staysOpen) {
      // The desktop's own close command always ends it.
      ASSERT_TRUE(wnd->PostMessage(kMsgSysCommand, kSysCommandClose));
      loop.ProcessPending();
      EXPECT_FALSE(wnd->IsCreated());
    }
  }
}

TEST_F(SetWndTest, ClosingDuringACheckCancelsTheTransferAtOnce) {
  LocalUpdateServer server(serverDir.path(), {true, {}, {}});
  ASSERT_TRUE(server.Started());
  SetWndOptions options = Options(server.BaseUrl());
  // Without the cancel the transfer would wait for an hour: the test would hang.
  options.service.http.connectTimeout = 1h;
  options.service.http.idleTimeout = 1h;
  platform::ScopedDebugCapture capture;
  CSetWnd wnd(std::move(options));
  ASSERT_TRUE(wnd.Open(Context(), true));
  loop.ProcessPending();
  ASSERT_TRUE(server.WaitForRequests(1, 30s));
  EXPECT_TRUE(wnd.IsCheckRunning());
  EXPECT_EQ(wnd.GetOverallStatus(), kOverallChecking);
  ASSERT_TRUE(ui::UiDriver(wnd).Click("closebtn"));
  EXPECT_FALSE(wnd.IsCreated());
  EXPECT_FALSE(wnd.IsCheckRunning());
  EXPECT_TRUE(capture.Contains("所有对象处于激发状态"));
  // Only one request reached the server, so the close stopped the check before the second entry
  // was sent.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(SetWndTest, TheLanguageComboTellsTheMainWindow) {
  LanguageOwner main;
  ASSERT_NE(main.Create(Context(), ui::kNoWindow, "main", 0, 0, 0, 1000, 640), ui::kNoWindow);
  SetWndOptions options = Options();
  options.mainWindow = main.GetHWND();
  options.languageIndex = 1;
  auto wnd = OpenChecked(std::move(options));
  ui::UiDriver driver(*wnd);
  // languageIndex 1 selects the second combo item before any user action.
  EXPECT_EQ(driver.CurSel("Language_combox_info"), 1);
  EXPECT_EQ(driver.Text("Language_combox_info"), "简体中文");
  ASSERT_TRUE(driver.SelectItem("Language_combox_info", 0));
  EXPECT_EQ(wnd->GetLanguageIndex(), 0);
  // Filling the combo announces the current language; the user's choice follows.
  EXPECT_EQ(main.languages, (std::vector<ui::WParam>{1, 0}));
}

TEST_F(SetWndTest, DpiAndPlacementBesideTheMainWindow) {
  struct Case {
    int dpi;
    int used;
  };
  for (const Case c : {Case{144, 144}, Case{100, 96}}) {
    SCOPED_TRACE(c.dpi);
    platform::ScopedDebugCapture capture;
    SetWndOptions options = Options();
    options.dpi = c.dpi;
    CSetWnd wnd(std::move(options));
    ASSERT_TRUE(wnd.Open(Context(), false));
    // 144 is used as given; 100 is not, so the window falls back to 96 and writes the DPI error to
    // debug output.
    EXPECT_EQ(capture.Contains("SET_WND DPI SET ERROR"), c.used != c.dpi);
    const ui::UiRect r = wnd.GetWindowRect();
    const ui::UiRect& m = owner.GetWindowRect();
    // Sizes scale from 630 × 500 at 96 DPI: at 144 the window is 945 × 750, its right edge 45
    // pixels left of the main window's and its top 90 pixels below the main window's top.
    EXPECT_EQ(r.Width(), 630 * c.used / 96);
    EXPECT_EQ(r.Height(), 500 * c.used / 96);
    EXPECT_EQ(r.right, m.right - 30 * c.used / 96);
    EXPECT_EQ(r.top, m.top + 60 * c.used / 96);
  }
}

TEST(UpdateInfoListItem, EachStatusShowsItsTextControlsAndColours) {
  struct Case {
    int status;
    const char* key;
    bool enabled;
    bool progress;
    bool done;
    ui::Argb text;
  };
  const Case cases[] = {
      {0, "LessUpdateText", false, false, false, 0xFFFFFFFF},
      {1, "NeedUpdateText", true, false, false, 0xFF0099FF},
      {2, "NeedUpdateText", true, false, false, 0xFF0099FF},
      {3, "DownloadWaitText", false, false, false, 0xFF0099FF},
      {4, "DownloadIngText", false, true, false, 0xFF0099FF},
      {5, "DownloadOkText", false, false, true, 0xFF0099FF},
      {6, "UpdateIngText", false, true, false, 0xFF0099FF},
      {7, "UpdateOkText", false, false, false, 0xFFFFFFFF},
      {8, "UpdateFailText", true, false, false, 0xFF0099FF},
      {9, "UpdateNotCheckedText", false, false, false, 0xFFFFFFFF},
  };
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  resources.SetResourcePath(quorvex::test::DataDir() + "/skin");
  ui::CPaintManagerUI pm(loop, resources);
  ui::CDialogBuilder builder;
  pm.AttachDialog(builder.CreateFromText(
      R"(<List name="device_update_list_info" itemhotbordercolor="#FF123456"/>)", nullptr, &pm));
  auto* list = pm.FindControlAs<ui::CListUI>("device_update_list_info");
  auto* row = list->Add(std::make_unique<CUpdateInfoListItemUI>());
  ASSERT_NE(row->GetOption(), nullptr);
  EXPECT_EQ(row->GetFixedHeight(), 40);
  ui::UiDriver driver(pm);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // A set reports true only on a change: the second set of the same status returns false.
    EXPECT_TRUE(row->SetStatus(c.status));
    EXPECT_FALSE(row->SetStatus(c.status));
    // Status texts are compared as raw language keys.
    EXPECT_EQ(driver.Find("update_status_text")->GetRawText(), c.key);
    EXPECT_EQ(row->GetOption()->IsEnabled(), c.enabled);
    EXPECT_EQ(driver.Find("update_status_ing")->IsVisible(), c.progress);
    EXPECT_EQ(driver.Find("update_status_ok")->IsVisible(), c.done);
    EXPECT_EQ(row->GetOption()->GetTextColor(), c.text);
  }
  // 10 is past the last status and is rejected.
  EXPECT_FALSE(row->SetStatus(10));
  row->SetProgress(40);
  // Progress is shown as a percent text.
  EXPECT_EQ(driver.Text("update_progress_value"), "40%");

  // The hot frame: pointer over the row while its option is not selected.
  row->SetStatus(kRowNeedUpdate);
  row->SetName("update_row");
  ASSERT_TRUE(driver.MouseEnter("update_row"));
  // While the pointer is over a row whose option is not selected it shows a 1-pixel frame in the
  // list's colour; selecting the option drops the frame to size 0.
  EXPECT_TRUE(row->ShowsHotFrame());
  EXPECT_EQ(*row->GetAttribute("bordersize"), "1");
  EXPECT_EQ(*row->GetAttribute("bordercolor"), "#FF123456");
  row->SelectOption(true, false);
  EXPECT_FALSE(row->ShowsHotFrame());
  EXPECT_EQ(*row->GetAttribute("bordersize"), "0");
}

} // namespace
} // namespace quorvex::windows::test
