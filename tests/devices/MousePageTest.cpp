// The mouse page: its settings block in both directions, the first read against the
// emulated mouse, the receiver guard for an asleep mouse, device change codes and the
// data the panels are given.

#include "MousePageFixture.h"

#include "devices/CQuorvexMouseDevice.h"
#include "link/Commands.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "support/TestSupport.h"

#include <fstream>

#include <atomic>
#include <functional>

namespace quorvex::test {
namespace {

using devices::CQuorvexMouseDevice;
using devices::MouseSettingsBlock;
using devices::MouseSettingsSource;
using documents::CorrectionEntry;
using documents::DpiStage;

// Fills every field a stage carries into the settings block: the active flag, the separate X/Y
// flag, both DPI values and the swatch colour. In kExpectedWrite each stage takes nine bytes in
// this order, with X and Y written low byte first.
DpiStage Stage(std::uint8_t active, std::uint8_t xy, std::uint16_t x, std::uint16_t y,
               std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  DpiStage s;
  s.active = active;
  s.separateXY = xy;
  s.SetDpiX(x);
  s.SetDpiY(y);
  s.red = r;
  s.green = g;
  s.blue = b;
  return s;
}

// Two active stages and one inactive one. The third stage's 300 needs both of its bytes: 300 is
// 0x012C, so it is written as 0x2C, 0x01. Stages 3 and 4 have no source here, so their nine bytes
// each stay zero.
const std::vector<DpiStage> kThreeStages = {Stage(1, 0, 16, 16, 255, 0, 0),
                                            Stage(1, 1, 32, 64, 0, 255, 0),
                                            Stage(0, 0, 300, 300, 0, 0, 255)};
// Only the second entry has its select field set, so its values end the write: byte 64 takes its 6
// and byte 65 takes its 12.
const std::vector<CorrectionEntry> kCorrections = {{9, 4, 0, "glass"}, {12, 6, 1, "cloth"}};
// A mode's place in this list is its page index. SelectItem 2 is sent as code 7, which is byte 1
// of kExpectedWrite, and index 0 is sent as 5.
const std::vector<std::uint8_t> kModeCodes = {5, 6, 7};

// The 66 bytes the page writes for kThreeStages and the light state of SetUpState.
const std::vector<std::uint8_t> kExpectedWrite = {
    0, 7,    3,    3,    1,    0,    0x11, 0x22, 0x33, 0, 0, 3, 1, 0, // header
    1, 0,    16,   0,    16,   0,    255,  0,    0,                   // stage 0
    1, 1,    32,   0,    64,   0,    0,    255,  0,                   // stage 1
    0, 0,    0x2C, 0x01, 0x2C, 0x01, 0,    0,    255,                 // stage 2
    0, 0,    0,    0,    0,    0,    0,    0,    0,                   // stage 3
    0, 0,    0,    0,    0,    0,    0,    0,    0,                   // stage 4
    1, 0x80, 0x07, 0x38, 0x04, 6,    12};

// In kExpectedWrite, byte 1 is the mode code and byte 2 is the light. Byte 3 is 4 minus the page
// speed, so speed 1 becomes 3. Bytes 6 to 8 are the colour, 11 the report rate and 12 the active
// stage. The stages fill bytes 14 to 58. Bytes 60 to 63 hold the screen width and height, low byte
// first (1920 is 0x0780 and 1080 is 0x0438).
TEST(MouseSettingsBlock, EncodesEachFieldWhereTheFirmwareLooksForIt) {
  documents::LightInfo light;
  light.selectItem = 2;
  light.light = 3;
  light.speed = 1;
  light.fx = 1;
  light.red = 0x11;
  light.green = 0x22;
  light.blue = 0x33;
  const std::vector<DpiStage> sixStages(6, Stage(1, 1, 0x4242, 0x4242, 9, 9, 9));
  const std::vector<CorrectionEntry> noneSelected = {{9, 4, 0, "glass"}};
  // Every byte the encoder carries over from the previous block shows up as 0xEE. Only bytes 66
  // onward are expected to keep that value; the first 66 are all rebuilt.
  MouseSettingsBlock previous{};
  previous.fill(0xEE);
  struct Case {
    const char* what;
    std::function<void(MouseSettingsSource&)> change;
    std::vector<std::pair<int, int>> bytes; // (index, value)
    int zeroFrom = -1;
    int zeroTo = -1;
  };
  // Each case edits the default source and checks only its listed bytes. SelectItem 12 and
  // SelectItem 4 both lie outside the three codes, so each gives 5, the code at index 0. Speed 9
  // gives 0 rather than a wrapped 4 − 9. Of six stages only five are encoded, so stage 4 ends at
  // byte 58 with blue 9, and byte 60 still holds 0x80 of the width.
  const Case cases[] = {
      {"as the main window writes it", [](MouseSettingsSource&) {}, {}},
      {"three stages leave stages 3 and 4 zero", [](MouseSettingsSource&) {}, {}, 41, 58},
      {"SelectItem 12 is sent as mode 0",
       [](MouseSettingsSource& s) { s.light.selectItem = 12; },
       {{1, 5}}},
      {"a mode the code list lacks is sent as mode 0",
       [](MouseSettingsSource& s) { s.light.selectItem = 4; },
       {{1, 5}}},
      {"a speed above 4 is sent as the fastest, not as a wrapped code",
       [](MouseSettingsSource& s) { s.light.speed = 9; },
       {{3, 0}}},
      {"no selected calibration entry writes zeros",
       [&](MouseSettingsSource& s) { s.corrections = noneSelected; },
       {{64, 0}, {65, 0}}},
      {"a sixth stage never overwrites the screen size",
       [&](MouseSettingsSource& s) { s.stages = sixStages; },
       {{14, 1}, {50, 1}, {58, 9}, {59, 1}, {60, 0x80}}},
      {"an active stage beyond the five is sent as stage 0",
       [](MouseSettingsSource& s) { s.activeStage = 7; },
       {{12, 0}}},
      {"the firmware's last five bytes are kept",
       [](MouseSettingsSource&) {},
       {{66, 0xEE}, {70, 0xEE}}},
  };
  // The source is rebuilt on each pass so that one case's change never reaches the next.
  for (const Case& c : cases) {
    MouseSettingsSource source;
    source.light = light;
    source.modeCodes = kModeCodes;
    source.reportRate = 3;
    source.activeStage = 1;
    source.stages = kThreeStages;
    source.screenWidth = 1920;
    source.screenHeight = 1080;
    source.corrections = kCorrections;
    c.change(source);
    const MouseSettingsBlock block = devices::EncodeMouseSettings(source, previous);
    // Only a case with neither listed bytes nor a zero range compares the whole 66-byte write.
    if (c.bytes.empty() && c.zeroFrom < 0) {
      EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 66), kExpectedWrite)
          << c.what;
    }
    for (const auto& [index, value] : c.bytes) {
      EXPECT_EQ(block[static_cast<std::size_t>(index)], value) << c.what << ", byte " << index;
    }
    // With the default -1 the loop body never runs. The range 41 to 58 covers exactly stages 3 and
    // 4: from 14 + 3 × 9 to 14 + 5 × 9 − 1.
    for (int i = c.zeroFrom; i >= 0 && i <= c.zeroTo; ++i) {
      EXPECT_EQ(block[static_cast<std::size_t>(i)], 0) << c.what << ", byte " << i;
    }
  }
}

// Decoding maps the bytes back to page terms: byte 1 through the code list, byte 3 as 4 minus the
// byte with a floor of 0, and byte 12 as the stage. Traced through the cases: code 7 is index 2
// and speed byte 1 is speed 3; unknown code 9 stays 9; speed byte 200 gives 0; stage byte 5 gives
// -1, since the stages run from 0 to 4.
TEST(MouseSettingsBlock, DecodesModeSpeedAndStageWithinBounds) {
  struct Case {
    std::uint8_t mode, speed, stage;
    int selectItem, expectSpeed, activeStage;
  };
  const Case cases[] = {
      {7, 1, 4, 2, 3, 4},    // a known code becomes its index
      {9, 4, 0, 9, 0, 0},    // an unknown code is kept as it is
      {5, 200, 5, 0, 0, -1}, // a wild speed stays on the scale; stage 5 does not exist
  };
  for (const Case& c : cases) {
    MouseSettingsBlock block{};
    block[0] = 2;
    block[1] = c.mode;
    block[2] = 4;
    block[3] = c.speed;
    block[4] = 1;
    block[6] = 0xAB;
    block[12] = c.stage;
    documents::LightInfo before;
    before.fx = 3;
    const auto read = devices::DecodeMouseSettings(block, kModeCodes, before);
    EXPECT_EQ(read.profile, 2);
    EXPECT_EQ(read.light.selectItem, c.selectItem);
    EXPECT_EQ(read.light.speed, c.expectSpeed);
    EXPECT_EQ(read.activeStage, c.activeStage);
    EXPECT_EQ(read.light.light, 4);
    EXPECT_EQ(read.light.red, 0xAB);
    EXPECT_EQ(read.light.fx, 3); // the direction is not taken from the device
  }
}

// Adds the state that makes a settings write reproduce kExpectedWrite byte for byte. Call it after
// SetUpMouse, because it needs the page to exist.
class MousePageTest : public MousePageFixture {
protected:
  // The light state, stages, report rate, active stage and calibration of kExpectedWrite.
  void SetUpState() {
    page->SetModeCodes(kModeCodes);
    // SelectItem 2, Light 3, Speed 1, Fx 1, MultiColor 0, colour 11 22 33.
    page->SetLightInfo(0x01010302, 0x33221100, 0, 0);
    page->SetStages(kThreeStages);
    // The third word, MakeWord(0, 3), carries the report rate that appears as byte 11 of the
    // write.
    page->SetSystemSettings({0, 0, documents::MakeWord(0, 3)});
    // Stage 1 exists among the three stages set just above, so the call succeeds. It becomes byte
    // 12 of the write.
    ASSERT_TRUE(page->SetActiveStage(1));
    page->SetCorrections(kCorrections);
  }
};

// The shipped layout must yield a control for every key index and for each of the 15 LEDs set by
// SetUpMouse. The page reports its class as QuorvexUSBDevice, not as its markup name.
TEST_F(MousePageTest, BindsEveryButtonAndLedOfTheShippedPicture) {
  SetUpMouse(false);
  for (int i = 0; i < devices::kMouseKeyCount; ++i) {
    EXPECT_NE(page->GetKeyButton(i), nullptr) << i;
  }
  for (int i = 0; i < 15; ++i) {
    EXPECT_NE(page->GetLightButton(i), nullptr) << i;
  }
  EXPECT_EQ(std::string(page->GetClass()), "QuorvexUSBDevice");
}

TEST_F(MousePageTest, FirstReadIsOneGroupAndFindsEachButtonByItsDefaultCode) {
  SetUpMouse(false);
  int refreshed = 0;
  int loaded = 0;
  page->SetPanelsHook([&refreshed](const devices::MousePanelData&) { ++refreshed; });
  page->SetProfileFilesHook([&loaded, this] {
    EXPECT_EQ(page->GetDeviceInfo().ResolutionSteps(), 52); // read before the profile
    ++loaded;
  });
  page->OnDeviceReady();
  EXPECT_EQ(refreshed, 0); // the UI thread did not wait for the device
  Settle();
  EXPECT_EQ(page->GetLastFirstReadResult(), 1);
  // The first read is one group: 0x01 opens it and 0x02 closes it. The key table it reads takes 3
  // bytes per matrix position.
  EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x07, 0x02}));
  EXPECT_EQ(page->GetChannel().keyTableLength(), 3 * devsim::kMouseMatrixPositions);
  EXPECT_EQ(page->ResolutionSliderMax(), 52);
  // The edit box allows 50 per slider step, so 52 steps give 2600.
  EXPECT_EQ(page->ResolutionEditMax(), 52 * 50);
  // The emulated table holds 10.01 to 10.0B at positions 0 to 10: the middle button's
  // 10.04 sits at 3, back's 10.08 at 7, and forward's 10.10 nowhere.
  const int expected[devices::kMouseKeyCount] = {0, 1, 3, 170, 7, 170, 170, 170, 170, 170, 170};
  // A value of 170 marks a button whose default code is not in the emulated table, as for forward
  // and every key after back.
  for (int key = 0; key < devices::kMouseKeyCount; ++key) {
    EXPECT_EQ(page->GetKeyPosition(key), expected[key]) << key;
  }
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(refreshed, 1);
}

// 200 positions at 3 bytes each make 600 bytes, which exceeds the table. The first read therefore
// fails, the 0x07 step is left out and key 0 stays at kNoMatrixPosition.
TEST_F(MousePageTest, KeyTableClaimingMorePositionsThanFitGivesNoPositions) {
  SetUpMouse(false);
  auto memory = device->Memory();
  memory.info[5] = 200; // 600 bytes would not fit the 512-byte table
  device->SetMemory(memory);
  page->OnDeviceReady();
  Settle();
  EXPECT_NE(page->GetLastFirstReadResult(), 1);
  EXPECT_EQ(page->GetKeyPosition(0), devices::kNoMatrixPosition);
  EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x02})); // the group is still closed
}

// Each profile has a 128-byte area, so profile 1's area starts at 128. The 66 bytes land at 128 to
// 193, and bytes 194 to 255 (62 of them) must remain 0xEE.
TEST_F(MousePageTest, WritesTheSettingsBlockIntoTheProfilesArea) {
  SetUpMouse(false);
  SetUpState();
  auto memory = device->Memory();
  std::fill(memory.settings.begin(), memory.settings.end(), 0xEE);
  device->SetMemory(memory);
  std::vector<int> results;
  page->SetSettingsWrittenHook([&results](int r) { results.push_back(r); });
  // The call only queues the write and returns 1. The outcome arrives through the written hook,
  // once Settle has run the job.
  EXPECT_EQ(page->WriteSettings(1, 0, 1, 1920, 1080), 1);
  Settle();
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x06, 0x02})); // 56 + 10 bytes
  const auto settings = device->Memory().settings;
  EXPECT_EQ(std::vector<std::uint8_t>(settings.begin() + 128, settings.begin() + 194),
            kExpectedWrite);
  // Profile 0's area and the firmware's bytes after the 66 stay as they were.
  EXPECT_EQ(std::count(settings.begin(), settings.begin() + 128, 0xEE), 128);
  EXPECT_EQ(std::count(settings.begin() + 194, settings.begin() + 256, 0xEE), 62);
}

// Both indices are refused inside the call, which returns 0 and queues nothing. As a result, the
// emulator logs no frame at all.
TEST_F(MousePageTest, SettingsAreaBeyondTheAddressRangeIsRefused) {
  SetUpMouse(false);
  EXPECT_EQ(page->WriteSettings(-1, 0, 1, 1920, 1080), 0);
  EXPECT_EQ(page->WriteSettings(512, 0, 1, 1920, 1080), 0);
  Settle();
  EXPECT_TRUE(Commands().empty());
}

// Byte 0 of the settings memory names the active profile; with 2, the page reads the area at 256.
// Traced: code 6 is index 1 of kModeCodes, speed byte 3 gives speed 1, and byte 12 gives stage 4.
// Byte 70 shows that the image keeps bytes beyond the 66 the page writes.
TEST_F(MousePageTest, ReadsTheActiveProfilesSettingsIntoThePage) {
  SetUpMouse(false);
  page->SetModeCodes(kModeCodes);
  auto memory = device->Memory();
  memory.settings[0] = 2;
  const std::uint8_t area[] = {0, 6, 2, 3, 1, 1, 0x10, 0x20, 0x30, 0, 0, 2, 4};
  std::copy(std::begin(area), std::end(area), memory.settings.begin() + 256);
  memory.settings[256 + 70] = 0x5A;
  device->SetMemory(memory);
  int result = 0;
  ASSERT_TRUE(page->ReadSettings([&result](int r) { result = r; }));
  Settle();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(page->GetActiveProfile(), 2);
  EXPECT_EQ(page->GetActiveStage(), 4);
  const auto& light = page->GetLightInfoRecord();
  EXPECT_EQ(light.selectItem, 1);
  EXPECT_EQ(light.light, 2);
  EXPECT_EQ(light.speed, 1);
  EXPECT_EQ(light.multiColor, 1);
  EXPECT_EQ(light.blue, 0x30);
  EXPECT_EQ(page->GetSettingsImage()[0], 2);
  EXPECT_EQ(page->GetSettingsImage()[70], 0x5A);
  // The read also updates the profile the page keeps, not only its light record.
  EXPECT_EQ(page->Profile().ReadLightInfo().selectItem, 1);
}

// The first 0x05 read fetches the active-profile byte; the next two fetch the 71-byte block. The
// panel hook runs once, only after Settle, with light 4 taken from profile 0's byte 2.
TEST_F(MousePageTest, SyncRequestRereadsTheSettingsThenRefreshesThePanels) {
  SetUpMouse(false);
  std::vector<int> lights;
  page->SetPanelsHook(
      [&lights](const devices::MousePanelData& data) { lights.push_back(data.light.light); });
  auto memory = device->Memory();
  memory.settings[2] = 4;
  device->SetMemory(memory);
  page->OnDeviceSyncRequest();
  EXPECT_TRUE(lights.empty());
  Settle();
  EXPECT_EQ(lights, std::vector<int>{4});
  EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05, 0x05})); // 1 byte, then 56 + 15
}

// Every index becomes the current key, but only 3 and 10 reach the hook; 11 and -1 stop at the
// page.
TEST_F(MousePageTest, SelectingAKeyOutsideTheButtonsDoesNotReachTheKeyPanel) {
  SetUpMouse(false);
  std::vector<int> shown;
  page->SetKeySelectedHook([&shown](int key) { shown.push_back(key); });
  for (const int key : {3, 10, 11, -1}) {
    page->SelectKey(key);
    EXPECT_EQ(page->GetCurrentKey(), key);
  }
  EXPECT_EQ(shown, (std::vector<int>{3, 10}));
}

// An asleep mouse behind its receiver: each group asks the receiver once and goes no
// further; every operation reports failure.
TEST_F(MousePageTest, AsleepWirelessMouseHearsOnlyTheLinkQuery) {
  // With the link down, the five queued operations (first read, settings write, settings read,
  // macro write and online job) give five 0xAA queries and nothing more. The two settings results
  // are 0, and IsDeviceOnline returns 0.
  SetUpMouse(true);
  SetUpState();
  device->SetLinked(false);
  std::vector<int> results;
  page->SetSettingsWrittenHook([&results](int r) { results.push_back(r); });
  std::atomic<int> online{-1};
  page->OnDeviceReady();
  EXPECT_EQ(page->WriteSettings(0, 0, 1, 1920, 1080), 1);
  ASSERT_TRUE(page->ReadSettings([&results](int r) { results.push_back(r); }));
  const std::string folder =
      WriteMacroLibrary(home.path() + "/TORVA QX-418W Device/QX418W_Mouse/", 1);
  WriteMacro(folder, 0, 2);
  EXPECT_EQ(page->WriteMacros({0}), 0);
  ASSERT_TRUE(
      page->PostDeviceJob({0, "online", [&] { return online = page->IsDeviceOnline(); }, nullptr}));
  Settle();
  EXPECT_EQ(Commands(), (std::vector<int>{0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(page->GetLastFirstReadResult(), 0);
  EXPECT_EQ(results, (std::vector<int>{0, 0}));
  EXPECT_EQ(online, 0);

  // Once the link is back, the same job finds the device online.
  device->SetLinked(true);
  ASSERT_TRUE(
      page->PostDeviceJob({0, "online", [&] { return online = page->IsDeviceOnline(); }, nullptr}));
  Settle();
  EXPECT_EQ(online, 1);

  // Awake, the macro image goes behind its link query.
  device->ClearLog();
  // After ClearLog, the macro write's log must start with the 0xAA query and contain a 0x15 frame,
  // even though the call returns 0.
  EXPECT_EQ(page->WriteMacros({0}), 0);
  Settle();
  const std::vector<int> commands = Commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands.front(), 0xAA);
  EXPECT_NE(std::find(commands.begin(), commands.end(), 0x15), commands.end());
  EXPECT_EQ(device->Memory().macros[0], 0xAA);
}

// The high byte selects the change kind; in the low byte, the upper nibble is the stage and the
// lower nibble the profile, so 0x1132 is stage 3, profile 2. With 0x10 only the profile changes.
// Stage 15 in 0x11F1 is refused, yet profile 1 still applies. 0x0401 is not handled and changes
// nothing, and each handled code refreshes the panels once.
TEST_F(MousePageTest, DeviceChangeCodesSetProfileAndBoundedStage) {
  SetUpMouse(false);
  page->SetStages(kThreeStages);
  int refreshed = 0;
  page->SetPanelsHook([&refreshed](const devices::MousePanelData&) { ++refreshed; });
  struct Case {
    std::uint16_t code;
    bool handled;
    int profile, stage;
  };
  const Case cases[] = {
      {0x1003, true, 3, 0},  // profile only
      {0x1132, true, 2, 3},  // profile 2, stage 3
      {0x11F1, true, 1, 3},  // stage 15 does not exist: the stage stays
      {0x0401, false, 1, 3}, // not a change code
  };
  for (const Case& c : cases) {
    const int before = refreshed;
    EXPECT_EQ(page->OnDeviceChangeCode(c.code), c.handled) << c.code;
    EXPECT_EQ(page->GetActiveProfile(), c.profile) << c.code;
    EXPECT_EQ(page->GetActiveStage(), c.stage) << c.code;
    EXPECT_EQ(refreshed - before, c.handled ? 1 : 0) << c.code;
  }
}

// Each swatch carries alpha 0xFF over the stage's RGB, so black becomes 0xFF000000. Enabled
// follows the active flag, and resolution is the X DPI (40, not 41). A stage index past the list
// gives swatch 0.
TEST_F(MousePageTest, PanelsGetOpaqueSwatchesWhateverTheStageColour) {
  SetUpMouse(false);
  page->SetStages({Stage(1, 0, 16, 16, 0, 0, 0), Stage(0, 0, 40, 41, 0x12, 0x34, 0x56)});
  page->SetSystemSettings({0, 0, documents::MakeWord(0, 2)});
  page->RefreshPanels();
  const auto& data = page->GetPanelData();
  ASSERT_EQ(data.stages.size(), 2u);
  EXPECT_EQ(data.stages[0].swatch, 0xFF000000u); // black is still opaque
  EXPECT_EQ(data.stages[1].swatch, 0xFF123456u);
  EXPECT_TRUE(data.stages[0].enabled);
  EXPECT_FALSE(data.stages[1].enabled);
  EXPECT_EQ(data.stages[1].resolution, 40);
  EXPECT_EQ(data.reportRate, 2);
  EXPECT_EQ(page->GetStageSwatch(2), 0u);
}

// Both codes are given packed. In kKeyList, the 0x70 codes are macros with the macro number in the
// middle byte, as the comments on its entries show.
documents::KeyRecord Key(std::int32_t current, std::int32_t factory) {
  documents::KeyRecord record;
  record.current.SetPacked(current);
  record.factory.SetPacked(factory);
  return record;
}

// Keys 0, 1, 2 and 4 sit at positions 0, 1, 3 and 7 of the emulated table; forward (3)
// has no position and is never written.
const std::vector<documents::KeyRecord> kKeyList = {
    Key(0x100200, 0x100100), // left now clicks right
    Key(0x700501, 0x100200), // macro 5
    Key(0x710901, 0x100400), // macro 9 is not in the library: the default is written
    Key(0x200004, 0x101000), // forward, without position
    Key(0x700203, 0x100800), // macro 2
    Key(0x700501, 0x130100), // macro 5 again, but without position
};

// With a library of 8 macros, the used list holds 5 then 2, in first-seen order, while 9 lies
// beyond the library. A written code swaps its macro number for that number's place in the list:
// 0x700501 becomes 70 00 01 and 0x700203 becomes 70 01 03. Key 2 falls back to its factory code
// 0x100400. The 0x03 size check comes before the group that holds the 0x09 write.
TEST_F(MousePageTest, WritesTheKeyListAtTheButtonsPositionsWithCompactMacroIndices) {
  SetUpMouse(false);
  page->SetMacroCountHook([] { return 8; });
  page->OnDeviceReady();
  Settle();
  page->SetKeyList(kKeyList);
  EXPECT_EQ(page->GetUsedMacros(), (std::vector<int>{5, 2}));
  std::vector<int> results;
  page->SetKeysWrittenHook([&results](int r) { results.push_back(r); });
  device->ClearLog();
  const auto before = device->Memory().keymap;
  ASSERT_EQ(page->WriteKeys(0), 1);
  Settle();
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x09, 0x02}));
  auto expected = before;
  const std::pair<int, std::array<std::uint8_t, 3>> written[] = {{0, {0x10, 0x02, 0x00}},
                                                                 {1, {0x70, 0x00, 0x01}},
                                                                 {3, {0x10, 0x04, 0x00}},
                                                                 {7, {0x70, 0x01, 0x03}}};
  for (const auto& [position, code] : written) {
    std::copy(code.begin(), code.end(), expected.begin() + 3 * position);
  }
  // Positions that are not listed keep the bytes the device already held.
  EXPECT_EQ(device->Memory().keymap, expected);
}

// Before any first read, WriteKeys refuses at once. Afterwards both writes are queued and return
// 1. Because the size byte changed to 12, however, they report 0 and kResultBadBlock, and no group
// is opened.
TEST_F(MousePageTest, KeyTableIsNeverWrittenOverATableThatWasNotRead) {
  SetUpMouse(false);
  page->SetKeyList(kKeyList);
  EXPECT_EQ(page->WriteKeys(0), 0); // no first read yet: nothing to write over
  page->OnDeviceReady();
  Settle();
  std::vector<int> results;
  page->SetKeysWrittenHook([&results](int r) { results.push_back(r); });
  auto memory = device->Memory();
  memory.info[5] = 12; // the table changed size since it was read
  device->SetMemory(memory);
  device->ClearLog();
  EXPECT_EQ(page->WriteKeys(0), 1);
  EXPECT_EQ(page->WriteKeys(1), 1);
  Settle();
  EXPECT_EQ(results, (std::vector<int>{0, link::kResultBadBlock}));
  EXPECT_EQ(Commands(), std::vector<int>{0x03}); // only the size check reached the device
}

// With the mouse asleep behind its receiver, a queued key write also stops after the 0xAA query
// and reports 0.
TEST_F(MousePageTest, KeyTableWriteToAnAsleepMouseStopsAtTheLinkQuery) {
  SetUpMouse(true);
  page->OnDeviceReady();
  Settle();
  ASSERT_EQ(page->GetLastFirstReadResult(), 1);
  page->SetKeyList(kKeyList);
  device->SetLinked(false);
  device->ClearLog();
  std::vector<int> results;
  page->SetKeysWrittenHook([&results](int r) { results.push_back(r); });
  ASSERT_EQ(page->WriteKeys(0), 1);
  Settle();
  EXPECT_EQ(Commands(), std::vector<int>{0xAA});
  EXPECT_EQ(results, std::vector<int>{0});
}

// The second picture's lights are bound by their number whatever the order of the skin,
// and light up with the LED of that number; so does the logo with the logo LED.
TEST_F(MousePageTest, SecondPictureAndLogoShowTheirLeds) {
  // Builds a minimal page from inline markup, so only these four named buttons exist. light_0_N
  // binds at slot N, so slot 1 has no button and gives null.
  ui::CDialogBuilder builder;
  auto built = builder.CreateFromText(
      "<QuorvexMouseDevice name=\"mouse_fixture\"><SelectPanel name=\"pic\">"
      "<DeviceKeyButton name=\"light_0_2\"/><DeviceKeyButton name=\"light_0_0\"/>"
      "<DeviceKeyButton name=\"logo\"/><DeviceKeyButton name=\"key_1\"/>"
      "</SelectPanel></QuorvexMouseDevice>",
      this, manager.get());
  ASSERT_NE(built, nullptr) << builder.GetLastError();
  page = dynamic_cast<CQuorvexMouseDevice*>(root->Add(std::move(built)));
  ASSERT_NE(page, nullptr);
  page->SetPageLayout("fixture");
  page->SetKeyCount(devices::kMouseKeyCount);
  page->SetLedCount(4);
  page->SetLogoLed(3);
  page->BindPage();
  ASSERT_EQ(page->SecondLightCount(), 3u);
  EXPECT_EQ(page->GetSecondLightButton(0)->GetName(), "light_0_0");
  EXPECT_EQ(page->GetSecondLightButton(1), nullptr);
  EXPECT_EQ(page->GetSecondLightButton(2)->GetName(), "light_0_2");
  EXPECT_EQ(page->GetSecondPicture()->GetName(), "pic");
  EXPECT_EQ(page->GetKeyButton(1)->GetName(), "key_1");
  auto* second = dynamic_cast<panels::CDeviceKeyButtonUI*>(page->GetSecondLightButton(2));
  auto* logo = dynamic_cast<panels::CDeviceKeyButtonUI*>(page->GetLogoButton());
  ASSERT_TRUE(second != nullptr && logo != nullptr);
  EXPECT_EQ(second->GetLightColour(), 0xFFFFFFu); // bound: painted white

  page->SetLedColour(2, 0x80302010, 0); // red 10, green 20, blue 30, alpha 80
  // LED 3 was made the logo LED above, so this full-alpha red goes to the logo button.
  page->SetLedColour(3, 0xFF0000FF, 0);
  page->PushLedFrame();
  EXPECT_EQ(second->GetLightColour(), devices::PackPictureColour(0x10, 0x20, 0x30));
  EXPECT_EQ(second->GetLightAlpha(), 0x80);
  EXPECT_EQ(logo->GetLightColour(), devices::PackPictureColour(0xFF, 0, 0));
  EXPECT_EQ(logo->GetLightAlpha(), 0xFF);
}

// The stages, report rate and calibration the profile holds are what the next settings
// write sends.
TEST_F(MousePageTest, LoadedProfileFeedsTheSettingsWrite) {
  // The JSON repeats kThreeStages, report rate 3, active stage 1 and kCorrections. The
  // profile-files hook loads it during the first read, so the write to profile 0 fills bytes 0 to
  // 65 with kExpectedWrite without SetUpState.
  SetUpMouse(false);
  TempDir dir;
  const std::string path = dir.File("mouse.Json");
  std::ofstream(path) << R"({"Device": [{
    "LightInfo": {"SelectItem": 2, "Light": 3, "Speed": 1, "Fx": 1, "MultiColor": 0,
                  "Red": 17, "Green": 34, "Blue": 51},
    "DPIStages": {"StageActive": 1, "StageDPIs": [
      {"StageActive": 1, "StageXY": 0, "StageDPIX": 16, "StageDPIY": 16,
       "StageColorR": 255, "StageColorG": 0, "StageColorB": 0},
      {"StageActive": 1, "StageXY": 1, "StageDPIX": 32, "StageDPIY": 64,
       "StageColorR": 0, "StageColorG": 255, "StageColorB": 0},
      {"StageActive": 0, "StageXY": 0, "StageDPIX": 300, "StageDPIY": 300,
       "StageColorR": 0, "StageColorG": 0, "StageColorB": 255}]},
    "SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 10, "PointerPrecision": 1,
                     "ScorllPage": 0, "WheelScorlllinse": 3},
    "ReportStages": {"StageActive": 3},
    "CorrectInfo": [{"CorrectPixThresh": 9, "CorrectMinSq": 4, "CorrectSelect": 0,
                     "CorrectName": "glass"},
                    {"CorrectPixThresh": 12, "CorrectMinSq": 6, "CorrectSelect": 1,
                     "CorrectName": "cloth"}],
    "KeyList": []}]})";
  page->SetModeCodes(kModeCodes);
  page->SetProfileFilesHook([this, &path] { page->Profile().LoadCurrent(path); });
  page->OnDeviceReady();
  Settle();
  EXPECT_EQ(page->GetStages().size(), 3u);
  EXPECT_EQ(page->GetReportRate(), 3);
  EXPECT_EQ(page->GetPanelData().stages.size(), 3u);
  device->ClearLog();
  ASSERT_EQ(page->WriteSettings(0, 0, 1, 1920, 1080), 1);
  Settle();
  const auto settings = device->Memory().settings;
  EXPECT_EQ(std::vector<std::uint8_t>(settings.begin(), settings.begin() + 66), kExpectedWrite);
}

} // namespace
} // namespace quorvex::test
