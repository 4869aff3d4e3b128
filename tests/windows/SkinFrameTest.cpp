/*
 * Tests for the skin picker popup, the skin change broadcast and the INI helpers. Each fixture
 * test routes file dialogs through a scripted desktop and records every announced skin change. It
 * also points the frame at a temporary INI file and the user data folder at a temporary directory.
 * Each frame test shows the popup under the button, clicks named controls through a UiDriver, then
 * checks the announcements and the INI text. The free tests build a paint manager, an observer or
 * an INI file directly.
 */
#include "WindowsFixture.h"

#include "ui/DialogBuilder.h"
#include "ui/UiDriver.h"
#include "windows/CSkinFrame.h"
#include "windows/IniFile.h"

#include <optional>

namespace quorvex::windows::test {
namespace {

using quorvex::test::TempDir;

// Keeps every announced change in arrival order and answers 1, so tests can check both the count
// and the content of each broadcast.
class RecordingReceiver : public SkinChangeReceiver {
public:
  std::vector<SkinChangedParam> seen;
  int Receive(SkinChangedParam param) override {
    seen.push_back(param);
    return 1;
  }
};

// A desktop whose file dialog answers with a chosen path (nullopt: cancelled).
class AnsweringDesktop : public FakeDesktop {
public:
  std::optional<std::string> answer;
  std::vector<ui::FileFilter> filters;
  std::optional<std::string> OpenFileDialog(ui::WindowHandle, std::string_view,
                                            const std::vector<ui::FileFilter>& f,
                                            std::string_view) override {
    // Only the filters of the latest dialog are kept, which is what the filter checks after the
    // loop read.
    filters = f;
    return answer;
  }
};

class SkinFrameTest : public WindowsFixture {
protected:
  // The previous desktop services are saved before the replacement, so the destructor can put them
  // back. XDG_DATA_HOME points into the temp directory, so copied custom pictures land where the
  // custom picture test looks for them.
  SkinFrameTest() {
    previous_ = ui::GetDesktopServices();
    ui::SetDesktopServices(&desktop);
    GetSkinChangeObserver().AddReceiver(&receiver);
    frame.SetIniPath(ini);
    ::setenv("XDG_DATA_HOME", config.File("data").c_str(), 1);
  }
  ~SkinFrameTest() override {
    ::unsetenv("XDG_DATA_HOME");
    frame.DestroyWindow();
    ui::SetDesktopServices(previous_);
  }

  // The main window's skin button, 40 x 32 at 700,8 of its client area.
  ui::CControlUI button;
  AnsweringDesktop desktop;
  RecordingReceiver receiver;
  TempDir config;
  // The initializer reads config, so config must be declared above this member.
  std::string ini = config.File("main.ini");
  CSkinFrame frame;

private:
  ui::IDesktopServices* previous_ = nullptr;
};

TEST_F(SkinFrameTest, ImagesAreAnnouncedAndRememberedColoursOnlyAnnounced) {
  // Lines of other sections and keys stay as they were.
  quorvex::test::WriteTextFile(ini, "[OTHER]\nKEY=1\n\n[SKINIMAGE]\nIMAGE=old.png\nNOTE=x\n");
  // The INI starts with an unrelated section and an extra key, to prove writes touch only IMAGE
  // and FLAGS.
  ASSERT_TRUE(frame.ShowUnder(Context(), owner.GetHWND(), &button));
  ui::UiDriver driver(frame);

  ASSERT_TRUE(driver.Click("skin_image_btn#1"));
  ASSERT_EQ(receiver.seen.size(), 1u);
  EXPECT_FALSE(receiver.seen[0].bColor);
  EXPECT_EQ(receiver.seen[0].bgimage, "image/windows/skins/bg_ember.svg");
  const std::string afterImage = quorvex::test::ReadTextFile(ini);
  EXPECT_EQ(afterImage, "[OTHER]\nKEY=1\n\n[SKINIMAGE]\nIMAGE=image/windows/skins/bg_ember.svg\n"
                        "NOTE=x\nFLAGS=1\n");

  ASSERT_TRUE(driver.Click("skin_color"));
  ASSERT_TRUE(driver.Click("skin_color_btn#2"));
  ASSERT_EQ(receiver.seen.size(), 2u);
  EXPECT_TRUE(receiver.seen[1].bColor);
  EXPECT_EQ(receiver.seen[1].bkcolor, 0xFF1E1333u);
  // A colour choice is broadcast but leaves the INI byte for byte as the image choice wrote it.
  EXPECT_EQ(quorvex::test::ReadTextFile(ini), afterImage);

  ASSERT_TRUE(driver.Click("skin_image"));
  ASSERT_TRUE(driver.Click("skin_reset"));
  EXPECT_EQ(receiver.seen.back().bgimage, "common/background.png");
  // Lower-case section and key names find the same entries, so lookups ignore case.
  EXPECT_EQ(ReadIniString(ini, "skinimage", "flags"), "0");
  EXPECT_EQ(ReadIniString(ini, "SKINIMAGE", "IMAGE"), "common/background.png");
}

TEST_F(SkinFrameTest, ACustomPictureMustBeAPngAndIsNotRemembered) {
  TempDir files;
  quorvex::test::WriteTextFile(files.File("fake.png"), "not a picture");
  const std::string png = quorvex::test::DataDir() + "/skin/common/base1.png";
  struct Case {
    std::optional<std::string> answer;
    bool announced;
  };
  // The dialog is cancelled, then returns a .png whose content is not a picture, then a directory,
  // then a real PNG. Only the last case is announced.
  const Case cases[] = {
      {std::nullopt, false}, {files.File("fake.png"), false}, {files.path(), false}, {png, true}};
  ASSERT_TRUE(frame.ShowUnder(Context(), owner.GetHWND(), &button));
  ui::UiDriver driver(frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("cancel"));
    // Cleared per case, so the size check counts only this click's broadcasts.
    receiver.seen.clear();
    desktop.answer = c.answer;
    ASSERT_TRUE(driver.Click("skin_Custom"));
    ASSERT_EQ(receiver.seen.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      // The window shows a copy kept in the user's data folder.
      const std::string& shown = receiver.seen[0].bgimage;
      // rfind with position 0 returning 0 means the path starts with the data folder.
      EXPECT_EQ(shown.rfind(config.File("data") + "/", 0), 0u) << shown;
      EXPECT_EQ(quorvex::test::ReadTextFile(shown), quorvex::test::ReadTextFile(png));
    }
  }
  ASSERT_EQ(desktop.filters.size(), 2u);
  EXPECT_EQ(desktop.filters[0].pattern, "*.png");
  // Even the accepted picture leaves no IMAGE key behind.
  EXPECT_FALSE(ReadIniString(ini, "SKINIMAGE", "IMAGE").has_value());
}

TEST_F(SkinFrameTest, ItHangsUnderTheButtonAndGoesAwayWhenLeft) {
  button.SetPos({700, 8, 740, 40});
  ASSERT_TRUE(frame.ShowUnder(Context(), owner.GetHWND(), &button, 144));
  const ui::UiRect& m = owner.GetWindowRect();
  const ui::UiRect r = frame.GetWindowRect();
  // The button spans 700 to 740 by 8 to 40, so the popup's right edge meets the button's right
  // edge and its top meets the button's bottom. At 144 dpi the 320-pixel width becomes 480.
  EXPECT_EQ(r.right, m.left + 740);
  EXPECT_EQ(r.top, m.top + 40);
  EXPECT_EQ(r.Width(), 320 * 144 / 96);
  EXPECT_TRUE(frame.IsWindowVisible());
  EXPECT_EQ(frame.GetWindowClassName(), "UISkinFrame");

  // The activate message is posted, so the popup is torn down only once the loop runs pending
  // messages.
  ASSERT_TRUE(frame.PostMessage(ui::kMsgActivate, 0));
  loop.ProcessPending();
  EXPECT_FALSE(frame.IsCreated());
  // The next click builds it again.
  ASSERT_TRUE(frame.ShowUnder(Context(), owner.GetHWND(), &button));
  EXPECT_TRUE(ui::UiDriver(frame).Click("skin_image_btn"));
  EXPECT_EQ(receiver.seen.size(), 1u);
}

TEST(SkinChange, TheMainWindowsRootTakesTheBackgroundAndASkinWithoutRootIgnoresIt) {
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  for (const char* skin : {R"(<VerticalLayout name="root" bkcolor="#FF121417"/>)",
                           R"(<VerticalLayout name="main_root" bkcolor="#FF121417"/>)"}) {
    SCOPED_TRACE(skin);
    ui::CPaintManagerUI pm(loop, resources);
    ui::CDialogBuilder builder;
    pm.AttachDialog(builder.CreateFromText(skin, nullptr, &pm));
    ui::CControlUI* root = pm.GetRoot();
    // The first skin names its root "root" and the second does not, so hasRoot selects which
    // expectations apply.
    const bool hasRoot = pm.FindControl("root") != nullptr;
    EXPECT_EQ(ApplySkinChange(pm, {false, 0, "image/windows/skins/bg_forest.svg"}), 1);
    EXPECT_EQ(root->GetBkImage(), hasRoot ? "image/windows/skins/bg_forest.svg" : "");
    // A background image clears the root's colour. A skin without a control named "root" keeps its
    // colour, yet both calls still return 1.
    EXPECT_EQ(root->GetBkColor(), hasRoot ? 0u : 0xFF121417u);
    EXPECT_EQ(ApplySkinChange(pm, {true, 0xFF0B1A2E, {}}), 1);
    EXPECT_EQ(root->GetBkImage(), "");
    EXPECT_EQ(root->GetBkColor(), hasRoot ? 0xFF0B1A2Eu : 0xFF121417u);
  }
}

TEST(SkinChange, ReceiversAreCalledInOrderAndLeaveWhenDestroyed) {
  SkinChangeObserver observer;
  RecordingReceiver first;
  std::vector<int> order;
  struct Ordered : SkinChangeReceiver {
    std::vector<int>* order;
    int id;
    Ordered(std::vector<int>* o, int i) : order(o), id(i) {}
    int Receive(SkinChangedParam) override {
      order->push_back(id);
      return 1;
    }
  };
  Ordered a(&order, 1);
  observer.AddReceiver(&a);
  {
    Ordered b(&order, 2);
    observer.AddReceiver(&b);
    // The second add of the same receiver is ignored, which the count of 2 confirms.
    observer.AddReceiver(&b); // once only
    observer.Broadcast({true, 1, {}});
    EXPECT_EQ(observer.ReceiverCount(), 2u);
  }
  // Leaving the scope destroyed b, which removed itself from the observer.
  EXPECT_EQ(observer.ReceiverCount(), 1u);
  observer.Broadcast({true, 2, {}});
  // The first broadcast reached a then b in registration order, and the second reached only a.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
  observer.RemoveReceiver(&a);
  observer.Broadcast({true, 3, {}});
  EXPECT_EQ(order.size(), 3u);
}

TEST(IniFile, RefusesValuesThatWouldBreakTheFile) {
  TempDir dir;
  const std::string path = dir.File("main.ini");
  // A newline could inject a new line into the file, and a ']' could end the section header early,
  // so both writes are refused.
  EXPECT_FALSE(WriteIniString(path, "SKINIMAGE", "IMAGE", "a\nFLAGS=1"));
  EXPECT_FALSE(WriteIniString(path, "SKIN]", "IMAGE", "a"));
  EXPECT_TRUE(WriteIniString(path, "SKINIMAGE", "IMAGE", "a b=c"));
  EXPECT_EQ(ReadIniString(path, "SKINIMAGE", "IMAGE"), "a b=c");
}

} // namespace
} // namespace quorvex::windows::test
