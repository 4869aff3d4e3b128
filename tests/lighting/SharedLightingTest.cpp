/*
 * Checks how one lighting effect is shared across device families: the mode table in both
 * directions, the settings kept by CSharedLighting, and the copies made for each family.
 * SharedStep turns settings plus phases into one colour word per step. The push, same-mode and
 * sync helpers work over ISharedLightTarget pages in a fixed family order. Game events swap the
 * mode and remember the previous one for later restore.
 */
#include "lighting/SharedLighting.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::lighting {
namespace {

using std::chrono::milliseconds;

// All times are offsets from this fixed point.
const TimePoint kStart{milliseconds(1'000'000)};

// Each shared effect maps to one mode per family and back again. Family 4 uses the headset column
// going forward. Keyboard wave 1 and mouse 0 have no shared effect, and family 5 has no column in
// either direction.
TEST(SharedLightingTest, EffectTableMapsEachFamilyBothWays) {
  struct Case {
    SharedEffect effect;
    int keyboard, mouse, pad, headset;
  };
  const Case cases[] = {
      {SharedEffect::kBreathing, 6, 2, 2, 2}, {SharedEffect::kStatic, 5, 3, 3, 3},
      {SharedEffect::kFlash, 23, 4, 4, 4},    {SharedEffect::kSpectrum, 40, 1, 1, 1},
      {SharedEffect::kOff, 28, 9, 8, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FamilyModeFor(1, c.effect), c.keyboard);
    EXPECT_EQ(FamilyModeFor(2, c.effect), c.mouse);
    EXPECT_EQ(FamilyModeFor(3, c.effect), c.pad);
    EXPECT_EQ(FamilyModeFor(7, c.effect), c.headset);
    EXPECT_EQ(FamilyModeFor(4, c.effect), c.headset);
    EXPECT_EQ(SharedEffectFor(1, c.keyboard), c.effect);
    EXPECT_EQ(SharedEffectFor(2, c.mouse), c.effect);
    EXPECT_EQ(SharedEffectFor(3, c.pad), c.effect);
    EXPECT_EQ(SharedEffectFor(7, c.headset), c.effect);
  }
  EXPECT_EQ(SharedEffectFor(1, 1), std::nullopt); // keyboard wave has no shared effect
  EXPECT_EQ(SharedEffectFor(2, 0), std::nullopt);
  EXPECT_EQ(SharedEffectFor(5, 2), std::nullopt); // a hub has no column
  EXPECT_EQ(FamilyModeFor(5, SharedEffect::kFlash), std::nullopt);
}

// A keyboard flash stores Flash together with its light, speed and colour. Each copy changes only
// selectItem to the target family's flash mode, 4, so zzccLedMode and oldLedMode come from the
// source. The keyboard's own copy keeps 23.
TEST(SharedLightingTest, KeyboardFlashGivesEveryFamilyItsFlashMode) {
  documents::LightInfo source;
  source.selectItem = 23;
  source.light = 3;
  source.speed = 4;
  source.red = 10;
  source.zzccLedMode = 2;
  source.oldLedMode = 7;
  CSharedLighting shared;
  ASSERT_EQ(shared.PrepareSameMode(1, source), SharedEffect::kFlash);
  const SharedSettings stored = shared.Load();
  EXPECT_EQ(stored.effect, SharedEffect::kFlash);
  EXPECT_EQ(stored.light, 3);
  EXPECT_EQ(stored.speed, 4);
  EXPECT_EQ(stored.red, 10);

  const auto mouse = SameModeCopy(source, 2, SharedEffect::kFlash);
  ASSERT_TRUE(mouse);
  EXPECT_EQ(mouse->selectItem, 4);
  EXPECT_EQ(mouse->zzccLedMode, 2); // everything else is the source's
  EXPECT_EQ(mouse->oldLedMode, 7);
  EXPECT_EQ(SameModeCopy(source, 3, SharedEffect::kFlash)->selectItem, 4);
  EXPECT_EQ(SameModeCopy(source, 7, SharedEffect::kFlash)->selectItem, 4);
  EXPECT_EQ(SameModeCopy(source, 1, SharedEffect::kFlash)->selectItem, 23);
}

// A mode outside the table returns nullopt and leaves the stored settings untouched. A family
// without a column returns the stored Spectrum but still takes the new light level of 4.
TEST(SharedLightingTest, ModeOutsideTheColumnChangesNothing) {
  CSharedLighting shared;
  SharedSettings before;
  before.effect = SharedEffect::kSpectrum;
  before.light = 2;
  shared.Store(before);
  documents::LightInfo source;
  source.selectItem = 1; // keyboard wave
  source.light = 4;
  EXPECT_EQ(shared.PrepareSameMode(1, source), std::nullopt);
  EXPECT_EQ(shared.Load(), before);
  // A family without a column keeps the shared effect but takes the parameters.
  source.selectItem = 6;
  EXPECT_EQ(shared.PrepareSameMode(5, source), SharedEffect::kSpectrum);
  EXPECT_EQ(shared.Load().light, 4);
}

// Speed 4 steps every 7 ms, and the first step is on. Through 1393 ms (199 further steps) the
// light stays on; the step at 1400 ms, 200 × 7, switches it off.
TEST(SharedLightingTest, SharedFlashTogglesAfter1400MsAtSpeed4) {
  EXPECT_EQ(SharedStepInterval(4).count(), 7);
  SharedSettings s;
  s.effect = SharedEffect::kFlash;
  s.speed = 4;
  s.light = 4;
  s.red = 200;
  SharedPhases phases;
  EXPECT_EQ(SharedStep(s, phases, kStart), ColourWord(200, 0, 0, 255));
  // Stepping every 7 ms: still on at 1393 ms, off at 1400 ms.
  std::uint32_t colour = 0;
  for (int t = 7; t <= 1393; t += 7) {
    colour = *SharedStep(s, phases, kStart + milliseconds(t));
  }
  EXPECT_TRUE(phases.flashOn);
  EXPECT_EQ(colour, ColourWord(200, 0, 0, 255));
  EXPECT_EQ(SharedStep(s, phases, kStart + milliseconds(1400)), ColourWord(0, 0, 0, 0));
  EXPECT_FALSE(phases.flashOn);
}

// At light 4, breathing phase 62 gives alpha 255, and light 1 gives alpha 80. Spectrum index 191
// wraps to entry 0. Off yields the word 0 rather than nullopt, and an unknown effect yields
// nullopt.
TEST(SharedLightingTest, SharedStepsFollowTheirTables) {
  SharedSettings s;
  s.light = 4;
  s.fx = 1;
  s.red = 1;
  s.green = 2;
  s.blue = 3;
  SharedPhases p;
  p.breathingPhase = 62;
  s.effect = SharedEffect::kBreathing;
  EXPECT_EQ(SharedStep(s, p, kStart), ColourWord(1, 2, 3, 255));
  s.effect = SharedEffect::kStatic;
  s.light = 1;
  EXPECT_EQ(SharedStep(s, p, kStart), ColourWord(1, 2, 3, 80));
  s.effect = SharedEffect::kSpectrum;
  p.spectrumIndex = 191;
  EXPECT_EQ(SharedStep(s, p, kStart), ColourWord(255, 1, 0, 80)); // wraps to entry 0
  s.effect = SharedEffect::kOff;
  EXPECT_EQ(SharedStep(s, p, kStart), 0u);
  s.effect = static_cast<SharedEffect>(5);
  EXPECT_EQ(SharedStep(s, p, kStart), std::nullopt);
  // Multi-colour breathing moves its colour when the phase passes 0 and 1.
  s.effect = SharedEffect::kBreathing;
  s.multiColor = 1;
  p.breathingPhase = 127;
  p.breathingColour = 0;
  // Starting at phase 127, two multi-colour steps move breathingColour from 0 to 32.
  SharedStep(s, p, kStart);
  SharedStep(s, p, kStart);
  EXPECT_EQ(p.breathingColour, 32);
}

// Records the last filled colour and every applied LightInfo. Each of those two calls also appends
// the page's type to a shared log, unless the log is null.
class FakePage : public ISharedLightTarget {
public:
  FakePage(int type, bool open, bool synchronised, std::vector<int>* log)
      : type_(type), open_(open), synchronised_(synchronised), log_(log) {}
  int DeviceType() const override { return type_; }
  bool IsOpen() const override { return open_; }
  bool IsSynchronised() const override { return synchronised_; }
  void SetSynchronised(bool on) override { synchronised_ = on; }
  void FillLeds(std::uint32_t word) override {
    colour = word;
    if (log_ != nullptr) {
      log_->push_back(type_);
    }
  }
  void ApplyLightInfo(const documents::LightInfo& info) override {
    applied.push_back(info);
    if (log_ != nullptr) {
      log_->push_back(type_);
    }
  }
  std::uint32_t colour = 0;
  std::vector<documents::LightInfo> applied;

private:
  int type_;
  bool open_;
  bool synchronised_;
  std::vector<int>* log_;
};

// Only the four synchronised pages are filled. Whatever the vector order, mice come first, then
// pad 3, headset 7, and keyboard last. The bytes pack low-first: 1, 2, 3, 4 give 0x04030201.
TEST(SharedLightingTest, PushReachesSynchronisedPagesMiceFirstKeyboardsLast) {
  std::vector<int> order;
  FakePage keyboard(1, true, true, &order);
  FakePage mouse(2, true, true, &order);
  FakePage headset(7, true, true, &order);
  FakePage pad(3, true, true, &order);
  FakePage loner(2, true, false, &order);
  std::vector<ISharedLightTarget*> pages = {&keyboard, &mouse, &headset, &pad, &loner};
  EXPECT_EQ(PushSharedColour(pages, 1, 2, 3, 4), 4);
  EXPECT_EQ(order, (std::vector<int>{2, 3, 7, 1}));
  EXPECT_EQ(keyboard.colour, 0x04030201u);
  EXPECT_EQ(loner.colour, 0u);
}

// Every open page gets the mode, keyboards first and then 2, 3, 7. The source keeps 23 while the
// others get flash mode 4, and each applied page becomes synchronised. The closed mouse gets
// nothing.
TEST(SharedLightingTest, SameModeReachesEveryOpenPageKeyboardsFirst) {
  std::vector<int> order;
  FakePage headset(7, true, false, &order);
  FakePage pad(3, true, false, &order);
  FakePage mouse(2, true, false, &order);
  FakePage closedMouse(2, false, false, &order);
  FakePage keyboard(1, true, false, &order);
  std::vector<ISharedLightTarget*> pages = {&headset, &pad, &mouse, &closedMouse, &keyboard};
  documents::LightInfo source;
  source.selectItem = 23;
  source.speed = 4;
  CSharedLighting shared;

  ASSERT_TRUE(ApplySameMode(shared, 1, source, pages));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 7}));
  EXPECT_EQ(keyboard.applied.at(0).selectItem, 23); // the source keeps its own mode
  EXPECT_EQ(mouse.applied.at(0).selectItem, 4);
  EXPECT_EQ(pad.applied.at(0).selectItem, 4);
  EXPECT_EQ(headset.applied.at(0).selectItem, 4);
  EXPECT_TRUE(mouse.IsSynchronised());
  EXPECT_TRUE(keyboard.IsSynchronised());
  EXPECT_FALSE(closedMouse.IsSynchronised());
  EXPECT_TRUE(closedMouse.applied.empty());

  // Changing the brightness on the keyboard clears only its own flag.
  ASSERT_TRUE(ControlClearsSync("deng_light_slider"));
  keyboard.SetSynchronised(false);
  EXPECT_TRUE(AnySynchronised(pages));

  // Down to one device: every flag is cleared.
  EXPECT_FALSE(UpdateSyncAfterSelector(1, pages));
  EXPECT_FALSE(AnySynchronised(pages));
}

// Without a shared effect, ApplySameMode returns false, applies nothing and sets no flag.
TEST(SharedLightingTest, SameModeFromAModeWithoutSharedEffectDoesNothing) {
  FakePage mouse(2, true, false, nullptr);
  FakePage keyboard(1, true, false, nullptr);
  std::vector<ISharedLightTarget*> pages = {&mouse, &keyboard};
  documents::LightInfo source;
  source.selectItem = 1; // keyboard wave
  CSharedLighting shared;
  EXPECT_FALSE(ApplySameMode(shared, 1, source, pages));
  EXPECT_TRUE(mouse.applied.empty());
  EXPECT_FALSE(mouse.IsSynchronised());
  EXPECT_FALSE(keyboard.IsSynchronised());
}

// A page counts only when it is open and synchronised at the same time.
TEST(SharedLightingTest, ActiveOnlyWithAnOpenSynchronisedPage) {
  FakePage closed(1, false, true, nullptr);
  FakePage free(2, true, false, nullptr);
  std::vector<ISharedLightTarget*> pages = {&closed, &free};
  EXPECT_FALSE(AnySynchronised(pages));
  FakePage synced(3, true, true, nullptr);
  pages.push_back(&synced);
  EXPECT_TRUE(AnySynchronised(pages));
}

TEST(SharedLightingTest, WhichChangesClearTheFlag) {
  for (const char* name : {"light_combo_modeSelect", "deng_light_slider", "deng_speed_slider",
                           "deng_FXL_check", "deng_FXR_check", "deng_7color_check", "deng_edit_R",
                           "deng_edit_G", "deng_edit_B", "deng_Color_Pallet"}) {
    EXPECT_TRUE(ControlClearsSync(name)) << name;
  }
  for (const char* name : {"color_option_3", "light_combo_ZZCCmodeSelect",
                           "light_combo_custommodeSelect", "deng_same_mode", ""}) {
    EXPECT_FALSE(ControlClearsSync(name)) << name;
  }
  // Of the counts tested, only 2 keeps the flags.
  EXPECT_FALSE(KeepsSyncAfterSelectorUpdate(1));
  EXPECT_FALSE(KeepsSyncAfterSelectorUpdate(0));
  EXPECT_TRUE(KeepsSyncAfterSelectorUpdate(2));
}

// Kind 0 remembers the current mode in oldLedMode, but remembers 1 when that mode is 0 or above
// 20. Kinds 1 and 2 switch the mode and keep oldLedMode at 9. Kind 5 and the modes 300 and -1
// change nothing. The restore always returns the remembered mode.
TEST(SharedLightingTest, GameEventsRememberAndRestoreTheMode) {
  struct Case {
    int current;
    long kind;
    long mode;
    bool changes;
    int selected;
    int remembered;
  };
  const Case cases[] = {
      {25, 0, 23, true, 23, 1}, // above 20: 1 is remembered
      {0, 0, 23, true, 23, 1},  {7, 0, 23, true, 23, 7},
      {7, 1, 23, true, 23, 9}, // kinds 1 and 2 leave "OldLedmode"
      {7, 2, 5, true, 5, 9},    {7, 5, 23, false, 7, 9},
      {7, 0, 300, false, 7, 9}, // not a mode
      {7, 0, -1, false, 7, 9},
  };
  for (const Case& c : cases) {
    documents::LightInfo info;
    info.selectItem = static_cast<std::uint8_t>(c.current);
    info.oldLedMode = 9;
    const auto changed = ApplyGameEvent(info, c.kind, c.mode);
    ASSERT_EQ(changed.has_value(), c.changes) << c.kind << "/" << c.mode;
    const documents::LightInfo after = changed ? *changed : info;
    EXPECT_EQ(after.selectItem, c.selected);
    EXPECT_EQ(after.oldLedMode, c.remembered);
    EXPECT_EQ(RestoreAfterGameEvent(after).selectItem, c.remembered);
  }
}

} // namespace
} // namespace quorvex::lighting
