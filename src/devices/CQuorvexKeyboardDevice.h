#pragma once

// CQuorvexKeyboardDevice: the device page of a keyboard (device type 1).
//
// It turns the keyboard's settings into device memory and reads them back: the key
// table (3 bytes per matrix position: type, parameter 1, parameter 2), the macro memory
// and the 26-byte settings block of the active profile. The byte layouts live in the
// pure functions below so that they can be checked without a device; the page wraps
// them into jobs on its device worker. Each job's `run` uses only the channel and the
// values it captured; what it read is taken into the page by the job's follow-up on
// the UI thread.
//
// The panels that sit on top of the page (key assignment, lighting, profile list) are
// reached through the hooks at the end of the class, which their owners install.

#include "devices/CQuorvexUSBDevice.h"
#include "devices/LightModeLists.h"
#include "devices/MacroImage.h"
#include "documents/CKeyboardProfiledata.h"
#include "documents/JsonFileCache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvex::devices {

// A key's code as the key table holds it.
struct KeyboardKeyCode {
  std::uint8_t type = 0x20;
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  constexpr bool operator==(const KeyboardKeyCode&) const = default;
};

inline constexpr int kKeyboardKeys = 170;
// Only these keys are written into the key table and count for the macro memory.
inline constexpr int kKeyboardWritableKeys = 126;
inline constexpr int kKeyboardFnKey = 110;
// Where the Fn key sits on keyboards whose table shows no exact Fn code.
inline constexpr int kKeyboardFnFallback = 113;
inline constexpr int kKeyboardNoPosition = 255;
inline constexpr std::size_t kKeyboardImageBytes = 512;
// Three bytes per position must fit the 512-byte key image.
inline constexpr int kKeyboardMaxPositions = static_cast<int>(kKeyboardImageBytes / 3);
inline constexpr std::size_t kKeyboardSettingsBytes = 26;
// Each profile owns 25 bytes of settings memory after the active profile number.
inline constexpr int kKeyboardSettingsStride = 25;
inline constexpr std::size_t kKeyboardMaskBytes = 21;
inline constexpr std::size_t kKeyboardStatusBytes = 6;
// The mode list entries the device cannot run itself; the host streams them.
inline constexpr int kKeyboardModeMusic = 29;
inline constexpr int kKeyboardModeMusicAlt = 30;
inline constexpr std::uint8_t kKeyboardHostModeByte = 0xFE;
inline constexpr int kKeyboardModeCustom = 21;
// Macro assignment types (their parameter 1 is the macro number).
inline constexpr std::uint8_t kKeyboardMacroType = 0x70;
inline constexpr std::uint8_t kKeyboardMacroTypeAlt = 0x71;
// Window message with the status byte of a status poll (wParam).
inline constexpr std::uint32_t kMsgKeyboardStatus = 0x0D01;
// Replace keys: the newest settings block or key mask wins over one still queued.
inline constexpr int kJobKeyboardSettings = 16;
inline constexpr int kJobKeyboardKeyMask = 17;

namespace detail {

struct KeyboardCodeRun {
  int first;
  int last;
  KeyboardKeyCode code; // p2 rises by one along the run
};

// Every key index not named here sends nothing (20.00.00).
inline constexpr KeyboardCodeRun kKeyboardCodeRuns[] = {
    {0, 0, {0x20, 0x00, 0x29}},     {1, 12, {0x20, 0x00, 0x3A}},    {13, 15, {0x20, 0x00, 0x46}},
    {16, 16, {0xA0, 0x1B, 0x00}},   {17, 17, {0xA0, 0x24, 0x00}},   {21, 21, {0x20, 0x00, 0x35}},
    {22, 30, {0x20, 0x00, 0x1E}},   {31, 31, {0x20, 0x00, 0x27}},   {32, 33, {0x20, 0x00, 0x2D}},
    {34, 34, {0x20, 0x00, 0x2A}},   {35, 37, {0x20, 0x00, 0x49}},   {38, 41, {0x20, 0x00, 0x53}},
    {42, 42, {0x20, 0x00, 0x2B}},   {43, 43, {0x20, 0x00, 0x14}},   {44, 44, {0x20, 0x00, 0x1A}},
    {45, 45, {0x20, 0x00, 0x08}},   {46, 46, {0x20, 0x00, 0x15}},   {47, 47, {0x20, 0x00, 0x17}},
    {48, 48, {0x20, 0x00, 0x1C}},   {49, 49, {0x20, 0x00, 0x18}},   {50, 50, {0x20, 0x00, 0x0C}},
    {51, 52, {0x20, 0x00, 0x12}},   {53, 55, {0x20, 0x00, 0x2F}},   {56, 58, {0x20, 0x00, 0x4C}},
    {59, 61, {0x20, 0x00, 0x5F}},   {62, 62, {0x20, 0x00, 0x32}},   {63, 63, {0x20, 0x00, 0x39}},
    {64, 64, {0x20, 0x00, 0x04}},   {65, 65, {0x20, 0x00, 0x16}},   {66, 66, {0x20, 0x00, 0x07}},
    {67, 67, {0x20, 0x00, 0x09}},   {68, 69, {0x20, 0x00, 0x0A}},   {70, 72, {0x20, 0x00, 0x0D}},
    {73, 74, {0x20, 0x00, 0x33}},   {75, 75, {0x20, 0x00, 0x28}},   {76, 78, {0x20, 0x00, 0x5C}},
    {79, 80, {0x20, 0x00, 0x8A}},   {81, 82, {0x20, 0x00, 0x90}},   {83, 83, {0x20, 0x00, 0x88}},
    {84, 84, {0x20, 0x02, 0x00}},   {85, 85, {0x20, 0x00, 0x1D}},   {86, 86, {0x20, 0x00, 0x1B}},
    {87, 87, {0x20, 0x00, 0x06}},   {88, 88, {0x20, 0x00, 0x19}},   {89, 89, {0x20, 0x00, 0x05}},
    {90, 90, {0x20, 0x00, 0x11}},   {91, 91, {0x20, 0x00, 0x10}},   {92, 94, {0x20, 0x00, 0x36}},
    {95, 95, {0x20, 0x20, 0x00}},   {96, 96, {0x20, 0x00, 0x52}},   {97, 99, {0x20, 0x00, 0x59}},
    {100, 100, {0x20, 0x00, 0x87}}, {101, 101, {0x20, 0x00, 0x89}}, {102, 102, {0x20, 0x00, 0x64}},
    {103, 103, {0x20, 0x00, 0x85}}, {105, 105, {0x20, 0x01, 0x00}}, {106, 106, {0x20, 0x08, 0x00}},
    {107, 107, {0x20, 0x04, 0x00}}, {108, 108, {0x20, 0x00, 0x2C}}, {109, 109, {0x20, 0x40, 0x00}},
    {110, 110, {0xA0, 0x01, 0x00}}, {111, 111, {0x20, 0x00, 0x65}}, {112, 112, {0x20, 0x10, 0x00}},
    {113, 114, {0x20, 0x00, 0x50}}, {115, 115, {0x20, 0x00, 0x4F}}, {116, 117, {0x20, 0x00, 0x62}},
    {118, 118, {0x20, 0x00, 0x58}}, {119, 119, {0x20, 0x00, 0x57}}, {120, 124, {0xD0, 0xA2, 0x01}},
    {125, 125, {0x20, 0x80, 0x00}},
};

constexpr std::array<KeyboardKeyCode, kKeyboardKeys> MakeKeyboardDefaultCodes() {
  std::array<KeyboardKeyCode, kKeyboardKeys> table{};
  for (const KeyboardCodeRun& run : kKeyboardCodeRuns) {
    for (int k = run.first; k <= run.last; ++k) {
      KeyboardKeyCode code = run.code;
      code.p2 = static_cast<std::uint8_t>(code.p2 + (k - run.first));
      table[static_cast<std::size_t>(k)] = code;
    }
  }
  return table;
}

} // namespace detail

// The code each key index sends while it is unassigned; the first read finds the keys
// in the device's key table by these codes.
inline constexpr std::array<KeyboardKeyCode, kKeyboardKeys> kKeyboardDefaultCodes =
    detail::MakeKeyboardDefaultCodes();

// The keyboard's system options ("SystemStages").
struct KeyboardSystem {
  std::uint16_t repeat = 0;
  std::uint16_t repeatDelay = 0;
  std::uint16_t key6Flag = 0;
  std::uint16_t pollingRate = 0;
  std::uint16_t wFlag = 0;
  std::uint16_t winFlag = 0;

  static KeyboardSystem FromWords(const documents::SystemWords& words);
  documents::SystemWords ToWords() const;
  bool operator==(const KeyboardSystem&) const = default;
};

using KeyboardSettingsBlock = std::array<std::uint8_t, kKeyboardSettingsBytes>;

// The settings block written for profile data `light` and `system`; byte 0 is `value`.
// `modeCodes` maps the mode index ("SelectItem") to the device's mode code; an index
// outside the list is written as it is.
KeyboardSettingsBlock EncodeKeyboardSettings(const documents::LightInfo& light,
                                             const KeyboardSystem& system,
                                             std::span<const int> modeCodes, int value);

struct KeyboardSettingsRead {
  int activeProfile = 0;
  documents::LightInfo light;
  KeyboardSystem system;
  // Byte 17: the second mode value the preview uses.
  int secondModeValue = 0;
  // The image as the page keeps it (byte 16 cleared).
  KeyboardSettingsBlock image{};
};

// Takes a settings block read from the device into the page's `light` and `system`;
// fields the block does not carry keep their values. A mode byte that matches no mode
// code (the host-driven 0xFE among them) keeps the current mode.
KeyboardSettingsRead DecodeKeyboardSettings(const KeyboardSettingsBlock& image,
                                            std::span<const int> modeCodes,
                                            const documents::LightInfo& light,
                                            const KeyboardSystem& system);

// Builds the key maps from a key table of `positions` matrix positions (3 bytes each):
// every key index 0..169 gets the first position holding its default code, or none
// (kKeyboardNoPosition); the Fn key without an exact match goes to kKeyboardFnFallback.
// `positions` is bounded to the image.
void BuildKeyboardKeyMaps(std::span<const std::uint8_t> keyTable, int positions,
                          std::unordered_map<int, int>& matrixMap,
                          std::unordered_map<int, int>& ledMap);

// What the key list puts into the key table: the code of each writable key with a
// matrix position, macro numbers replaced by their index in `usedMacros` (in order of
// first use), and keys whose macro does not exist (number not below `macroCount`) back
// on their default.
struct KeyboardKeyTablePlan {
  struct Write {
    int position;
    KeyboardKeyCode code;
  };
  std::vector<Write> writes;
  std::vector<int> usedMacros;
};
KeyboardKeyTablePlan PlanKeyboardKeyTable(const std::vector<documents::KeyRecord>& keys,
                                          const std::unordered_map<int, int>& matrixMap,
                                          int macroCount);

using KeyboardKeyMask = std::array<std::uint8_t, kKeyboardMaskBytes>;
// The keys of the custom colour mode: for each LED whose custom flag is set and whose
// key has an LED position p (`ledMap`, keyed by key index = LED index), bit p / 21 of
// byte p % 21. Positions from 168 on have no bit in the 21 bytes and are left out.
KeyboardKeyMask BuildKeyboardKeyMask(const std::vector<LedColour>& leds,
                                     const std::unordered_map<int, int>& ledMap);

class CQuorvexKeyboardDevice : public CQuorvexUSBDevice {
public:
  CQuorvexKeyboardDevice();
  ~CQuorvexKeyboardDevice() override;

  std::string_view GetClass() const override;

  // Registers the page for its panels' notifications, binds the picture keys and
  // loads the mode lists.
  void BindPage() override;
  // Base behaviour; the Fn key's picture button is usable only in the key view (1).
  void SetFunctionSwitch(int type) override;
  // The macro names ("macro.config"), the lighting modes with their visibility and
  // device codes and the zone modes ("default_light.json", entry of the light-list
  // index), the custom lighting names ("vimor_light.config"). A list whose key is
  // missing stays as it was.
  void LoadLightModeLists() override;
  // Keys on macros that no longer exist get their default back, in the page's key list
  // and the profile. Nothing changes when the macro library cannot be read.
  void ValidateMacroKeys() override;

  // The first read as one device job; its follow-up builds the key maps, loads the
  // profile, takes in the settings block and refreshes the panels.
  void OnDeviceReady() override;
  // After the device reported 0x0402 (its profile was reset) the profile file is reset
  // (profile reset hook) and loaded again; then, in every case, the settings block is
  // re-read (a device job) and the panels refreshed.
  void OnDeviceSyncRequest() override;
  // The last event code the device reported (the sync listener, any thread).
  void SetLastDeviceCode(std::uint16_t code) { lastDeviceCode_.store(code); }
  // 0x0401 and 0x0402 are kept as the last code (a profile reset that still waits for
  // its OnDeviceSyncRequest is not overwritten by a plain request) and arm timer 1002
  // after 50 ms; 0x10nn and 0x11mn go to OnDeviceChangeCode while the channel is open;
  // other codes are ignored.
  void OnDeviceSyncCode(SyncLane lane, std::uint16_t code) override;
  // 0x10nn: the device switched to profile n; 0x11mn: also the settings block's second
  // mode value (byte 17) became m. Then RefreshPanels. False for any other code.
  bool OnDeviceChangeCode(std::uint16_t code);
  int ApplyProfile() override;
  void LoadProfile() override;
  std::string GetProfileName() override { return profile_.GetProfilePath(); }
  documents::CBasicProfiledata* ProfileDocument() override { return &profile_; }
  void ReadProfileFiles() override;
  void RefreshPanels() override;
  std::vector<int> GetUsedMacros() override;
  // 1 when queued or the channel is closed; 0 when the page has no key table from the
  // device yet (writing would overwrite the device's keys with an empty table).
  int WriteKeyList(int page, const std::vector<documents::KeyRecord>& keys) override;
  int WriteKeys(int page) override;
  // Stores the key and hands the key assignment panel (key select hook) the key's record;
  // a key outside the key list is not handed on.
  void SelectKey(int keyIndex) override;
  // 0 when queued or nothing to write; a positive number of events too many when the
  // image exceeds the macro memory (nothing is written then).
  int WriteMacros(const std::vector<int>& macros) override;
  // 1 (the device's answer reaches the device result hook).
  int WriteSettings(int page, int value, int a, int b, int c) override;
  void SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                    std::uint32_t w3) override;
  // Paints the picture keys white at each LED's brightness and, in the music modes on
  // a cable, streams one brightness byte per matrix position.
  void PushLedFrame() override;
  // A device job: link query, then the 6-byte status block; its follow-up shows the
  // block on the power indicator and sends kMsgKeyboardStatus with the profile byte.
  void PollStatus() override;
  // Device worker: 1 when the channel is open, the page is wireless and the receiver
  // reaches the keyboard; otherwise 0.
  int IsDeviceOnline() override;

  // Music input: 25 levels of 32 bits from the first 100 bytes (at most `count`). In
  // the music mode with the first light colour value 2, loud input adds up until a
  // ripple starts at LED 51 (ripple hook).
  void OnAudioLevels(const std::uint8_t* buffer, int count) override;
  // Keeps up to six 32-bit band values (from at most `count` bytes).
  void OnAudioBands(const std::uint8_t* buffer, int count) override;
  const std::array<std::int32_t, 25>& AudioLevels() const { return audioLevels_; }
  const std::array<std::int32_t, 6>& AudioBands() const { return audioBands_; }
  int AudioLoudness() const { return loudness_; }

  // Custom colour mode: LED `led` takes the current colour and joins the custom keys;
  // the colours go into the profile's custom group and the key mask to a cable device.
  // Nothing happens outside mode 21 or for an LED outside the list.
  void PaintCustomKey(int led);
  // Entering the custom colour mode: the LEDs take the colours of the custom group and
  // the key mask goes to the device (also through a receiver).
  void EnterCustomColourMode();
  // The custom keys' mask to a cable device, as after painting a key.
  void SendCustomKeyMask();

  // --- keyboard state ---
  const std::vector<documents::KeyRecord>& GetKeyList() const { return keyList_; }
  // The key list, also into the profile document (SaveProfile writes it to the file).
  void SetKeyList(std::vector<documents::KeyRecord> keys);
  const std::array<std::uint8_t, kKeyboardImageBytes>& KeyMatrixImage() const { return keyMatrix_; }
  const std::array<std::uint8_t, kKeyboardImageBytes>& LedPositionImage() const {
    return ledPositions_;
  }
  bool HasKeyTable() const { return keyTableRead_; }
  int GetMatrixPosition(int keyIndex);
  const KeyboardSettingsBlock& GetSettingsBlock() const { return settings_; }
  const KeyboardSettingsBlock& GetPreviousSettingsBlock() const { return previousSettings_; }
  int GetActiveProfile() const { return activeProfile_; }
  int GetSecondModeValue() const { return secondModeValue_; }
  const KeyboardSystem& GetSystemSettings() const { return system_; }
  void SetSystemSettings(const KeyboardSystem& system);
  // Device mode code of each mode index; until the mode list is loaded the index is
  // its own code (as in the shipped mode list).
  void SetModeCodes(std::vector<int> codes) { modeCodes_ = std::move(codes); }
  const std::vector<int>& GetModeCodes() const { return modeCodes_; }
  documents::CKeyboardProfiledata& Profile() { return profile_; }
  const std::vector<std::string>& GetModeNames() const { return lists_.names; }
  const std::vector<bool>& GetModeVisible() const { return lists_.visible; }
  const std::vector<std::string>& GetAreaModeNames() const { return lists_.areaNames; }
  const std::vector<std::string>& GetCustomModeNames() const { return lists_.customNames; }
  const std::vector<std::string>& GetMacroNames() const { return macroNames_; }
  // The macro count of "macro.config" (0 when it cannot be read).

  // --- hooks for the panels above the page (UI thread) ---
  // The preview must restart for `mode`.
  void SetPreviewRestartHook(std::function<void(int mode)> hook) { previewHook_ = std::move(hook); }
  // Whether the lighting panel has a custom group selected (the painted colours are
  // stored only then); without the hook they are always stored.
  void SetLightingSelectionHook(std::function<bool()> hook) { selectionHook_ = std::move(hook); }
  // The key assignment panel shows the selected key.
  void SetKeySelectHook(std::function<void(int key, const documents::KeyRecord& record)> hook) {
    keySelectHook_ = std::move(hook);
  }
  // A ripple starts at `led` (the preview engine).
  void SetRippleHook(std::function<void(int led)> hook) { rippleHook_ = std::move(hook); }
  // The profile selector overwrites the selected profile file with the default one.
  void SetProfileResetHook(std::function<void()> hook) { profileResetHook_ = std::move(hook); }
  // The key tooltips must be rebuilt (the key list changed).
  void SetKeyTooltipsHook(std::function<void()> hook) { tooltipsHook_ = std::move(hook); }
  // The outcome of every queued device write ("settings", "key table", "macros",
  // "key mask").
  void SetDeviceResultHook(std::function<void(std::string_view what, int result)> hook) {
    resultHook_ = std::move(hook);
  }

protected:
  void TakeProfile() override;

private:
  struct FirstRead;
  // Device worker: reads the active profile number and its settings block.
  static int ReadSettingsBlock(link::CDeviceChannel& channel, KeyboardSettingsBlock& block);
  // UI thread: takes a block read from the device into the page and the profile.
  void TakeSettings(const KeyboardSettingsBlock& block);
  void ReportResult(std::string_view what, int result);
  void SendKeyMask();

  documents::CKeyboardProfiledata profile_;
  std::vector<documents::KeyRecord> keyList_;
  std::array<std::uint8_t, kKeyboardImageBytes> keyMatrix_{};
  std::array<std::uint8_t, kKeyboardImageBytes> ledPositions_{};
  int matrixPositions_ = 0;
  // Where each LED's three bytes go in the LED stream (-1: nowhere), from the key LED map;
  // a flat list, as the frame walks it for every LED.
  std::vector<int> streamPositions_;
  bool keyTableRead_ = false;
  KeyboardSettingsBlock settings_{};
  KeyboardSettingsBlock previousSettings_{};
  int activeProfile_ = 0;
  int secondModeValue_ = 0;
  KeyboardSystem system_;
  std::vector<int> modeCodes_;
  std::function<void(int)> previewHook_;
  std::function<void(std::string_view, int)> resultHook_;
  std::function<bool()> selectionHook_;
  std::function<void()> tooltipsHook_;
  LightModeLists lists_;
  CLightModeListReader modeListReader_;
  std::vector<std::string> macroNames_;
  bool macroLibraryRead_ = false;
  std::function<void(int)> rippleHook_;
  std::function<void(int, const documents::KeyRecord&)> keySelectHook_;
  std::function<void()> profileResetHook_;
  std::atomic<std::uint16_t> lastDeviceCode_{0};
  std::array<std::int32_t, 25> audioLevels_{};
  std::array<std::int32_t, 6> audioBands_{};
  int loudness_ = 0;
};

} // namespace quorvex::devices
