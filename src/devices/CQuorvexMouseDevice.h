#pragma once

// CQuorvexMouseDevice: the page of a mouse (device type 2), cabled or behind a 2.4 GHz
// receiver.
//
// Besides the base's lighting, the mouse keeps five resolution stages with their
// colours, the report rate, the pointer options and the surface calibration in its
// profile document, and the device holds them in one settings area per profile.
//
// Threads: as the base. Every command group is one job on the page's device worker;
// what a job sends is built on the UI thread before it is posted, and what it reads is
// taken into the page by its follow-up, on the UI thread. A wireless page asks the
// receiver whether the mouse answers before every group and skips the group when it
// does not, so an asleep mouse costs one short exchange instead of a string of 5 s
// time-outs.

#include "devices/CQuorvexUSBDevice.h"
#include "devices/LightModeLists.h"
#include "documents/CMouseProfiledata.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorvex::devices {

// What a mouse button reports while nothing is assigned to it: function type and two
// parameters. The first read finds each button's matrix position by this code.
struct ButtonCode {
  std::uint8_t type = 0;
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  friend constexpr bool operator==(const ButtonCode&, const ButtonCode&) = default;
};

inline constexpr int kMouseKeyCount = 11;
inline constexpr std::array<ButtonCode, kMouseKeyCount> kMouseDefaultButtonCodes = {{
    {0x10, 0x01, 0x00}, // left
    {0x10, 0x02, 0x00}, // right
    {0x10, 0x04, 0x00}, // middle
    {0x10, 0x10, 0x00}, // forward
    {0x10, 0x08, 0x00}, // back
    {0x13, 0x01, 0x00}, // resolution up
    {0x13, 0x02, 0x00}, // resolution down
    {0x13, 0x03, 0x00}, // resolution cycle
    {0xA0, 0x1B, 0x00}, // game-mode key
    {0x16, 0x90, 0x01}, // resolution shift to 0x0190
    {0x14, 0x78, 0x02}, // fire: interval 0x78, count 2
}};

// The key map's mark for a button the device's key table has no position for.
inline constexpr int kNoMatrixPosition = 170;
// The key table holds 3 bytes per matrix position in at most 512 bytes.
inline constexpr int kMaxMatrixPositions = 170;

inline constexpr int kMouseStageCount = 5;
// One settings area per profile; the application reads 71 bytes of it and writes the
// first 66 (the last five belong to the firmware).
inline constexpr int kMouseSettingsArea = 128;
inline constexpr std::size_t kMouseSettingsReadBytes = 71;
inline constexpr std::size_t kMouseSettingsWriteBytes = 66;
using MouseSettingsBlock = std::array<std::uint8_t, kMouseSettingsReadBytes>;
// Lighting mode indices at or above this are not modes of the mouse.
inline constexpr int kMouseModeLimit = 10;
// Replace key of the settings write: the newest write wins over a queued one.
inline constexpr int kJobMouseSettingsWrite = 0x300;

// What the settings block is built from.
struct MouseSettingsSource {
  std::uint8_t profile = 0; // byte 0
  documents::LightInfo light;
  std::span<const std::uint8_t> modeCodes; // the device mode code of each mode index
  std::uint8_t reportRate = 0;
  std::uint8_t activeStage = 0;
  std::span<const documents::DpiStage> stages;
  std::uint8_t screenFlag = 1;
  std::uint16_t screenWidth = 0;
  std::uint16_t screenHeight = 0;
  std::span<const documents::CorrectionEntry> corrections;
};

// Builds the settings block; bytes 66 to 70 come from `previous` (the firmware's).
MouseSettingsBlock EncodeMouseSettings(const MouseSettingsSource& source,
                                       const MouseSettingsBlock& previous = {});

// What a read settings block tells the page.
struct MouseSettingsRead {
  std::uint8_t profile = 0;
  documents::LightInfo light; // "SelectItem", "Light", "Speed", "MultiColor", colour
  int activeStage = -1;       // -1: the device named no stage the mouse has
};
// `light` gives the members the block does not carry.
MouseSettingsRead DecodeMouseSettings(const MouseSettingsBlock& block,
                                      std::span<const std::uint8_t> modeCodes,
                                      const documents::LightInfo& light);

// For each mouse key index, the first of `positions` matrix positions of `keyTable`
// (3 bytes each) that holds the key's default code, or kNoMatrixPosition.
std::array<int, kMouseKeyCount> MapMouseKeys(std::span<const std::uint8_t> keyTable, int positions);

// What the pointer and lighting panels show, as RefreshPanels leaves it.
struct MousePanelData {
  documents::LightInfo light;
  struct Stage {
    bool enabled = false;
    std::uint16_t resolution = 0; // "StageDPIX", a step number
    std::uint32_t swatch = 0;     // alpha 24-31 (always 255), red 16-23, green 8-15, blue 0-7
  };
  std::vector<Stage> stages; // at most kMouseStageCount
  int reportRate = 0;
};

class CQuorvexMouseDevice : public CQuorvexUSBDevice {
public:
  CQuorvexMouseDevice();
  ~CQuorvexMouseDevice() override;

  // --- overrides ---
  void BindPage() override;
  void OnDeviceReady() override;
  void OnDeviceSyncRequest() override;
  // Paints the second picture and the logo from the LED colours, then the base frame.
  void PushLedFrame() override;
  // ReadProfileFiles, then the key list, lighting, stages, pointer options, report rate
  // and calibration from the profile document.
  void LoadProfile() override;
  std::string GetProfileName() override { return profile_.GetProfilePath(); }
  documents::CBasicProfiledata* ProfileDocument() override { return &profile_; }
  void ReadProfileFiles() override;
  // Device worker.
  int IsDeviceOnline() override;
  void RefreshPanels() override;
  // Queues the settings write; 1 when queued, 0 when it cannot be (closed channel, a
  // page whose area lies beyond the device's address range). The device's answer
  // reaches SetSettingsWrittenHook.
  int WriteSettings(int page, int value, int a, int b, int c) override;
  // Queue the key table write; 1 when queued, 0 when it cannot be. Only profile page 0
  // has a key table: another page is refused with -201 before anything is sent. The
  // device's answer reaches SetKeysWrittenHook.
  int WriteKeyList(int page, const std::vector<documents::KeyRecord>& keys) override;
  int WriteKeys(int page) override { return WriteKeyList(page, keyList_); }
  // The macro numbers the key list uses, in order of first use: the order the macro
  // memory is written in, so that a key's compact macro index is its macro's place.
  std::vector<int> GetUsedMacros() override;
  int WriteMacros(const std::vector<int>& macros) override;
  void SetFunctionSwitch(int type) override;
  void SelectKey(int keyIndex) override;
  // The lighting mode lists as the keyboard reads them; the mode codes come from the
  // list unless SetModeCodes gave them.
  void LoadLightModeLists() override;
  // Base behaviour; the LightInfo also goes to the profile document.
  void SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                    std::uint32_t w3) override;
  // The profile's LightInfo and per-LED effects into the page; 1.
  int ApplyProfile() override;
  const LightModeLists& GetModeLists() const { return lists_; }

  // --- page-specific binding ---
  virtual void BindControls();

  // --- device work ---
  // Queues the settings read; its follow-up takes the lighting and the active stage
  // into the page, then runs `then` (with the read's result). False when not queued.
  bool ReadSettings(std::function<void(int)> then = nullptr);
  // A device change code passed on by the synchronisation worker: 0x10nn names the
  // active profile, 0x11mn also the active stage. False for any other code.
  bool OnDeviceChangeCode(std::uint16_t code);
  // 0x0401 arms timer 1002 after 50 ms; 0x10nn and 0x11mn go to OnDeviceChangeCode
  // while the channel is open; other codes (the click 0x0403 among them: the page has
  // no reactive preview to light) are ignored.
  void OnDeviceSyncCode(SyncLane lane, std::uint16_t code) override;

  // --- state ---
  documents::CMouseProfiledata& Profile() { return profile_; }
  const std::vector<documents::DpiStage>& GetStages() const { return stages_; }
  // One record per mouse key index, as the profile document holds them.
  const std::vector<documents::KeyRecord>& GetKeyList() const { return keyList_; }
  // Keeps at most kMouseKeyCount records and stores them in the profile document.
  void SetKeyList(std::vector<documents::KeyRecord> keys);
  // Keeps at most kMouseStageCount stages and stores them in the profile document.
  void SetStages(std::vector<documents::DpiStage> stages);
  int GetActiveStage() const { return profile_.GetActiveStage(); }
  // An index outside the stage list is refused.
  bool SetActiveStage(int stage);
  int GetActiveProfile() const { return activeProfile_; }
  const documents::SystemWords& GetSystemSettings() const { return system_; }
  void SetSystemSettings(const documents::SystemWords& words);
  int GetReportRate() const { return documents::HighHalf(system_[2]); }
  void SetCorrections(std::vector<documents::CorrectionEntry> entries) {
    corrections_ = std::move(entries);
  }
  // The device mode code of each lighting mode index (from the lighting mode lists).
  void SetModeCodes(std::vector<std::uint8_t> codes) {
    modeCodes_ = std::move(codes);
    codesGiven_ = true;
  }
  const std::vector<std::uint8_t>& GetModeCodes() const { return modeCodes_; }
  // Alpha 255 and the stage's colour; 0 for a stage outside the list.
  std::uint32_t GetStageSwatch(int stage) const;
  const MousePanelData& GetPanelData() const { return panelData_; }
  const MouseSettingsBlock& GetSettingsImage() const { return settings_; }
  const MouseSettingsBlock& GetPreviousSettingsImage() const { return previousSettings_; }
  const std::array<std::uint8_t, kLedStreamBytes>& GetKeyMatrixImage() const { return keyTable_; }
  // Matrix position of a mouse key, or kNoMatrixPosition.
  int GetKeyPosition(int keyIndex) const;
  // Ranges of the resolution sliders and edits, from the device information.
  int ResolutionSliderMax() const { return GetDeviceInfo().ResolutionSteps(); }
  int ResolutionEditMax() const {
    return GetDeviceInfo().ResolutionSteps() * GetDeviceInfo().ResolutionStep();
  }
  int GetLastFirstReadResult() const { return firstReadResult_; }

  // The second picture's light buttons (indexed by LED), its container and the logo.
  ui::CControlUI* GetSecondLightButton(int index) const;
  std::size_t SecondLightCount() const { return secondLights_.size(); }
  ui::CControlUI* GetSecondPicture() const { return secondPicture_; }
  ui::CControlUI* GetLogoButton() const { return logoButton_; }

  // --- hooks the panels built elsewhere install ---
  // After RefreshPanels has rebuilt the panel data.
  void SetPanelsHook(std::function<void(const MousePanelData&)> hook) {
    panelsHook_ = std::move(hook);
  }
  // Gives the key assignment panel the selected key's record.
  void SetKeySelectedHook(std::function<void(int)> hook) { keySelectedHook_ = std::move(hook); }
  // The number of macros in the macro library (0 when unknown: macro keys then fall
  // back to their default assignment rather than name a macro that is not there).
  void SetMacroCountHook(std::function<int()> hook) { macroCountHook_ = std::move(hook); }
  // After a key table write has run, with the device's result code.
  void SetKeysWrittenHook(std::function<void(int)> hook) { keysWrittenHook_ = std::move(hook); }
  // After a settings write has run, with the device's result code.
  void SetSettingsWrittenHook(std::function<void(int)> hook) {
    settingsWrittenHook_ = std::move(hook);
  }
  // Opens the active profile's file in the profile document (the profile list's part
  // of ReadProfileFiles).
  void SetProfileFilesHook(std::function<void()> hook) { profileFilesHook_ = std::move(hook); }

  // What the key list puts into the key table: for each key with a matrix position, its
  // position and three bytes, macro numbers replaced by their place in `usedMacros`.
  struct KeyTableEntry {
    int position = 0;
    std::array<std::uint8_t, 3> code{};
  };
  std::vector<KeyTableEntry> BuildKeyTableEntries(const std::vector<documents::KeyRecord>& keys,
                                                  std::vector<int>* usedMacros);

protected:
  void TakeProfile() override;

private:
  struct FirstRead;
  void TakeFirstRead(const FirstRead& read);

  documents::CMouseProfiledata profile_;
  std::vector<documents::DpiStage> stages_;
  std::vector<documents::KeyRecord> keyList_;
  documents::SystemWords system_{};
  std::vector<documents::CorrectionEntry> corrections_;
  std::vector<std::uint8_t> modeCodes_;
  int activeProfile_ = 0;
  int firstReadResult_ = 0;
  MouseSettingsBlock settings_{};
  MouseSettingsBlock previousSettings_{};
  std::array<std::uint8_t, kLedStreamBytes> keyTable_{};
  // Matrix positions of the key table last read; -1 before the first read.
  int keyTablePositions_ = -1;
  MousePanelData panelData_;
  LightModeLists lists_;
  bool codesGiven_ = false; // SetModeCodes was called: its codes stand
  CLightModeListReader modeListReader_;

  std::vector<ui::CControlUI*> secondLights_;
  ui::CControlUI* secondPicture_ = nullptr;
  ui::CControlUI* logoButton_ = nullptr;

  std::function<void(const MousePanelData&)> panelsHook_;
  std::function<void(int)> keySelectedHook_;
  std::function<void(int)> settingsWrittenHook_;
  std::function<void()> profileFilesHook_;
  std::function<int()> macroCountHook_;
  std::function<void(int)> keysWrittenHook_;
};

} // namespace quorvex::devices
