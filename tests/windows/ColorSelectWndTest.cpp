/*
 * Checks the colour picker that ShowColorSelect opens: each test registers a WhenOpen callback
 * that reads and drives the open CColorSelectWnd, then calls Show, and checks what the callback
 * captured only after Show returns. Request points the picker at this test's own user folder,
 * where it reads and writes color_option_info.config, so UserDocument can read back what a run
 * left there. ParsePaletteColor, the hex reader for saved colours, is tested on its own.
 */
#include "WindowsFixture.h"

#include "documents/JsonHelpers.h"
#include "ui/Option.h"
#include "ui/UiDriver.h"
#include "windows/CColorSelectWnd.h"

namespace quorvex::windows::test {
namespace {

using quorvex::test::TempDir;

class ColorSelectWndTest : public WindowsFixture {
protected:
  // The default 0xFF102030 splits into red 0x10 = 16, green 0x20 = 32 and blue 0x30 = 48, the
  // texts the field test expects in its three edits.
  ColorSelectRequest Request(ui::Argb initial = 0xFF102030) {
    ColorSelectRequest r;
    r.initialColor = initial;
    r.userFolder = user.path();
    return r;
  }
  ColorSelectResult Show(ColorSelectRequest request) {
    return ShowColorSelect(Context(), owner.GetHWND(), std::move(request));
  }
  std::string UserFile() const { return user.File("color_option_info.config"); }
  Json::Value UserDocument() const { return documents::ReadJsonDocument(UserFile()); }

  TempDir user;
};

TEST_F(ColorSelectWndTest, AFirstRunCopiesTheShippedPaletteAndShowsItsCollectedColours) {
  // -2 is neither an index nor the -1 the damaged-file test accepts, so a callback that never ran
  // fails the checks below.
  int fixed = -2;
  int collect = -2;
  std::string slot0;
  ui::Argb slot1 = 0;
  WhenOpen<CColorSelectWnd>([&](CColorSelectWnd& picker) {
    fixed = picker.GetSelectedFixed();
    collect = picker.GetSelectedCollect();
    slot0 = picker.FindControl("collect_color_option_0")->GetUserData();
    slot1 = picker.FindControl("collect_color_option_1")->GetBkColor();
    picker.Close(0);
  });
  Show(Request());
  const Json::Value shipped = documents::ReadJsonDocument(quorvex::test::DataDir() +
                                                          "/DefaultData/color_option_info.config");
  ASSERT_TRUE(shipped.isObject());
  // The copy is compared as parsed JSON, so formatting may differ while every member must match
  // the shipped file.
  EXPECT_EQ(UserDocument(), shipped);
  EXPECT_EQ(fixed, 8);
  EXPECT_EQ(collect, 2);
  EXPECT_EQ(slot0, "1");
  EXPECT_EQ(slot1, 0xFFFF5A00u);
}

TEST_F(ColorSelectWndTest, ADamagedPaletteFileNeverBreaksThePicker) {
  // The cases are text that is not JSON, an empty file, a top-level array, members of the wrong
  // type with out-of-range selections, and collected entries whose colour is a number, has non-hex
  // digits or has eleven digits.
  const char* files[] = {
      "{ not json",
      "",
      "[1, 2, 3]",
      R"({"coloroptioninfo": {"palletDialogcollectcoloroption": "x",
          "palletDialogcoloroption_selectitem": 99,
          "palletDialogcollectcoloroption_selectitem": -4}})",
      R"({"coloroptioninfo": {"palletDialogcollectcoloroption": [{"color": 5, "UserData": 1},
          {"color": "GG00FF00", "UserData": "1"}, {"color": "FF00FF00123"}]}})",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    // Each case overwrites the same file, so the previous case's save is replaced and the picker
    // starts from this text alone.
    quorvex::test::WriteTextFile(UserFile(), text);
    int fixed = -2;
    WhenOpen<CColorSelectWnd>([&](CColorSelectWnd& picker) {
      fixed = picker.GetSelectedFixed();
      // A later save writes a well-formed document whatever was there.
      EXPECT_TRUE(ui::UiDriver(picker).Click("color_option_3"));
      picker.Close(0);
    });
    Show(Request());
    EXPECT_TRUE(fixed == -1 || fixed == 8) << fixed;
    const Json::Value doc = UserDocument();
    const Json::Value* info = documents::JsonMember(doc, "coloroptioninfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(documents::JsonIntMember(*info, "palletDialogcoloroption_selectitem"), 3);
    const Json::Value* list = documents::JsonMember(*info, "palletDialogcoloroption");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isArray());
    EXPECT_EQ(documents::JsonToText(documents::JsonMember((*list)[3], "color")), "FFFFD700");
  }
}

TEST_F(ColorSelectWndTest, TheFieldsClampToAByteAndEmptyFieldsCountAsZero) {
  std::vector<std::string> shown;
  ui::Argb clamped = 0;
  std::string g;
  ui::Argb empty = 0;
  WhenOpen<CColorSelectWnd>([&](CColorSelectWnd& picker) {
    ui::UiDriver driver(picker);
    shown = {driver.Text("color_edit_r"), driver.Text("color_edit_g"), driver.Text("color_edit_b")};
    // 300 does not fit a byte, so after the blur commits it the field reads 255 and the green byte
    // of the current colour becomes 0xFF: 0xFF102030 turns into 0xFF10FF30.
    ASSERT_TRUE(driver.ReplaceText("color_edit_g", "300"));
    driver.Blur();
    g = driver.Text("color_edit_g");
    clamped = picker.GetCurrentColor();
    for (const char* name : {"color_edit_r", "color_edit_g", "color_edit_b"}) {
      // Emptied fields count as 0 when committed, while alpha stays 0xFF, giving 0xFF000000.
      ASSERT_TRUE(driver.ReplaceText(name, ""));
    }
    driver.Blur();
    empty = picker.GetCurrentColor();
    driver.Click("okbtn");
  });
  const ColorSelectResult result = Show(Request(0xFF102030));
  EXPECT_EQ(shown, (std::vector<std::string>{"16", "32", "48"}));
  EXPECT_EQ(g, "255");
  EXPECT_EQ(clamped, 0xFF10FF30u);
  EXPECT_EQ(empty, 0xFF000000u);
  EXPECT_TRUE(result.confirmed());
  EXPECT_EQ(result.color, 0xFF000000u);
}

TEST_F(ColorSelectWndTest, AnEmptySlotOnlyBecomesTheTargetAndTheNextColourFillsIt) {
  ui::Argb afterSelect = 0;
  int target = -1;
  std::string filled;
  ui::Argb slotColor = 0;
  ui::Argb fromSlot = 0;
  std::string edits;
  WhenOpen<CColorSelectWnd>([&](CColorSelectWnd& picker) {
    ui::UiDriver driver(picker);
    // An empty slot gives no colour back: the current colour stays the initial 0xFF102030 and slot
    // 5 only becomes the target for the next colour.
    ASSERT_TRUE(driver.Click("collect_color_option_5"));
    afterSelect = picker.GetCurrentColor();
    target = picker.GetSelectedCollect();
    // A colour picked from the Pallet control goes into the target slot, which then carries user
    // data "1" and the colour as its background.
    ASSERT_TRUE(driver.PickColor("Pallet", 0xFF336699));
    filled = picker.FindControl("collect_color_option_5")->GetUserData();
    slotColor = picker.FindControl("collect_color_option_5")->GetBkColor();
    // A filled slot gives its colour back.
    ASSERT_TRUE(driver.Click("collect_color_option_0"));
    // Slot 0 holds 0xFF0099FF, so the edits show 0x00 = 0, 0x99 = 153 and 0xFF = 255.
    fromSlot = picker.GetCurrentColor();
    edits = driver.Text("color_edit_r") + "," + driver.Text("color_edit_g") + "," +
            driver.Text("color_edit_b");
    driver.Click("closebtn");
  });
  const ColorSelectResult result = Show(Request(0xFF102030));
  EXPECT_EQ(afterSelect, 0xFF102030u);
  EXPECT_EQ(target, 5);
  EXPECT_EQ(filled, "1");
  EXPECT_EQ(slotColor, 0xFF336699u);
  EXPECT_EQ(fromSlot, 0xFF0099FFu);
  EXPECT_EQ(edits, "0,153,255");
  EXPECT_FALSE(result.confirmed());
  // The collected colour is there next time.
  const Json::Value doc = UserDocument();
  const Json::Value* info = documents::JsonMember(doc, "coloroptioninfo");
  ASSERT_NE(info, nullptr);
  const Json::Value& slot = (*documents::JsonMember(*info, "palletDialogcollectcoloroption"))[5];
  EXPECT_EQ(documents::JsonToText(documents::JsonMember(slot, "color")), "FF336699");
  EXPECT_EQ(documents::JsonToText(documents::JsonMember(slot, "UserData")), "1");
}

TEST_F(ColorSelectWndTest, SevenColourOnlyWhereTheCallerAllowsIt) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    bool shown = !allowed;
    bool seven = false;
    std::string image;
    bool afterPick = true;
    WhenOpen<CColorSelectWnd>([&](CColorSelectWnd& picker) {
      ui::UiDriver driver(picker);
      shown = driver.Shown("7color");
      if (allowed) {
        // Turning seven-colour on swaps the preview button to an image; picking fixed colour 0
        // turns it off again, so the second click on 7color is what leaves it on for the result.
        ASSERT_TRUE(driver.Click("7color"));
        seven = picker.IsSevenColor();
        image = picker.FindControl("color_show_btn")->GetBkImage();
        ASSERT_TRUE(driver.Click("color_option_0"));
        afterPick = picker.IsSevenColor();
        ASSERT_TRUE(driver.Click("7color"));
      }
      driver.Click("okbtn");
    });
    ColorSelectRequest request = Request();
    request.allowSevenColor = allowed;
    ColorSelectResult reported;
    request.onClosed = [&](const ColorSelectResult& r) { reported = r; };
    const ColorSelectResult result = Show(std::move(request));
    EXPECT_EQ(shown, allowed);
    EXPECT_EQ(result.code, kColorConfirmed);
    EXPECT_EQ(reported.code, kColorConfirmed);
    EXPECT_EQ(result.sevenColor, allowed);
    if (allowed) {
      EXPECT_TRUE(seven);
      EXPECT_EQ(image, "common/base1.png");
      EXPECT_FALSE(afterPick);
      EXPECT_EQ(result.color, 0xFFFF0000u);
    } else {
      EXPECT_EQ(result.color, 0xFF102030u);
    }
  }
}

// Accepts one to eight hex digits of either case with no prefix; a short text is not padded with
// alpha, so "ff" gives 0xFF, while empty text, nine digits and a 0x prefix give no value.
TEST(PaletteColor, ReadsOneToEightHexDigits) {
  EXPECT_EQ(ParsePaletteColor("FF0099FF"), 0xFF0099FFu);
  EXPECT_EQ(ParsePaletteColor("ff"), 0xFFu);
  EXPECT_EQ(ParsePaletteColor(""), std::nullopt);
  EXPECT_EQ(ParsePaletteColor("FF0099FF0"), std::nullopt);
  EXPECT_EQ(ParsePaletteColor("0x12"), std::nullopt);
}

} // namespace
} // namespace quorvex::windows::test
