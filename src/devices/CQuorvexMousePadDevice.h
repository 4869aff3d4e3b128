#pragma once

// CQuorvexMousePadDevice: the page of a lighted mouse pad (device type 3; sub-type 0
// hard pad, 1 soft pad).
//
// A pad has no keys and no macros: the page handles its lighting only. It keeps the
// basic profile document and the pad's settings block: 26 bytes read at 25 · (active
// profile), of which the first 21 are written back at 64 · page. The block carries the
// lighting (mode code, brightness, speed, cycling flag, colour); the other bytes belong
// to the firmware and go back as they were read.
//
// Threads: as the base. Every command group is one job on the page's device worker;
// what a job sends is built on the UI thread before it is posted, and what it reads is
// taken into the page by its follow-up, on the UI thread.

#include "devices/CQuorvexUSBDevice.h"
#include "devices/LightModeLists.h"
#include "documents/CBasicProfiledata.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorvex::devices {

inline constexpr std::size_t kMousePadSettingsReadBytes = 26;
inline constexpr std::size_t kMousePadSettingsWriteBytes = 21;
// Where a profile's block is read (stride times the active profile) and where a page's
// block is written (stride times the page).
inline constexpr int kMousePadReadStride = 25;
inline constexpr int kMousePadWriteStride = 64;
using MousePadSettingsBlock = std::array<std::uint8_t, kMousePadSettingsReadBytes>;
// Window message with the active profile number (wParam) after a settings read that the
// device asked for.
inline constexpr std::uint32_t kMsgMousePadProfile = 0x0D00;
// Replace key of the settings write: the newest write wins over a queued one.
inline constexpr int kJobMousePadSettingsWrite = 0x400;

// The block as the page keeps it, from a block read from the device: byte 0 is the
// active profile `profile`, byte 1 the index of the mode code list entry equal to the
// device's code (the code itself when none is), byte 3 the speed (4 − the device's byte).
MousePadSettingsBlock DecodeMousePadSettings(const MousePadSettingsBlock& read,
                                             std::uint8_t profile,
                                             std::span<const std::uint8_t> modeCodes);
// The lighting of `light` into the page's block: bytes 1, 2, 3, 5, 6, 7, 8 (in page
// terms: mode index, brightness, speed, cycling flag, colour).
void PutMousePadLight(MousePadSettingsBlock& block, const documents::LightInfo& light);
// The 21 bytes written to the device: the page's block with byte 1 as the mode code of
// its mode index (the index itself when the list has no such entry) and byte 3 as
// 4 − speed.
std::array<std::uint8_t, kMousePadSettingsWriteBytes>
EncodeMousePadSettings(const MousePadSettingsBlock& block, std::span<const std::uint8_t> modeCodes);

class CQuorvexMousePadDevice : public CQuorvexUSBDevice {
public:
  CQuorvexMousePadDevice();
  ~CQuorvexMousePadDevice() override;

  std::string_view GetClass() const override;

  // --- overrides ---
  // Registers the page for its panels' notifications, binds the picture and loads the
  // mode lists.
  void BindPage() override;
  // The profile's lighting and per-LED effects, and the effect sequence of its mode, into
  // the page and the block; 1.
  int ApplyProfile() override;
  // One device job: begin, the information block, end, then the settings block; its
  // follow-up loads the profile and refreshes the panels.
  void OnDeviceReady() override;
  // Reads the settings block again and tells the main window the active profile.
  void OnDeviceSyncRequest() override;
  void LoadProfile() override;
  void RefreshPanels() override;
  // The mode lists ("default_light.json", "vimor_light.config") and the macro names,
  // which the pad keeps in "vimor_macro.config".
  void LoadLightModeLists() override;
  // Queues the write of the block's first 21 bytes at 64 · page; 1 (also while the
  // channel is closed), 0 for a page whose block lies beyond the device's addresses.
  // The device's answer reaches the settings written hook.
  int WriteSettings(int page, int value, int a, int b, int c) override;
  void SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                    std::uint32_t w3) override;
  void ReadProfileFiles() override;
  std::string GetProfileName() override { return profile_.GetProfilePath(); }
  documents::CBasicProfiledata* ProfileDocument() override { return &profile_; }

  // --- page-specific binding ---
  virtual void BindControls();

  // --- device work ---
  // Queues the settings read (active profile, then its block); the follow-up keeps the
  // block and runs `then` with the result. False when not queued.
  bool ReadSettings(std::function<void(int)> then = nullptr);

  // --- state ---
  documents::CBasicProfiledata& Profile() { return profile_; }
  const MousePadSettingsBlock& GetSettingsImage() const { return settings_; }
  const MousePadSettingsBlock& GetPreviousSettingsImage() const { return previousSettings_; }
  // True once a settings block was read from the device.
  bool HasSettingsImage() const { return settingsRead_; }
  int GetActiveProfile() const { return settings_[0]; }
  const LightModeLists& GetModeLists() const { return lists_; }
  const std::vector<std::uint8_t>& GetModeCodes() const { return modeCodes_; }
  const std::vector<std::string>& GetMacroNames() const { return macroNames_; }
  // The effect sequence of the current mode (the preview plays it in modes without a
  // step of their own).
  const std::vector<documents::EffectStep>& GetEffectSequence() const { return sequence_; }

  // --- hooks for the panels above the page (UI thread) ---
  // After ApplyProfile took the lighting: the preview reloads its effects and sequence,
  // and starts its mode again when `modeChanged`.
  void SetPreviewHook(std::function<void(bool modeChanged)> hook) {
    previewHook_ = std::move(hook);
  }
  // After a settings write has run, with the device's result code.
  void SetSettingsWrittenHook(std::function<void(int)> hook) {
    settingsWrittenHook_ = std::move(hook);
  }

protected:
  void TakeProfile() override;

private:
  struct FirstRead;
  // Device worker: the active profile number and its block as the device holds them.
  static int ReadSettingsBlock(link::CDeviceChannel& channel, std::uint8_t& profile,
                               MousePadSettingsBlock& block);
  // UI thread: a block read from the device becomes the page's image.
  void TakeSettings(const MousePadSettingsBlock& block, std::uint8_t profile);

  documents::CBasicProfiledata profile_;
  MousePadSettingsBlock settings_{};
  MousePadSettingsBlock previousSettings_{};
  bool settingsRead_ = false;
  std::vector<std::uint8_t> modeCodes_;
  std::vector<documents::EffectStep> sequence_;
  LightModeLists lists_;
  CLightModeListReader modeListReader_;
  std::vector<std::string> macroNames_;
  std::function<void(bool)> previewHook_;
  std::function<void(int)> settingsWrittenHook_;
};

} // namespace quorvex::devices
