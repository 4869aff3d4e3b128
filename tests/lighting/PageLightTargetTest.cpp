// A device page as the preview worker and synchronised lighting see it.

#include "lighting/PageLightTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::lighting {
namespace {

class PageLightTargetTest : public ::testing::Test {
protected:
  PageLightTargetTest() {
    page.SetDeviceType(1, 0);
    page.SetLedCount(4);
  }
  void Mode(int mode) {
    documents::LightInfo info;
    info.selectItem = static_cast<std::uint8_t>(mode);
    const auto words = devices::LightInfoWords(info);
    page.SetLightInfo(words[0], words[1], words[2], words[3]);
  }

  devices::CQuorvexUSBDevice page;
};

TEST_F(PageLightTargetTest, WorksOnlyForAnOpenPageOnScreenOrAHostDrivenMode) {
  CPageLightTarget target(page);
  Mode(5);
  target.Publish();
  EXPECT_FALSE(target.ReadLightState().ready); // channel closed
  page.GetChannel().setOpen(true);
  EXPECT_TRUE(target.ReadLightState().ready);
  target.SetShown(false);
  EXPECT_FALSE(target.ReadLightState().ready);
  // The music mode's frames go to the keyboard: its preview runs unseen.
  Mode(29);
  EXPECT_FALSE(target.ReadLightState().ready); // not published yet
  target.Publish();
  EXPECT_EQ(target.ReadLightState().params.selectItem, 29);
  EXPECT_TRUE(target.ReadLightState().ready);
  page.GetChannel().setOpen(false);
}

TEST_F(PageLightTargetTest, FramesAndSharedColoursLandInThePagesLeds) {
  CPageLightTarget target(page);
  std::vector<LedColour> frame(4);
  frame[2] = {10, 20, 30, 40, 1};
  target.WriteFrame(frame);
  EXPECT_EQ(page.GetLedColour(2).first, 0x281E140Au);
  EXPECT_EQ(page.GetLedColour(2).second, 1u);

  target.SetSynchronised(true);
  EXPECT_TRUE(target.ReadLightState().synchronised);
  target.FillLeds(ColourWord(1, 2, 3, 255));
  for (int led = 0; led < 4; ++led) {
    EXPECT_EQ(page.GetLedColour(led).first, ColourWord(1, 2, 3, 255)) << led;
    EXPECT_EQ(page.GetLedColour(led).second, 0u) << led; // the custom flag goes
  }
}

} // namespace
} // namespace quorvex::lighting
