/*
 * Checks the audio style window that ShowMusicWindow opens over a fixture record of four named
 * styles, each with three levels, and whose outcome comes back as a MusicWndResult. Tests drive
 * the open MusicWnd from a WhenOpen callback, then check the returned code and record: OK returns
 * the edits, closebtn returns the record unchanged, a second open while one is showing is refused,
 * and the DPI scales the window.
 */
#include "WindowsFixture.h"

#include "ui/Progress.h"
#include "ui/UiDriver.h"
#include "windows/MusicWnd.h"

#include <chrono>

namespace quorvex::windows::test {
namespace {

class MusicWndTest : public WindowsFixture {
protected:
  MusicWndTest() {
    // style is a zero-based index: 1 selects the second tab, audio_select_tab2, whose sliders show
    // levels[1] = {4, 5, 6}.
    record.style = 1;
    record.names = {"Calm", "Party", "Rock", "Jazz"};
    record.levels = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}};
  }
  MusicWndResult Show(int dpi = 96) {
    return ShowMusicWindow(Context(), owner.GetHWND(), record, dpi);
  }
  headset::AudioStyleRecord record;
};

TEST_F(MusicWndTest, ShowsTheRecordAndReturnsTheEditsOnOk) {
  std::vector<int> shown;
  WhenOpen<MusicWnd>([&](MusicWnd& wnd) {
    ui::UiDriver driver(wnd);
    EXPECT_TRUE(driver.Selected("audio_select_tab2"));
    EXPECT_EQ(driver.Text("audio_edit_name3"), "Rock");
    shown = {driver.Value("audio_r_slider"), driver.Value("audio_g_slider"),
             driver.Value("audio_b_slider")};
    // Another style: the sliders follow it, and a move changes that style only.
    EXPECT_TRUE(driver.Click("audio_select_tab4"));
    EXPECT_EQ(driver.Value("audio_g_slider"), 0);
    EXPECT_TRUE(driver.SetValue("audio_g_slider", 7));
    EXPECT_TRUE(driver.SetValue("audio_b_slider", 9));
    EXPECT_TRUE(driver.ReplaceText("audio_edit_name4", "Blues"));
    driver.Blur();
    // An emptied name becomes the default name of its style.
    EXPECT_TRUE(driver.ReplaceText("audio_edit_name1", ""));
    driver.Blur();
    EXPECT_EQ(driver.Text("audio_edit_name1"), "Group 1");
    EXPECT_TRUE(driver.Click("okbtn"));
  });
  const MusicWndResult result = Show();
  EXPECT_EQ(shown, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(result.code, kMusicConfirmed);
  // Clicking audio_select_tab4 made index 3 the style; its red level stays 0 while green and blue
  // take 7 and 9, and the second style's levels are untouched.
  EXPECT_EQ(result.record.style, 3);
  EXPECT_EQ(result.record.names, (std::array<std::string, 4>{"Group 1", "Party", "Rock", "Blues"}));
  EXPECT_EQ(result.record.levels[3], (std::array<std::uint8_t, 3>{0, 7, 9}));
  EXPECT_EQ(result.record.levels[1], record.levels[1]);
}

TEST_F(MusicWndTest, CloseKeepsTheRecordAndOnlyOneOpensAtATime) {
  ScopedFakeDesktop fake;
  int second = 0;
  WhenOpen<MusicWnd>([&](MusicWnd& wnd) {
    ui::UiDriver driver(wnd);
    EXPECT_TRUE(driver.SetValue("audio_r_slider", 9));
    // A second Show while this window is open is refused with code -1.
    second = Show().code;
    EXPECT_TRUE(driver.Click("closebtn"));
  });
  const MusicWndResult result = Show();
  EXPECT_EQ(result.code, kMusicCancelled);
  EXPECT_EQ(result.record, record);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(MusicWnd::Current(), nullptr);
}

TEST_F(MusicWndTest, SizeRangeDpiAndChineseDefaultNames) {
  ASSERT_TRUE(resources.LoadLanguage("lan_cn.xml"));
  ui::UiRect rect;
  int max = 0;
  std::string name;
  bool timerLeft = true;
  WhenOpen<MusicWnd>([&](MusicWnd& wnd) {
    ui::UiDriver driver(wnd);
    rect = wnd.GetWindowRect();
    max = dynamic_cast<ui::CProgressUI*>(driver.Find("audio_b_slider"))->GetMaxValue();
    driver.ReplaceText("audio_edit_name2", "");
    driver.Blur();
    name = driver.Text("audio_edit_name2");
    wnd.SetTimer(1, 100);
    clock.Advance(std::chrono::milliseconds(150));
    loop.ProcessPending();
    // After 150 ms of virtual time and one pass of the loop no timer is left pending, so the 100
    // ms timer 1 does not stay armed.
    timerLeft = loop.NextTimerDue().has_value();
    wnd.Close(0);
  });
  Show(144);
  EXPECT_EQ(rect.Width(), 554); // 369 x 1.5, rounded
  EXPECT_EQ(rect.Height(), 414);
  EXPECT_EQ(max, 9);
  EXPECT_EQ(name, "第二组");
  EXPECT_FALSE(timerLeft);
}

} // namespace
} // namespace quorvex::windows::test
