// The headset's lights on the wire: the frame reports, and the light record against the
// emulated headset.

#include "devsim/Emulators.h"
#include "devsim/VirtualDeviceServer.h"
#include "headset/CQuorvexHS6533Device.h"
#include "headset/HeadsetLightFrame.h"
#include "lighting/CLightingWorker.h"
#include "link/CHidDevice.h"
#include "link/HidPath.h"
#include "platform/clock/VirtualClock.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/VirtualHidBackend.h"
#include "support/TestSupport.h"
#include "ui/BoxLayout.h"
#include "ui/MessageLoop.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace quorvex::headset {
namespace {

documents::LightColourEntry Led(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {r, g, b, a, 0};
}

TEST(HeadsetLightFrame, TwelveReportsBothZonesChannelsCapped) {
  std::vector<documents::LightColourEntry> leds(kHeadsetLedCount, Led(0, 0, 0, 0));
  leds[0] = Led(255, 100, 0, 255); // red 254 is capped
  leds[6] = Led(0, 0, 200, 128);   // last of the first block: 100
  leds[7] = Led(10, 0, 0, 255);    // first of the second block
  leds[12] = Led(0, 255, 0, 255);
  const HeadsetFrame frame = EncodeHeadsetFrame(leds);
  const std::array<std::pair<int, int>, 12> order = {{{0x22, 0xAA},
                                                      {0x22, 0xAD},
                                                      {0x44, 0xAA},
                                                      {0x44, 0xAD},
                                                      {0x22, 0xAB},
                                                      {0x22, 0xAE},
                                                      {0x44, 0xAB},
                                                      {0x44, 0xAE},
                                                      {0x22, 0xAC},
                                                      {0x22, 0xAF},
                                                      {0x44, 0xAC},
                                                      {0x44, 0xAF}}};
  for (std::size_t r = 0; r < order.size(); ++r) {
    EXPECT_EQ(frame[r][0], 0xFF) << r;
    EXPECT_EQ(frame[r][1], order[r].first) << r;
    EXPECT_EQ(frame[r][2], order[r].second) << r;
  }
  // Both zones carry the same values.
  EXPECT_EQ(frame[0][3], 247);
  EXPECT_EQ(frame[2][3], 247);
  EXPECT_EQ(frame[4][3], 99);  // green of LED 0
  EXPECT_EQ(frame[8][9], 100); // blue of LED 6
  EXPECT_EQ(frame[1][3], 9);   // red of LED 7
  EXPECT_EQ(frame[5][8], 247); // green of LED 12, the sixth of its block
  EXPECT_EQ(frame[5][9], 0);   // the second block has six values
  EXPECT_EQ(frame[5][16], 0);
}

TEST(HeadsetLightRecord, ReadAndWrittenFormsMeetAtTheSamePlace) {
  const std::vector<std::uint8_t> codes = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  HeadsetLightRecord read{};
  read[1] = 0x13;
  read[3] = 1;
  const HeadsetLightRecord record = DecodeHeadsetLightRecord(read, 2, codes);
  EXPECT_EQ(record[0], 2);
  EXPECT_EQ(record[1], 3); // the effect index of code 0x13
  EXPECT_EQ(record[3], 3); // speeds count the other way
  const auto written = EncodeHeadsetLightRecord(record, codes);
  EXPECT_EQ(written[1], 0x13);
  EXPECT_EQ(written[3], 1);
  EXPECT_EQ(HeadsetLightRecordAddress(2), 128); // profile 2 read and written at 2 x 64
  HeadsetLightRecord odd = record;
  odd[1] = 12; // beyond the effects: the first effect's code
  EXPECT_EQ(EncodeHeadsetLightRecord(odd, codes)[1], 0x10);
  read[3] = 9; // a speed out of range reads as the slowest
  EXPECT_EQ(DecodeHeadsetLightRecord(read, 0, codes)[3], 0);
}

class HeadsetLightDeviceTest : public ::testing::Test {
protected:
  HeadsetLightDeviceTest() {
    ::setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    platform::hid::SelectHidBackend(&platform::hid::VirtualHidBackend::Instance());
    server.Plug(device);
    manager = std::make_unique<ui::CPaintManagerUI>(loop, resources);
    auto page = std::make_unique<CQuorvexHS6533Device>();
    headset = page.get();
    manager->AttachDialog(std::move(page));
    headset->SetLedCount(13);
    link::CHidDevice list;
    list.enumerate();
    while (const char* path = list.nextPath()) {
      if (link::ParseHidPathField(path, "vid_") == 0x0C76 &&
          link::ParseHidPathField(path, "pid_") == 0x1630) {
        EXPECT_TRUE(headset->OpenChannel(path, link::MODE_DIRECT));
      }
    }
  }
  ~HeadsetLightDeviceTest() override {
    manager.reset();
    server.UnplugAll();
  }

  // The lighting panel's record as the page takes it.
  void Apply(const documents::LightInfo& info) {
    std::array<std::uint32_t, 4> words{};
    std::memcpy(words.data(), &info, sizeof info);
    headset->SetLightInfo(words[0], words[1], words[2], words[3]);
  }
  static documents::LightInfo StaticRed() {
    documents::LightInfo info;
    info.selectItem = 3; // static
    info.light = 4;
    info.red = 0x80;
    return info;
  }

  // Until `done` or 5 s; jobs' follow-ups run as the window would run them.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      headset->WaitForDeviceWork(std::chrono::seconds(5));
      loop.ProcessPending();
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  quorvex::test::TempDir home;
  devsim::VirtualDeviceServer server;
  std::shared_ptr<devsim::HeadsetDevice> device = std::make_shared<devsim::HeadsetDevice>();
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  std::unique_ptr<ui::CPaintManagerUI> manager;
  CQuorvexHS6533Device* headset = nullptr;
};

TEST_F(HeadsetLightDeviceTest, FramesReachTheHeadsetOnlyUnderHostLighting) {
  ASSERT_TRUE(headset->IsChannelOpen());
  headset->SetLedColour(3, 0xFF0000FFu, 0); // red, full alpha
  headset->PushLedFrame();
  headset->SetHostLighting(true);
  headset->PushLedFrame();
  ASSERT_TRUE(Until([&] { return device->LightReports().size() >= 12; }));
  const auto reports = device->LightReports();
  ASSERT_EQ(reports.size(), 12u);
  EXPECT_EQ(reports[0][2], 0xAA);
  EXPECT_EQ(reports[0][6], 247);
  // An unchanged frame waits for the refresh.
  headset->PushLedFrame();
  clock.Advance(std::chrono::milliseconds(1000));
  headset->PushLedFrame();
  ASSERT_TRUE(Until([&] { return device->LightReports().size() >= 24; }));
  EXPECT_EQ(device->LightReports().size(), 24u);
}

TEST_F(HeadsetLightDeviceTest, TheLightRecordIsWrittenAndReadBackAtTheProfilesPlace) {
  documents::LightInfo info;
  info.selectItem = 2;
  info.light = 3;
  info.speed = 1;
  info.red = 0x40;
  Apply(info);
  EXPECT_EQ(headset->WriteSettings(1, 0, 0, 0, 0), 1);
  ASSERT_TRUE(Until([&] { return device->Memory().settings[64 + 6] == 0x40; }));
  EXPECT_EQ(device->Memory().settings[64 + 3], 3); // 4 - speed

  auto memory = device->Memory();
  memory.settings[0] = 1; // the headset's active profile
  memory.settings[64 + 6] = 0x55;
  device->SetMemory(memory);
  headset->OnDeviceSyncRequest();
  ASSERT_TRUE(Until([&] { return headset->LightRecord()[6] == 0x55; }));
  EXPECT_EQ(headset->LightRecord()[0], 1);
  EXPECT_EQ(headset->LightRecord()[1], 2); // the effect index again
  EXPECT_EQ(headset->LightRecord()[3], 1);
}

TEST_F(HeadsetLightDeviceTest, ThePreviewRunsTheEffectOfTheLightRecord) {
  headset->OnDeviceReady();
  lighting::CLightingWorker* worker = headset->LightingWorker();
  ASSERT_NE(worker, nullptr);
  const std::uint64_t before = worker->Passes();
  Apply(StaticRed());
  ASSERT_TRUE(worker->WaitForPasses(before + 1, std::chrono::seconds(5)));
  ASSERT_TRUE(Until([&] { return headset->SnapshotLeds()[12].red == 0x80; }));
  EXPECT_EQ(headset->SnapshotLeds()[12].alpha, 255);
  // The frame the headset then receives carries the colour, capped.
  headset->SetHostLighting(true);
  headset->PushLedFrame();
  ASSERT_TRUE(Until([&] { return device->LightReports().size() >= 12; }));
  EXPECT_EQ(device->LightReports()[1][8], 0x7F); // red of LED 12, 0x80 * 255 / 256
}

TEST_F(HeadsetLightDeviceTest, WorkerFramesReachTheHeadsetWithoutTheWindowsThread) {
  // With the picture not on screen the window's thread has nothing to paint: the lighting
  // worker sends the frames itself and does not wake the window for them.
  std::atomic<int> wakes{0};
  headset->SetLedChangeHook([&wakes] { wakes.fetch_add(1); });
  headset->SetHostLighting(true);
  headset->SetPictureShown(false);
  headset->OnDeviceReady();
  headset->ConsumeLedChange();
  wakes = 0;
  Apply(StaticRed());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto redOfLed12 = [&] {
    const auto reports = device->LightReports();
    return reports.size() >= 12 ? reports[reports.size() - 11][8] : -1;
  };
  while (redOfLed12() != 0x7F && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the window's loop stays still
  }
  EXPECT_EQ(redOfLed12(), 0x7F);
  EXPECT_EQ(device->LightReports().size() % 12, 0u); // whole frames
  EXPECT_EQ(wakes.load(), 0);
  // Shown again, the picture asks for a frame at once.
  headset->SetPictureShown(true);
  EXPECT_EQ(wakes.load(), 1);
}

} // namespace
} // namespace quorvex::headset
