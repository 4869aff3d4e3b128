// The main window with the headset page: the sound tabs, and the sound panels' actions
// reaching the audio layer (a scripted backend) only while the headset page is in front.

#include "app/MainWnd.h"

#include "../link/LinkFixture.h"
#include "devices/CDeviceSyncWorker.h"
#include "headset/CFakeAudioBackend.h"
#include "headset/CMagicControlUI.h"
#include "headset/CQuorvexHS6533Device.h"
#include "headset/CVoice6533ControlUI.h"
#include "macros/MacroControls.h"
#include "panels/CDeviceOptionUI.h"
#include "panels/PanelControls.h"
#include "platform/clock/VirtualClock.h"
#include "profile/ProfileControls.h"
#include "support/FakeDesktop.h"
#include "support/TestSupport.h"
#include "ui/DesktopServices.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/RegisteredMessages.h"
#include "ui/ResourceManager.h"
#include "ui/UiDriver.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace quorvex::app {
namespace {

using headset::AudioFlow;

class MainWndHeadsetTest : public test::LinkTest {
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
    // headset's collection would take the command answers.
    devices::AllowSyncListeners(false);
#endif
    // A card that answers start-up without complaint: no message box interrupts.
    audio->SetReadText(AudioFlow::kPlayback, "GetSupportFeature", "0,0,0,0,0,0,0");
    audio->SetReadText(AudioFlow::kRecording, "GetSupportFeature", "0,0,0,0,0,0,0");
    audio->SetReadText(AudioFlow::kRecording, "GetAAMaxVol", "1");
    audio->SetReadText(AudioFlow::kRecording, "VolumeScalarControl", "0.35");
  }
  void TearDown() override {
    window.reset();
    ui::SetDesktopServices(nullptr);
    LinkTest::TearDown();
  }

  CMainWnd& Open() {
    MainWndOptions options;
    options.defaultDataFolder = test::DataDir() + "/DefaultData/";
    options.settingsPath = home.File("config/settings.json");
    options.audioBackend = audio;
    window = std::make_unique<CMainWnd>(options);
    EXPECT_NE(
        window->Create({&loop, &resources}, ui::kNoWindow, kInstanceName, 0, 0, 0, 0, 800, 572),
        ui::kNoWindow);
    loop.ProcessPending();
    return *window;
  }

  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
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
    return pages.empty() ? nullptr
                         : dynamic_cast<panels::CDeviceOptionUI*>(pages.front()->GetSelectorItem());
  }
  bool Shown(Family family) const {
    auto* item = ItemOf(family);
    return item != nullptr && item->IsItemShown();
  }

  // Keyboard and headset plugged, the headset's page read and in front.
  headset::CQuorvexHS6533Device* HeadsetInFront() {
    keyboard = PlugKeyboard();
    headsetDevice = std::make_shared<devsim::HeadsetDevice>();
    Server().Plug(headsetDevice);
    if (!PumpUntil([&] { return Shown(Family::kKeyboard) && Shown(Family::kHeadset); })) {
      return nullptr;
    }
    auto* page =
        dynamic_cast<headset::CQuorvexHS6533Device*>(window->Pages(Family::kHeadset).front());
    if (page == nullptr) {
      return nullptr;
    }
    window->ShowItem(ItemOf(Family::kHeadset), true, true);
    clock.Advance(std::chrono::milliseconds(500)); // the first connection
    // The profile gives a level of 80; the card's reads come back on the audio thread.
    if (!PumpUntil([&] { return page->Sound().State()[headset::kMicInValue] == 35; })) {
      return nullptr;
    }
    return page;
  }

  test::TempDir home;
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  test::FakeDesktop desktop;
  std::shared_ptr<headset::CFakeAudioBackend> audio =
      std::make_shared<headset::CFakeAudioBackend>();
  std::shared_ptr<devsim::KeyboardDevice> keyboard;
  std::shared_ptr<devsim::HeadsetDevice> headsetDevice;
  std::unique_ptr<CMainWnd> window;
};

TEST_F(MainWndHeadsetTest, SoundTabsShowOnTheHeadsetPageOnlyAndPickItsPanels) {
  Open();
  headset::CQuorvexHS6533Device* page = HeadsetInFront();
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(*window);
  // Every page carries the tabs ("NAME#n" for the n-th); the headset page shows its own.
  const auto tabOf = [&](const char* tab) {
    return std::string(tab) + "#" +
           std::to_string(window->Pages(Family::kMouse).size() +
                          window->Pages(Family::kKeyboard).size());
  };
  for (const char* tab : {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}) {
    EXPECT_TRUE(ui.Shown(tabOf(tab))) << tab;
    for (Family other : {Family::kKeyboard, Family::kMouse}) {
      EXPECT_FALSE(
          ui::CPaintManagerUI::FindSubControlByName(window->Pages(other)[0], tab)->IsVisible())
          << tab;
    }
  }
  // The sound panel comes first; each tab brings its own panel forward.
  EXPECT_TRUE(ui.Selected(tabOf("6533_voice_Op_tab")));
  EXPECT_TRUE(ui.Shown("6533_eq_hz_slider_0"));
  ASSERT_TRUE(ui.Click(tabOf("magic_Op_tab")));
  EXPECT_TRUE(ui.Shown("magic_enable_option"));
  EXPECT_FALSE(ui.Shown("6533_eq_hz_slider_0"));
  ASSERT_TRUE(ui.Click(tabOf("Virtual7.1_Op_tab")));
  EXPECT_FALSE(ui.Shown("magic_enable_option"));
  EXPECT_TRUE(ui.Shown("VirtualSetItem"));
  ASSERT_TRUE(ui.Click(tabOf("6533_voice_Op_tab")));
  EXPECT_TRUE(ui.Shown("6533_MicIn_slider"));
  // The card's microphone level reached the slider.
  EXPECT_EQ(ui.Value("6533_MicIn_slider"), 35);
}

TEST_F(MainWndHeadsetTest, PanelActionsReachTheAudioLayerOnlyFromTheHeadsetPageInFront) {
  Open();
  headset::CQuorvexHS6533Device* page = HeadsetInFront();
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(*window);
  audio->ClearCalls();

  // A band slider: the band is written, and the panel shows the custom type.
  ASSERT_TRUE(ui.SetValue("6533_eq_hz_slider_3", -7));
  ASSERT_TRUE(PumpUntil([&] { return page->SoundPanel()->GetEqType() == 13; }));
  EXPECT_TRUE(ui.Selected("6533_eq_option_13"));
  EXPECT_TRUE(ui.Enabled("custom_eq_name_combo"));
  // The microphone option mutes the capture; the state follows once the write is done.
  const bool wasOn = ui.Selected("6533_MicIn_option");
  ASSERT_TRUE(ui.Click("6533_MicIn_option"));
  ASSERT_TRUE(
      PumpUntil([&] { return page->Sound().State()[headset::kMicInSelect] == (wasOn ? 0 : 1); }));
  const auto bands = audio->Writes(AudioFlow::kPlayback, "EQ_Slider4");
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].integer, -7);
  const auto mutes = audio->Writes(AudioFlow::kRecording, "MuteControl");
  ASSERT_EQ(mutes.size(), 1u);
  EXPECT_EQ(mutes[0].integer, wasOn ? 1 : 0);

  // With the keyboard in front, the headset panels' notifications are dropped.
  window->ShowItem(ItemOf(Family::kKeyboard), true, true);
  auto* effect = dynamic_cast<ui::COptionUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "magic_option_2"));
  ASSERT_NE(effect, nullptr);
  effect->Selected(true, false);
  window->GetPaintManager()->SendNotify(effect, ui::notify::kSelectChanged);
  auto* micSlider = ui::CPaintManagerUI::FindSubControlByName(page, "6533_MicIn_slider");
  window->GetPaintManager()->SendNotify(micSlider, ui::notify::kValueChanged);
  // A later action in front marks when the audio thread has run everything before it.
  window->ShowItem(ItemOf(Family::kHeadset), true, true);
  ASSERT_TRUE(ui.SetValue("6533_eq_hz_slider_0", 5));
  ASSERT_TRUE(PumpUntil([&] { return page->Sound().Sliders()[0] == 5; }));
  ASSERT_TRUE(ui.Click("6533_MicIn_option"));
  ASSERT_TRUE(
      PumpUntil([&] { return page->Sound().State()[headset::kMicInSelect] == (wasOn ? 1 : 0); }));
  EXPECT_TRUE(audio->Writes(AudioFlow::kRecording, "MagicVoice_Selection").empty());
  EXPECT_TRUE(audio->Writes(AudioFlow::kRecording, "VolumeScalarControl").empty());
  EXPECT_EQ(page->Sound().State()[headset::kMagicType], 1); // effect 2 never chosen
}

TEST_F(MainWndHeadsetTest, TheHeadsetsReadAgainRequestReachesItsPageAfterHalfASecond) {
  Open();
  headset::CQuorvexHS6533Device* page = HeadsetInFront();
  ASSERT_NE(page, nullptr);
  auto memory = headsetDevice->Memory();
  memory.settings[0] = 2; // the headset's active profile
  headsetDevice->SetMemory(memory);
  // What the headset's listener posts for code 0x0401 on its collection.
  window->PostMessage(devices::kMsgDeviceSyncCode, static_cast<ui::WParam>(page->GetCatalogIndex()),
                      devices::kSyncCodeRequest);
  loop.ProcessPending();
  clock.Advance(std::chrono::milliseconds(450));
  loop.ProcessPending();
  EXPECT_EQ(page->LightRecord()[0], 0);
  clock.Advance(std::chrono::milliseconds(50));
  EXPECT_TRUE(PumpUntil([&] { return page->LightRecord()[0] == 2; }));
}

TEST_F(MainWndHeadsetTest, LightingPanelChangesWriteTheLightRecordAndSameModeReachesTheKeyboard) {
  Open();
  headset::CQuorvexHS6533Device* page = HeadsetInFront();
  ASSERT_NE(page, nullptr);
  ui::UiDriver ui(*window);
  const auto name = [&ui](const std::string& n) {
    for (const char* suffix : {"#0", "#1", "#2"}) {
      if (ui.Shown(n + suffix)) {
        return n + suffix;
      }
    }
    return n;
  };
  ASSERT_TRUE(ui.Click(name("deng_Op_tab"))) << ui.LastError();
  ASSERT_TRUE(ui.Shown(name("light_combo_modeSelect")));
  const auto record = [&] {
    const devsim::DeviceMemory now = headsetDevice->Memory();
    return std::vector<int>(now.settings.begin(), now.settings.begin() + 21);
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::vector<std::pair<int, int>> bytes; // record byte, value
  };
  const Step steps[] = {
      {"breathing", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 2); }, {{1, 2}}},
      {"speed 1 is written as 3",
       [&] { return ui.SetValue(name("deng_speed_slider"), 1); },
       {{3, 3}}},
      {"static", [&] { return ui.SelectItem(name("light_combo_modeSelect"), 3); }, {{1, 3}}},
      {"brightness", [&] { return ui.SetValue(name("deng_light_slider"), 2); }, {{2, 2}}},
      {"palette",
       [&] { return ui.PickColor(name("deng_Color_Pallet"), 0xFF112233u); },
       {{6, 0x11}, {7, 0x22}, {8, 0x33}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act()) << ui.LastError();
    EXPECT_TRUE(PumpUntil([&] {
      const std::vector<int> now = record();
      for (const auto& [byte, value] : step.bytes) {
        if (now[static_cast<std::size_t>(byte)] != value) {
          return false;
        }
      }
      return !page->IsDeviceBusy();
    })) << "light record not as expected";
  }
  EXPECT_EQ(page->Profile().ReadLightInfo().selectItem, 3);

  // "Apply to all": the keyboard takes static (its mode 5); both follow the shared clock.
  auto* board = window->Pages(Family::kKeyboard).front();
  ASSERT_TRUE(ui.Click(name("deng_same_mode"))) << ui.LastError();
  EXPECT_EQ(board->GetLightInfoRecord().selectItem, 5);
  EXPECT_TRUE(board->GetChannel().lightingSync());
  EXPECT_TRUE(page->GetChannel().lightingSync());
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<devices::LedColour> leds = page->SnapshotLeds();
    return !leds.empty() && leds.back().red == 0x11 && leds.back().green == 0x22 &&
           leds.back().blue == 0x33 && leds.back().alpha == 135;
  }));
}

} // namespace
} // namespace quorvex::app
