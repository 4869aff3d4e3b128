/*
 * Translates one device family's lighting mode into a shared effect and back, through the effect
 * table's per-family columns, and steps that effect into one colour word for every synchronised
 * page. The shared parameters travel between threads packed into a single 64-bit atomic:
 * PrepareSameMode loads them, replaces them from the source page and stores them. SharedStep then
 * reads a loaded set and advances the caller's SharedPhases on each call. The page functions
 * decide, by device column, which pages are filled, marked or cleared. The game-event helpers only
 * rewrite copies of a LightInfo.
 */
#include "lighting/SharedLighting.h"

#include "lighting/LightingTables.h"

#include <algorithm>

namespace quorvex::lighting {

namespace {

// The table's column of a device type; -1 for none.
int ColumnOf(int deviceType) {
  // Types 4 and 7 share column 3. Any other unlisted code gives -1, which FamilyModeFor and
  // SharedEffectFor answer with nothing and which the page loops below never match.
  switch (deviceType) {
  case 1:
    return 0;
  case 2:
    return 1;
  case 3:
    return 2;
  case 4:
  case 7:
    return 3;
  default:
    return -1;
  }
}

// Column 3 and any other value read the headset byte; callers pass only 0-3 after ColumnOf has
// ruled out -1.
std::uint8_t Cell(const SharedEffectRow& row, int column) {
  switch (column) {
  case 0:
    return row.keyboard;
  case 1:
    return row.mouse;
  case 2:
    return row.mousePad;
  default:
    return row.headset;
  }
}

// Pages in the order the shared colour reaches them.
constexpr std::array<int, 4> kPushOrder = {1, 2, 3, 0};

} // namespace

// The index test also covers SharedEffect values beyond the table, such as one Unpack cast from a
// stored byte. Example: type 7 with kFlash reads row 2, column 3, giving 4.
std::optional<std::uint8_t> FamilyModeFor(int deviceType, SharedEffect effect) {
  const int column = ColumnOf(deviceType);
  const auto index = static_cast<std::size_t>(effect);
  if (column < 0 || index >= kSharedEffectTable.size()) {
    return std::nullopt;
  }
  return Cell(kSharedEffectTable[index], column);
}

std::optional<SharedEffect> SharedEffectFor(int deviceType, int mode) {
  const int column = ColumnOf(deviceType);
  if (column < 0) {
    return std::nullopt;
  }
  // Rows are scanned in enum order and the first match wins; e.g. mouse pad mode 8 gives kOff,
  // while keyboard mode 7 matches no row.
  for (std::size_t i = 0; i < kSharedEffectTable.size(); ++i) {
    if (Cell(kSharedEffectTable[i], column) == mode) {
      return static_cast<SharedEffect>(i);
    }
  }
  return std::nullopt;
}

std::optional<documents::LightInfo> SameModeCopy(const documents::LightInfo& source, int deviceType,
                                                 SharedEffect effect) {
  const auto mode = FamilyModeFor(deviceType, effect);
  if (!mode) {
    return std::nullopt;
  }
  // Every field of `source` is kept; only the mode byte is replaced.
  documents::LightInfo copy = source;
  copy.selectItem = *mode;
  return copy;
}

std::chrono::milliseconds SharedStepInterval(int speed) {
  return std::chrono::milliseconds(SharedInterval(speed));
}

std::optional<std::uint32_t> SharedStep(const SharedSettings& s, SharedPhases& p, TimePoint now) {
  // The brightness level is the alpha for static, flash and spectrum, and goes through CurveAlpha
  // for breathing.
  const std::uint8_t level = BrightnessLevel(s.light);
  const Rgb fixed{s.red, s.green, s.blue};
  switch (s.effect) {
  case SharedEffect::kBreathing: {
    // fx becomes StepTriangle's first argument; the phase moves one step per call and indexes
    // kBreathingCurve.
    p.breathingPhase = StepTriangle(s.fx != 0, kBreathingSize, p.breathingPhase, 1);
    Rgb colour = fixed;
    if (s.multiColor != 0) {
      // With multi-colour, the wheel colour moves 16 entries only on calls where the phase is 0 or
      // 1, not on the steps in between.
      if (p.breathingPhase <= 1) {
        p.breathingColour = StepTriangle(true, kWheelSize, p.breathingColour, 16);
      }
      colour = WheelAt(p.breathingColour);
    }
    const std::uint8_t alpha = CurveAlpha(kBreathingCurve[p.breathingPhase], level);
    return ColourWord(colour.red, colour.green, colour.blue, alpha);
  }
  case SharedEffect::kStatic:
    return ColourWord(s.red, s.green, s.blue, level);
  case SharedEffect::kFlash: {
    // The toggle period is 200 step intervals: a 28 ms interval gives 5600 ms on, then 5600 ms
    // off.
    const auto period = SharedStepInterval(s.speed) * 200;
    // A default flashStamp means no toggle has happened yet, so the first call turns the flash on
    // at once. Each toggle, on or off, moves the wheel index 14 entries, restarting at 0 once it
    // would reach kWheelSize.
    if (p.flashStamp == TimePoint{} || now - p.flashStamp >= period) {
      p.flashOn = !p.flashOn;
      p.flashStamp = now;
      p.flashColour =
          static_cast<std::uint8_t>(p.flashColour + 14 >= kWheelSize ? 0 : p.flashColour + 14);
    }
    // The off half is all zeros, alpha included.
    if (!p.flashOn) {
      return ColourWord(0, 0, 0, 0);
    }
    const Rgb colour = s.multiColor != 0 ? WheelAt(p.flashColour) : fixed;
    return ColourWord(colour.red, colour.green, colour.blue, level);
  }
  case SharedEffect::kSpectrum: {
    p.spectrumIndex = StepTriangle(true, kWheelSize, p.spectrumIndex, 1);
    const Rgb colour = WheelAt(p.spectrumIndex);
    return ColourWord(colour.red, colour.green, colour.blue, level);
  }
  case SharedEffect::kOff:
    return ColourWord(0, 0, 0, 0);
  }
  // Reached for an effect byte outside the enumerators, which Unpack can produce from a stored
  // word.
  return std::nullopt;
}

// --- shared settings ---

namespace {
// Byte i of the word is field i in declaration order (effect in bits 0-7, blue in bits 56-63);
// Unpack reads them back in the same order.
std::uint64_t Pack(const SharedSettings& s) {
  const std::array<std::uint8_t, 8> bytes = {static_cast<std::uint8_t>(s.effect),
                                             s.light,
                                             s.speed,
                                             s.fx,
                                             s.multiColor,
                                             s.red,
                                             s.green,
                                             s.blue};
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  return word;
}
SharedSettings Unpack(std::uint64_t word) {
  const auto byte = [word](int i) { return static_cast<std::uint8_t>((word >> (8 * i)) & 0xFF); };
  return {static_cast<SharedEffect>(byte(0)),
          byte(1),
          byte(2),
          byte(3),
          byte(4),
          byte(5),
          byte(6),
          byte(7)};
}
} // namespace

void CSharedLighting::Store(const SharedSettings& settings) {
  // The whole set goes in one atomic store, so Load on another thread sees either the old set or
  // the new one, never a mix.
  word_.store(Pack(settings));
}

SharedSettings CSharedLighting::Load() const {
  return Unpack(word_.load());
}

std::optional<SharedEffect> CSharedLighting::PrepareSameMode(int deviceType,
                                                             const documents::LightInfo& source) {
  // Starts from the stored set, so a type without a column keeps the stored effect. Example:
  // keyboard mode 23 becomes kFlash; keyboard mode 7 returns nothing and stores nothing.
  SharedSettings settings = Load();
  if (ColumnOf(deviceType) >= 0) {
    const auto effect = SharedEffectFor(deviceType, source.selectItem);
    if (!effect) {
      return std::nullopt;
    }
    settings.effect = *effect;
  }
  settings.light = source.light;
  settings.speed = source.speed;
  settings.fx = source.fx;
  settings.multiColor = source.multiColor;
  settings.red = source.red;
  settings.green = source.green;
  settings.blue = source.blue;
  Store(settings);
  return settings.effect;
}

// --- pages ---

int PushSharedColour(std::span<ISharedLightTarget* const> targets, std::uint32_t colourWord) {
  int pushed = 0;
  // Pages are grouped by column in kPushOrder and taken in span order within a group; a page whose
  // type has no column never matches and is never filled.
  for (const int column : kPushOrder) {
    for (ISharedLightTarget* target : targets) {
      if (target != nullptr && ColumnOf(target->DeviceType()) == column &&
          target->IsSynchronised()) {
        target->FillLeds(colourWord);
        ++pushed;
      }
    }
  }
  return pushed;
}

bool AnySynchronised(std::span<ISharedLightTarget* const> targets) {
  return std::any_of(targets.begin(), targets.end(), [](ISharedLightTarget* target) {
    return target != nullptr && ColumnOf(target->DeviceType()) >= 0 && target->IsOpen() &&
           target->IsSynchronised();
  });
}

bool ApplySameMode(CSharedLighting& shared, int sourceType, const documents::LightInfo& source,
                   std::span<ISharedLightTarget* const> pages) {
  const auto effect = shared.PrepareSameMode(sourceType, source);
  if (!effect) {
    return false;
  }
  // Columns 0 to 3 give keyboards, mice, mouse pads, then headsets; closed pages are skipped, and
  // each page is marked synchronised before it takes its copy.
  for (int column = 0; column < 4; ++column) {
    for (ISharedLightTarget* page : pages) {
      if (page == nullptr || ColumnOf(page->DeviceType()) != column || !page->IsOpen()) {
        continue;
      }
      const auto copy = SameModeCopy(source, page->DeviceType(), *effect);
      if (!copy) {
        continue;
      }
      page->SetSynchronised(true);
      page->ApplyLightInfo(*copy);
    }
  }
  return true;
}

bool UpdateSyncAfterSelector(int shownDevices, std::span<ISharedLightTarget* const> pages) {
  // With two or more devices shown, no flag changes.
  if (KeepsSyncAfterSelectorUpdate(shownDevices)) {
    return true;
  }
  for (ISharedLightTarget* page : pages) {
    if (page != nullptr) {
      page->SetSynchronised(false);
    }
  }
  return false;
}

bool ControlClearsSync(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kClearing = {"light_combo_modeSelect",
                                                                 "deng_light_slider",
                                                                 "deng_speed_slider",
                                                                 "deng_FXL_check",
                                                                 "deng_FXR_check",
                                                                 "deng_7color_check",
                                                                 "deng_edit_R",
                                                                 "deng_edit_G",
                                                                 "deng_edit_B",
                                                                 "deng_Color_Pallet"};
  // An exact, case-sensitive match against the ten names.
  return std::find(kClearing.begin(), kClearing.end(), name) != kClearing.end();
}

std::optional<documents::LightInfo> ApplyGameEvent(const documents::LightInfo& info, long kind,
                                                   long mode) {
  // Both ranges are checked before the cast, so a mode of 256 is refused rather than wrapping to
  // 0.
  if (mode < 0 || mode > 255 || kind < 0 || kind > 2) {
    return std::nullopt;
  }
  documents::LightInfo changed = info;
  if (kind == 0) {
    // Example: a current mode of 23 or 0 is saved as 1, a mode of 6 as 6. Kinds 1 and 2 leave the
    // saved mode as it was.
    changed.oldLedMode =
        info.selectItem == 0 || info.selectItem > 20 ? std::uint8_t{1} : info.selectItem;
  }
  changed.selectItem = static_cast<std::uint8_t>(mode);
  return changed;
}

documents::LightInfo RestoreAfterGameEvent(const documents::LightInfo& info) {
  documents::LightInfo restored = info;
  // Every other field stays as `info` has it.
  restored.selectItem = info.oldLedMode;
  return restored;
}

} // namespace quorvex::lighting
