// The main window with its real skin, the real detection worker and emulated devices:
// in-process, and (built as the e2e variant) under umockdev through hidraw + libudev.

#include "app/MainWnd.h"

#include "../link/LinkFixture.h"
#include "devices/CQuorvexKeyboardDevice.h"
#include "devices/CQuorvexMouseDevice.h"
#include "devices/CQuorvexMousePadDevice.h"
#include "devices/CQuorvexUSBDevice.h"
#include "documents/JsonHelpers.h"
#include "lighting/CLightingWorker.h"
#include "macros/CMacroControlUI.h"
#include "macros/MacroControls.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "panels/CDeviceOptionUI.h"
#include "panels/PanelControls.h"
#include "panels/PointerPerformance.h"
#include "platform/DebugOutput.h"
#include "platform/clock/VirtualClock.h"
#include "profile/CDeviceProfileUI.h"
#include "profile/ProfileControls.h"
#include "support/FakeDesktop.h"
#include "support/TestSupport.h"
#include "ui/Combo.h"
#include "ui/DesktopServices.h"
#include "ui/List.h"
#include "ui/MenuWnd.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/RegisteredMessages.h"
#include "ui/ResourceManager.h"
#include "ui/UiDriver.h"
#include "update/UpdateClient.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

namespace quorvex::ui {
// Rectangles in failure messages as numbers, not bytes.
void PrintTo(const UiRect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
} // namespace quorvex::ui

namespace quorvex::app {
namespace {

using Clock = std::chrono::steady_clock;

// What the window sends to cooperating programs.
class RecordingPeers : public platform::IPeerLink {
public:
  struct Sent {
    std::string message;
    std::int64_t wParam;
    std::int64_t lParam;
  };
  std::vector<Sent> broadcasts;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> copies;
  void Broadcast(std::string_view message, std::int64_t w, std::int64_t l) override {
    broadcasts.push_back({std::string(message), w, l});
  }
  bool SendCopyData(std::string_view target, std::uint32_t kind,
                    std::span<const std::uint8_t> data) override {
    if (kind != kDeviceReportKind) {
      return false;
    }
    copies.emplace_back(std::string(target), std::vector<std::uint8_t>(data.begin(), data.end()));
    return true;
  }
};

class MainWndTest : public test::LinkTest {
protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    ::setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    resources.SetResourcePath(test::DataDir() + "/skin");
    resources.LoadResourceIndex();
    panels::RegisterPanelControls(resources.GetControlFactory());
    profile::RegisterProfileControls(resources.GetControlFactory());
    macros::RegisterMacroControls(resources.GetControlFactory());
    ui::SetDesktopServices(&desktop);
#ifdef QUORVEX_TEST_UMOCKDEV
    // Every handle of a umockdev node reads one shared queue: a listener on the
    // secondary collection would take the command answers.
    devices::AllowSyncListeners(false);
#endif
  }
  void TearDown() override {
    window.reset();
    ui::SetDesktopServices(nullptr);
    LinkTest::TearDown();
  }

  CMainWnd& Open(bool startDetector = true, std::uint32_t style = 0) {
    MainWndOptions options;
    options.defaultDataFolder = test::DataDir() + "/DefaultData/";
    options.settingsPath = home.File("config/settings.json");
    options.instanceMessage = ui::RegisterWindowMessage(kInstanceName);
    options.peers = &peers;
    options.startDetector = startDetector;
    window = std::make_unique<CMainWnd>(options);
    EXPECT_NE(
        window->Create({&loop, &resources}, ui::kNoWindow, kInstanceName, style, 0, 0, 0, 800, 572),
        ui::kNoWindow);
    loop.ProcessPending(); // "windowinit"
    return *window;
  }

  // Pumps the loop until `done` or 3 s of real time.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline) {
      loop.ProcessPending();
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  panels::CDeviceOptionUI* ItemOf(Family family) const {
    const auto& pages = window->Pages(family);
    if (pages.empty()) {
      return nullptr;
    }
    return dynamic_cast<panels::CDeviceOptionUI*>(pages.front()->GetSelectorItem());
  }
  bool Shown(Family family) const {
    auto* item = ItemOf(family);
    return item != nullptr && item->IsItemShown();
  }
  bool Selected(Family family) const {
    auto* item = ItemOf(family);
    return item != nullptr && item->IsItemShown() && item->IsItemSelected();
  }
  // Plugs the emulated keyboard (`prepare` may change it first) and waits until its
  // page has read it.
  devices::CQuorvexKeyboardDevice*
  KeyboardPageReady(std::shared_ptr<devsim::KeyboardDevice>& keyboard,
                    const std::function<void(devsim::KeyboardDevice&)>& prepare = nullptr) {
    keyboard = PlugKeyboard();
    if (prepare) {
      prepare(*keyboard);
    }
    if (!PumpUntil([&] { return Shown(Family::kKeyboard); })) {
      return nullptr;
    }
    auto* page =
        dynamic_cast<devices::CQuorvexKeyboardDevice*>(window->Pages(Family::kKeyboard).front());
    clock.Advance(std::chrono::milliseconds(500)); // the first connection, then its first read
    if (page == nullptr ||
        !PumpUntil([&] { return page->HasKeyTable() && !page->IsDeviceBusy(); })) {
      return nullptr;
    }
    return page;
  }
  // Every page has its picture and panel: the shown one of a repeated name ("NAME#n").
  static std::string ShownName(ui::UiDriver& ui, const std::string& name) {
    for (const char* n : {"#0", "#1", "#2", "#3"}) {
      if (ui.Shown(name + n)) {
        return name + n;
      }
    }
    return name;
  }
  // The next message box is answered with `button` once it is up (the loop's idle
  // hook runs inside the box's own loop); its text lands in `asked`.
  void AnswerNextMessage(const std::string& button, std::string& asked) {
    loop.SetIdleHook([this, button, &asked] {
      for (ui::CWindowWnd* other : loop.GetWindows()) {
        auto* box = dynamic_cast<ui::WindowImplBase*>(other);
        if (box != nullptr && other != window.get() && other->IsModal() &&
            other->IsWindowVisible()) {
          // Clearing the hook destroys this closure: everything it holds is copied first.
          const std::string pick = button;
          std::string* const out = &asked;
          ui::CMessageLoop* const hookLoop = &loop;
          hookLoop->SetIdleHook(nullptr);
          ui::UiDriver answer(*box);
          ui::CControlUI* text = answer.Find("MessageText");
          *out = text != nullptr ? text->GetText() : std::string();
          answer.Click(pick);
          return;
        }
      }
    });
  }
  // The next message boxes are answered in turn with `buttons`; their texts land in
  // `asked`.
  void AnswerMessages(std::vector<std::string> buttons, std::vector<std::string>& asked) {
    auto queue = std::make_shared<std::vector<std::string>>(std::move(buttons));
    loop.SetIdleHook([this, queue, &asked] {
      for (ui::CWindowWnd* other : loop.GetWindows()) {
        auto* box = dynamic_cast<ui::WindowImplBase*>(other);
        if (box != nullptr && other != window.get() && other->IsModal() &&
            other->IsWindowVisible() && !queue->empty()) {
          const std::string pick = queue->front();
          queue->erase(queue->begin());
          ui::UiDriver answer(*box);
          ui::CControlUI* text = answer.Find("MessageText");
          asked.push_back(text != nullptr ? text->GetText() : std::string());
          answer.Click(pick);
          return;
        }
      }
    });
  }
  bool NoDeviceShown() const {
    ui::CControlUI* none = window->FindControl("No_device_Link");
    return none != nullptr && none->IsVisible();
  }

  test::TempDir home;
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  test::FakeDesktop desktop;
  RecordingPeers peers;
  std::unique_ptr<CMainWnd> window;
};

TEST_F(MainWndTest, StartsWithNoDeviceAndPresentsItselfAfterTheFirstPass) {
  CMainWnd& w = Open();
  EXPECT_FALSE(w.IsWindowVisible()); // hidden until the detector's first pass
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  EXPECT_TRUE(NoDeviceShown());
  EXPECT_EQ(w.CurrentPage(), nullptr);
  // The application announced that it drives the lights.
  ASSERT_FALSE(peers.broadcasts.empty());
  EXPECT_EQ(peers.broadcasts[0].message, kMsgNameLightAnnounce);
  EXPECT_EQ(peers.broadcasts[0].lParam, 1);
  EXPECT_EQ(desktop.trays, std::vector<std::string>{std::string(kInstanceName)});
}

TEST_F(MainWndTest, KeyboardComesAndGoesAndASecondDeviceIsShownNotSelected) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  auto keyboard = PlugKeyboard();
  // Two arrivals: the command collection (primary), then the consumer collection.
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[1].connected == 1; }));
  EXPECT_EQ(w.SlotTable()[0].connected, 1);
  EXPECT_TRUE(Selected(Family::kKeyboard));
  EXPECT_FALSE(NoDeviceShown());
  devices::CQuorvexUSBDevice* page = w.Pages(Family::kKeyboard).front();
  EXPECT_TRUE(page->IsChannelOpen());
  EXPECT_FALSE(page->GetChannel().receiverMode());
  EXPECT_EQ(w.CurrentPage(), page);
  // The page takes the second collection's input reports.
  ASSERT_TRUE(PumpUntil([&] { return !page->GetSecondaryPath().empty(); }));
  EXPECT_EQ(page->GetSecondaryPath(), w.SlotTable()[1].path);
  EXPECT_FALSE(page->IsMultiDevice());
  // The update list offers the connected keyboard's firmware and the application.
  const auto updates = w.BuildUpdateList();
  ASSERT_EQ(updates.size(), 4u);
  EXPECT_EQ(updates[0].third, 0); // no mouse
  EXPECT_GT(updates[1].third, 0);
  EXPECT_EQ(updates[1].third, page->GetChannel().transportA().attributes().versionNumber);
  EXPECT_EQ(updates[3].third, update::ApplicationVersion()); // this build

  auto headset = std::make_shared<devsim::HeadsetDevice>();
  Server().Plug(headset);
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kHeadset); }));
  EXPECT_FALSE(Selected(Family::kHeadset));
  EXPECT_TRUE(Selected(Family::kKeyboard));
  EXPECT_TRUE(page->IsMultiDevice());
  // Two devices shown, but nothing acts on a ticked sync box yet: it stays hidden.
  EXPECT_FALSE(ItemOf(Family::kKeyboard)->IsSyncBoxShown());
  EXPECT_FALSE(ItemOf(Family::kHeadset)->IsSyncBoxShown());

  Server().Unplug(*keyboard);
  const auto unplugged = Clock::now();
  ASSERT_TRUE(PumpUntil([&] { return !Shown(Family::kKeyboard); }));
  std::printf(
      "unplug -> item hidden: %lld ms\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - unplugged).count()));
  EXPECT_FALSE(page->IsChannelOpen());
  EXPECT_TRUE(PumpUntil([&] { return page->GetSecondaryPath().empty(); }));
  EXPECT_TRUE(Selected(Family::kHeadset)); // the next shown item takes over
  EXPECT_FALSE(w.Pages(Family::kHeadset).front()->IsMultiDevice());

  Server().Unplug(*headset);
  ASSERT_TRUE(PumpUntil([&] { return !Shown(Family::kHeadset); }));
  EXPECT_TRUE(NoDeviceShown());
}

TEST_F(MainWndTest, ADeviceWithOtherIdsBehindACataloguePathIsNotClaimed) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  // Its paths say 320F:5055; its HID layer says 320F:5056.
  std::shared_ptr<devsim::KeyboardDevice> other =
      devsim::MakeKeyboardBehindOtherIds(0x320F, 0x5056);
  ASSERT_FALSE(Server().Plug(other).empty());
  ASSERT_TRUE(PumpUntil([&] { return !KeyboardCommandPath().empty(); })) << Paths()[0];
  const auto until = Clock::now() + std::chrono::milliseconds(400); // several passes
  while (Clock::now() < until) {
    loop.ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const DeviceCatalogEntry& slot : w.SlotTable()) {
    EXPECT_TRUE(slot.IsFree()) << slot.path;
  }
  EXPECT_FALSE(Shown(Family::kKeyboard));
  EXPECT_TRUE(NoDeviceShown());
}

TEST_F(MainWndTest, DevicesPresentAtStartSelectTheFirstOneInCatalogueOrder) {
  // The demo's set, plugged before the window exists.
  auto keyboard = PlugKeyboard();
  Server().Plug(std::make_shared<devsim::HeadsetDevice>());
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()));
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMouse()));
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverMouse()));
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMousePad()));
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] {
    return Shown(Family::kKeyboard) && Shown(Family::kHeadset) && Shown(Family::kMouse) &&
           Shown(Family::kMousePad);
  }));
  for (int i = 0; i < 20; ++i) { // let every queued notification run
    loop.ProcessPending();
  }
  EXPECT_TRUE(Selected(Family::kKeyboard));
  EXPECT_FALSE(Selected(Family::kHeadset));
  EXPECT_EQ(w.CurrentPage(), w.Pages(Family::kKeyboard).front());

  // Stepping through the selector (mouse, keyboard, mouse pad, headset); nothing
  // happens at either end.
  ui::UiDriver ui(w);
  struct Step {
    const char* button;
    Family selected;
  };
  for (const Step& step :
       {Step{"device_select_next", Family::kMousePad}, Step{"device_select_next", Family::kHeadset},
        Step{"device_select_next", Family::kHeadset}, Step{"device_select_prev", Family::kMousePad},
        Step{"device_select_prev", Family::kKeyboard}, Step{"device_select_prev", Family::kMouse},
        Step{"device_select_prev", Family::kMouse}}) {
    ASSERT_TRUE(ui.Click(step.button)) << ui.LastError();
    loop.ProcessPending();
    EXPECT_TRUE(Selected(step.selected)) << step.button;
    EXPECT_EQ(w.CurrentPage(), w.Pages(step.selected).front());
  }
}

// The emulators without IDs take the ID-0 rows in table order. With the keyboard
// present, the first one lands on the receiver-keyboard row (partnered with the
// keyboard: nothing more happens), the mouse on the mouse row, and the receiver mouse
// on the row of the mouse's receiver.
TEST_F(MainWndTest, MouseSwitchesBetweenCableAndReceiver) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  auto keyboard = PlugKeyboard(); // the keyboard's rows are then partnered
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kKeyboard); }));
  // One at a time: devices that arrive in the same pass are claimed in the order the
  // system lists their nodes.
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()));
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[2].connected == 1; }));
  std::shared_ptr<devsim::EmulatedDevice> mouse(devsim::MakeMouse());
  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kMouse); }));
  devices::CQuorvexUSBDevice* page = w.Pages(Family::kMouse).front();
  EXPECT_FALSE(page->GetChannel().receiverMode());
  // After its first read the mouse page holds its profile's key list, one record per
  // button, for the key assignment panel.
  clock.Advance(std::chrono::milliseconds(500));
  auto* mousePage = dynamic_cast<devices::CQuorvexMouseDevice*>(page);
  ASSERT_NE(mousePage, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return mousePage->GetKeyList().size() == 11; }));
  std::shared_ptr<devsim::EmulatedDevice> receiver(devsim::MakeReceiverMouse());
  Server().Plug(receiver);
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[6].connected == 1; }));
  loop.ProcessPending();
  EXPECT_FALSE(page->GetChannel().receiverMode()); // the cable still wins

  // Cable out: the page carries on through the receiver.
  Server().Unplug(*mouse);
  ASSERT_TRUE(PumpUntil([&] { return page->GetChannel().receiverMode(); }));
  EXPECT_TRUE(page->IsChannelOpen());
  EXPECT_TRUE(page->IsWireless());

  // Cable back in: direct again.
  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return !page->GetChannel().receiverMode(); }));
  EXPECT_TRUE(page->IsChannelOpen());
  EXPECT_FALSE(page->IsWireless());

  // Both gone: the item leaves and stays away while its timers run out.
  Server().Unplug(*mouse);
  ASSERT_TRUE(PumpUntil([&] { return page->GetChannel().receiverMode(); }));
  Server().Unplug(*receiver);
  ASSERT_TRUE(PumpUntil([&] { return !Shown(Family::kMouse); }));
  for (int i = 0; i < 10; ++i) {
    clock.Advance(std::chrono::milliseconds(1000));
    loop.ProcessPending();
  }
  EXPECT_FALSE(Shown(Family::kMouse));
  EXPECT_FALSE(page->IsChannelOpen());
}

// With the receiver's device asleep, the page asks the receiver for its link again and
// again after the cable is pulled; once the cable is back the questions stop.
TEST_F(MainWndTest, LinkQuestionsStopWhenTheCableIsBack) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  auto keyboard = PlugKeyboard();
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kKeyboard); }));
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()));
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[2].connected == 1; }));
  std::shared_ptr<devsim::EmulatedDevice> mouse(devsim::MakeMouse());
  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kMouse); }));
  std::shared_ptr<devsim::CommandDevice> receiver(devsim::MakeReceiverMouse());
  receiver->SetLinked(false);
  Server().Plug(receiver);
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[6].connected == 1; }));
  devices::CQuorvexUSBDevice* page = w.Pages(Family::kMouse).front();
  const auto questions = [&] {
    int n = 0;
    for (const auto& frame : receiver->Frames(devsim::kCommandInterfaceIndex, 4)) {
      n += frame.size() > 3 && frame[3] == 0xAA ? 1 : 0;
    }
    return n;
  };
  Server().Unplug(*mouse);
  ASSERT_TRUE(PumpUntil([&] { return page->GetChannel().receiverMode() && questions() >= 1; }));
  ASSERT_TRUE(PumpUntil([&] { return !page->IsDeviceBusy(); }));
  clock.Advance(std::chrono::milliseconds(50)); // the next question
  ASSERT_TRUE(PumpUntil([&] { return questions() >= 2 && !page->IsDeviceBusy(); }));

  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return !page->GetChannel().receiverMode(); }));
  const int asked = questions();
  for (int i = 0; i < 30; ++i) {
    clock.Advance(std::chrono::milliseconds(50));
    PumpUntil([&] { return !page->IsDeviceBusy(); });
  }
  EXPECT_EQ(questions(), asked);
  EXPECT_LT(asked, 26);
}

// A secondary collection can be claimed in an earlier pass than its primary (whose
// node was not accessible yet): the page it belongs to does not exist then. It joins
// the page when the primary arrives.
TEST_F(MainWndTest, SecondaryCollectionThatCameFirstJoinsThePageOfItsPrimary) {
  std::vector<DeviceCatalogEntry> slots(DeviceCatalog().begin(), DeviceCatalog().end());
  auto pad = std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMousePad());
  ASSERT_FALSE(Server().Plug(pad).empty());
  constexpr std::size_t kPadPrimary = 8;
  constexpr std::size_t kPadSecondary = 9;
  ASSERT_EQ(slots[kPadPrimary].kind, KIND_MOUSEPAD);
  ASSERT_EQ(slots[kPadSecondary].role, ROLE_SECONDARY);
  for (const std::size_t row : {kPadPrimary, kPadSecondary}) {
    slots[row].connected = 1;
    slots[row].path = FindPath(0, 0, 1, slots[row].collectionNo);
    ASSERT_FALSE(slots[row].path.empty());
  }
  std::vector<DeviceCatalogEntry> announced(DeviceCatalog().begin(), DeviceCatalog().end());
  CMainWnd& w = Open(false);
  w.SetSlotSourceForTest([&] { return announced; });
  announced[kPadSecondary] = slots[kPadSecondary];
  w.SendMessage(kMsgDeviceArrived, kPadSecondary, 0);
  EXPECT_TRUE(w.Pages(Family::kMousePad).empty()); // nothing to attach it to yet
  announced[kPadPrimary] = slots[kPadPrimary];
  w.SendMessage(kMsgDeviceArrived, kPadPrimary, 0);
  ASSERT_EQ(w.Pages(Family::kMousePad).size(), 1u);
  devices::CQuorvexUSBDevice* page = w.Pages(Family::kMousePad).front();
  EXPECT_TRUE(page->IsChannelOpen());
  EXPECT_EQ(page->GetSecondaryPath(), slots[kPadSecondary].path);
}

// A user reassigns a key: clicks its picture, picks a media key in the key assignment
// panel by control name, applies and saves. The keyboard's key table then holds the
// three bytes of that assignment at the key's matrix position.
TEST_F(MainWndTest, ReassigningAKeyThroughThePanelWritesItsThreeBytesAndMarksTheKey) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(w);
  const auto shown = [&ui](const std::string& name) { return ShownName(ui, name); };
  const std::string key5 = shown("key_5");
  auto* picture = dynamic_cast<panels::CDeviceKeyButtonUI*>(ui.Find(key5));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->IsChangedMark());
  EXPECT_EQ(picture->GetToolTip(), "F5 → F5");
  ASSERT_TRUE(ui.Click(key5)) << ui.LastError();
  const std::string suffix = shown("keyset_function_combo").substr(21);
  ASSERT_FALSE(suffix.empty());
  ASSERT_TRUE(ui.SelectItem("keyset_function_combo" + suffix, 7)) << ui.LastError(); // media
  ASSERT_TRUE(ui.SelectItem("keyset_media_combo" + suffix, 1)) << ui.LastError();    // play
  ASSERT_TRUE(ui.Click("key_butt_keysave" + suffix)) << ui.LastError();
  EXPECT_TRUE(w.IsBusy());
  EXPECT_TRUE(picture->IsChangedMark());
  EXPECT_EQ(picture->GetToolTip(), "F5 → Play/Pause");
  ASSERT_TRUE(ui.Click("key_butt_prosave" + suffix)) << ui.LastError();
  EXPECT_FALSE(w.IsBusy());
  const int position = page->GetMatrixPosition(5);
  ASSERT_GE(position, 0);
  ASSERT_LT(position, 170);
  const auto at = static_cast<std::size_t>(3 * position);
  const auto keyAt = [&] {
    const auto table = keyboard->Memory().keymap;
    return std::array<std::uint8_t, 3>{table[at], table[at + 1], table[at + 2]};
  };
  ASSERT_TRUE(PumpUntil([&] { return keyAt() == std::array<std::uint8_t, 3>{0x30, 0xCD, 0x00}; }));
  EXPECT_EQ(page->GetKeyList()[5].current.type, 0x30);
  const Json::Value stored = documents::ReadJsonDocument(page->GetProfileName());
  EXPECT_EQ(stored["Device"][0]["KeyList"][5]["Assignment"].asInt(), 0x30CD00);

  // "default_btn" asks first: cancel keeps everything.
  ASSERT_TRUE(PumpUntil([&] { return !page->IsDeviceBusy(); }));
  std::string asked;
  AnswerNextMessage("cancel_btn", asked);
  ASSERT_TRUE(ui.Click(shown("default_btn"))) << ui.LastError();
  EXPECT_EQ(asked, "Restore the default settings?");
  EXPECT_EQ(page->GetKeyList()[5].current.type, 0x30);
  EXPECT_FALSE(page->IsDeviceBusy());

  // Confirmed, the default profile comes back into the page, its file and the device.
  AnswerNextMessage("confirm_btn", asked);
  ASSERT_TRUE(ui.Click(shown("default_btn"))) << ui.LastError();
  const documents::KeyRecord& restored = page->GetKeyList()[5];
  EXPECT_EQ(restored.current.type, restored.factory.type);
  EXPECT_EQ(restored.current.p2, restored.factory.p2);
  EXPECT_FALSE(picture->IsChangedMark());
  EXPECT_EQ(picture->GetToolTip(), "F5 → F5");
  ASSERT_TRUE(PumpUntil([&] { return !page->IsDeviceBusy(); }));
  EXPECT_NE(keyAt()[0], 0x30);
  const Json::Value saved = documents::ReadJsonDocument(page->GetProfileName());
  EXPECT_EQ(saved["Device"][0]["KeyList"][5]["Assignment"],
            saved["Device"][0]["KeyList"][5]["DefaultAssignment"]);
}

TEST_F(MainWndTest, AMacroImageTooLargeForTheKeyboardIsNotWrittenAndSaysByHowMuch) {
  // One macro of 40 events: 16 + 6 + 160 bytes against one unit of 128.
  const std::string folder = home.File("data/TORVA QX-418W Device/QX418W_Keyboard") + "/";
  std::filesystem::create_directories(folder);
  Json::Value library(Json::objectValue);
  library["MacroInfo"][0]["MacroName"] = "long";
  library["MacroInfo"][0]["Guid"] = "long";
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(folder + "macro.config", library));
  Json::Value macro(Json::objectValue);
  for (int e = 0; e < 40; ++e) {
    macro["Events"][e]["Action"] = e % 2 == 0 ? "down" : "up";
    macro["Events"][e]["Button"] = 4;
    macro["Events"][e]["Type"] = 10;
    macro["Events"][e]["Delay"] = "10";
  }
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(folder + "long.mac", macro));

  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard, [](auto& device) {
    devsim::DeviceMemory memory = device.Memory();
    memory.info[18] = 1;
    device.SetMemory(memory);
  });
  ASSERT_NE(page, nullptr);
  const devsim::DeviceMemory before = keyboard->Memory();
  ui::UiDriver ui(w);
  ASSERT_TRUE(ui.Click(ShownName(ui, "key_5"))) << ui.LastError();
  const std::string suffix = ShownName(ui, "keyset_function_combo").substr(21);
  ASSERT_TRUE(ui.SelectItem("keyset_function_combo" + suffix, 9)) << ui.LastError(); // macro
  ASSERT_TRUE(ui.SelectItem("keyset_macro_combo" + suffix, 0)) << ui.LastError();
  ASSERT_TRUE(ui.Click("key_butt_keysave" + suffix)) << ui.LastError();
  EXPECT_EQ(page->GetKeyList()[5].current.type, 0x70);
  std::string asked;
  AnswerNextMessage("confirm_btn", asked);
  ASSERT_TRUE(ui.Click("key_butt_prosave" + suffix)) << ui.LastError();
  // (182 - 128) / 4 + 1 events too many.
  EXPECT_EQ(asked, "14 macro events do not fit in the device memory. Please shorten the macro.");
  EXPECT_TRUE(ui.Enabled("key_butt_prosave" + suffix)); // still editing
  ASSERT_TRUE(PumpUntil([&] { return !page->IsDeviceBusy(); }));
  EXPECT_EQ(keyboard->Memory().macros, before.macros);
  EXPECT_EQ(keyboard->Memory().keymap, before.keymap);
}

TEST_F(MainWndTest, AProfileChoiceSwitchesOnceWritesTheDeviceAndADeviceResetRestoresIt) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(w);
  auto* selector =
      dynamic_cast<profile::CDeviceProfileUI*>(ui.Find(ShownName(ui, "DeviceProfileItem")));
  ASSERT_NE(selector, nullptr);
  // A first start: one profile, and the page loads its file.
  const std::string folder = page->GetUserDataFolder();
  ASSERT_EQ(selector->ShownNames(), (std::vector<std::string>{"profile1"}));
  EXPECT_EQ(page->GetProfileName(), folder + selector->CurrentIdentifier() + ".Json");

  // A second profile whose key 5 runs the library's only macro.
  selector->AddProfile();
  ASSERT_EQ(selector->ShownNames().size(), 2u);
  const std::string second =
      selector->Store().ProfilePath(selector->Store().Entries()[1].identifier);
  Json::Value document = documents::ReadJsonDocument(second);
  document["Device"][0]["KeyList"][5]["Assignment"] = 0x700000;
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(second, document));
  Json::Value library(Json::objectValue);
  library["MacroInfo"][0]["MacroName"] = "m";
  library["MacroInfo"][0]["Guid"] = "m";
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(folder + "macro.config", library));
  Json::Value macro(Json::objectValue);
  macro["Events"][0]["Action"] = "down";
  macro["Events"][0]["Button"] = 4;
  macro["Events"][0]["Type"] = 10;
  macro["Events"][0]["Delay"] = "5";
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(folder + "m.mac", macro));

  // Three quick choices: one switch, to the last one.
  int switches = 0;
  w.onProfileSwitch = [&switches](devices::CQuorvexUSBDevice*) { ++switches; };
  const std::string combo = ShownName(ui, "device_profile_combo");
  for (int choice : {1, 0, 1}) {
    ASSERT_TRUE(ui.SelectItem(combo, choice)) << ui.LastError();
    clock.Advance(std::chrono::milliseconds(100));
    loop.ProcessPending();
  }
  EXPECT_EQ(switches, 0);
  clock.Advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(PumpUntil([&] { return switches == 1 && !page->IsDeviceBusy(); }));
  EXPECT_EQ(page->GetProfileName(), second);
  EXPECT_EQ(page->GetKeyList()[5].current.type, 0x70);
  EXPECT_EQ(selector->Store().StoredSelection(), 1);
  const int position = page->GetMatrixPosition(5);
  ASSERT_GE(position, 0);
  const auto at = static_cast<std::size_t>(3 * position);
  ASSERT_TRUE(PumpUntil([&] {
    const devsim::DeviceMemory memory = keyboard->Memory();
    return memory.keymap[at] == 0x70 && memory.macros[0] == 0xAA && memory.macros[1] == 0x55;
  }));

  // The keyboard says its profile went back to the factory state: so does the file.
  page->SetLastDeviceCode(0x0402);
  page->OnDeviceSyncRequest();
  ASSERT_TRUE(PumpUntil([&] { return !page->IsDeviceBusy(); }));
  EXPECT_EQ(documents::ReadJsonDocument(second)["Device"][0]["KeyList"][5]["Assignment"],
            documents::ReadJsonDocument(second)["Device"][0]["KeyList"][5]["DefaultAssignment"]);
  EXPECT_NE(page->GetKeyList()[5].current.type, 0x70);
  EXPECT_EQ(documents::ReadJsonDocument(second)["profilename"].asString(), "profile2");
}

TEST_F(MainWndTest, DeletingAMacroRenumbersTheKeysOfEveryProfileOnlyOnceTheUserAgreed) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(w);
  auto* selector =
      dynamic_cast<profile::CDeviceProfileUI*>(ui.Find(ShownName(ui, "DeviceProfileItem")));
  ASSERT_NE(selector, nullptr);
  ASSERT_TRUE(ui.Click(ShownName(ui, "macro_Op_tab"))) << ui.LastError();
  auto* editor = dynamic_cast<macros::CMacroControlUI*>(ui.Find(ShownName(ui, "MacroControlItem")));
  ASSERT_NE(editor, nullptr);
  const std::string folder = page->GetUserDataFolder();

  // Three macros; an inactive profile with keys 5 and 6 on macros 1 and 2, the active one
  // with key 7 on macro 1.
  Json::Value library(Json::objectValue);
  for (int m = 0; m < 3; ++m) {
    library["MacroInfo"][m]["MacroName"] = "m" + std::to_string(m);
    library["MacroInfo"][m]["Guid"] = "m" + std::to_string(m);
  }
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(folder + "macro.config", library));
  editor->OpenMacroLibrary();
  selector->AddProfile();
  std::string inactive;
  for (const profile::ProfileEntry& e : selector->Store().Entries()) {
    if (e.identifier != selector->CurrentIdentifier()) {
      inactive = selector->Store().ProfilePath(e.identifier);
    }
  }
  ASSERT_FALSE(inactive.empty());
  Json::Value other = documents::ReadJsonDocument(inactive);
  other["Device"][0]["KeyList"][5]["Assignment"] = 0x700100;
  other["Device"][0]["KeyList"][6]["Assignment"] = 0x700200;
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(inactive, other));
  std::vector<documents::KeyRecord> keys = page->GetKeyList();
  keys[7].current.type = 0x70;
  keys[7].current.p1 = 1;
  page->SetKeyList(keys);
  page->SaveProfile();
  const Json::Value key5Default = other["Device"][0]["KeyList"][5]["DefaultAssignment"];

  auto* names = dynamic_cast<ui::CListUI*>(ui.Find(ShownName(ui, "macro_name_list")));
  ASSERT_NE(names, nullptr);
  names->SelectItem(1);

  // Asked twice (delete? and: keys of this profile use it); "no" the second time leaves
  // every profile and the macro as they were.
  std::vector<std::string> asked;
  AnswerMessages({"confirm_btn", "cancel_btn"}, asked);
  ASSERT_TRUE(ui.Click(ShownName(ui, "macro_btn_name_sub"))) << ui.LastError();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "This macro is assigned to keys of the active profile. Delete it anyway?");
  EXPECT_EQ(editor->GetMacroNames().size(), 3u);
  EXPECT_EQ(documents::ReadJsonDocument(inactive)["Device"][0]["KeyList"][6]["Assignment"],
            0x700200);

  asked.clear();
  AnswerMessages({"confirm_btn", "confirm_btn"}, asked);
  ASSERT_TRUE(ui.Click(ShownName(ui, "macro_btn_name_sub")));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(editor->GetMacroNames(), (std::vector<std::string>{"m0", "m2"}));
  const Json::Value after = documents::ReadJsonDocument(inactive);
  EXPECT_EQ(after["Device"][0]["KeyList"][5]["Assignment"], key5Default);
  EXPECT_EQ(after["Device"][0]["KeyList"][6]["Assignment"], 0x700100);
  EXPECT_NE(page->GetKeyList()[7].current.type, 0x70);
  const Json::Value active = documents::ReadJsonDocument(page->GetProfileName());
  EXPECT_NE(active["Device"][0]["KeyList"][7]["Assignment"].asInt() >> 16, 0x70);
  // The keyboard received its new macro image and key table.
  ASSERT_TRUE(PumpUntil([&] { return !page->IsDeviceBusy(); }));
}

TEST_F(MainWndTest, PerformanceControlsStoreTheProfileAndWriteTheSettingsBlock) {
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  // Devices with the catalogue's zero IDs are told apart by the order they come in.
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()));
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[2].connected == 1; }));
  std::shared_ptr<devsim::CommandDevice> mouse(devsim::MakeMouse());
  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kMouse); }));
  auto* page = dynamic_cast<devices::CQuorvexMouseDevice*>(w.Pages(Family::kMouse).front());
  // The mouse's item brings its page to the front.
  auto* choose = dynamic_cast<ui::COptionUI*>(
      ui::CPaintManagerUI::FindSubControlByName(ItemOf(Family::kMouse), "device_select"));
  ASSERT_NE(choose, nullptr);
  choose->Activate();
  ASSERT_TRUE(PumpUntil([&] { return Selected(Family::kMouse); }));
  ASSERT_NE(page, nullptr);
  clock.Advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(PumpUntil([&] { return page->GetKeyList().size() == 11 && !page->IsDeviceBusy(); }));
  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("cursor_Op_tab"))) << ui.LastError();
  const devsim::DeviceMemory before = mouse->Memory();

  // A resolution typed in stage 1's edit moves its slider, lands in the profile and
  // in the device.
  const panels::ResolutionScale scale = panels::ResolutionScale::Of(page->GetDeviceInfo());
  const int step = 7;
  ASSERT_TRUE(
      ui.ReplaceText(name("DPI_edit_1"), std::to_string(panels::ShownResolution(step, scale))))
      << ui.LastError();
  ASSERT_TRUE(ui.PressReturn(name("DPI_edit_1"))) << ui.LastError();
  EXPECT_EQ(ui.Value(name("DPI_slider_1")), step);
  EXPECT_EQ(page->GetStages().at(1).DpiX(), step);
  const Json::Value stored = documents::ReadJsonDocument(page->GetProfileName());
  EXPECT_EQ(stored["Device"][0]["DPIStages"]["StageDPIs"][1]["StageDPIX"].asInt(), step);
  ASSERT_TRUE(PumpUntil([&] { return mouse->Memory().settings != before.settings; }));

  // Switching stages off: the last one left cannot be.
  for (int i = 0; i < 5; ++i) {
    const std::string check = name("DPI_enable_check_" + std::to_string(i));
    if (ui.Enabled(check) && ui.Selected(check) && i != page->GetActiveStage()) {
      ASSERT_TRUE(ui.Click(check)) << ui.LastError();
    }
  }
  int operable = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    if (ui.Selected(name("DPI_enable_check_" + n))) {
      EXPECT_FALSE(ui.Enabled(name("DPI_enable_check_" + n))) << i;
    }
    operable += ui.Enabled(name("DPI_enable_check_" + n)) ? 1 : 0;
  }
  EXPECT_EQ(operable, 4); // the disabled ones can come back; the last enabled cannot go

  // Report rate 3, pointer options only in the profile.
  ASSERT_TRUE(ui.Click(name("polling_rate_option_3"))) << ui.LastError();
  EXPECT_EQ(page->GetReportRate(), 3);
  ASSERT_TRUE(ui.Click(name("mouse_device_seting_option_1"))) << ui.LastError();
  const bool precise = ui.Selected(name("pointer_precision_check"));
  EXPECT_EQ(documents::LowHalf(page->GetSystemSettings()[1]) != 0, precise);
  ASSERT_TRUE(ui.Click(name("pointer_precision_check"))) << ui.LastError();
  EXPECT_EQ(documents::LowHalf(page->GetSystemSettings()[1]) != 0, !precise);
  const Json::Value saved = documents::ReadJsonDocument(page->GetProfileName());
  EXPECT_EQ(saved["Device"][0]["SystemStages"]["PointerPrecision"].asInt() != 0, !precise);
}

TEST_F(MainWndTest, StopsItsWorkersPromptlyWithADevicePresent) {
  CMainWnd& w = Open();
  auto keyboard = PlugKeyboard();
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kKeyboard); }));
  platform::ScopedDebugCapture debug;
  w.Close(0);
  loop.ProcessPending();
  EXPECT_FALSE(w.IsCreated());
  EXPECT_TRUE(debug.Contains("所有对象处于激发状态")); // every worker ended in time
  EXPECT_TRUE(loop.IsQuitting());
}

TEST_F(MainWndTest, CloseButtonHidesToTrayAndTrayClickBringsItBack) {
  CMainWnd& w = Open(false);
  w.PresentWindow();
  ui::UiDriver ui(w);
  EXPECT_FALSE(ui.Shown("menubtn")); // the tray icon has the menu
  ASSERT_TRUE(ui.Click("closebtn")) << ui.LastError();
  loop.ProcessPending();
  EXPECT_FALSE(w.IsWindowVisible());
  EXPECT_TRUE(w.IsCreated());
  EXPECT_FALSE(loop.IsQuitting());
  w.SendMessage(kMsgTrayIcon, 0, ui::kTrayLeftButtonUp);
  EXPECT_FALSE(desktop.restored.empty());
}

TEST_F(MainWndTest, WithoutANotificationAreaTheCloseButtonMinimises) {
  desktop.hasTray = false;
  CMainWnd& w = Open(false);
  w.ShowWindow(true);
  desktop.calls.clear();
  ui::UiDriver ui(w);
  ASSERT_TRUE(ui.Click("closebtn")) << ui.LastError();
  loop.ProcessPending();
  EXPECT_TRUE(w.IsWindowVisible()); // not hidden into nothing
  EXPECT_EQ(desktop.calls, std::vector<std::string>{"minimize"});
  // The tray menu's entries are behind the title bar's menu button, under it.
  ASSERT_TRUE(ui.Shown("menubtn"));
  ASSERT_TRUE(ui.Click("menubtn")) << ui.LastError();
  ASSERT_NE(w.TrayMenu(), nullptr);
  EXPECT_EQ(w.TrayMenu()->GetWindowRect().top,
            w.GetWindowRect().top + w.FindControl("menubtn")->GetPos().bottom);
  ASSERT_TRUE(ui::UiDriver::PickMenuItem(*w.TrayMenu(), "exit"));
  loop.ProcessPending();
  EXPECT_FALSE(w.IsCreated());
}

TEST_F(MainWndTest, TrayMenuExitEndsTheApplication) {
  CMainWnd& w = Open(false);
  w.SendMessage(kMsgTrayIcon, 0, ui::kTrayRightButtonUp);
  EXPECT_EQ(w.TrayMenu(), nullptr); // it opens 10 ms later
  clock.Advance(std::chrono::milliseconds(10));
  loop.ProcessPending();
  ASSERT_NE(w.TrayMenu(), nullptr);
  ui::CControlUI* settings = w.TrayMenu()->FindControl("setwnd_menu");
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->IsVisible()); // no settings window to open yet
  // The menu lost that row's height and still ends at the point it opened from.
  EXPECT_EQ(w.TrayMenu()->GetWindowRect().Height(), 112 - 32);
  EXPECT_EQ(w.TrayMenu()->GetWindowRect().bottom, desktop.work.bottom - 20);
  EXPECT_EQ(w.TrayMenu()->GetAlign(), ui::kMenuAlignRight | ui::kMenuAlignBottom); // bar below
  ASSERT_TRUE(ui::UiDriver::PickMenuItem(*w.TrayMenu(), "exit"));
  loop.ProcessPending();
  EXPECT_FALSE(w.IsCreated());
  EXPECT_TRUE(loop.IsQuitting());
  EXPECT_TRUE(desktop.trays.empty()); // the icon went with the window
}

TEST_F(MainWndTest, DpiFollowsTheMonitorSize) {
  struct Case {
    ui::UiRect monitor;
    int dpi;
  };
  for (const Case& c : {Case{{0, 0, 1920, 1080}, 144}, Case{{0, 0, 1500, 1000}, 96},
                        Case{{0, 0, 1366, 768}, 96}, Case{{0, 0, 1501, 961}, 144}}) {
    EXPECT_EQ(DpiForMonitor(c.monitor), c.dpi) << c.monitor.Width() << "x" << c.monitor.Height();
  }
  desktop.monitor = {0, 0, 1920, 1080};
  CMainWnd& w = Open(false);
  clock.Advance(std::chrono::milliseconds(100)); // timer 1011
  loop.ProcessPending();
  EXPECT_EQ(w.GetWindowDpi(), 144);
  EXPECT_EQ(w.GetWindowRect().Width(), 1500);
  EXPECT_EQ(w.GetWindowRect().Height(), 960);
}

// What the user sees first: the window's rectangle and DPI when it is first shown.
class FirstShowRecorder : public ui::IUiObserver {
public:
  std::optional<ui::UiRect> rect;
  int dpi = 0;
  void OnWindowShown(ui::CWindowWnd& window, bool shown) override {
    auto* main = dynamic_cast<CMainWnd*>(&window);
    if (shown && main != nullptr && !rect) {
      rect = window.GetWindowRect();
      dpi = main->GetPaintManager()->GetDPI();
    }
  }
};

TEST_F(MainWndTest, FirstShowsAtItsWorkingSizeCentredOnTheWorkArea) {
  struct Case {
    ui::UiRect monitor;
    ui::UiRect work;
    int dpi;
    ui::UiRect rect;
  };
  for (const Case& c : {Case{{0, 0, 1366, 768}, {0, 0, 1366, 728}, 96, {183, 44, 1183, 684}},
                        Case{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144, {210, 40, 1710, 1000}}}) {
    desktop.monitor = c.monitor;
    desktop.work = c.work;
    FirstShowRecorder shows;
    loop.SetObserver(&shows);
    // Created visible, as the strictest case: shown before the loop ever runs.
    CMainWnd& w = Open(false, ui::kStyleVisible);
    ASSERT_TRUE(shows.rect.has_value());
    EXPECT_EQ(*shows.rect, c.rect) << c.monitor.Width();
    EXPECT_EQ(shows.dpi, c.dpi);
    EXPECT_EQ(w.GetWindowDpi(), c.dpi);
    clock.Advance(std::chrono::milliseconds(100)); // timer 1011 fits again: no jump
    loop.ProcessPending();
    EXPECT_EQ(w.GetWindowRect(), c.rect);
    loop.SetObserver(nullptr);
    window.reset();
  }
}

TEST_F(MainWndTest, PlacementOnTheWorkAreaAndOnAScreenOfAnotherDpi) {
  struct Place {
    ui::UiSize size;
    ui::UiRect work;
    ui::UiRect rect;
  };
  for (const Place& c : {
           Place{{1000, 640}, {0, 0, 1366, 728}, {183, 44, 1183, 684}},
           Place{{1000, 640}, {1920, 0, 3286, 768}, {2103, 64, 3103, 704}}, // second screen
           Place{{1500, 960}, {0, 24, 1504, 964}, {2, 24, 1502, 984}},      // taller than the area
       }) {
    EXPECT_EQ(PlaceOnWorkArea(c.size, c.work), c.rect) << c.work.left << "," << c.work.top;
  }
  struct Move {
    ui::UiRect window;
    int from, to;
    ui::UiRect work;
    ui::UiRect rect;
  };
  for (const Move& c : {
           // Onto a larger screen to the right: pulled fully onto it.
           Move{{1000, 100, 2000, 740}, 96, 144, {1366, 0, 3286, 1040}, {1366, 80, 2866, 1040}},
           // Back onto a smaller one: the corner stays where it is.
           Move{{1400, 60, 2900, 1020}, 144, 96, {1366, 0, 2732, 768}, {1400, 60, 2400, 700}},
           // Larger than the area: the top-left corner stays on it.
           Move{{-50, -20, 950, 620}, 96, 144, {0, 0, 1366, 728}, {0, 0, 1500, 960}},
       }) {
    EXPECT_EQ(RectForDpi(c.window, c.from, c.to, c.work), c.rect) << c.window.left;
  }
}

TEST_F(MainWndTest, ADpiChangeTakesThePlatformsRectangle) {
  const ui::UiRect small{0, 0, 1366, 768};
  const ui::UiRect large{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    ui::UiRect startMonitor;
    int dpi;
    bool withRect;
    bool maximized;
    int expectDpi;
    ui::UiRect expectRect;
  };
  const ui::UiRect suggested{300, 40, 1800, 1000};
  const ui::UiRect fittedSmall{183, 44, 1183, 684};  // 1000 x 640 on 1366 x 728
  const ui::UiRect fittedLarge{210, 40, 1710, 1000}; // 1500 x 960 on 1920 x 1040
  for (const Case& c : {
           Case{"suggested rectangle", small, 144, true, false, 144, suggested},
           Case{"no rectangle: working size centred", small, 144, false, false, 144, fittedLarge},
           Case{"value the skin cannot be drawn at", large, 150, true, false, 144, fittedLarge},
           Case{"maximised: keeps its size", small, 144, true, true, 144, fittedSmall},
       }) {
    desktop.monitor = c.startMonitor;
    desktop.work =
        c.startMonitor == small ? ui::UiRect{0, 0, 1366, 728} : ui::UiRect{0, 0, 1920, 1040};
    desktop.maximized = false;
    CMainWnd& w = Open(false);
    // The window is now on the larger screen, as the platform tells it.
    desktop.monitor = large;
    desktop.work = {0, 0, 1920, 1040};
    desktop.maximized = c.maximized;
    const ui::WParam dpis = static_cast<ui::WParam>(c.dpi) << 16 | static_cast<ui::WParam>(c.dpi);
    w.SendMessage(kMsgDpiChanged, dpis, c.withRect ? reinterpret_cast<ui::LParam>(&suggested) : 0);
    loop.ProcessPending(); // the resize's "windowsize" fits again
    EXPECT_EQ(w.GetWindowDpi(), c.expectDpi) << c.what;
    EXPECT_EQ(w.GetPaintManager()->GetDPI(), c.expectDpi) << c.what;
    EXPECT_EQ(w.GetWindowRect(), c.expectRect) << c.what;
    window.reset();
  }
}

TEST_F(MainWndTest, TrayMenuOpensAwayFromTheTaskBar) {
  const ui::UiRect monitor{0, 0, 1920, 1080};
  const ui::UiPoint cursor{1900, 1000};
  struct Case {
    ui::UiRect work;
    ui::UiPoint point;
    std::uint32_t align;
  };
  for (const Case& c : {
           Case{{0, 40, 1920, 1080}, {1900, 41}, ui::kMenuAlignTop | ui::kMenuAlignRight},
           Case{{60, 0, 1920, 1080}, {61, 1000}, ui::kMenuAlignLeft | ui::kMenuAlignBottom},
           Case{{0, 0, 1920, 1040}, {1900, 1020}, ui::kMenuAlignRight | ui::kMenuAlignBottom},
           Case{{0, 0, 1860, 1080}, {1859, 1000}, ui::kMenuAlignRight | ui::kMenuAlignBottom},
           Case{{0, 0, 1920, 1080}, {1900, 1000}, ui::kMenuAlignLeft | ui::kMenuAlignTop},
       }) {
    const MenuPlacement p = PlaceTrayMenu(monitor, c.work, cursor);
    EXPECT_EQ(p.point, c.point);
    EXPECT_EQ(p.align, c.align);
  }
}

TEST_F(MainWndTest, LanguageIsStoredOnceAndAnUnknownStoredIdFallsBackToTheFirst) {
  test::WriteTextFile(home.File("config/settings.json"), R"({"LANGUAGE": 12345})");
  CMainWnd& w = Open(false);
  EXPECT_EQ(w.GetLanguageIndex(), 0);
  const auto faces = [&] {
    std::set<std::string> out;
    for (const ui::FontInfo& f : w.GetPaintManager()->GetFonts()) {
      out.insert(f.face);
    }
    return out;
  };
  const std::size_t fontCount = w.GetPaintManager()->GetFonts().size();
  const int defaultSize = w.GetPaintManager()->GetDefaultFont()->size;
  EXPECT_EQ(faces(), std::set<std::string>{std::string(kLatinFace)});
  w.ApplyLanguage(1);
  EXPECT_EQ(resources.GetLanguageName(), "Simplified Chinese");
  // Leaving English replaces every font: same ids and sizes, the Chinese face.
  EXPECT_EQ(faces(), std::set<std::string>{std::string(kCjkFace)});
  EXPECT_EQ(w.GetPaintManager()->GetFonts().size(), fontCount);
  EXPECT_EQ(w.GetPaintManager()->GetDefaultFont()->size, defaultSize);
  EXPECT_NE(test::ReadTextFile(home.File("config/settings.json")).find("2052"), std::string::npos);
  std::remove(home.File("config/settings.json").c_str());
  w.ApplyLanguage(1); // the same language again: nothing happens, nothing is written
  EXPECT_FALSE(std::ifstream(home.File("config/settings.json")).good());
  w.ApplyLanguage(7); // no such entry: the texts stay
  EXPECT_EQ(w.GetLanguageIndex(), 1);
}

TEST_F(MainWndTest, LightControlIsHandedOverBothWaysAndSurvivesSleep) {
  CMainWnd& w = Open(false);
  ui::UiDriver ui(w);
  // The button's text key names what a click does next.
  auto key = [&] { return w.FindControl("control_light_status")->GetRawText(); };
  EXPECT_EQ(key(), "不控制灯光");
  EXPECT_EQ(ui.Text("control_light_status"), "Release lighting control");
  peers.broadcasts.clear();
  ASSERT_TRUE(ui.Click("control_light_status")) << ui.LastError();
  EXPECT_EQ(w.GetLightControl(), 0);
  ASSERT_EQ(peers.broadcasts.size(), 1u);
  EXPECT_EQ(peers.broadcasts[0].message, kMsgNameLightAnnounce);
  EXPECT_EQ(peers.broadcasts[0].lParam, 0);
  EXPECT_EQ(key(), "控制灯光");

  // Another program hands the lights back.
  const std::uint32_t request = ui::RegisterWindowMessage(kMsgNameLightRequest);
  w.SendMessage(request, 1, 1);
  EXPECT_EQ(w.GetLightControl(), 1);
  EXPECT_EQ(key(), "不控制灯光");
  devices::CQuorvexUSBDevice* page = w.Pages(Family::kKeyboard).front();
  EXPECT_TRUE(page->IsHostLighting());

  w.SendMessage(kMsgPowerBroadcast, kPowerSuspend, 0);
  EXPECT_FALSE(w.IsActive());
  EXPECT_FALSE(page->IsHostLighting());
  w.SendMessage(kMsgPowerBroadcast, kPowerResume, 0);
  EXPECT_TRUE(w.IsActive());
  EXPECT_TRUE(page->IsHostLighting());
}

TEST_F(MainWndTest, DeviceReportGoesToTheWorkTool) {
  CMainWnd& w = Open(false);
  w.SendMessage(ui::RegisterWindowMessage(kMsgNameDeviceReport), 0, 0);
  ASSERT_EQ(peers.copies.size(), 1u);
  EXPECT_EQ(peers.copies[0].first, "WorkTool");
  const auto& b = peers.copies[0].second;
  ASSERT_EQ(b.size(), 1024u);
  auto u32 = [&](std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  EXPECT_EQ(u32(0), 2u);
  EXPECT_EQ(u32(4), 3u);
  EXPECT_EQ(u32(8), 0u);
  EXPECT_EQ(u32(12), 2u);
  EXPECT_EQ(u32(16), 4u);
  EXPECT_EQ(u32(20 + 12 * 1), 0x320Fu); // keyboard row
  EXPECT_EQ(u32(24 + 12 * 1), 0x5055u);
  EXPECT_EQ(u32(28 + 12 * 1), 1u);
  EXPECT_EQ(u32(28 + 12 * 3), 7u); // headset row
  for (std::size_t i = 68; i < b.size(); ++i) {
    ASSERT_EQ(b[i], 0) << i;
  }
}

// --- sync listeners: codes the devices send on their secondary collection ---

// Listeners need a node that gives each handle its own copy of every report.
#ifdef QUORVEX_TEST_UMOCKDEV
#define SkipWhereHandlesShareOneQueue() GTEST_SKIP() << "umockdev nodes share one queue"
#else
#define SkipWhereHandlesShareOneQueue() static_cast<void>(0)
#endif

// Threads of this process named as the pages' sync listeners.
int SyncListenerThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    count += name == "qx-sync" ? 1 : 0;
  }
  return count;
}

TEST_F(MainWndTest, MouseCodesSetProfileAndStageAndOddReportsAreIgnored) {
  SkipWhereHandlesShareOneQueue();
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  // The keyboard and the receiver's keyboard first, so that the mouse is claimed as one.
  auto keyboard = PlugKeyboard();
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kKeyboard); }));
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()));
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[2].connected == 1; }));
  std::shared_ptr<devsim::CommandDevice> mouse(devsim::MakeMouse());
  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kMouse); }));
  auto* page = dynamic_cast<devices::CQuorvexMouseDevice*>(w.Pages(Family::kMouse).front());
  ASSERT_NE(page, nullptr);
  clock.Advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(PumpUntil([&] {
    return page->GetKeyList().size() == 11 && !page->IsDeviceBusy() &&
           page->IsSyncWorkerRunning(devices::SyncLane::kDirect);
  }));

  mouse->SendSyncCode(0x1123);
  ASSERT_TRUE(PumpUntil([&] { return page->GetActiveProfile() == 3; }));
  EXPECT_EQ(page->GetActiveStage(), 2);

  // Reports arrive in order: once the last one is seen, the ones before it were too.
  const std::size_t vendor = mouse->commandInterface();
  mouse->SendInput(vendor, {0x03});       // no value
  mouse->SendInput(vendor, {0x03, 0x04}); // half a value
  mouse->SendInput(vendor, {0x02, 0x07}); // another collection's report
  mouse->SendSyncCode(0x1241);            // neither a profile nor a stage change
  mouse->SendSyncCode(0x1005);
  ASSERT_TRUE(PumpUntil([&] { return page->GetActiveProfile() == 5; }));
  EXPECT_EQ(page->GetActiveStage(), 2);
  EXPECT_TRUE(page->IsSyncWorkerRunning(devices::SyncLane::kDirect));

  // Unplugged: the listener ends by itself; a change code without a channel is ignored.
  Server().Unplug(*mouse);
  EXPECT_TRUE(PumpUntil([&] { return !page->IsSyncWorkerRunning(devices::SyncLane::kDirect); }));
  ASSERT_TRUE(PumpUntil([&] { return !page->IsChannelOpen(); }));
  page->HandleSyncCode(devices::SyncLane::kDirect, 0x1001);
  EXPECT_EQ(page->GetActiveProfile(), 5);
}

TEST_F(MainWndTest, KeyboardRequestsReadTheDeviceAgainAndAResetIsNotLostToALaterRequest) {
  SkipWhereHandlesShareOneQueue();
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsSyncWorkerRunning(devices::SyncLane::kDirect); }));
  EXPECT_EQ(page->GetSyncPath(devices::SyncLane::kDirect), w.SlotTable()[1].path);

  // 0x0401: the settings block is read again (the device now says profile 2).
  devsim::DeviceMemory memory = keyboard->Memory();
  memory.settings[0] = 2;
  keyboard->SetMemory(memory);
  keyboard->SendSyncCode(0x0401);
  // The request arms the item's timer when it reaches the window; time moves on until
  // the read it starts has come back.
  EXPECT_TRUE(PumpUntil([&] {
    clock.Advance(std::chrono::milliseconds(10));
    return page->GetActiveProfile() == 2 && !page->IsDeviceBusy();
  }));

  // 0x0402 then 0x0401 before the timer: the profile file is still reset.
  const std::string file = page->GetProfileName();
  Json::Value document = documents::ReadJsonDocument(file);
  document["Device"][0]["KeyList"][5]["Assignment"] = 0x700000;
  ASSERT_TRUE(documents::WriteJsonDocumentChecked(file, document));
  keyboard->SendSyncCode(0x0402);
  keyboard->SendSyncCode(0x0401);
  keyboard->SendSyncCode(0x1003); // and a profile switch on the device
  ASSERT_TRUE(PumpUntil([&] { return page->GetActiveProfile() == 3; }));
  clock.Advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(PumpUntil([&] {
    const Json::Value keys = documents::ReadJsonDocument(file)["Device"][0]["KeyList"];
    return keys[5]["Assignment"] == keys[5]["DefaultAssignment"] && !page->IsDeviceBusy();
  }));
  EXPECT_NE(page->GetKeyList()[5].current.type, 0x70);
}

TEST_F(MainWndTest, SyncListenersEndOnUnplugSwitchAndWindowClose) {
  SkipWhereHandlesShareOneQueue();
  CMainWnd& w = Open();
  ASSERT_TRUE(PumpUntil([&] { return !desktop.restored.empty(); }));
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsSyncWorkerRunning(devices::SyncLane::kDirect); }));
  EXPECT_EQ(SyncListenerThreads(), 1);

  // Unplugged: the listener ends (the read fails, then the collection is detached).
  Server().Unplug(*keyboard);
  EXPECT_TRUE(PumpUntil([&] {
    return !page->IsSyncWorkerRunning(devices::SyncLane::kDirect) && SyncListenerThreads() == 0;
  }));
  ASSERT_TRUE(PumpUntil([&] { return page->GetSecondaryPath().empty(); }));

  // Back: a new listener on the new node; handed another path, it moves there.
  keyboard = PlugKeyboard();
  ASSERT_TRUE(PumpUntil([&] { return page->IsSyncWorkerRunning(devices::SyncLane::kDirect); }));
  std::shared_ptr<devsim::CommandDevice> mouse(devsim::MakeMouse());
  const std::string mousePath = [&] {
    Server().Plug(mouse);
    std::string found;
    PumpUntil([&] { return !(found = FindPath(0, 0, 1, 3)).empty(); });
    return found;
  }();
  ASSERT_FALSE(mousePath.empty());
  page->AttachSecondaryCollection(mousePath, devices::KIND_KEYBOARD);
  EXPECT_EQ(page->GetSyncPath(devices::SyncLane::kDirect), mousePath);
  mouse->SendSyncCode(0x1004);
  EXPECT_TRUE(PumpUntil([&] { return page->GetActiveProfile() == 4; }));

  // The window closes: every listener has ended by the time it is gone.
  ASSERT_GE(SyncListenerThreads(), 1);
  w.Close(0);
  loop.ProcessPending();
  EXPECT_FALSE(w.IsCreated());
  EXPECT_EQ(SyncListenerThreads(), 0);
}

TEST_F(MainWndTest, LightingPanelChangesWriteTheKeyboardsSettingsBlock) {
  CMainWnd& w = Open();
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  ASSERT_TRUE(ui.Shown(name("light_combo_modeSelect")));
  // The active profile's 26 bytes as the keyboard holds them.
  const auto block = [&] {
    const devsim::DeviceMemory memory = keyboard->Memory();
    const std::size_t at = 25u * memory.settings[0];
    return std::vector<int>(memory.settings.begin() + static_cast<std::ptrdiff_t>(at),
                            memory.settings.begin() + static_cast<std::ptrdiff_t>(at + 26));
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::vector<std::pair<int, int>> bytes; // settings byte, value
  };
  const Step steps[] = {
      {"wave", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 1); }, {{1, 1}}},
      {"direction", [&] { return ui.Click(name("deng_FXL_check")); }, {{4, 1}}},
      {"breathing", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 6); }, {{1, 6}}},
      {"brightness", [&] { return ui.SetValue(name("deng_light_slider"), 2); }, {{2, 2}}},
      {"speed 1 is written as 3",
       [&] { return ui.SetValue(name("deng_speed_slider"), 1); },
       {{3, 3}}},
      {"palette",
       [&] { return ui.PickColor(name("deng_Color_Pallet"), 0xFF112233u); },
       {{6, 0x11}, {7, 0x22}, {8, 0x33}}},
      {"cycling", [&] { return ui.Click(name("deng_7color_check")); }, {{5, 1}}},
      {"green above the range",
       [&] { return ui.ReplaceText(name("deng_edit_G"), "300"); },
       {{7, 255}, {5, 0}}},
      {"blue emptied",
       [&] {
         const bool done = ui.ReplaceText(name("deng_edit_B"), "");
         ui.Blur();
         return done;
       },
       {{8, 0}}},
      {"colour picker",
       [&] {
         // The picker is modal: it is answered from inside its own loop.
         loop.SetIdleHook([this] {
           for (ui::CWindowWnd* other : loop.GetWindows()) {
             auto* picker = dynamic_cast<ui::WindowImplBase*>(other);
             if (picker != nullptr && other != window.get() && other->IsModal() &&
                 other->IsWindowVisible()) {
               ui::CMessageLoop* const hookLoop = &loop;
               hookLoop->SetIdleHook(nullptr);
               ui::UiDriver answer(*picker);
               for (const auto& [edit, value] : {std::pair{"color_edit_r", "16"},
                                                 {"color_edit_g", "32"},
                                                 {"color_edit_b", "48"}}) {
                 answer.ReplaceText(edit, value);
                 answer.Blur();
               }
               answer.Click("okbtn");
               return;
             }
           }
         });
         return ui.Click(name("deng_colordp_btn"));
       },
       {{6, 0x10}, {7, 0x20}, {8, 0x30}}},
      {"swatch",
       [&] { return ui.Click(name("color_option_2")); },
       {{6, 0xFF}, {7, 0xE0}, {8, 0x00}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act()) << ui.LastError();
    EXPECT_TRUE(PumpUntil([&] {
      const std::vector<int> now = block();
      for (const auto& [byte, value] : step.bytes) {
        if (now[static_cast<std::size_t>(byte)] != value) {
          return false;
        }
      }
      return !page->IsDeviceBusy();
    })) << "settings block not as expected";
  }
  EXPECT_EQ(ui.Text(name("deng_edit_R")), "255");
  EXPECT_EQ(ui.Text(name("deng_edit_G")), "224");
  EXPECT_EQ(ui.Text(name("deng_edit_B")), "0");
  EXPECT_FALSE(ui.Selected(name("deng_7color_check")));
  // The profile holds what the device got.
  const documents::LightInfo stored = page->Profile().ReadLightInfo();
  EXPECT_EQ(stored.selectItem, 6);
  EXPECT_EQ(stored.light, 2);
  EXPECT_EQ(stored.speed, 1);
  EXPECT_EQ(stored.fx, 1);
  EXPECT_EQ(stored.green, 0xE0);
  const Json::Value file = documents::ReadJsonDocument(page->GetProfileName());
  EXPECT_EQ(file["Device"][0]["LightInfo"]["SelectItem"].asInt(), 6);
}

TEST_F(MainWndTest, ThePreviewFollowsTheModeAndRestsWhileTheWindowIsHidden) {
  CMainWnd& w = Open();
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  lighting::CLightingWorker* worker = w.LightingWorkerOf(page);
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(worker->IsRunning());
  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  // The static mode lights every LED at the brightness level.
  constexpr std::array<int, 5> kLevels = {0, 80, 135, 195, 255};
  const auto lit = [&](int alpha) {
    return PumpUntil([&] {
      const std::vector<devices::LedColour> leds = page->SnapshotLeds();
      return !leds.empty() && leds.front().alpha == alpha && leds.back().alpha == alpha;
    });
  };
  const int profileLevel = page->GetLightInfoRecord().light % 5;
  ASSERT_TRUE(ui.SelectItem(name("light_combo_modeSelect"), 5)) << ui.LastError();
  EXPECT_TRUE(lit(kLevels[static_cast<std::size_t>(profileLevel)]));
  // Two other brightness levels in turn, so that each choice is a change.
  for (const int level : {(profileLevel + 1) % 5, (profileLevel + 3) % 5}) {
    ASSERT_TRUE(ui.SetValue(name("deng_light_slider"), level)) << ui.LastError();
    EXPECT_TRUE(lit(kLevels[static_cast<std::size_t>(level)])) << level;
  }

  // Hidden, the worker steps nothing, even when told the parameters changed.
  ASSERT_TRUE(ui.Click("closebtn")) << ui.LastError();
  EXPECT_FALSE(page->IsWindowActive());
  // A pass that began before the window went may still end with a step: one pass is
  // waited for first, so that every later pass began after it.
  const std::uint64_t before = worker->Passes();
  worker->Kick();
  ASSERT_TRUE(worker->WaitForPasses(before + 1, std::chrono::seconds(3)));
  const std::uint64_t steps = worker->Steps();
  const std::uint64_t passes = worker->Passes();
  worker->Kick();
  ASSERT_TRUE(worker->WaitForPasses(passes + 1, std::chrono::seconds(3)));
  EXPECT_EQ(worker->Steps(), steps);
}

TEST_F(MainWndTest, AGameEventShowsItsModeForFiveSecondsThenTheRememberedOne) {
  CMainWnd& w = Open();
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  ASSERT_TRUE(ui.SelectItem(name("light_combo_modeSelect"), 24)) << ui.LastError();
  const auto mode = [&] { return page->GetLightInfoRecord().selectItem; };
  ASSERT_EQ(mode(), 24);
  const auto deviceMode = [&] {
    const devsim::DeviceMemory memory = keyboard->Memory();
    return memory.settings[25u * memory.settings[0] + 1];
  };

  // Mode 24 is above 20: the mode to return to is 1.
  w.SendMessage(ui::RegisterWindowMessage("Game_Start"), 0, 23);
  EXPECT_EQ(mode(), 23);
  EXPECT_EQ(page->GetLightInfoRecord().oldLedMode, 1);
  auto* combo = dynamic_cast<ui::CComboUI*>(ui.Find(name("light_combo_modeSelect")));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCurSel(), 23);
  EXPECT_TRUE(PumpUntil([&] { return deviceMode() == 23; }));
  clock.Advance(std::chrono::milliseconds(4999));
  loop.ProcessPending();
  EXPECT_EQ(mode(), 23);
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(PumpUntil([&] { return mode() == 1 && deviceMode() == 1; }));

  // A kind that changes nothing still restarts the wait, which ends on the remembered
  // mode.
  ASSERT_TRUE(ui.SelectItem(name("light_combo_modeSelect"), 6)) << ui.LastError();
  w.SendMessage(ui::RegisterWindowMessage("Game_Kill"), 5, 9);
  EXPECT_EQ(mode(), 6);
  clock.Advance(std::chrono::milliseconds(5000));
  EXPECT_TRUE(PumpUntil([&] { return mode() == 1; }));
}

TEST_F(MainWndTest, SameModeGivesEveryDeviceTheSharedEffectUntilItsOwnLightingChanges) {
  CMainWnd& w = Open();
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* board = KeyboardPageReady(keyboard);
  ASSERT_NE(board, nullptr);
  // Devices with the catalogue's zero IDs are told apart by the order they come in.
  Server().Plug(std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()));
  ASSERT_TRUE(PumpUntil([&] { return w.SlotTable()[2].connected == 1; }));
  std::shared_ptr<devsim::CommandDevice> mouse(devsim::MakeMouse());
  Server().Plug(mouse);
  ASSERT_TRUE(PumpUntil([&] { return Shown(Family::kMouse); }));
  auto* rodent = dynamic_cast<devices::CQuorvexMouseDevice*>(w.Pages(Family::kMouse).front());
  ASSERT_NE(rodent, nullptr);
  clock.Advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(
      PumpUntil([&] { return rodent->GetKeyList().size() == 11 && !rodent->IsDeviceBusy(); }));
  ASSERT_TRUE(Selected(Family::kKeyboard));

  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  // The wave has no shared effect: nothing to offer.
  ASSERT_TRUE(ui.SelectItem(name("light_combo_modeSelect"), 1)) << ui.LastError();
  EXPECT_FALSE(ui.Shown(name("deng_same_mode")));
  ASSERT_TRUE(ui.SelectItem(name("light_combo_modeSelect"), 23)) << ui.LastError();
  ASSERT_TRUE(ui.Shown(name("deng_same_mode")));
  ASSERT_TRUE(ui.Click(name("deng_same_mode"))) << ui.LastError();

  // Flash: the keyboard keeps its 23, the mouse takes its own flash mode, 4.
  EXPECT_EQ(board->GetLightInfoRecord().selectItem, 23);
  EXPECT_EQ(rodent->GetLightInfoRecord().selectItem, 4);
  EXPECT_EQ(rodent->Profile().ReadLightInfo().selectItem, 4);
  EXPECT_TRUE(board->GetChannel().lightingSync());
  EXPECT_TRUE(rodent->GetChannel().lightingSync());
  EXPECT_TRUE(PumpUntil([&] {
    const devsim::DeviceMemory memory = mouse->Memory();
    return memory.settings[128u * memory.settings[0] + 1] == 4 && !rodent->IsDeviceBusy();
  }));

  // The keyboard's own brightness change takes only the keyboard out.
  ASSERT_TRUE(ui.SetValue(name("deng_light_slider"), (board->GetLightInfoRecord().light + 1) % 5))
      << ui.LastError();
  EXPECT_FALSE(board->GetChannel().lightingSync());
  EXPECT_TRUE(rodent->GetChannel().lightingSync());

  // Down to one device: nobody stays synchronised and the button goes.
  Server().Unplug(*mouse);
  ASSERT_TRUE(PumpUntil([&] { return !Shown(Family::kMouse); }));
  EXPECT_FALSE(rodent->GetChannel().lightingSync());
  EXPECT_FALSE(ui.Shown(name("deng_same_mode")));
}

TEST_F(MainWndTest, CustomColourButtonsLightOrDarkenEveryKeyAndSendTheKeyMask) {
  CMainWnd& w = Open();
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  devices::CQuorvexKeyboardDevice* page = KeyboardPageReady(keyboard);
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  ASSERT_TRUE(ui.SelectItem(name("light_combo_modeSelect"), 21)) << ui.LastError();
  ASSERT_TRUE(ui.Shown(name("custom_bright_color_btn")));
  ASSERT_TRUE(ui.Click(name("color_option_0"))) << ui.LastError();
  const auto mask = [&] {
    const devsim::DeviceMemory memory = keyboard->Memory();
    return std::vector<std::uint8_t>(memory.keyMask.begin(), memory.keyMask.begin() + 21);
  };

  ASSERT_TRUE(ui.Click(name("custom_bright_color_btn"))) << ui.LastError();
  const documents::LightInfo& info = page->GetLightInfoRecord();
  for (int led : {0, 44, 108}) {
    const auto [rgba, flag] = page->GetLedColour(led);
    EXPECT_EQ(rgba & 0xFFFFFFu, info.red | (info.green << 8) | (info.blue << 16)) << led;
    EXPECT_EQ(flag, 1u) << led;
  }
  // Every key with a place in the key table is in the mask.
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<std::uint8_t> m = mask();
    return std::count(m.begin(), m.end(), 0) < 21 && !page->IsDeviceBusy();
  }));

  ASSERT_TRUE(ui.Click(name("custom_off_color_btn"))) << ui.LastError();
  EXPECT_EQ(page->GetLedColour(44).first & 0xFFFFFFu, 0u);
  EXPECT_EQ(page->GetLedColour(44).second, 0u);
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<std::uint8_t> m = mask();
    return std::count(m.begin(), m.end(), 0) == 21 && !page->IsDeviceBusy();
  }));
}

// The mouse pad alone: its page reads the block of the active profile at connection,
// and each change in its lighting panel writes the 21 bytes at address 0 (page 0), the
// firmware's own bytes as they were; the preview lights the pad's picture.
TEST_F(MainWndTest, LightingPanelChangesWriteTheMousePadsSettingsBlock) {
  std::vector<DeviceCatalogEntry> slots(DeviceCatalog().begin(), DeviceCatalog().end());
  auto pad = std::shared_ptr<devsim::CommandDevice>(devsim::MakeMousePad());
  devsim::DeviceMemory memory = pad->Memory();
  for (std::size_t i = 1; i < 26; ++i) {
    memory.settings[i] = static_cast<std::uint8_t>(0xB0 + i);
  }
  memory.settings[0] = 0;
  memory.settings[1] = 3;
  pad->SetMemory(memory);
  ASSERT_FALSE(Server().Plug(pad).empty());
  constexpr std::size_t kPadPrimary = 8;
  constexpr std::size_t kPadSecondary = 9;
  for (const std::size_t row : {kPadPrimary, kPadSecondary}) {
    slots[row].connected = 1;
    slots[row].path = FindPath(0, 0, 1, slots[row].collectionNo);
  }
  CMainWnd& w = Open(false);
  w.SetSlotSourceForTest([&] { return slots; });
  w.SendMessage(kMsgDeviceArrived, kPadPrimary, 0);
  w.SendMessage(kMsgDeviceArrived, kPadSecondary, 0);
  ASSERT_EQ(w.Pages(Family::kMousePad).size(), 1u);
  auto* page = dynamic_cast<devices::CQuorvexMousePadDevice*>(w.Pages(Family::kMousePad).front());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Selected(Family::kMousePad); }));
  clock.Advance(std::chrono::milliseconds(500)); // the first connection, then its first read
  ASSERT_TRUE(PumpUntil([&] { return page->HasSettingsImage() && !page->IsDeviceBusy(); }));
  EXPECT_EQ(page->GetSettingsImage()[25], 0xB0 + 25);
  lighting::CLightingWorker* worker = w.LightingWorkerOf(page);
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(worker->IsRunning());

  ui::UiDriver ui(w);
  const auto name = [&ui](const std::string& n) { return ShownName(ui, n); };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  ASSERT_TRUE(ui.Shown(name("light_combo_modeSelect")));
  const auto block = [&] {
    const devsim::DeviceMemory now = pad->Memory();
    return std::vector<int>(now.settings.begin(), now.settings.begin() + 26);
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::vector<std::pair<int, int>> bytes; // settings byte, value
  };
  const Step steps[] = {
      {"breathing", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 2); }, {{1, 2}}},
      {"brightness", [&] { return ui.SetValue(name("deng_light_slider"), 2); }, {{2, 2}}},
      {"speed 1 is written as 3",
       [&] { return ui.SetValue(name("deng_speed_slider"), 1); },
       {{3, 3}}},
      {"palette",
       [&] { return ui.PickColor(name("deng_Color_Pallet"), 0xFF112233u); },
       {{6, 0x11}, {7, 0x22}, {8, 0x33}}},
      {"red typed: one colour",
       [&] { return ui.ReplaceText(name("deng_edit_R"), "17"); },
       {{6, 17}, {5, 0}}},
      {"cycling", [&] { return ui.Click(name("deng_7color_check")); }, {{5, 1}}},
      {"swatch",
       [&] { return ui.Click(name("color_option_2")); },
       {{6, 0xFF}, {7, 0xE0}, {8, 0x00}}},
      {"bands", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 6); }, {{1, 6}}},
      {"static", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 3); }, {{1, 3}}},
      {"full brightness", [&] { return ui.SetValue(name("deng_light_slider"), 4); }, {{2, 4}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act()) << ui.LastError();
    EXPECT_TRUE(PumpUntil([&] {
      const std::vector<int> now = block();
      for (const auto& [byte, value] : step.bytes) {
        if (now[static_cast<std::size_t>(byte)] != value) {
          return false;
        }
      }
      return !page->IsDeviceBusy();
    })) << "settings block not as expected";
  }
  // The firmware's bytes went back as read; nothing beyond the 21 bytes was written.
  const std::vector<int> now = block();
  EXPECT_EQ(now[0], 0);
  EXPECT_EQ(now[4], 0xB4);
  for (std::size_t i = 9; i < 26; ++i) {
    EXPECT_EQ(now[i], static_cast<int>(0xB0 + i)) << i;
  }
  const documents::LightInfo stored = page->Profile().ReadLightInfo();
  EXPECT_EQ(stored.selectItem, 3);
  EXPECT_EQ(stored.speed, 1);
  EXPECT_EQ(stored.red, 0xFF);
  // The static preview lights every LED of the pad in the colour at full brightness.
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<devices::LedColour> leds = page->SnapshotLeds();
    return leds.size() == 15 && leds.front().alpha == 255 && leds.back().alpha == 255 &&
           leds.back().red == 0xFF && leds.back().green == 0xE0 && leds.back().blue == 0;
  }));
}

} // namespace
} // namespace quorvex::app
