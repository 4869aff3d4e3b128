// The keyboard page: its key code table, the settings block both ways, and the first
// read, settings, key table and macro writes against the emulated keyboard.

#include "PageFixture.h"

#include "devices/CQuorvexKeyboardDevice.h"
#include "documents/JsonHelpers.h"
#include "link/Commands.h"
#include "support/TestSupport.h"

#include <json/value.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace quorvex::test {
namespace {

using devices::CQuorvexKeyboardDevice;
using devices::KeyboardKeyCode;
using devices::kKeyboardDefaultCodes;
using documents::LightInfo;

// Checked at compile time, so a table change that moves the Fn key's code stops the build. The row
// for key 110 below and the shipped Fn position of 110 in the key-map cases expect this same code.
static_assert(kKeyboardDefaultCodes[devices::kKeyboardFnKey] == KeyboardKeyCode{0xA0, 0x01, 0x00});

// --- the key code table ---

TEST(KeyboardKeyCodes, FollowTheTableOfKeyPositions) {
  // Each row gives one key index and the default code the table must hold for it. The rows cover
  // both ends of the table, the Fn row and several keys whose code is type 0x20 with zero
  // parameters.
  struct Case {
    int key;
    KeyboardKeyCode code;
  };
  const Case cases[] = {
      {0, {0x20, 0x00, 0x29}},   {12, {0x20, 0x00, 0x45}},  {16, {0xA0, 0x1B, 0x00}},
      {17, {0xA0, 0x24, 0x00}},  {18, {0x20, 0x00, 0x00}},  {52, {0x20, 0x00, 0x13}},
      {69, {0x20, 0x00, 0x0B}},  {84, {0x20, 0x02, 0x00}},  {104, {0x20, 0x00, 0x00}},
      {110, {0xA0, 0x01, 0x00}}, {120, {0xD0, 0xA2, 0x01}}, {124, {0xD0, 0xA2, 0x05}},
      {125, {0x20, 0x80, 0x00}}, {126, {0x20, 0x00, 0x00}}, {169, {0x20, 0x00, 0x00}},
  };
  // The key index goes into the failure message because many rows share the same expected code.
  for (const Case& c : cases) {
    EXPECT_EQ(kKeyboardDefaultCodes[static_cast<std::size_t>(c.key)], c.code) << "key " << c.key;
  }
  // The emulated keyboard's firmware table was written separately from the same list.
  const auto& firmware = devsim::DefaultKeyCodes();
  // Every index below kKeyboardKeys is compared, so the firmware table must have at least that
  // many entries. A mismatch names the key.
  for (int k = 0; k < devices::kKeyboardKeys; ++k) {
    const auto& f = firmware[static_cast<std::size_t>(k)];
    EXPECT_EQ(kKeyboardDefaultCodes[static_cast<std::size_t>(k)],
              (KeyboardKeyCode{f.type, f.p1, f.p2}))
        << "key " << k;
  }
}

// --- the settings block ---

LightInfo SampleLight() {
  // Each field gets its own non-zero value, so an encoder row that reads the wrong field changes
  // the byte a case expects. selectItem 7 is index 7 of the identity code list below, whose code
  // is also 7.
  LightInfo light;
  light.selectItem = 7;
  light.light = 4;
  // Speed is stored inverted: the encode cases expect 1 to become 3 in byte 3.
  light.speed = 1;
  light.fx = 2;
  light.multiColor = 1;
  light.red = 10;
  light.green = 20;
  light.blue = 30;
  light.zzccLedMode = 5;
  light.customGroup = 6;
  return light;
}

// repeat 9 lies in no block byte. The decode cases use it to show that a field missing from the
// block keeps its prior value.
devices::KeyboardSystem SampleSystem() {
  // Distinct values, so that two rows swapped show.
  return {.repeat = 9, .repeatDelay = 2, .key6Flag = 1, .pollingRate = 3, .wFlag = 2, .winFlag = 4};
}

// Each case starts from the two samples and applies `change`. It then encodes with `codes` and the
// value 5 and checks a single byte.
TEST(KeyboardSettings, EncodeFillsEveryRow) {
  // Indices 0 to 8 map to themselves, and indices 9 and 10 map to codes 29 and 30. The encoder
  // writes both of those codes as 0xFE.
  const std::vector<int> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 29, 30};
  struct Case {
    const char* name;
    std::function<void(LightInfo&, devices::KeyboardSystem&)> change;
    std::vector<int> codes;
    std::size_t byte;
    int expected;
  };
  const auto none = [](LightInfo&, devices::KeyboardSystem&) {};
  // Byte 3 is 4 minus the speed, floored at 0: speed 1 gives 3, 0 gives 4, and 4 or 9 give 0. Byte
  // 1 is the code at index selectItem when the list has that index, otherwise selectItem itself,
  // so 40 stays 40. Codes 29 and 30 become 0xFE whatever their index, while index 29 in a list of
  // twelves writes 12.
  const std::vector<Case> cases = {
      {"value", none, identity, 0, 5},
      {"mode code", none, {0, 1, 2, 3, 4, 5, 6, 0x33}, 1, 0x33},
      {"mode outside the list", [](LightInfo& l, auto&) { l.selectItem = 40; }, identity, 1, 40},
      {"code 29", [](LightInfo& l, auto&) { l.selectItem = 9; }, identity, 1, 0xFE},
      {"code 30", [](LightInfo& l, auto&) { l.selectItem = 10; }, identity, 1, 0xFE},
      {"index 29 whose code is not", [](LightInfo& l, auto&) { l.selectItem = 29; },
       std::vector<int>(30, 12), 1, 12},
      {"brightness", none, identity, 2, 4},
      {"speed 1", none, identity, 3, 3},
      {"speed 0", [](LightInfo& l, auto&) { l.speed = 0; }, identity, 3, 4},
      {"speed 4", [](LightInfo& l, auto&) { l.speed = 4; }, identity, 3, 0},
      {"speed beyond 4", [](LightInfo& l, auto&) { l.speed = 9; }, identity, 3, 0},
      {"direction", none, identity, 4, 2},
      {"multi-colour", none, identity, 5, 1},
      {"red", none, identity, 6, 10},
      {"green", none, identity, 7, 20},
      {"blue", none, identity, 8, 30},
      {"zone mode", none, identity, 18, 5},
      {"W flag", none, identity, 19, 2},
      {"six keys", none, identity, 20, 1},
      {"Win lock", none, identity, 21, 4},
      {"polling rate", none, identity, 22, 3},
      {"custom group", none, identity, 25, 6},
  };
  for (const Case& c : cases) {
    LightInfo light = SampleLight();
    devices::KeyboardSystem system = SampleSystem();
    c.change(light, system);
    // The last argument ends up in byte 0, which is why the "value" case expects 5 there.
    const devices::KeyboardSettingsBlock block =
        devices::EncodeKeyboardSettings(light, system, c.codes, 5);
    EXPECT_EQ(block[c.byte], c.expected) << c.name;
    // Bytes 9 to 17 and 23 to 24 must be zero after every case. This includes byte 17, which
    // decoding reads as the second mode value.
    for (std::size_t zero : {9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 24}) {
      EXPECT_EQ(block[zero], 0) << c.name << ", byte " << zero;
    }
  }
}

TEST(KeyboardSettings, DecodeTakesEveryRowBack) {
  // Index 2 holds code 20, so a mode byte of 20 decodes to selectItem 2. Code 99 matches no entry.
  const std::vector<int> codes = {0, 10, 20, 29, 30};
  struct Case {
    const char* name;
    std::size_t byte;
    std::uint8_t value;
    std::function<int(const devices::KeyboardSettingsRead&)> field;
    int expected;
  };
  // A mode byte of 0xFE, or a code not in the list, leaves selectItem at SampleLight's 7. Speed
  // comes back as 4 minus the byte, with 200 giving 0 rather than a negative speed. Byte 22 is not
  // read, so the polling rate keeps SampleSystem's 3.
  const std::vector<Case> cases = {
      {"active profile", 0, 2, [](auto& d) { return d.activeProfile; }, 2},
      {"mode code", 1, 20, [](auto& d) { return d.light.selectItem; }, 2},
      {"host-driven mode", 1, 0xFE, [](auto& d) { return d.light.selectItem; }, 7},
      {"unknown mode code", 1, 99, [](auto& d) { return d.light.selectItem; }, 7},
      {"brightness", 2, 4, [](auto& d) { return d.light.light; }, 4},
      {"speed from 4", 3, 4, [](auto& d) { return d.light.speed; }, 0},
      {"speed from 0", 3, 0, [](auto& d) { return d.light.speed; }, 4},
      {"speed from a bad byte", 3, 200, [](auto& d) { return d.light.speed; }, 0},
      {"direction", 4, 1, [](auto& d) { return d.light.fx; }, 1},
      {"multi-colour", 5, 1, [](auto& d) { return d.light.multiColor; }, 1},
      {"red", 6, 11, [](auto& d) { return d.light.red; }, 11},
      {"green", 7, 12, [](auto& d) { return d.light.green; }, 12},
      {"blue", 8, 13, [](auto& d) { return d.light.blue; }, 13},
      {"byte 16 cleared", 16, 9, [](auto& d) { return d.image[16]; }, 0},
      {"second mode value", 17, 5, [](auto& d) { return d.secondModeValue; }, 5},
      {"zone mode", 18, 3, [](auto& d) { return d.light.zzccLedMode; }, 3},
      {"W flag", 19, 1, [](auto& d) { return d.system.wFlag; }, 1},
      {"six keys", 20, 1, [](auto& d) { return d.system.key6Flag; }, 1},
      {"Win lock", 21, 1, [](auto& d) { return d.system.winFlag; }, 1},
      {"polling rate not read back", 22, 0, [](auto& d) { return d.system.pollingRate; }, 3},
      {"custom group", 25, 6, [](auto& d) { return d.light.customGroup; }, 6},
  };
  for (const Case& c : cases) {
    // The image starts all zero, so only byte 3 and the case's own byte carry data.
    devices::KeyboardSettingsBlock image{};
    image[3] = 4; // speed 0 unless the case says otherwise
    // Written after byte 3, so the speed cases override the default 4.
    image[c.byte] = c.value;
    const auto decoded =
        devices::DecodeKeyboardSettings(image, codes, SampleLight(), SampleSystem());
    EXPECT_EQ(c.field(decoded), c.expected) << c.name;
    // Repeat has no byte in the block, so every case must keep SampleSystem's 9.
    EXPECT_EQ(decoded.system.repeat, 9) << c.name; // not in the block
  }
}

TEST(KeyboardSettings, ARoundTripKeepsTheProfile) {
  // Eight codes, so SampleLight's selectItem 7 encodes to 60 and decodes back to index 7.
  const std::vector<int> codes = {0, 10, 20, 29, 30, 40, 50, 60};
  LightInfo light = SampleLight();
  const devices::KeyboardSettingsBlock block =
      devices::EncodeKeyboardSettings(light, SampleSystem(), codes, 1);
  // Decoding into a default record and an empty system means every compared field must come from
  // the block itself.
  LightInfo other;
  const auto decoded =
      devices::DecodeKeyboardSettings(block, codes, other, devices::KeyboardSystem{});
  // The block carries no oldLedMode, so the decoder's value is copied in before the bytewise
  // comparison.
  light.oldLedMode = other.oldLedMode;
  // The whole record is compared byte for byte, so the speed inversion, the mode lookup and every
  // colour field must survive the round trip.
  EXPECT_EQ(std::memcmp(&decoded.light, &light, sizeof light), 0);
  // Only the flags the block holds are checked. Polling rate and repeat are not read back.
  EXPECT_EQ(decoded.system.key6Flag, 1);
  EXPECT_EQ(decoded.system.winFlag, 4);
  EXPECT_EQ(decoded.system.wFlag, 2);
}

// --- macro events ---

TEST(KeyboardMacros, EventsTakeTheirDeviceForm) {
  struct Case {
    const char* json;
    std::array<std::uint8_t, 4> expected;
  };
  // The cases expect the delay as a little-endian 16-bit value: 300 gives 0x2C, 0x01, 70000 wraps
  // to 0x1170, and -1 gives 0xFFFF. The type gains 0x80 only for a lower-case "down"; "DOWN" keeps
  // 0x01. The button goes into one byte, so 300 gives 44. " +12ms" still reads 12, a numeric delay
  // works, and a missing delay gives 0.
  const Case cases[] = {
      {R"({"Action":"down","Button":4,"Type":10,"Delay":"300"})", {0x2C, 0x01, 0x8A, 0x04}},
      {R"({"Action":"up","Button":4,"Type":10,"Delay":" +12ms"})", {12, 0, 0x0A, 0x04}},
      {R"({"Action":"DOWN","Button":1,"Type":1,"Delay":"-1"})", {0xFF, 0xFF, 0x01, 0x01}},
      {R"({"Action":"down","Button":300,"Type":255,"Delay":"70000"})", {0x70, 0x11, 0xFF, 44}},
      {R"({"Action":"down","Button":2,"Type":1,"Delay":5})", {5, 0, 0x81, 2}},
      {R"({"Action":"up","Button":2,"Type":1})", {0, 0, 0x01, 2}},
  };
  // The JSON is parsed first, so each case feeds a real value object to the encoder.
  for (const Case& c : cases) {
    EXPECT_EQ(devices::EncodeDeviceMacroEvent(documents::ParseJsonText(c.json)), c.expected)
        << c.json;
  }
}

TEST(KeyboardKeyMask, MarksTheCustomKeysByPosition) {
  struct Case {
    int position;
    std::size_t byte; // 21: no bit at all
    std::uint8_t bit;
  };
  // The expected byte is position % 21 and the bit is position / 21. For example, 64 = 3·21 + 1
  // gives byte 1, bit 0x08, and 167 = 7·21 + 20 gives byte 20, bit 0x80. 168 would need a ninth
  // bit, so nothing is set.
  const Case cases[] = {{0, 0, 0x01},    {20, 20, 0x01}, {21, 0, 0x02}, {64, 1, 0x08},
                        {167, 20, 0x80}, {168, 21, 0},   {255, 21, 0}};
  for (const Case& c : cases) {
    // LED 0 has no map entry, LED 1 is bright and placed at the case position, and LED 2 is placed
    // at 5 but is not bright.
    std::vector<devices::LedColour> leds(3);
    leds[1].isBright = 1;
    leds[2].isBright = 0; // not a custom key: its position never shows
    const std::unordered_map<int, int> ledMap = {{1, c.position}, {2, 5}};
    const devices::KeyboardKeyMask mask = devices::BuildKeyboardKeyMask(leds, ledMap);
    // Every byte of the mask is checked, so a stray bit anywhere fails the case.
    for (std::size_t b = 0; b < mask.size(); ++b) {
      EXPECT_EQ(mask[b], b == c.byte ? c.bit : 0) << "position " << c.position << ", byte " << b;
    }
  }
}

// --- the page against the emulated keyboard ---

// A main window that records the status messages and delivers the page's jobs.
class StatusWindow : public ui::CWindowWnd {
public:
  // The WParam of each kMsgKeyboardStatus message, in arrival order.
  std::vector<ui::WParam> statusBytes;
  // Set after the window is created. While it is null, job-done messages fall through to the base
  // handler and no follow-ups are delivered.
  devices::CQuorvexUSBDevice* page = nullptr;
  std::string_view GetWindowClassName() const override { return "StatusWnd"; }

protected:
  ui::LResult HandleMessage(std::uint32_t msg, ui::WParam w, ui::LParam l) override {
    if (msg == devices::kMsgKeyboardStatus) {
      statusBytes.push_back(w);
      return 0;
    }
    // Follow-ups run here, on the window's thread, which is the path the worker's finished jobs
    // take to the UI.
    if (msg == devices::kMsgDeviceJobsDone && page != nullptr) {
      page->DeliverDeviceJobs();
      return 0;
    }
    // Every other message gets the base window's handling.
    return CWindowWnd::HandleMessage(msg, w, l);
  }
};

// Records the last status shown and ignores layout changes.
class FakePowerIndicator final : public devices::IDevicePowerIndicator {
public:
  std::vector<std::uint8_t> shown;
  void ShowPowerLayout(bool) override {}
  void ShowPowerStatus(const std::uint8_t* bytes, std::size_t length) override {
    // Each call replaces the previous bytes, so a test sees only the latest status.
    shown.assign(bytes, bytes + length);
  }
};

// Packs a LightInfo's bytes into the four words that SetLightInfo takes. Byte i goes into word i/4
// at bit 8·(i%4), so byte 5 lands in bits 8 to 15 of word 1. Bytes past sizeof light stay zero.
std::array<std::uint32_t, 4> LightWords(const LightInfo& light) {
  std::array<std::uint32_t, 4> words{};
  std::uint8_t bytes[16] = {};
  std::memcpy(bytes, &light, sizeof light);
  for (std::size_t i = 0; i < 16; ++i) {
    words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
  }
  return words;
}

class KeyboardPageTest : public PageTest {
protected:
  // Points XDG_DATA_HOME at a directory owned by this test, so the profiles and macro libraries
  // the page writes land under `home`. The variable is removed again in the destructor.
  KeyboardPageTest() { ::setenv("XDG_DATA_HOME", home.path().c_str(), 1); }
  ~KeyboardPageTest() override { ::unsetenv("XDG_DATA_HOME"); }

  // Lets the skin's QuorvexKeyboardDevice element build a real keyboard page; every other class
  // goes to the base fixture.
  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view className) override {
    if (className == "QuorvexKeyboardDevice") {
      return std::make_unique<CQuorvexKeyboardDevice>();
    }
    return PageTest::CreateControl(className);
  }

  // A keyboard page set up the way the main window does it.
  CQuorvexKeyboardDevice* BuildKeyboard() {
    const std::string skin = "XML/DeviceXml/keyboarddevice.xml";
    // Null if the skin's root control is not a keyboard page.
    auto* page = dynamic_cast<CQuorvexKeyboardDevice*>(BuildInto(skin));
    if (page == nullptr) {
      return nullptr;
    }
    // The layout, counts, model folder and catalog entry are all set before BindPage, which a
    // later test shows loads the mode lists.
    page->SetPageLayout(skin);
    page->SetMainWindow(mainWindow.GetHWND());
    page->SetKeyCount(170);
    page->SetLedCount(170);
    page->SetCatalogIndex(3);
    page->SetModelFolder("QX418W_Keyboard");
    devices::DeviceCatalogEntry record;
    record.kind = devices::KIND_KEYBOARD;
    page->SetCatalogEntry(record);
    page->BindPage();
    // Registers the page with its alive token in the fixture's main window, so job-done messages
    // find it.
    mainWindow.pages.emplace_back(page, page->GetAliveToken());
    return page;
  }

  // Plugs `keyboard` and builds its page with the channel open.
  CQuorvexKeyboardDevice* Connect(const std::shared_ptr<devsim::KeyboardDevice>& keyboard) {
    // Each plugged keyboard is expected to show up as two entries.
    EXPECT_EQ(Server().Plug(keyboard).size(), 2u);
    CQuorvexKeyboardDevice* page = BuildKeyboard();
    if (page == nullptr) {
      return nullptr;
    }
    // Opens the cable path. From here on, each job result reported by the page is appended to
    // `results`.
    EXPECT_TRUE(page->OpenChannel(CommandPath(0x320F, 0x5055), link::MODE_DIRECT));
    page->SetDeviceResultHook(
        [this](std::string_view what, int result) { results.emplace_back(what, result); });
    return page;
  }

  // The command byte of every frame the keyboard received since the log was cleared.
  static std::vector<int> Commands(const devsim::KeyboardDevice& keyboard) {
    std::vector<int> commands;
    // Byte 3 of each logged frame is taken as its command.
    for (const auto& frame : keyboard.Frames(devsim::kCommandInterfaceIndex, 4)) {
      commands.push_back(frame[3]);
    }
    return commands;
  }

  static std::vector<int> Repeat(int command, int times) {
    return std::vector<int>(times, command);
  }

  static std::vector<int> Join(std::initializer_list<std::vector<int>> pieces) {
    std::vector<int> all;
    for (const auto& piece : pieces) {
      all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
  }

  // The user data folder of the model, with a macro library of `count` macros.
  std::string WriteMacroLibrary(int count) {
    // The same model folder in which the profile tests below look for p1.Json.
    return PageTest::WriteMacroLibrary(home.path() + "/TORVA QX-418W Device/QX418W_Keyboard/",
                                       count);
  }

  TempDir home;
  // Name and result of each reported job, in order.
  std::vector<std::pair<std::string, int>> results;
};

TEST_F(KeyboardPageTest, ABatchRunsItsGroupsAsOneJobAndEachFollowUpWithItsResult) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  std::vector<std::string> ran;   // worker
  std::vector<std::string> heard; // UI thread
  const auto job = [&](const char* name, int result) {
    return devices::DeviceJob{
        0, name,
        [&ran, name, result] {
          ran.push_back(name);
          return result;
        },
        [&heard, name](int r) { heard.push_back(std::string(name) + "=" + std::to_string(r)); }};
  };
  {
    // Posts made while a batch lives are held. They run as one job when the outermost batch ends.
    devices::DeviceJobBatch batch(*page, "three");
    ASSERT_TRUE(page->PostDeviceJob(job("settings", 1)));
    {
      devices::DeviceJobBatch inner(*page, "joins"); // a batch inside a batch joins it
      ASSERT_TRUE(page->PostDeviceJob(job("macros", 0)));
    }
    ASSERT_TRUE(page->PostDeviceJob(job("keys", 1)));
    // Settling with the batch still open shows that nothing reached the worker early.
    Settle();
    EXPECT_TRUE(ran.empty()); // nothing runs while the batch collects
  }
  // One settle runs all three jobs and delivers each follow-up with its own result.
  Settle();
  EXPECT_EQ(ran, (std::vector<std::string>{"settings", "macros", "keys"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"settings=1", "macros=0", "keys=1"}));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, FirstReadIsOneJobAndPlacesEveryKey) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  devsim::DeviceMemory memory = keyboard->Memory();
  memory.settings[0] = 1; // active profile 1: its block starts at 25
  // Byte 3's 1 decodes to speed 3 (4 − 1). Byte 16's 9 is dropped, byte 17's 5 becomes the second
  // mode value, byte 22's 3 is ignored and byte 25's 4 becomes the custom group.
  const std::uint8_t block[26] = {0, 7, 3, 1, 1, 1, 10, 20, 30, 0, 0, 0, 0,
                                  0, 0, 0, 9, 5, 2, 1,  1,  0,  3, 0, 0, 4};
  std::copy(std::begin(block), std::end(block), memory.settings.begin() + 25);
  keyboard->SetMemory(memory);
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetClass(), "QuorvexKeyboardDevice");
  int refreshed = 0;
  page->SetRefreshPanelsHook([&refreshed] { ++refreshed; });
  // Set before the read so the test can show it survives.
  page->SetSystemSettings({.pollingRate = 2});
  // Clears the log so that Commands lists only the first read's frames.
  keyboard->ClearLog();

  page->OnDeviceReady();
  EXPECT_FALSE(page->HasKeyTable()); // nothing is taken in before the follow-up
  Settle();

  // 126 positions: 378 key-table bytes in 56-byte frames, 126 LED bytes.
  EXPECT_EQ(Commands(*keyboard),
            Join({{0x01, 0x03}, Repeat(0x07, 7), Repeat(0x1B, 3), {0x02, 0x05, 0x05}}));
  const auto frames = keyboard->Frames(devsim::kCommandInterfaceIndex, 4);
  // 378 bytes in 56-byte frames make six full frames plus 42 bytes. With two frames before the key
  // table, the seventh key-table frame is frames[8].
  EXPECT_EQ(frames[8][4], 378 - 6 * 56); // the last key-table chunk
  // The last frame reads 26 bytes. Bytes 5 and 6 hold its offset little-endian, here 25.
  EXPECT_EQ(frames.back()[4], 26);
  EXPECT_EQ(frames.back()[5] | (frames.back()[6] << 8), 25);

  ASSERT_TRUE(page->HasKeyTable());
  EXPECT_EQ(page->GetDeviceInfo().MatrixPositions(), 126);
  // The page keeps the device's key table as read: 3 bytes per position, 378 in all.
  EXPECT_TRUE(std::equal(memory.keymap.begin(), memory.keymap.begin() + 378,
                         page->KeyMatrixImage().begin()));
  EXPECT_EQ(page->LedPositionImage()[125], 125);
  // Keys 18, 104 and 169 all carry code {0x20, 0, 0}, so they share position 18.
  for (const auto& [key, position] : std::vector<std::pair<int, int>>{
           {0, 0}, {64, 64}, {110, 110}, {125, 125}, {18, 18}, {104, 18}, {169, 18}}) {
    EXPECT_EQ(page->GetMatrixPosition(key), position) << "key " << key;
    EXPECT_EQ(page->KeyLedMap()[key], position) << "key " << key;
  }
  EXPECT_EQ(page->GetActiveProfile(), 1);
  EXPECT_EQ(page->GetLightInfoRecord().selectItem, 7);
  EXPECT_EQ(page->GetLightInfoRecord().speed, 3);
  EXPECT_EQ(page->GetLightInfoRecord().blue, 30);
  EXPECT_EQ(page->GetLightInfoRecord().customGroup, 4);
  EXPECT_EQ(page->GetSettingsBlock()[16], 0);
  EXPECT_EQ(page->GetSecondModeValue(), 5);
  EXPECT_EQ(page->GetSystemSettings().key6Flag, 1);
  EXPECT_EQ(page->GetSystemSettings().pollingRate, 2); // the device's 3 is not taken
  // The refresh hook fires once. Results stay empty because a successful first read reports
  // nothing through the result hook.
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(results.empty());
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, KeyMapsFollowTheDevicesTable) {
  struct Case {
    const char* name;
    std::function<void(devsim::DeviceMemory&)> change;
    bool tableRead;
    int fnPosition;
    int escPosition;
  };
  // Writes a code into the three key-table bytes at 3·position.
  const auto setCode = [](devsim::DeviceMemory& m, int position, KeyboardKeyCode code) {
    m.keymap[3 * position] = code.type;
    m.keymap[3 * position + 1] = code.p1;
    m.keymap[3 * position + 2] = code.p2;
  };
  // When the Fn code is moved, the position the page finds follows it; with a copy at 120 it is
  // found at 120. Setting info[5] to 171 exceeds the 170-key image, so the table is not read and
  // both keys get kKeyboardNoPosition.
  const std::vector<Case> cases = {
      {"as shipped", [](devsim::DeviceMemory&) {}, true, 110, 0},
      {"Fn with a code of its own",
       [&](devsim::DeviceMemory& m) {
         setCode(m, 110, {0xA0, 0x02, 0x00});
       },
       true, 113, 0},
      {"Fn found after its place",
       [&](devsim::DeviceMemory& m) {
         setCode(m, 110, {0xA0, 0x02, 0x00});
         setCode(m, 120, {0xA0, 0x01, 0x00});
       },
       true, 120, 0},
      {"a table larger than the key image", [](devsim::DeviceMemory& m) { m.info[5] = 171; }, false,
       devices::kKeyboardNoPosition, devices::kKeyboardNoPosition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case plugs a fresh keyboard, so earlier devices are removed first.
    Server().UnplugAll();
    auto keyboard = std::make_shared<devsim::KeyboardDevice>();
    devsim::DeviceMemory memory = keyboard->Memory();
    c.change(memory);
    keyboard->SetMemory(memory);
    CQuorvexKeyboardDevice* page = Connect(keyboard);
    ASSERT_NE(page, nullptr);
    keyboard->ClearLog();
    page->OnDeviceReady();
    Settle();
    EXPECT_EQ(page->HasKeyTable(), c.tableRead);
    EXPECT_EQ(page->GetMatrixPosition(devices::kKeyboardFnKey), c.fnPosition);
    EXPECT_EQ(page->GetMatrixPosition(0), c.escPosition);
    if (!c.tableRead) {
      // Reading stops after three commands, with a single result reported.
      EXPECT_EQ(Commands(*keyboard), (std::vector<int>{0x01, 0x03, 0x02}));
      EXPECT_EQ(results.size(), 1u);
      // Without a table from the device there is nothing to patch: nothing is written.
      EXPECT_EQ(page->WriteKeyList(0, std::vector<documents::KeyRecord>(170)), 0);
    }
    page->CloseChannel();
    // Cleared so the next case counts only its own results.
    results.clear();
  }
}

TEST_F(KeyboardPageTest, WriteSettingsSendsTheProfilesBlock) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  LightInfo light = SampleLight();
  // The cases below expect these to encode as 0xFE in byte 1 and 4 in byte 3.
  light.selectItem = 29;
  light.speed = 0;
  // The values go into the profile, and WriteSettings takes them from there.
  page->Profile().WriteLightInfo(light);
  page->Profile().WriteKeyboardSystem(SampleSystem().ToWords());
  keyboard->ClearLog();

  EXPECT_EQ(page->WriteSettings(0, 0, 1, 1920, 1080), 1);
  Settle();

  EXPECT_EQ(Commands(*keyboard), (std::vector<int>{0x01, 0x06, 0x02}));
  const auto settings = keyboard->Memory().settings;
  // Byte 0 is built as 0 with the page's own mode codes, and the comparison starts at settings
  // offset 0.
  const auto expected =
      devices::EncodeKeyboardSettings(light, SampleSystem(), page->GetModeCodes(), 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), settings.begin()));
  EXPECT_EQ(settings[1], 0xFE);
  EXPECT_EQ(settings[3], 4);
  // Polling rate 3 from SampleSystem is written, even though decoding never reads it back.
  EXPECT_EQ(settings[22], 3);
  EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"settings", 1}}));
  page->CloseChannel();
}

// Current and factory both carry the shipped code, so resetting a key to factory restores its
// default.
documents::KeyRecord DefaultRecord(int key) {
  documents::KeyRecord record;
  const KeyboardKeyCode code = kKeyboardDefaultCodes[static_cast<std::size_t>(key)];
  for (documents::KeyAssignment* a : {&record.current, &record.factory}) {
    a->SetKeyIndex(static_cast<std::uint16_t>(key));
    a->type = code.type;
    a->p1 = code.p1;
    a->p2 = code.p2;
  }
  return record;
}

TEST_F(KeyboardPageTest, MacroKeysWriteCompactNumbersAndTheUsedMacros) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->OnDeviceReady();
  Settle();
  // Six macros, numbered 0 to 5. Macro 5 gets two events and macro 2 gets one.
  const std::string folder = WriteMacroLibrary(6);
  WriteMacro(folder, 5, 2);
  WriteMacro(folder, 2, 1);

  std::vector<documents::KeyRecord> keys;
  for (int k = 0; k < devices::kKeyboardKeys; ++k) {
    keys.push_back(DefaultRecord(k));
  }
  // Puts the type in bits 16 to 23 and the macro number in bits 8 to 15 of the packed assignment.
  const auto onMacro = [&keys](int key, std::uint8_t type, std::uint8_t macro) {
    keys[static_cast<std::size_t>(key)].current.SetPacked((type << 16) | (macro << 8));
  };
  onMacro(43, 0x70, 5); // Q
  onMacro(44, 0x70, 2); // W
  onMacro(45, 0x71, 5); // E, the first macro again
  // 6 is past the six-macro library.
  onMacro(46, 0x70, 6); // R, on a macro that no longer exists
  page->SetKeyList(keys);
  // R's position holds an earlier macro assignment that must give way to R's default.
  devsim::DeviceMemory memory = keyboard->Memory();
  // Position 46 is seeded with a macro code so the key write has to replace it.
  memory.keymap[3 * 46] = 0x70;
  memory.keymap[3 * 46 + 1] = 3;
  keyboard->SetMemory(memory);
  keyboard->ClearLog();

  // Used macros are listed in first-use order by key. The repeat of 5 and the missing 6 are
  // dropped.
  const std::vector<int> used = page->GetUsedMacros();
  EXPECT_EQ(used, (std::vector<int>{5, 2}));
  // 0 means the macro image was written. The key write returns 1.
  EXPECT_EQ(page->WriteMacros(used), 0);
  EXPECT_EQ(page->WriteKeys(0), 1);
  Settle();

  EXPECT_EQ(Commands(*keyboard),
            Join({{0x03, 0x01, 0x15, 0x02, 0x03, 0x01}, Repeat(0x09, 7), {0x02}}));
  const devsim::DeviceMemory after = keyboard->Memory();
  const auto code = [&after](int position) {
    return KeyboardKeyCode{after.keymap[3 * position], after.keymap[3 * position + 1],
                           after.keymap[3 * position + 2]};
  };
  // Keys get compact numbers by their place in the used list: macro 5 becomes 0 and macro 2
  // becomes 1. Each key keeps its own type byte, so E keeps 0x71.
  EXPECT_EQ(code(43), (KeyboardKeyCode{0x70, 0, 0}));
  EXPECT_EQ(code(44), (KeyboardKeyCode{0x70, 1, 0}));
  EXPECT_EQ(code(45), (KeyboardKeyCode{0x71, 0, 0}));
  // R's macro is missing, so R gets its shipped code over the seeded one.
  EXPECT_EQ(code(46), kKeyboardDefaultCodes[46]);
  EXPECT_EQ(code(0), kKeyboardDefaultCodes[0]);

  // 16 + 6 per macro + 4 per event: macro 5 (two events) at 20, macro 2 (one) at 32.
  const std::vector<std::uint8_t> header = {0xAA, 0x55, 40, 0, 2, 0, 0,  0, 0,  0,
                                            0,    0,    0,  0, 0, 0, 20, 0, 32, 0};
  // Total length 40 = 16 + 6·2 + 4·3, then the count 2 in byte 4, then block offsets 20 and 32
  // from byte 16.
  EXPECT_TRUE(std::equal(header.begin(), header.end(), after.macros.begin()));
  // Each block is a 4-byte header holding the event count, then 4 bytes per event. Macro 5's 12
  // bytes end at 32, where macro 2's 8 bytes start.
  const std::vector<std::uint8_t> blocks = {2,    0, 0, 0, 10, 0, 0x8A, 5, 20,   0,
                                            0x0A, 5, 1, 0, 0,  0, 10,   0, 0x8A, 2};
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), after.macros.begin() + 20));
  // Macros are reported before the key table, in posting order.
  EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"macros", 1}, {"key table", 1}}));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, AMacroImageOverTheMemoryIsNotWritten) {
  struct Case {
    int events;
    int result; // events too many, 0 when written
  };
  // One unit of 128 bytes: 16 + 6 + 4e fits up to e = 26.
  const Case cases[] = {{26, 0}, {27, 1}, {30, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    Server().UnplugAll();
    auto keyboard = std::make_shared<devsim::KeyboardDevice>();
    devsim::DeviceMemory memory = keyboard->Memory();
    // info[18] is set to 1 here.
    memory.info[18] = 1;
    keyboard->SetMemory(memory);
    CQuorvexKeyboardDevice* page = Connect(keyboard);
    ASSERT_NE(page, nullptr);
    page->OnDeviceReady();
    Settle();
    const std::string folder = WriteMacroLibrary(1);
    WriteMacro(folder, 0, c.events);
    keyboard->ClearLog();

    // 27 events is one too many and returns 1; 30 returns 4, i.e. 30 − 26.
    EXPECT_EQ(page->WriteMacros({0}), c.result);
    Settle();
    const auto commands = Commands(*keyboard);
    // Only a written image sends 0x15 and leaves 0xAA at the start of macro memory.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x15) > 0, c.result == 0);
    EXPECT_EQ(keyboard->Memory().macros[0], c.result == 0 ? 0xAA : 0);
    page->CloseChannel();
  }
}

TEST_F(KeyboardPageTest, PaintedCustomKeysGoToTheProfileAndTheKeyMask) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->OnDeviceReady();
  Settle();
  LightInfo light;
  // selectItem 20 is not the custom mode, so the first paint must do nothing.
  light.selectItem = 20;
  light.red = 200;
  light.green = 100;
  light.blue = 50;
  light.customGroup = 2;
  auto words = LightWords(light);
  page->SetLightInfo(words[0], words[1], words[2], words[3]);
  keyboard->ClearLog();

  page->PaintCustomKey(64); // not the custom colour mode: nothing
  light.selectItem = devices::kKeyboardModeCustom;
  words = LightWords(light);
  page->SetLightInfo(words[0], words[1], words[2], words[3]);
  // 170 is past the last of the 170 LEDs, and −1 comes before the first.
  page->PaintCustomKey(170); // no such LED
  page->PaintCustomKey(-1);
  Settle();
  // None of the three rejected paints sent anything or marked LED 64.
  EXPECT_TRUE(Commands(*keyboard).empty());
  EXPECT_EQ(page->GetLedColour(64).second, 0u);

  page->PaintCustomKey(64); // A: position 64, bit 3 of byte 1
  Settle();
  // The colour word holds red in the low byte: 200 = 0xC8, 100 = 0x64 and 50 = 0x32. The second
  // value is the bright flag.
  EXPECT_EQ(page->GetLedColour(64), (std::pair<std::uint32_t, std::uint32_t>{0x003264C8u, 1u}));
  EXPECT_EQ(Commands(*keyboard), (std::vector<int>{0x0B}));
  // The mask goes out as one 21-byte frame.
  EXPECT_EQ(keyboard->Frames(devsim::kCommandInterfaceIndex, 4)[0][4], 21);
  const auto mask = keyboard->Memory().keyMask;
  EXPECT_EQ(mask[1], 0x08);
  // Exactly one of the 21 mask bytes is set.
  EXPECT_EQ(std::count(mask.begin(), mask.begin() + 21, 0), 20);
  // The painted colour is stored under custom group 2, the group in the light record.
  const auto stored = page->Profile().ReadLightColours(2, 170);
  EXPECT_EQ(stored[64].red, 200);
  EXPECT_EQ(stored[64].isBright, 1);

  // Through a receiver the painted key is kept but no mask goes out.
  page->SetWireless(true);
  keyboard->ClearLog();
  page->PaintCustomKey(65);
  Settle();
  EXPECT_EQ(page->GetLedColour(65).second, 1u);
  EXPECT_TRUE(Commands(*keyboard).empty());
  // Only the paint over the cable produced a result.
  EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"key mask", 1}}));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, LedFramesStreamKeyBrightnessOnlyInTheMusicModesOnACable) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->OnDeviceReady();
  Settle();
  page->SetHostLighting(true);
  ASSERT_NE(page->GetLightButton(0), nullptr);
  page->SetLedColour(0, 0xC81E140Au, 0); // (10, 20, 30) at 200: the picture shows it white
  for (int i = 1; i < 126; ++i) {
    // LED i gets white at brightness 2i, so every streamed byte below can be computed from i.
    page->SetLedColour(i, 0x00FFFFFFu | (static_cast<std::uint32_t>(2 * i) << 24), 0);
  }
  // Reads the current record and changes only selectItem, so the other light fields stay as they
  // were.
  const auto setMode = [page](int mode) {
    LightInfo light = page->GetLightInfoRecord();
    light.selectItem = static_cast<std::uint8_t>(mode);
    const auto words = LightWords(light);
    page->SetLightInfo(words[0], words[1], words[2], words[3]);
  };
  Settle();
  keyboard->ClearLog();

  setMode(20);
  page->PushLedFrame();
  Settle();
  EXPECT_TRUE(Commands(*keyboard).empty()); // the keyboard runs this mode itself
  const auto& stream = page->LastLedStream();
  // 255·200 >> 8 = 199, the white channel scaled by LED 0's brightness.
  EXPECT_EQ(stream[0], 199);
  EXPECT_EQ(page->GetLedColour(0).first & 0xFFFFFFu, 0xFFFFFFu);
  for (int p = 1; p < 126; ++p) {
    // Positions 18-20 and 104 hold no key; every keyless index (the dark LEDs 126 and
    // up among them) lands on 18, the first of them, and writes its zeros there last.
    const bool keyless = (p >= 18 && p <= 20) || p == 104;
    // Position p takes LED p at brightness 2p, so p = 50 gives 255·100 >> 8 = 99. Keyless
    // positions 18 to 20 get 0. Position 104 is expected to hold LED 103's value.
    const int expected = keyless ? (p == 104 ? 255 * 2 * 103 >> 8 : 0) : (255 * 2 * p) >> 8;
    EXPECT_EQ(stream[static_cast<std::size_t>(p)], expected) << "position " << p;
  }

  setMode(devices::kKeyboardModeMusic);
  page->PushLedFrame();
  Settle();
  // One byte per matrix position: 126 bytes in 56-byte frames.
  EXPECT_EQ(Commands(*keyboard), Repeat(0x12, 3));
  // The device's LED memory holds the 126 streamed bytes.
  EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 126, keyboard->Memory().leds.begin()));

  // Over the receiver nothing is sent, yet LED 5's change still marks the frame as changed.
  page->SetWireless(true);
  page->SetLedColour(5, 0xFFFFFFFFu, 0);
  keyboard->ClearLog();
  page->PushLedFrame();
  Settle();
  EXPECT_TRUE(Commands(*keyboard).empty());
  EXPECT_TRUE(page->LedFrameChanged());
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, SettingsReadFromTheDeviceLandInTheProfileUnlessTheReadFails) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  devsim::DeviceMemory memory = keyboard->Memory();
  // These two bytes are expected to show up in the profile file after the first read.
  memory.settings[1] = 3;  // mode 3
  memory.settings[20] = 1; // six-key rollover
  keyboard->SetMemory(memory);
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->SetProfileBaseName("p1");
  page->OnDeviceReady();
  Settle();
  // The profile's base name p1 decides the file name inside the model folder.
  const std::string file = home.path() + "/TORVA QX-418W Device/QX418W_Keyboard/p1.Json";
  const auto stored = [&file] { return documents::ReadJsonDocument(file)["Device"][0]; };
  ASSERT_TRUE(stored().isObject()); // the profile came from the default profile
  EXPECT_EQ(stored()["LightInfo"]["SelectItem"].asInt(), 3);
  EXPECT_EQ(stored()["SystemStages"]["Key6Flag"].asInt(), 1);
  EXPECT_FALSE(page->GetKeyList().empty());

  // Profile 30's block would lie beyond the settings memory: the device refuses it.
  memory = keyboard->Memory();
  // The same device now reports profile 30 as active.
  memory.settings[0] = 30;
  keyboard->SetMemory(memory);
  const Json::Value before = stored();
  page->OnDeviceSyncRequest();
  Settle();
  // The refused read leaves the profile file, the light record and active profile 0 all as they
  // were, and reports the status result.
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(page->GetLightInfoRecord().selectItem, 3);
  EXPECT_EQ(page->GetActiveProfile(), 0);
  EXPECT_EQ(results,
            (std::vector<std::pair<std::string, int>>{{"settings read", link::kResultStatusFF}}));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, AKeyTableWriteStopsWhenTheKeyboardReportsAnotherSize) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->OnDeviceReady();
  Settle();
  devsim::DeviceMemory memory = keyboard->Memory();
  // A table size that differs from the one read at connect time.
  memory.info[5] = 100;
  keyboard->SetMemory(memory);
  keyboard->ClearLog();
  std::vector<documents::KeyRecord> keys;
  for (int k = 0; k < devices::kKeyboardKeys; ++k) {
    keys.push_back(DefaultRecord(k));
  }
  // The call returns 1, but the reported result is 0. Only 0x03 is sent and no table frames
  // follow.
  EXPECT_EQ(page->WriteKeyList(0, keys), 1);
  Settle();
  EXPECT_EQ(Commands(*keyboard), (std::vector<int>{0x03}));
  EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"key table", 0}}));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, AMacroMissingFromTheLibraryKeepsItsPlaceEmpty) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->OnDeviceReady();
  Settle();
  // Two macros; macro 1 has one event.
  WriteMacro(WriteMacroLibrary(2), 1, 1);
  EXPECT_EQ(page->WriteMacros({7, 1}), 0);
  Settle();
  // Macro 1 stays the second block, where the key table's compact number 1 points.
  const std::vector<std::uint8_t> image = {0xAA, 0x55, 32, 0, 2, 0,  0,  0,  0,    0, 0,
                                           0,    0,    0,  0, 0, 20, 0,  24, 0,    0, 0,
                                           0,    0,    1,  0, 0, 0,  10, 0,  0x8A, 1};
  const auto macros = keyboard->Memory().macros;
  // 32 = 16 + 6·2 + 4·1. The missing macro 7 keeps an empty 4-byte block at 20, and macro 1's
  // block starts at 24.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), macros.begin()));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, ModeListsComeFromTheShippedAndTheUserFiles) {
  TempDir data;
  std::filesystem::create_directories(data.path() + "/DefaultData");
  const auto writeModes = [&data](const char* json) {
    WriteTextFile(data.path() + "/DefaultData/default_light.json", json);
  };
  // The hidden second entry is still listed. Names, visibility flags and codes each keep file
  // order.
  writeModes(R"({"DefaultLightName": [[{"LightName": "wave", "visible": true, "value": 100},
                                       {"LightName": "music", "visible": false, "value": 29}]],
                 "AreaLightName": [[{"LightName": "zone"}]]})");
  ::setenv("QUORVEX_DATA_DIR", data.path().c_str(), 1);
  const std::string folder = WriteMacroLibrary(2);
  // The user's custom list lives in the model folder next to the macro library.
  WriteTextFile(folder + "vimor_light.config", R"({"LightInfo": [[{"LightName": "mine"}]]})");

  CQuorvexKeyboardDevice* page = BuildKeyboard(); // binding loads the lists
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetModeNames(), (std::vector<std::string>{"wave", "music"}));
  EXPECT_EQ(page->GetModeVisible(), (std::vector<bool>{true, false}));
  EXPECT_EQ(page->GetModeCodes(), (std::vector<int>{100, 29}));
  EXPECT_EQ(page->GetAreaModeNames(), (std::vector<std::string>{"zone"}));
  EXPECT_EQ(page->GetCustomModeNames(), (std::vector<std::string>{"mine"}));
  // Macro names come from the library's two entries.
  EXPECT_EQ(page->GetMacroNames(), (std::vector<std::string>{"macro_0", "macro_1"}));

  // A list whose key is missing stays; so does everything for a light-list index the
  // files do not have.
  writeModes(R"({"DefaultLightName": [[{"LightName": "static", "visible": true, "value": 1}]]})");
  page->LoadLightModeLists();
  EXPECT_EQ(page->GetModeCodes(), (std::vector<int>{1}));
  // The rewritten file has no AreaLightName, so the zone list stays.
  EXPECT_EQ(page->GetAreaModeNames(), (std::vector<std::string>{"zone"}));
  // The file has only one inner list, so index 3 replaces nothing and the names stay as just
  // loaded.
  page->SetLightListIndex(3);
  page->LoadLightModeLists();
  EXPECT_EQ(page->GetModeNames(), (std::vector<std::string>{"static"}));
  ::unsetenv("QUORVEX_DATA_DIR");
}

TEST_F(KeyboardPageTest, KeysOnMissingMacrosGetTheirDefaultBack) {
  CQuorvexKeyboardDevice* page = BuildKeyboard();
  ASSERT_NE(page, nullptr);
  int tooltips = 0;
  page->SetKeyTooltipsHook([&tooltips] { ++tooltips; });
  std::vector<documents::KeyRecord> keys = {DefaultRecord(0), DefaultRecord(1), DefaultRecord(2)};
  // Type 0x70 with macro 1. The key below uses macro 5.
  keys[1].current.SetPacked(0x700100); // macro 1
  keys[2].current.SetPacked(0x710500); // macro 5
  page->SetKeyList(keys);

  // With no library the page cannot tell which macros exist, so neither key changes.
  page->ValidateMacroKeys(); // no library: nothing is known, nothing changes
  EXPECT_EQ(page->GetKeyList()[2].current.Packed(), 0x710500);
  EXPECT_EQ(tooltips, 0);

  // Macros 0 and 1 now exist, so only the key on macro 5 is reset.
  WriteMacroLibrary(2);
  page->ValidateMacroKeys();
  EXPECT_EQ(page->GetKeyList()[1].current.Packed(), 0x700100);
  EXPECT_EQ(page->GetKeyList()[2].current.Packed(), keys[2].factory.Packed());
  // The reset reaches the saved profile as well as the page's list.
  EXPECT_EQ(page->Profile().ReadKeyList().at(2).current.Packed(), keys[2].factory.Packed());
  EXPECT_EQ(tooltips, 1);
  // A second check finds nothing to change and does not fire the tooltip hook again.
  page->ValidateMacroKeys(); // nothing left to change
  EXPECT_EQ(tooltips, 1);

  // The key assignment panel is handed the record of a key in the list only.
  std::vector<std::pair<int, std::int32_t>> selected;
  page->SetKeySelectHook([&selected](int key, const documents::KeyRecord& record) {
    selected.emplace_back(key, record.current.Packed());
  });
  // Only key 1 is in the three-key list. Key 3 is past it and −1 selects nothing, leaving the
  // current key at −1.
  page->SelectKey(1);
  page->SelectKey(3);
  page->SelectKey(-1);
  EXPECT_EQ(selected, (std::vector<std::pair<int, std::int32_t>>{{1, 0x700100}}));
  EXPECT_EQ(page->GetCurrentKey(), -1);
}

TEST_F(KeyboardPageTest, LoudMusicStartsARippleInTheMusicMode) {
  struct Case {
    const char* name;
    int mode;
    int colourValue;
    std::int32_t level;
    int frames;
    int ripples;
  };
  // A level above 2000 counts 5 per frame: the 15th loud frame passes 71.
  const Case cases[] = {
      {"loud, 14 frames", 29, 2, 3000, 14, 0}, {"loud, 15 frames", 29, 2, 3000, 15, 1},
      {"loud, 30 frames", 29, 2, 3000, 30, 2}, {"silence", 29, 2, 0, 100, 0},
      {"another mode", 20, 2, 3000, 100, 0},   {"another colour value", 29, 1, 3000, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQuorvexKeyboardDevice* page = BuildKeyboard();
    ASSERT_NE(page, nullptr);
    LightInfo light;
    light.selectItem = static_cast<std::uint8_t>(c.mode);
    const auto words = LightWords(light);
    page->SetLightInfo(words[0], words[1], words[2], words[3]);
    // The first argument is the colour value. Only 2, with mode 29, is expected to start ripples.
    page->SetLightColours(c.colourValue, 0, 0);
    std::vector<int> ripples;
    page->SetRippleHook([&ripples](int led) { ripples.push_back(led); });
    std::vector<std::uint8_t> buffer(100);
    // 25 four-byte words fill the 100-byte buffer.
    for (std::size_t i = 0; i < 25; ++i) {
      std::memcpy(&buffer[4 * i], &c.level, 4); // the capture program's little-endian words
    }
    for (int f = 0; f < c.frames; ++f) {
      page->OnAudioLevels(buffer.data(), static_cast<int>(buffer.size()));
    }
    // Each ripple lands on LED 51. 30 loud frames give two ripples, so the count starts over after
    // each one.
    EXPECT_EQ(ripples, std::vector<int>(static_cast<std::size_t>(c.ripples), 51));
    // Level 24 is the last of the 25 words.
    EXPECT_EQ(page->AudioLevels()[24], c.level);
  }
}

TEST_F(KeyboardPageTest, AudioBuffersAreReadOnlyAsFarAsTheyGo) {
  CQuorvexKeyboardDevice* page = BuildKeyboard();
  ASSERT_NE(page, nullptr);
  std::vector<std::uint8_t> buffer(40, 0);
  for (std::size_t i = 0; i < 10; ++i) {
    // Word i holds i + 1 in its low byte.
    buffer[4 * i] = static_cast<std::uint8_t>(i + 1);
  }
  // 9 bytes hold two whole words (1 and 2). The trailing byte is ignored, so level 2 stays 0.
  page->OnAudioLevels(buffer.data(), 9); // two whole levels and a byte
  EXPECT_EQ(page->AudioLevels()[1], 2);
  EXPECT_EQ(page->AudioLevels()[2], 0);
  // 40 bytes hold ten words, but only the first six become bands.
  page->OnAudioBands(buffer.data(), 40);
  EXPECT_EQ(page->AudioBands(), (std::array<std::int32_t, 6>{1, 2, 3, 4, 5, 6}));
  // One word from offset 4 sets band 0 to 2 and clears the other five.
  page->OnAudioBands(buffer.data() + 4, 4);
  EXPECT_EQ(page->AudioBands(), (std::array<std::int32_t, 6>{2, 0, 0, 0, 0, 0}));
}

TEST_F(KeyboardPageTest, AProfileResetOnTheDeviceReloadsTheProfile) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  page->SetProfileBaseName("p1");
  page->OnDeviceReady();
  Settle();
  const std::string file = home.path() + "/TORVA QX-418W Device/QX418W_Keyboard/p1.Json";
  int resets = 0;
  // The hook edits the profile file on disk. The page is expected to pick up that change when it
  // reloads.
  page->SetProfileResetHook([&file, &resets] {
    ++resets;
    Json::Value document = documents::ReadJsonDocument(file);
    document["Device"][0]["KeyList"][0]["Assignment"] = 0x200004;
    documents::WriteJsonDocument(file, document);
  });
  keyboard->ClearLog();

  // 0x0401 only resyncs settings. 0x0402 also triggers the reset hook and a reload of the key
  // list.
  page->SetLastDeviceCode(0x0401); // a plain change: settings only
  page->OnDeviceSyncRequest();
  Settle();
  EXPECT_EQ(resets, 0);
  page->SetLastDeviceCode(0x0402);
  page->OnDeviceSyncRequest();
  Settle();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(page->GetKeyList().at(0).current.Packed(), 0x200004);
  // Across both syncs the keyboard received four 0x05 frames.
  EXPECT_EQ(Commands(*keyboard), (std::vector<int>{0x05, 0x05, 0x05, 0x05}));
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, StatusPollShowsTheBlockAndReportsTheProfileByte) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  devsim::DeviceMemory memory = keyboard->Memory();
  memory.status[3] = 7; // the page says how it is connected, not the device
  memory.status[4] = 2;
  keyboard->SetMemory(memory);
  CQuorvexKeyboardDevice* page = Connect(keyboard);
  ASSERT_NE(page, nullptr);
  StatusWindow window;
  window.Create({&loop, &resources}, ui::kNoWindow, "status", 0, 0, 0, 0, 10, 10);
  window.page = page;
  // Status and job-done messages now go to this window, which delivers follow-ups itself.
  page->SetMainWindow(window.GetHWND());
  FakePowerIndicator indicator;
  page->SetPowerIndicator(&indicator);
  keyboard->ClearLog();

  page->PollStatus();
  Settle();
  EXPECT_EQ(Commands(*keyboard), (std::vector<int>{0x1A})); // a cable needs no link query
  // Byte 3 shows 0 rather than the device's 7. Byte 4's 2 is shown and also posted as the status
  // message.
  EXPECT_EQ(indicator.shown, (std::vector<std::uint8_t>{0x01, 100, 0, 0, 2, 0}));
  EXPECT_EQ(window.statusBytes, (std::vector<ui::WParam>{2}));

  devsim::FaultPlan faults;
  faults.status = 0xFF;
  keyboard->SetFaults(faults);
  indicator.shown.clear();
  page->PollStatus();
  Settle();
  EXPECT_TRUE(indicator.shown.empty()); // a refused read shows nothing
  // The refused read posted no new status message.
  EXPECT_EQ(window.statusBytes.size(), 1u);
  page->SetPowerIndicator(nullptr);
  page->CloseChannel();
}

TEST_F(KeyboardPageTest, OnlineOnlyThroughAReceiverThatReachesTheKeyboard) {
  struct Case {
    const char* name;
    bool receiver;
    bool linked;
    int online;
  };
  // Only a receiver with the keyboard in reach reports online.
  const Case cases[] = {{"cable", false, true, 0},
                        {"receiver, keyboard in reach", true, true, 1},
                        {"receiver, keyboard away", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().UnplugAll();
    std::shared_ptr<devsim::KeyboardDevice> keyboard =
        c.receiver ? std::shared_ptr<devsim::KeyboardDevice>(devsim::MakeReceiverKeyboard())
                   : std::make_shared<devsim::KeyboardDevice>();
    keyboard->SetLinked(c.linked);
    ASSERT_EQ(Server().Plug(keyboard).size(), 2u);
    // Built without BuildKeyboard: only the catalog index, main window and alive token are set.
    auto* page =
        dynamic_cast<CQuorvexKeyboardDevice*>(BuildInto("XML/DeviceXml/keyboarddevice.xml"));
    ASSERT_NE(page, nullptr);
    page->SetMainWindow(mainWindow.GetHWND());
    page->SetCatalogIndex(3);
    mainWindow.pages.emplace_back(page, page->GetAliveToken());
    ASSERT_TRUE(page->OpenChannel(c.receiver ? CommandPath(0, 0) : CommandPath(0x320F, 0x5055),
                                  c.receiver ? link::MODE_RECEIVER : link::MODE_DIRECT));
    page->SetWireless(c.receiver);
    int online = -1;
    // IsDeviceOnline runs on the worker inside the job. The result reaches `online` through the
    // follow-up.
    page->PostDeviceJob({0, "online", [page] { return page->IsDeviceOnline(); },
                         [&online](int result) { online = result; }});
    Settle();
    EXPECT_EQ(online, c.online);
    page->CloseChannel();
  }
}

} // namespace
} // namespace quorvex::test
