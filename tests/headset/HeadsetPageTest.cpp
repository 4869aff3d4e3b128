// The headset page on its real skin, its sound panels driven as a user would, over the
// scripted audio backend run inline. The main window's routing is the subject of
// tests/app/MainWndHeadsetTest.cpp; here the page's operations are called as it calls
// them.

#include "SoundTestSupport.h"
#include "headset/CFakeAudioBackend.h"
#include "headset/CMagicControlUI.h"
#include "headset/CQuorvexHS6533Device.h"
#include "headset/CVoice6533ControlUI.h"
#include "headset/HeadsetControls.h"
#include "macros/MacroControls.h"
#include "panels/PanelControls.h"
#include "platform/clock/VirtualClock.h"
#include "profile/ProfileControls.h"
#include "support/TestSupport.h"
#include "ui/BoxLayout.h"
#include "ui/DialogBuilder.h"
#include "ui/MessageLoop.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/UiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::headset {
namespace {

// The fixture is the dialog builder's callback, so class names in the skin XML that the builder
// does not know are created by CreateHeadsetControl.
class HeadsetPageTest : public ::testing::Test, public ui::IDialogBuilderCallback {
protected:
  HeadsetPageTest() {
    ::setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    // The control factories are registered before any page is built, so the skin's panel, profile
    // and macro controls can be created.
    resources.SetResourcePath(quorvex::test::DataDir() + "/skin");
    resources.LoadLanguage("lan_en.xml");
    panels::RegisterPanelControls(resources.GetControlFactory());
    profile::RegisterProfileControls(resources.GetControlFactory());
    macros::RegisterMacroControls(resources.GetControlFactory());
    manager = std::make_unique<ui::CPaintManagerUI>(loop, resources);
    auto box = std::make_unique<ui::CVerticalLayoutUI>();
    root = box.get();
    manager->AttachDialog(std::move(box));
    manager->SetClientSize({998, 487});
    // Start-up reads GetSupportFeature on both flows before anything else, so these are scripted
    // before Build: no playback features, a single recording feature value, and an AA maximum
    // volume of 1.
    backend->SetReadText(AudioFlow::kPlayback, "GetSupportFeature", "0,0,0,0,0,0,0");
    backend->SetReadText(AudioFlow::kRecording, "GetSupportFeature", "131072,0,0,0,0,0,0");
    backend->SetReadText(AudioFlow::kRecording, "GetAAMaxVol", "1");
  }

  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view className) override {
    return CreateHeadsetControl(className);
  }

  // The page as the main window builds it, then ready as after the first connection.
  CQuorvexHS6533Device* Build() {
    ui::CDialogBuilder builder;
    auto control = builder.Create("XML/DeviceXml/hs6533device.xml", this, manager.get());
    EXPECT_NE(control, nullptr) << builder.GetLastError();
    // If the skin's root is not the headset page, the cast gives nullptr; the EXPECT above has
    // already recorded the failure and each test then stops at its ASSERT.
    auto* page = dynamic_cast<CQuorvexHS6533Device*>(control.get());
    if (page == nullptr) {
      return nullptr;
    }
    root->Add(std::move(control));
    page->SetPageLayout("XML/DeviceXml/hs6533device.xml");
    page->SetLedCount(13);
    page->SetProfileBaseName("QX418W_Headset");
    page->SetModelFolder("QX418W_Headset");
    // The runner and message hook must be set before OnDeviceReady, because readiness starts the
    // audio and reports start-up failures through the hook.
    page->SetAudioRunner(&runner);
    page->SetMessageHook([this](std::string_view text) { messages.emplace_back(text); });
    page->BindPage();
    // The inline runner performs the card's start-up synchronously, so the panels already show its
    // values when Build returns.
    page->OnDeviceReady();
    manager->UpdateLayout();
    return page;
  }

  // The declaration order matters: the loop needs the clock, and the backend, library, audio and
  // runner are each built from the member before them.
  quorvex::test::TempDir home;
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  std::unique_ptr<ui::CPaintManagerUI> manager;
  ui::CContainerUI* root = nullptr;
  std::shared_ptr<CFakeAudioBackend> backend = std::make_shared<CFakeAudioBackend>();
  CAudioConfLib library{backend};
  CHeadsetAudio audio{library};
  CInlineAudioRunner runner{audio};
  std::vector<std::string> messages;
};

TEST_F(HeadsetPageTest, ReadyPageShowsTheProfileAndTheCardOnItsPanels) {
  // "0.999" must show as 99 on the MicIn slider, through the same truncation that ParsePercent
  // applies.
  backend->SetReadText(AudioFlow::kRecording, "VolumeScalarControl", "0.999");
  backend->SetReadText(AudioFlow::kRecording, "AAMuteControl", "0");
  backend->SetReadText(AudioFlow::kRecording, "Enable_MAGICVOICE", "1");
  backend->SetReadText(AudioFlow::kRecording, "MagicVoice_Selection", "2");
  CQuorvexHS6533Device* page = Build();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->SoundPanel(), nullptr);
  ASSERT_NE(page->VoicePanel(), nullptr);
  EXPECT_EQ(page->SoundPanel()->GetDeviceType(), 7);
  EXPECT_TRUE(messages.empty());
  ui::UiDriver ui(*manager);
  // The shipped profile's preset 5 (flat), the microphone on; the card's levels.
  EXPECT_TRUE(ui.Selected("6533_eq_option_5"));
  EXPECT_FALSE(ui.Selected("6533_eq_option_13"));
  EXPECT_FALSE(ui.Enabled("custom_eq_name_combo"));
  EXPECT_TRUE(ui.Selected("6533_MicIn_option"));
  EXPECT_EQ(ui.Value("6533_MicIn_slider"), 99);
  EXPECT_TRUE(ui.Selected("6533_MicMoniter_option"));
  EXPECT_TRUE(page->VoicePanel()->VoiceChangerSelected());
  // The card's MagicVoice_Selection of 2 must show as magic_option_3 being selected.
  EXPECT_TRUE(ui.Selected("magic_option_3"));
  EXPECT_TRUE(ui.Enabled("magic_option_1"));
}

TEST_F(HeadsetPageTest, SoundOperationsReadThePanelsAndWriteTheLayer) {
  CQuorvexHS6533Device* page = Build();
  ASSERT_NE(page, nullptr);
  CVoice6533ControlUI& panel = *page->SoundPanel();
  // The calls made during start-up are cleared, so the write lists below contain only what these
  // operations send.
  backend->ClearCalls();

  page->SelectEqType(2);
  EXPECT_EQ(panel.GetBand(4), -11); // preset 2, band 5
  EXPECT_EQ(test::IntWrites(*backend, AudioFlow::kPlayback, "EQ_Slider5"),
            std::vector<std::int32_t>{-11});

  panel.SetBand(9, 12);
  page->ChangeEqBand(9);
  // Editing a band by hand moves the page to EQ type 13, whatever preset was selected before.
  EXPECT_EQ(panel.GetEqType(), 13);
  EXPECT_EQ(test::IntWrites(*backend, AudioFlow::kPlayback, "EQ_Slider10"),
            (std::vector<std::int32_t>{13, 12}));
  // -1 dB is a level like any other, not "no slider".
  panel.SetBand(0, -1);
  page->ChangeEqBand(0);
  EXPECT_EQ(test::IntWrites(*backend, AudioFlow::kPlayback, "EQ_Slider1"),
            (std::vector<std::int32_t>{7, -1}));
  // A curve saved under a typed name joins the combo, selected, and the edit empties.
  panel.SetNameText("Night");
  EXPECT_EQ(page->SaveCustomCurve(), 1);
  EXPECT_EQ(panel.CurveCount(), 1);
  EXPECT_EQ(panel.CurveText(0), "Night");
  EXPECT_EQ(panel.CurveSelection(), 0);
  EXPECT_EQ(panel.GetNameText(), "");
  panel.SetNameText("NIGHT");
  // Saving a name that differs from an existing curve only in letter case returns 0 and adds no
  // curve.
  EXPECT_EQ(page->SaveCustomCurve(), 0);

  // The levels are the sliders' positions, sent as fractions.
  panel.SetMonitorLevel(45);
  page->SetMonitorLevel();
  // A slider position of 45 is written as the float 0.45, while the page's sound state keeps the
  // integer 45.
  const auto levels = backend->Writes(AudioFlow::kRecording, "AAVolumeScalarControl");
  ASSERT_FALSE(levels.empty());
  EXPECT_FLOAT_EQ(levels.back().real, 0.45f);
  EXPECT_EQ(page->Sound().State()[kMicMoniterValue], 45);

  // The voice changer follows its switch.
  ui::UiDriver ui(*manager);
  page->VoicePanel()->ShowVoiceChanger(true);
  page->ToggleVoiceChanger();
  EXPECT_EQ(test::IntWrites(*backend, AudioFlow::kRecording, "Enable_MAGICVOICE"),
            std::vector<std::int32_t>{1});
  EXPECT_TRUE(ui.Enabled("magic_option_4"));
}

TEST_F(HeadsetPageTest, PanelsShowOnlyTypesAndEffectsTheyHave) {
  CQuorvexHS6533Device* page = Build();
  ASSERT_NE(page, nullptr);
  CVoice6533ControlUI& sound = *page->SoundPanel();
  CMagicControlUI& voice = *page->VoicePanel();
  ui::UiDriver ui(*manager);
  struct Case {
    int shown;
    int remembered;
  };
  // Only EQ types 1 to 13 are kept; 14, 0 and -1 reset the remembered type to 0 and leave no
  // option selected.
  for (const Case c : {Case{13, 13}, Case{14, 0}, Case{0, 0}, Case{-1, 0}}) {
    sound.ShowEqType(c.shown);
    EXPECT_EQ(sound.GetEqType(), c.remembered) << c.shown;
    for (int t = 1; t <= 13; ++t) {
      EXPECT_EQ(ui.Selected("6533_eq_option_" + std::to_string(t)), t == c.remembered)
          << c.shown << " option " << t;
    }
  }
  // Voice effects 1 to 4 are kept; 5 and 0 reset the effect to 0 with no option selected.
  for (const Case c : {Case{4, 4}, Case{5, 0}, Case{0, 0}}) {
    voice.ShowVoiceEffect(c.shown);
    EXPECT_EQ(voice.GetVoiceEffect(), c.remembered) << c.shown;
    for (int e = 1; e <= 4; ++e) {
      EXPECT_EQ(ui.Selected("magic_option_" + std::to_string(e)), e == c.remembered) << c.shown;
    }
  }
  // Picking a curve by program empties the name edit; nothing picked is -1.
  sound.AddCurveName("A");
  sound.AddCurveName("B");
  sound.SetNameText("typed");
  sound.SelectCurve(1);
  EXPECT_EQ(sound.CurveSelection(), 1);
  EXPECT_EQ(sound.GetNameText(), "");
  // Removing the selected curve leaves nothing selected, and the curves before it keep their
  // places.
  sound.RemoveCurve(1);
  EXPECT_EQ(sound.CurveSelection(), -1);
  EXPECT_EQ(sound.CurveText(0), "A");
  sound.RemoveAllCurves();
  EXPECT_EQ(sound.CurveCount(), 0);
}

TEST_F(HeadsetPageTest, AFailingCardInitIsToldAndThePageStillWorks) {
  // A failed card init must produce exactly one message through the hook. Selecting a voice effect
  // afterwards must still update both the panel and the stored profile.
  backend->SetInitResult(kAudioDeviceError);
  CQuorvexHS6533Device* page = Build();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"ConfLibInit called failed!"});
  page->SelectVoiceEffect(2);
  ui::UiDriver ui(*manager);
  EXPECT_TRUE(ui.Selected("magic_option_2"));
  EXPECT_EQ(page->Profile().ReadSoundState()[kMagicType], 2);
}

} // namespace
} // namespace quorvex::headset
