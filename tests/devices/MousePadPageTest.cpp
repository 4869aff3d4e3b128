// The mouse pad page against the emulated mouse pad, and its settings block layout.

#include "PageFixture.h"

#include "devices/CQuorvexMousePadDevice.h"
#include "devsim/Emulators.h"
#include "link/CDeviceChannel.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace quorvex::test {
namespace {

using devices::CQuorvexMousePadDevice;
using devices::MousePadSettingsBlock;

class MousePadPageTest : public PageTest {
protected:
  MousePadPageTest() { ::setenv("XDG_DATA_HOME", home.path().c_str(), 1); }
  ~MousePadPageTest() override { ::unsetenv("XDG_DATA_HOME"); }

  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view className) override {
    if (className == "QuorvexMousePadDevice") {
      return std::make_unique<CQuorvexMousePadDevice>();
    }
    return PageTest::CreateControl(className);
  }

  // Builds the shipped pad page and plugs an emulated pad whose settings memory is
  // `settings` (from address 0).
  void SetUpPad(const std::vector<std::uint8_t>& settings) {
    device = devsim::MakeMousePad();
    devsim::DeviceMemory memory = device->Memory();
    std::copy(settings.begin(), settings.end(), memory.settings.begin());
    device->SetMemory(memory);
    ASSERT_EQ(Server().Plug(device).size(), 2u);
    page = dynamic_cast<CQuorvexMousePadDevice*>(BuildInto("XML/DeviceXml/mousepaddevice.xml"));
    ASSERT_NE(page, nullptr);
    page->SetPageLayout("XML/DeviceXml/mousepaddevice.xml");
    page->SetMainWindow(mainWindow.GetHWND());
    page->SetKeyCount(0);
    page->SetLedCount(15);
    page->SetCatalogIndex(2);
    page->SetProfileBaseName("QX418W_MousePad");
    page->SetModelFolder("QX418W_MousePad");
    devices::DeviceCatalogEntry record;
    record.kind = devices::KIND_MOUSEPAD;
    page->SetCatalogEntry(record);
    page->SetLightListIndex(2);
    page->SetConfigBaseName("vimor_light");
    page->BindPage();
    mainWindow.pages.emplace_back(page, page->GetAliveToken());
    ASSERT_TRUE(page->OpenChannel(CommandPath(0, 0), link::MODE_DIRECT));
  }

  struct Frame {
    int command, length, offset;
    bool operator==(const Frame&) const = default;
  };
  std::vector<Frame> Frames() const {
    std::vector<Frame> out;
    for (const auto& f : device->Frames(devsim::kCommandInterfaceIndex, 4)) {
      out.push_back({f[3], f[4], f[5] | (f[6] << 8)});
    }
    return out;
  }

  TempDir home;
  std::shared_ptr<devsim::CommandDevice> device;
  CQuorvexMousePadDevice* page = nullptr;
};

TEST(MousePadSettingsTest, ReadBlockBecomesPageTermsAndWritesBack) {
  const std::vector<std::uint8_t> codes = {10, 20, 30};
  struct Case {
    std::uint8_t mode, speed;      // as the device holds them
    std::uint8_t index, pageSpeed; // as the page keeps them
  };
  const Case cases[] = {
      {20, 1, 1, 3},  // a known code becomes its index; speed 4 − byte
      {99, 4, 99, 0}, // a code the list does not have stays as the index
      {10, 9, 0, 0},  // a speed byte beyond the scale reads as speed 0, not 251
  };
  for (const Case& c : cases) {
    MousePadSettingsBlock read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
      read[i] = static_cast<std::uint8_t>(0x40 + i);
    }
    read[1] = c.mode;
    read[3] = c.speed;
    const MousePadSettingsBlock kept = devices::DecodeMousePadSettings(read, 3, codes);
    EXPECT_EQ(kept[0], 3);
    EXPECT_EQ(kept[1], c.index) << int{c.mode};
    EXPECT_EQ(kept[3], c.pageSpeed) << int{c.speed};
    EXPECT_EQ(kept[4], read[4]);
    EXPECT_EQ(kept[25], read[25]);
    // Written back, the mode is its code again; an unknown code goes back unchanged.
    const auto written = devices::EncodeMousePadSettings(kept, codes);
    EXPECT_EQ(written[1], c.mode);
    EXPECT_EQ(written[20], read[20]);
  }
}

TEST(MousePadSettingsTest, LightingLandsInItsBytesAndSpeedOneIsWrittenAsThree) {
  MousePadSettingsBlock block{};
  block.fill(0x77);
  documents::LightInfo light;
  light.selectItem = 2;
  light.light = 3;
  light.speed = 1;
  light.fx = 1;
  light.multiColor = 1;
  light.red = 0x11;
  light.green = 0x22;
  light.blue = 0x33;
  devices::PutMousePadLight(block, light);
  const std::vector<std::uint8_t> codes = {5, 6, 7};
  const auto written = devices::EncodeMousePadSettings(block, codes);
  const std::array<std::uint8_t, devices::kMousePadSettingsWriteBytes> expected = {
      0x77, 7,    3,    3,    0x77, 1,    0x11, 0x22, 0x33, 0x77, 0x77,
      0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
  EXPECT_EQ(written, expected); // byte 4 is the device's, not the direction
}

TEST_F(MousePadPageTest, FirstReadTakesTheBlockOfTheActiveProfile) {
  // Active profile 2: its block lies at 50.
  std::vector<std::uint8_t> settings(128, 0);
  settings[0] = 2;
  for (std::size_t i = 1; i < 26; ++i) {
    settings[50 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  settings[50 + 1] = 7; // mode code 7: the dual colour mode
  settings[50 + 3] = 1; // speed 3
  SetUpPad(settings);
  page->OnDeviceReady();
  Settle();
  const std::vector<Frame> expected = {
      {0x01, 0, 0}, {0x03, 34, 0}, {0x02, 0, 0}, {0x05, 1, 0}, {0x05, 26, 50}};
  EXPECT_EQ(Frames(), expected);
  ASSERT_TRUE(page->HasSettingsImage());
  const MousePadSettingsBlock& image = page->GetSettingsImage();
  EXPECT_EQ(image[0], 2);
  EXPECT_EQ(image[4], 0xA4);
  EXPECT_EQ(image[20], 0xA0 + 20);
  EXPECT_EQ(image[25], 0xA0 + 25);
  // The profile's lighting is what the page shows and keeps in the block.
  const documents::LightInfo shown = page->GetLightInfoRecord();
  EXPECT_EQ(image[1], shown.selectItem);
  EXPECT_EQ(image[3], shown.speed);

  // A read the device asks for keeps the device's lighting in page terms.
  page->OnDeviceSyncRequest();
  Settle();
  EXPECT_EQ(page->GetSettingsImage()[1], 7);
  EXPECT_EQ(page->GetSettingsImage()[3], 3);
}

TEST_F(MousePadPageTest, WriteSendsTwentyOneBytesAtThePageAddressKeepingTheDevicesBytes) {
  std::vector<std::uint8_t> settings(128, 0);
  for (std::size_t i = 0; i < 26; ++i) {
    settings[i] = static_cast<std::uint8_t>(0xC0 + i);
  }
  settings[0] = 0;
  SetUpPad(settings);
  page->OnDeviceReady();
  Settle();
  documents::LightInfo light = page->GetLightInfoRecord();
  light.selectItem = 6;
  light.light = 2;
  light.speed = 1;
  light.fx = 1;
  light.multiColor = 0;
  light.red = 1;
  light.green = 2;
  light.blue = 3;
  const auto words = devices::LightInfoWords(light);
  page->SetLightInfo(words[0], words[1], words[2], words[3]);
  page->SaveProfile();
  page->ApplyProfile();
  EXPECT_EQ(page->WriteSettings(0, 0, 1, 1920, 1080), 1);
  Settle();
  EXPECT_EQ(Frames().back(), (Frame{0x02, 0, 0}));
  EXPECT_EQ(Frames()[Frames().size() - 2], (Frame{0x06, 21, 0}));
  const devsim::DeviceMemory memory = device->Memory();
  const std::vector<int> written(memory.settings.begin(), memory.settings.begin() + 26);
  const std::vector<int> expected = {0,    6,    2,    3,    0xC4, 0,    1,    2,    3,
                                     0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1,
                                     0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(page->Profile().ReadLightInfo().selectItem, 6);
}

TEST_F(MousePadPageTest, AWriteBeforeAnyReadFetchesTheDevicesBytesFirst) {
  std::vector<std::uint8_t> settings(128, 0);
  for (std::size_t i = 4; i < 26; ++i) {
    settings[i] = static_cast<std::uint8_t>(0xE0 + i);
  }
  SetUpPad(settings);
  ASSERT_FALSE(page->HasSettingsImage());
  EXPECT_EQ(page->WriteSettings(0, 0, 1, 0, 0), 1);
  Settle();
  const devsim::DeviceMemory memory = device->Memory();
  EXPECT_EQ(memory.settings[4], 0xE4);
  EXPECT_EQ(memory.settings[9], 0xE9);
  EXPECT_EQ(memory.settings[20], 0xE0 + 20);
  EXPECT_TRUE(page->HasSettingsImage());
  // A page beyond the device's addresses is refused before anything is sent.
  const std::size_t frames = Frames().size();
  EXPECT_EQ(page->WriteSettings(1024, 0, 1, 0, 0), 0);
  Settle();
  EXPECT_EQ(Frames().size(), frames);
}

} // namespace
} // namespace quorvex::test
