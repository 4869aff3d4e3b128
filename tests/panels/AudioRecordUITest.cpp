#include "panels/CAudioRecordUI.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::panels {
namespace {

TEST(AudioRecordUI, OneBarEveryTwoPixelsScaledToTheHeightAndKeptInside) {
  CAudioRecordUI view;
  view.SetPos({10, 20, 20, 120}); // 10 wide: five bars
  const std::vector<std::int32_t> levels = {0, 4096, 8192, 9000, -5, 8192};
  view.SetLevels(levels);
  using Bar = CAudioRecordUI::Bar;
  EXPECT_EQ(view.GetBars(), (std::vector<Bar>{{10, 120, 119},
                                              {12, 70, 119},
                                              {14, 20, 119},
                                              {16, 20, 119}, // above full scale: at the top
                                              {18, 120, 119}}));
  EXPECT_EQ(view.GetBarColor(), 0xFF000000u);
  EXPECT_TRUE(view.SetAttribute("barcolor", "#FF0099FF"));
  EXPECT_EQ(view.GetBarColor(), 0xFF0099FFu);
  EXPECT_EQ(view.GetClass(), "AudioRecord");

  // More than 500 levels are cut; a wide control draws at most 500 bars.
  view.SetPos({0, 0, 2000, 10});
  view.SetLevelBytes(std::vector<std::uint8_t>(4 * 600 + 3, 0));
  EXPECT_EQ(view.GetBars().size(), 500u);
  view.SetPos({0, 0, 0, 10});
  EXPECT_TRUE(view.GetBars().empty());
}

} // namespace
} // namespace quorvex::panels
