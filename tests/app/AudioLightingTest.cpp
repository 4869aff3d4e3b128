/*
 * Tests AudioLighting against a recording peer link. The tests cover capture blocks reaching a
 * keyboard page, the level view's refresh on every third block, the colour-slider commands and
 * labels, and audio-tab colours written to the page profile. They also cover style choice that
 * persists and sends its colour, and starting and stopping a capture program. RecordingPeers logs
 * broadcasts of the audio capture message and every copy-data send, and the tests check those logs
 * afterwards. Each test gets a fresh temporary user folder, and the default folder points at the
 * shipped test data.
 */
#include "app/AudioLighting.h"

#include "app/AppMessages.h"
#include "devices/CQuorvexKeyboardDevice.h"
#include "panels/CAudioRecordUI.h"
#include "platform/PeerLink.h"
#include "platform/clock/VirtualClock.h"
#include "support/TestSupport.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Label.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace quorvex::app {
namespace {

class RecordingPeers : public platform::IPeerLink {
public:
  // The (w, l) pairs of each audio capture broadcast, in the order sent.
  std::vector<std::pair<std::int64_t, std::int64_t>> commands;
  // Each copy-data send, as target, kind and payload bytes.
  std::vector<std::tuple<std::string, std::uint32_t, std::vector<std::uint8_t>>> copies;
  void Broadcast(std::string_view message, std::int64_t w, std::int64_t l) override {
    // Broadcasts under any other message name are dropped.
    if (message == kMsgNameAudioCapture) {
      commands.emplace_back(w, l);
    }
  }
  bool SendCopyData(std::string_view target, std::uint32_t kind,
                    std::span<const std::uint8_t> data) override {
    copies.emplace_back(std::string(target), kind,
                        std::vector<std::uint8_t>(data.begin(), data.end()));
    // Every send reports success, so no code path sees a failure.
    return true;
  }
};

// A 2000-byte block of 500 32-bit samples, each equal to level, in host byte order.
std::vector<std::uint8_t> Levels(std::int32_t level) {
  std::vector<std::uint8_t> bytes(2000);
  for (std::size_t i = 0; i < 500; ++i) {
    std::memcpy(&bytes[4 * i], &level, 4);
  }
  return bytes;
}

class AudioLightingTest : public ::testing::Test {
protected:
  AudioLightingOptions Options() {
    AudioLightingOptions options;
    options.peers = &peers;
    options.userFolder = user.path();
    options.defaultFolder = quorvex::test::DataDir() + "/DefaultData";
    return options;
  }
  quorvex::test::TempDir user;
  RecordingPeers peers;
};

TEST_F(AudioLightingTest, BlocksReachTheFirstKeyboardPageAndStartARipple) {
  AudioLighting audio(Options());
  devices::CQuorvexKeyboardDevice page;
  page.SetLightInfo(29, 0, 0, 0);
  page.SetLightColours(2, 0, 0);
  std::vector<int> ripples;
  page.SetRippleHook([&ripples](int led) { ripples.push_back(led); });
  // Levels jumping between 0 and 3000 give means of 3000; each hand-on adds 5 to the
  // page's total, so the 15th hand-on (the 45th block) passes 71.
  for (int block = 0; block < 44; ++block) {
    audio.OnCaptureData(1, Levels(block % 2 == 0 ? 3000 : 0), &page);
  }
  EXPECT_TRUE(ripples.empty());
  // The 45th block, at 3000, triggers exactly one ripple, at LED 51.
  audio.OnCaptureData(1, Levels(3000), &page);
  EXPECT_EQ(ripples, std::vector<int>{51});
  EXPECT_EQ(page.AudioLevels()[24], 3000);

  // A kind 2 block holds six 32-bit band values, 1 to 6 when read little-endian.
  const std::vector<std::uint8_t> bands = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                           4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0};
  audio.OnCaptureData(2, bands, &page);
  EXPECT_EQ(page.AudioBands(), (std::array<std::int32_t, 6>{1, 2, 3, 4, 5, 6}));
  audio.OnCaptureData(2, bands, nullptr); // no keyboard: nothing to hand on, no crash
}

TEST_F(AudioLightingTest, TheLevelViewDrawsEveryThirdBlockWhileItAndThePictureAreShown) {
  AudioLighting audio(Options());
  devices::CQuorvexKeyboardDevice page;
  auto* view = page.Add(std::make_unique<panels::CAudioRecordUI>());
  view->SetName("audio_record_view");
  // Feeds three equal blocks, enough for one redraw, and returns the view's first level.
  const auto feed = [&](std::int32_t level) {
    for (int i = 0; i < 3; ++i) {
      audio.OnCaptureData(1, Levels(level), &page);
    }
    return view->GetLevels()[0];
  };
  EXPECT_EQ(feed(1000), 1000);
  view->SetVisible(false); // not in a music mode: the view keeps what it had
  EXPECT_EQ(feed(2000), 1000);
  view->SetVisible(true);
  page.SetPictureShown(false); // window hidden or another page in front
  EXPECT_EQ(feed(3000), 1000);
  page.SetPictureShown(true);
  EXPECT_EQ(feed(4000), 4000);
}

TEST_F(AudioLightingTest, ColourSlidersGoToTheCaptureProgramAndTheirLabels) {
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  ui::CPaintManagerUI pm(loop, resources);
  auto root = std::make_unique<ui::CContainerUI>();
  // Only the R and G sliders get labels, so the B slider updates no label.
  for (const char* name : {"R_light_label", "G_light_label"}) {
    root->Add(std::make_unique<ui::CLabelUI>())->SetName(name);
  }
  pm.AttachDialog(std::move(root));
  AudioLighting audio(Options());
  EXPECT_TRUE(audio.OnLightSlider(pm, "R_light_slider", 200));
  EXPECT_TRUE(audio.OnLightSlider(pm, "G_light_slider", 0));
  EXPECT_TRUE(audio.OnLightSlider(pm, "B_light_slider", 9)); // no label: the command only
  // Names without a known colour prefix are not handled and send no command.
  EXPECT_FALSE(audio.OnLightSlider(pm, "deng_light_slider", 9));
  EXPECT_EQ(pm.FindControl("R_light_label")->GetText(), "R 200");
  EXPECT_EQ(pm.FindControl("G_light_label")->GetText(), "G 0");
  // R, G and B send commands 6, 7 and 8 with the slider value as l.
  EXPECT_EQ(peers.commands,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{6, 200}, {7, 0}, {8, 9}}));
}

TEST_F(AudioLightingTest, AudioTabColoursChangeTheCurrentPagesProfile) {
  AudioLighting audio(Options());
  devices::CQuorvexKeyboardDevice page;
  ui::CButtonUI option;
  option.SetName("audiocolor_option_3");
  // The colour's red byte 0x10 and blue byte 0x30 become the foreground red and blue.
  option.SetBkColor(0xFF102030);
  ui::CCheckBoxUI seven;
  seven.SetName("deng_7audiocolor_check");
  auto notify = [](const char* type, ui::CControlUI& sender) {
    ui::TNotifyUI msg;
    msg.type = type;
    msg.sender = &sender;
    return msg;
  };
  EXPECT_TRUE(audio.OnAudioColourNotify(notify("click", option), &page));
  documents::AudioLightRecord record = page.ProfileDocument()->ReadAudioLight();
  EXPECT_EQ(record.fgRed, 0x10);
  EXPECT_EQ(record.fgBlue, 0x30);
  EXPECT_TRUE(audio.OnAudioColourNotify(notify("selectchanged", seven), &page));
  // The typed "300" in channel 1 is stored as green 255.
  EXPECT_TRUE(audio.OnAudioColourTyped(&page, 1, "300"));
  record = page.ProfileDocument()->ReadAudioLight();
  EXPECT_EQ(record.sevenColorFlags, 1);
  EXPECT_EQ(record.bkGreen, 255);
  EXPECT_EQ(record.fgRed, 0); // cleared with the seven-colour background
  // A click on the seven-colour checkbox is not handled; only its selection change is.
  EXPECT_FALSE(audio.OnAudioColourNotify(notify("click", seven), &page));
  // Without a page, nothing is handled.
  EXPECT_FALSE(audio.OnAudioColourNotify(notify("click", option), nullptr));
}

TEST_F(AudioLightingTest, ChoosingAStyleStoresItAndSendsItsColour) {
  AudioLighting audio(Options());
  audio.Load();
  // The shipped names show in the user's language.
  EXPECT_EQ(audio.StyleNames()[2], "audio_style_default_name3");
  ASSERT_TRUE(audio.SelectStyle(2));
  // Only indices 0 to 3 are styles, so 4 is refused.
  EXPECT_FALSE(audio.SelectStyle(4));
  EXPECT_EQ(audio.Settings().Styles().style, 2);
  ASSERT_EQ(peers.copies.size(), 2u); // start-up, then the choice
  const std::vector<std::uint8_t>& sent = std::get<2>(peers.copies.back());
  EXPECT_EQ(sent[0], 9); // the shipped third style: 9, 0 (sent as 1), 9
  EXPECT_EQ(sent[4], 1);
  EXPECT_EQ(sent[8], 9);
  // Kept for the next start.
  AudioLighting again(Options());
  again.Load();
  EXPECT_EQ(again.Settings().Styles().style, 2);
}

TEST_F(AudioLightingTest, StartUpSendsTheStyleColourAndStopSendsTheCommandsAndEndsTheProgram) {
  // Stands in for the capture program: ignores the commands, ends on SIGTERM.
  const std::string program = user.File("capture.sh");
  quorvex::test::WriteTextFile(program, "#!/bin/sh\nexec sleep 30\n");
  ::chmod(program.c_str(), 0755);
  AudioLightingOptions options = Options();
  options.captureProgram = program;
  AudioLighting audio(options);
  audio.Load();
  ASSERT_EQ(peers.copies.size(), 1u);
  EXPECT_EQ(std::get<0>(peers.copies[0]), "AudioRecord");
  EXPECT_EQ(std::get<1>(peers.copies[0]), 10u);
  // The 40-byte kind 10 payload carries the style's three levels at byte offsets 0, 4 and 8, with
  // all other bytes zero.
  std::vector<std::uint8_t> expected(40, 0);
  expected[0] = 0; // the shipped first style: 0, 4, 9
  expected[4] = 4;
  expected[8] = 9;
  EXPECT_EQ(std::get<2>(peers.copies[0]), expected);

  ASSERT_TRUE(audio.StartCapture());
  EXPECT_TRUE(audio.IsCaptureRunning());
  // A second start while the program is running succeeds without starting another.
  EXPECT_TRUE(audio.StartCapture()); // once only
  audio.StopCapture();
  EXPECT_EQ(peers.commands,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 0}, {4, 0}, {5, 0}}));
  EXPECT_FALSE(audio.IsCaptureRunning());
  // A new start waits for the old program to be gone.
  ASSERT_TRUE(audio.StartCapture());
  EXPECT_TRUE(audio.IsCaptureRunning());
}

TEST_F(AudioLightingTest, ACaptureProgramThatEndsByItselfCanBeStartedAgain) {
  AudioLightingOptions options = Options();
  options.captureProgram = "/bin/true";
  AudioLighting audio(options);
  ASSERT_TRUE(audio.StartCapture());
  // Polls for up to 500 times 10 ms for /bin/true to exit by itself.
  for (int i = 0; i < 500 && audio.IsCaptureRunning(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(audio.IsCaptureRunning());
  options.captureProgram = user.File("missing");
  AudioLighting missing(options);
  // A path that does not exist cannot be started.
  EXPECT_FALSE(missing.StartCapture());
}

} // namespace
} // namespace quorvex::app
