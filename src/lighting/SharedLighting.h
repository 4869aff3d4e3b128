#pragma once

// Synchronised lighting: one effect shared by every connected device, translated into
// each family's own mode, and driven by one clock so the previews run in step.
//
// - The effect table maps each family's mode to the shared effect and back.
// - CSharedLighting holds the shared settings (written by the UI thread, read by the
//   synchronisation thread as one atomic word) and the shared steps' phases (the
//   synchronisation thread's own).
// - CLightingSyncWorker (CLightingSyncWorker.h) is the thread that runs the shared
//   steps for the registered pages.
// - The rules that clear a page's lighting-sync flag are pure functions for the main
//   window and the pages to call.

#include "documents/Records.h"
#include "lighting/EffectState.h"
#include "platform/clock/Clock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvex::lighting {

enum class SharedEffect : std::uint8_t {
  kBreathing = 0,
  kStatic = 1,
  kFlash = 2,
  kSpectrum = 3,
  kOff = 4,
};
inline constexpr int kSharedEffects = 5;

// Each shared effect's mode in each family's mode list.
struct SharedEffectRow {
  std::uint8_t keyboard;
  std::uint8_t mouse;
  std::uint8_t mousePad;
  std::uint8_t headset;
};
inline constexpr std::array<SharedEffectRow, kSharedEffects> kSharedEffectTable = {{
    {6, 2, 2, 2},  // breathing
    {5, 3, 3, 3},  // static
    {23, 4, 4, 4}, // flash
    {40, 1, 1, 1}, // spectrum
    {28, 9, 8, 8}, // off
}};

// The family's mode for `effect`, by device type code (1 keyboard, 2 mouse, 3 mouse pad,
// 4 and 7 headset); nothing for other types.
std::optional<std::uint8_t> FamilyModeFor(int deviceType, SharedEffect effect);
// The shared effect of `mode` in the column of `deviceType`; nothing when the mode is
// not in the column or the type has none.
std::optional<SharedEffect> SharedEffectFor(int deviceType, int mode);
// A copy of `source` for a page of `deviceType`: "SelectItem" becomes the family's mode
// for `effect`, every other byte stays the source's. Nothing for a type without a
// column.
std::optional<documents::LightInfo> SameModeCopy(const documents::LightInfo& source, int deviceType,
                                                 SharedEffect effect);

// The parameters of the shared effect, from the source page's LightInfo.
struct SharedSettings {
  SharedEffect effect = SharedEffect::kBreathing;
  std::uint8_t light = 0;
  std::uint8_t speed = 0;
  std::uint8_t fx = 0;
  std::uint8_t multiColor = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const SharedSettings&) const = default;
};

// The shared steps' own state; kept between activations.
struct SharedPhases {
  std::uint8_t breathingPhase = 0;
  std::uint8_t breathingColour = 0;
  std::uint8_t spectrumIndex = 0;
  bool flashOn = false;
  std::uint8_t flashColour = 0;
  TimePoint flashStamp{};
};

// A colour word: red, green, blue, alpha in bits 0-7, 8-15, 16-23, 24-31.
constexpr std::uint32_t ColourWord(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
         (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

// One shared step of `settings.effect` at `now`; the colour word to push. Effects above
// 4 give nothing.
std::optional<std::uint32_t> SharedStep(const SharedSettings& settings, SharedPhases& phases,
                                        TimePoint now);
// Milliseconds between two shared steps at `speed`: 28, 23, 18, 13, 7.
std::chrono::milliseconds SharedStepInterval(int speed);

// The shared settings as one atomic word, so the synchronisation thread never reads a
// half-stored set.
class CSharedLighting {
public:
  // UI thread, ApplySameMode steps 1-3: maps the source page's mode to the shared effect
  // (column of `deviceType`) and stores its parameters. Nothing, and nothing stored,
  // when the mode is not in the column. A type without a column keeps the shared effect
  // and stores the parameters.
  std::optional<SharedEffect> PrepareSameMode(int deviceType, const documents::LightInfo& source);
  void Store(const SharedSettings& settings);
  SharedSettings Load() const;

private:
  std::atomic<std::uint64_t> word_{0};
};

// A device page as synchronised lighting sees it. DeviceType, IsOpen and
// IsSynchronised from any thread (the flag is the channel's atomic); FillLeds from the
// synchronisation thread; SetSynchronised and ApplyLightInfo from the UI thread.
class ISharedLightTarget {
public:
  virtual ~ISharedLightTarget() = default;
  // Device type code (1 keyboard, 2 mouse, 3 mouse pad, 4 and 7 headset).
  virtual int DeviceType() const = 0;
  // The page's channel is open.
  virtual bool IsOpen() const = 0;
  // The page's lighting-sync flag.
  virtual bool IsSynchronised() const = 0;
  virtual void SetSynchronised(bool on) = 0;
  // Every LED of the page takes `colourWord` with the custom flag cleared, all under
  // the page's LED lock at once.
  virtual void FillLeds(std::uint32_t colourWord) = 0;
  // The page takes `info` as its lighting: the lighting panel shows it, then the page's
  // SetLightInfo, SaveProfile, ApplyProfile and WriteSettings(0, 0, 1, screen width,
  // screen height).
  virtual void ApplyLightInfo(const documents::LightInfo& info) = 0;
};

// "deng_same_mode": the lighting of the page on screen (`sourceType`, `source`) goes to
// every page with an open channel, keyboards first, then mice, mouse pads and headsets
// (the source page among them): each is marked synchronised and takes a copy of
// `source` with its family's mode for the shared effect. Nothing changes (false) when
// the source's mode has no shared effect in its family. Kicks nobody: the caller kicks
// the synchronisation thread afterwards. UI thread.
bool ApplySameMode(CSharedLighting& shared, int sourceType, const documents::LightInfo& source,
                   std::span<ISharedLightTarget* const> pages);
// When the selector shows fewer than two devices every page leaves synchronised
// lighting. True when the pages stay synchronised.
bool UpdateSyncAfterSelector(int shownDevices, std::span<ISharedLightTarget* const> pages);

// Writes `colourWord` into every synchronised page: mouse pages, then mouse pad pages,
// then headset pages, then keyboard pages. Returns how many pages took it.
int PushSharedColour(std::span<ISharedLightTarget* const> targets, std::uint32_t colourWord);
inline int PushSharedColour(std::span<ISharedLightTarget* const> targets, std::uint8_t r,
                            std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return PushSharedColour(targets, ColourWord(r, g, b, a));
}
// True when some open page takes part (the active test).
bool AnySynchronised(std::span<ISharedLightTarget* const> targets);

// --- when a page leaves synchronised lighting ---
// True for the lighting controls whose change clears the current page's flag (mode,
// brightness, speed, direction, multi-colour, the colour edits and the palette); false
// for the colour swatches, the zone mode, the custom group and anything else.
bool ControlClearsSync(std::string_view controlName);
// With fewer than two devices shown, every page's flag is cleared.
constexpr bool KeepsSyncAfterSelectorUpdate(int shownDevices) {
  return shownDevices >= 2;
}

// Game events ("Game_Start", "Game_End", "Game_Kill", "Game_Death"): kind 0 remembers
// the current mode in "OldLedmode" (1 when it is 0 or above 20) and selects `mode`;
// kinds 1 and 2 select `mode` only. Nothing for other kinds or a mode outside 0-255.
std::optional<documents::LightInfo> ApplyGameEvent(const documents::LightInfo& info, long kind,
                                                   long mode);
// After the game event's timer: back to "OldLedmode".
documents::LightInfo RestoreAfterGameEvent(const documents::LightInfo& info);
inline constexpr std::uint32_t kGameEventTimer = 1066;
inline constexpr std::chrono::milliseconds kGameEventHold{5000};

} // namespace quorvex::lighting
