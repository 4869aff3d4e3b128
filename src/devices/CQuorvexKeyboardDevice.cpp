/*
 * Keyboard device page. It encodes and decodes the device's settings block, maps keys to matrix
 * and LED positions from the key table the device reports, plans key-table writes with macro
 * renumbering, builds the custom-colour key mask and the host LED stream, and turns audio levels
 * into ripple triggers. Device reads and writes are posted to the device worker as jobs. Each job
 * captures the channel and shared result buffers; its follow-up runs on the UI thread and updates
 * the page's state, the profile file and the panels. Key tables can be written only after the
 * first read on connection has succeeded. Device event codes reach OnDeviceSyncRequest through one
 * atomic pending code.
 */
#include "devices/CQuorvexKeyboardDevice.h"

#include "documents/JsonHelpers.h"
#include "link/Commands.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace quorvex::devices {
namespace {

// The keyboard family's mode list has 46 entries whose codes equal their index.
constexpr int kShippedModeCount = 46;
// The event code of a keyboard whose profile was reset on the device.
constexpr std::uint16_t kDeviceCodeProfileReset = 0x0402;
// Music input: the selected light colour value that makes the keys ripple, the LED the
// ripple starts from and the loudness that starts one.
constexpr int kMusicRippleColourValue = 2;
constexpr int kMusicRippleLed = 51;
constexpr int kMusicRippleLoudness = 71;

// Up to `count` little-endian 32-bit values from at most `bytes` bytes; the rest 0.
template <std::size_t N>
void LoadLevels(std::array<std::int32_t, N>& out, const std::uint8_t* buffer, std::size_t bytes) {
  // Values the buffer does not cover stay 0.
  out.fill(0);
  // Every value needs all four of its bytes. With `bytes` 10, values 0 and 1 load, and value 2
  // would need byte 11, so the loop stops there.
  for (std::size_t i = 0; i < N && 4 * i + 3 < bytes; ++i) {
    const std::uint8_t* b = buffer + 4 * i;
    out[i] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  }
}

// Keeps the low 8 bits: 300 gives 44.
std::uint8_t Low(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// Red, green and blue in bits 0-23 of an LED colour word.
std::uint32_t PackLedWord(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Example: red 0x12, green 0x34, blue 0x56 gives 0x563412.
  return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
         (static_cast<std::uint32_t>(blue) << 16);
}

bool IsMacroType(std::uint8_t type) {
  return type == kKeyboardMacroType || type == kKeyboardMacroTypeAlt;
}

} // namespace

// --- settings block ---

KeyboardSystem KeyboardSystem::FromWords(const documents::SystemWords& words) {
  using documents::HighHalf;
  using documents::LowHalf;
  // Each word carries two fields, as its low and high halves; ToWords packs them back in the same
  // pairs.
  return {LowHalf(words[0]),  HighHalf(words[0]), LowHalf(words[1]),
          HighHalf(words[1]), LowHalf(words[2]),  HighHalf(words[2])};
}

documents::SystemWords KeyboardSystem::ToWords() const {
  using documents::MakeWord;
  return {MakeWord(repeat, repeatDelay), MakeWord(key6Flag, pollingRate), MakeWord(wFlag, winFlag)};
}

KeyboardSettingsBlock EncodeKeyboardSettings(const documents::LightInfo& light,
                                             const KeyboardSystem& system,
                                             std::span<const int> modeCodes, int value) {
  KeyboardSettingsBlock block{};
  // Byte 0 takes the low byte of the caller's value. On a read, ReadSettingsBlock puts the active
  // profile number there instead.
  block[0] = Low(value);
  const std::size_t mode = light.selectItem;
  // selectItem is an index into the mode list. An index past the list's end is sent as the code
  // itself.
  const int code = mode < modeCodes.size() ? modeCodes[mode] : light.selectItem;
  // The device cannot run the music modes itself: the host streams them.
  block[1] = code == kKeyboardModeMusic || code == kKeyboardModeMusicAlt ? kKeyboardHostModeByte
                                                                         : Low(code);
  block[2] = light.light;
  // Speed is stored inverted. UI speed 0 is sent as 4 and 4 as 0; values above 4 count as 4.
  block[3] = Low(4 - std::clamp<int>(light.speed, 0, 4));
  block[4] = light.fx;
  block[5] = light.multiColor;
  block[6] = light.red;
  block[7] = light.green;
  block[8] = light.blue;
  block[18] = light.zzccLedMode;
  block[19] = Low(system.wFlag);
  block[20] = Low(system.key6Flag);
  block[21] = Low(system.winFlag);
  block[22] = Low(system.pollingRate);
  block[25] = light.customGroup;
  return block;
}

KeyboardSettingsRead DecodeKeyboardSettings(const KeyboardSettingsBlock& image,
                                            std::span<const int> modeCodes,
                                            const documents::LightInfo& light,
                                            const KeyboardSystem& system) {
  KeyboardSettingsRead out;
  out.image = image;
  out.image[16] = 0;
  out.activeProfile = image[0];
  out.light = light;
  // Searches by code, and the matching index becomes the selection. A byte that matches no code,
  // or an index above 255, leaves the selection as it was.
  const auto match = std::find(modeCodes.begin(), modeCodes.end(), static_cast<int>(image[1]));
  const auto index = match - modeCodes.begin();
  if (match != modeCodes.end() && index <= 0xFF) {
    out.light.selectItem = static_cast<std::uint8_t>(index);
  }
  out.light.light = image[2];
  // Inverse of the encoding: byte 1 gives speed 3, and bytes above 4 give 0.
  out.light.speed = static_cast<std::uint8_t>(std::clamp(4 - static_cast<int>(image[3]), 0, 4));
  out.light.fx = image[4];
  out.light.multiColor = image[5];
  out.light.red = image[6];
  out.light.green = image[7];
  out.light.blue = image[8];
  out.light.zzccLedMode = image[18];
  out.light.customGroup = image[25];
  out.system = system;
  out.system.wFlag = image[19];
  out.system.key6Flag = image[20];
  out.system.winFlag = image[21];
  // Byte 17 is read here but never written by EncodeKeyboardSettings.
  out.secondModeValue = image[17];
  return out;
}

// --- key table ---

void BuildKeyboardKeyMaps(std::span<const std::uint8_t> keyTable, int positions,
                          std::unordered_map<int, int>& matrixMap,
                          std::unordered_map<int, int>& ledMap) {
  // Each position takes 3 bytes, so a 30-byte table allows at most 10 positions; a negative count
  // becomes 0.
  positions = std::clamp(positions, 0, static_cast<int>(keyTable.size() / 3));
  matrixMap.clear();
  ledMap.clear();
  for (int k = 0; k < kKeyboardKeys; ++k) {
    int found = kKeyboardNoPosition;
    const KeyboardKeyCode& code = kKeyboardDefaultCodes[static_cast<std::size_t>(k)];
    for (int m = 0; m < positions; ++m) {
      const std::size_t at = 3 * static_cast<std::size_t>(m);
      // The first position whose three bytes equal the key's default code wins.
      if (KeyboardKeyCode{keyTable[at], keyTable[at + 1], keyTable[at + 2]} == code) {
        found = m;
        break;
      }
      // Some keyboards report Fn with a code of their own: it sits at a fixed place.
      if (k == kKeyboardFnKey) {
        found = kKeyboardFnFallback;
      }
    }
    // Both maps get the same position.
    matrixMap[k] = found;
    ledMap[k] = found;
  }
}

KeyboardKeyTablePlan PlanKeyboardKeyTable(const std::vector<documents::KeyRecord>& keys,
                                          const std::unordered_map<int, int>& matrixMap,
                                          int macroCount) {
  KeyboardKeyTablePlan plan;
  // Keys past kKeyboardWritableKeys are never planned.
  const int count = std::min<int>(kKeyboardWritableKeys, static_cast<int>(keys.size()));
  for (int k = 0; k < count; ++k) {
    const auto found = matrixMap.find(k);
    // A key without a position in range gets no write, so its slot keeps the code from the table
    // read at connection.
    if (found == matrixMap.end() || found->second < 0 || found->second >= kKeyboardMaxPositions) {
      continue;
    }
    documents::KeyAssignment current = keys[static_cast<std::size_t>(k)].current;
    if (IsMacroType(current.type)) {
      // Example with macros in use 5, 2, 5: usedMacros becomes {5, 2} and the keys are sent 0, 1,
      // 0.
      if (current.p1 < macroCount) {
        // The device numbers macros by their place in its macro memory, which holds
        // only the macros in use, in order of first use.
        auto used = std::find(plan.usedMacros.begin(), plan.usedMacros.end(), current.p1);
        if (used == plan.usedMacros.end()) {
          plan.usedMacros.push_back(current.p1);
          used = plan.usedMacros.end() - 1;
        }
        current.p1 = static_cast<std::uint8_t>(used - plan.usedMacros.begin());
      } else {
        // A macro number the library does not have is written as the key's factory assignment. The
        // stored key list is left unchanged.
        current = keys[static_cast<std::size_t>(k)].factory;
      }
    }
    plan.writes.push_back({found->second, KeyboardKeyCode{current.type, current.p1, current.p2}});
  }
  return plan;
}

// --- custom colour keys ---

KeyboardKeyMask BuildKeyboardKeyMask(const std::vector<LedColour>& leds,
                                     const std::unordered_map<int, int>& ledMap) {
  KeyboardKeyMask mask{};
  constexpr int kBits = static_cast<int>(kKeyboardMaskBytes) * 8;
  for (std::size_t i = 0; i < leds.size(); ++i) {
    if (leds[i].isBright == 0) {
      continue;
    }
    const auto found = ledMap.find(static_cast<int>(i));
    // Positions beyond the mask's bit count are skipped.
    if (found == ledMap.end() || found->second < 0 || found->second >= kBits) {
      continue;
    }
    const int p = found->second;
    const int bytes = static_cast<int>(kKeyboardMaskBytes);
    // Byte p % kKeyboardMaskBytes, bit p / kKeyboardMaskBytes. With 16 bytes, position 35 sets bit
    // 2 of byte 3.
    mask[static_cast<std::size_t>(p % bytes)] |= static_cast<std::uint8_t>(1u << (p / bytes));
  }
  return mask;
}

// --- the page ---

CQuorvexKeyboardDevice::CQuorvexKeyboardDevice() {
  // The mode list maps each index to the same code until LoadLightModeLists replaces it.
  modeCodes_.resize(kShippedModeCount);
  for (int i = 0; i < kShippedModeCount; ++i) {
    modeCodes_[static_cast<std::size_t>(i)] = i;
  }
}

CQuorvexKeyboardDevice::~CQuorvexKeyboardDevice() {
  // The device worker may be inside a job that captured this page's channel.
  CloseChannel();
}

std::string_view CQuorvexKeyboardDevice::GetClass() const {
  return "QuorvexKeyboardDevice";
}

void CQuorvexKeyboardDevice::BindPage() {
  RegisterNotifier();
  CQuorvexUSBDevice::BindPage();
  LoadLightModeLists();
}

void CQuorvexKeyboardDevice::SetFunctionSwitch(int type) {
  CQuorvexUSBDevice::SetFunctionSwitch(type);
  // Fn cannot be reassigned: its picture key is closed while keys are being assigned.
  if (ui::CControlUI* fn = GetKeyButton(kKeyboardFnKey)) {
    // Type 1 enables Fn and type 2 disables it; any other type leaves it as it is.
    if (type == 1) {
      fn->SetEnabled(true);
    } else if (type == 2) {
      fn->SetEnabled(false);
    }
  }
}

void CQuorvexKeyboardDevice::LoadLightModeLists() {
  const std::string folder = GetUserDataFolder();
  // Without a user folder the macro names are not read, and macroLibraryRead_ keeps its earlier
  // value.
  if (!folder.empty()) {
    std::optional<std::vector<std::string>> macros = ReadMacroNames();
    macroLibraryRead_ = macros.has_value();
    if (macros) {
      macroNames_ = std::move(*macros);
    }
  }
  // lists_ is seeded with the current codes, and whatever codes it holds after the load become the
  // page's list.
  lists_.codes = modeCodes_;
  modeListReader_.Load(GetDefaultDataFolder(), folder, GetLightListIndex(), lists_);
  modeCodes_ = lists_.codes;
}

void CQuorvexKeyboardDevice::ValidateMacroKeys() {
  // Cleared first, so the check below reflects only this read.
  macroLibraryRead_ = false;
  LoadLightModeLists();
  if (!macroLibraryRead_) {
    // Without the library nothing is known about which macros exist: the keys keep
    // their macros rather than lose them to a file that could not be read. The key
    // table still gets the defaults for them (WriteKeyList counts no macros then).
    return;
  }
  const auto macroCount = static_cast<int>(macroNames_.size());
  bool changed = false;
  for (documents::KeyRecord& key : keyList_) {
    // Example with 4 macros in the library: a key that uses macro 4 or 7 goes back to its factory
    // assignment.
    if (IsMacroType(key.current.type) && key.current.p1 >= macroCount) {
      key.current = key.factory;
      changed = true;
    }
  }
  if (changed) {
    profile_.WriteKeyList(keyList_);
    profile_.SaveCurrent();
    if (tooltipsHook_) {
      tooltipsHook_();
    }
  }
  LoadLightModeLists();
}

int CQuorvexKeyboardDevice::GetMatrixPosition(int keyIndex) {
  const auto found = KeyMatrixMap().find(keyIndex);
  // A key with no entry in the map gives kKeyboardNoPosition.
  return found == KeyMatrixMap().end() ? kKeyboardNoPosition : found->second;
}

void CQuorvexKeyboardDevice::SetSystemSettings(const KeyboardSystem& system) {
  system_ = system;
  // Only the profile's words change here. Nothing is saved to disk or sent to the device.
  profile_.WriteKeyboardSystem(system.ToWords());
}

void CQuorvexKeyboardDevice::ReportResult(std::string_view what, int result) {
  // Failures are logged, and the hook receives every result, successes included.
  if (result != link::kResultSuccess) {
    platform::DebugPrintf("keyboard %.*s: device answered %d", static_cast<int>(what.size()),
                          what.data(), result);
  }
  if (resultHook_) {
    resultHook_(what, result);
  }
}

int CQuorvexKeyboardDevice::ReadSettingsBlock(link::CDeviceChannel& channel,
                                              KeyboardSettingsBlock& block) {
  std::uint8_t profile = 0;
  // One byte at address 0 holds the active profile number.
  int result = link::CMD_READ_SETTINGS(channel, &profile, 1, 0);
  if (result != link::kResultSuccess) {
    return result;
  }
  // The profile's block starts at stride × profile, so profile 2 is read from 2 ×
  // kKeyboardSettingsStride. The 16-bit cast wraps any larger address.
  result = link::CMD_READ_SETTINGS(channel, block.data(), block.size(),
                                   static_cast<std::uint16_t>(kKeyboardSettingsStride * profile));
  if (result != link::kResultSuccess) {
    return result;
  }
  // Overwriting byte 0 makes Decode's activeProfile the profile number.
  block[0] = profile;
  return link::kResultSuccess;
}

void CQuorvexKeyboardDevice::TakeSettings(const KeyboardSettingsBlock& block) {
  GetChannel().setLightingSync(false);
  const int previousMode = GetLightInfoRecord().selectItem;
  const KeyboardSettingsRead decoded =
      DecodeKeyboardSettings(block, modeCodes_, GetLightInfoRecord(), system_);
  previousSettings_ = settings_;
  settings_ = decoded.image;
  activeProfile_ = decoded.activeProfile;
  secondModeValue_ = decoded.secondModeValue;
  MutableLightInfo() = decoded.light;
  system_ = decoded.system;
  // The profile file is written only when the device holds something else than it: a
  // connection that finds what the profile says costs no disk write.
  if (!(decoded.light == profile_.ReadLightInfo()) ||
      system_.ToWords() != profile_.ReadKeyboardSystem()) {
    profile_.WriteKeyboardSystem(system_.ToWords());
    profile_.WriteLightInfo(decoded.light);
    profile_.SaveCurrent();
  }
  const int mode = decoded.light.selectItem;
  // In custom mode the preview reruns even when the mode is unchanged, because the colours may
  // have changed.
  if ((mode != previousMode || mode == kKeyboardModeCustom) && previewHook_) {
    previewHook_(mode);
  }
}

struct CQuorvexKeyboardDevice::FirstRead {
  // Filled by the worker job and read by the follow-up only after the job has ended. Both reach it
  // through the same shared_ptr.
  DeviceInfo info;
  std::array<std::uint8_t, kKeyboardImageBytes> keys{};
  std::array<std::uint8_t, kKeyboardImageBytes> leds{};
  int keyResult = 0;
  KeyboardSettingsBlock settings{};
  int settingsResult = 0;
};

void CQuorvexKeyboardDevice::OnDeviceReady() {
  if (!IsChannelOpen()) {
    return;
  }
  auto read = std::make_shared<FirstRead>();
  PostDeviceJob({kJobUnique, "keyboard first read",
                 [channel = &GetChannel(), read] {
                   // The key reads are bracketed by BEGIN and END; the settings read comes after
                   // END, outside the bracket.
                   link::CMD_BEGIN(*channel);
                   int result = link::CMD_READ_INFO(*channel, read->info.bytes.data());
                   if (result == link::kResultSuccess) {
                     // The count comes from the device: a table that would not fit the key
                     // image is refused by the channel, and nothing is read.
                     const int positions = read->info.MatrixPositions();
                     // Three bytes per position: 120 positions ask for a 360-byte table.
                     if (!channel->setKeyTableLength(static_cast<std::uint16_t>(3 * positions))) {
                       result = link::kResultNoAnswer;
                     } else {
                       result = link::CMD_READ_KEYMAP(*channel, read->keys.data());
                       if (result == link::kResultSuccess) {
                         result = link::CMD_READ_KEY_EXTRA(*channel, read->leds.data());
                       }
                     }
                   }
                   link::CMD_END(*channel);
                   read->keyResult = result;
                   // When the key read fails, the settings are not read and settingsResult stays
                   // 0.
                   if (result != link::kResultSuccess) {
                     return result;
                   }
                   read->settingsResult = ReadSettingsBlock(*channel, read->settings);
                   return read->settingsResult;
                 },
                 [this, read](int) {
                   if (read->keyResult != link::kResultSuccess) {
                     // Without the key table the page cannot place any key: it keeps what it
                     // had rather than maps built from nothing.
                     ReportResult("first read", read->keyResult);
                     return;
                   }
                   MutableDeviceInfo() = read->info;
                   keyMatrix_ = read->keys;
                   ledPositions_ = read->leds;
                   matrixPositions_ = read->info.MatrixPositions();
                   keyTableRead_ = true;
                   BuildKeyboardKeyMaps(keyMatrix_, matrixPositions_, KeyMatrixMap(), KeyLedMap());
                   // Every key starts at -1 (no stream slot). Only keys with a real position whose
                   // three bytes fit in the stream get a slot.
                   streamPositions_.assign(static_cast<std::size_t>(kKeyboardKeys), -1);
                   for (const auto& [led, position] : KeyLedMap()) {
                     if (led >= 0 && led < kKeyboardKeys && position >= 0 &&
                         position + 2 < static_cast<int>(kLedStreamBytes) &&
                         position != kKeyboardNoPosition) {
                       streamPositions_[static_cast<std::size_t>(led)] = position;
                     }
                   }
                   // The profile is loaded before TakeSettings, so the device's values replace the
                   // profile's and are written back when they differ.
                   LoadProfile();
                   if (read->settingsResult == link::kResultSuccess) {
                     TakeSettings(read->settings);
                   } else {
                     // A block that was not read must not overwrite the profile with zeros.
                     ReportResult("settings read", read->settingsResult);
                   }
                   RefreshPanels();
                 }});
}

void CQuorvexKeyboardDevice::OnDeviceSyncRequest() {
  // exchange reads and clears the pending code in one step. A reset code reloads the profile
  // before the settings are read.
  if (lastDeviceCode_.exchange(0) == kDeviceCodeProfileReset) {
    if (profileResetHook_) {
      profileResetHook_();
    }
    LoadProfile();
  }
  if (!IsChannelOpen()) {
    return;
  }
  auto block = std::make_shared<KeyboardSettingsBlock>();
  PostDeviceJob({kJobUnique, "keyboard settings read",
                 [channel = &GetChannel(), block] { return ReadSettingsBlock(*channel, *block); },
                 [this, block](int result) {
                   if (result == link::kResultSuccess) {
                     TakeSettings(*block);
                   } else {
                     ReportResult("settings read", result);
                   }
                   RefreshPanels();
                 }});
}

void CQuorvexKeyboardDevice::OnDeviceSyncCode(SyncLane /*lane*/, std::uint16_t code) {
  if (code == kSyncCodeRequest || code == kSyncCodeProfileReset) {
    std::uint16_t pending = lastDeviceCode_.load();
    // The reset must reach OnDeviceSyncRequest even when a plain request follows it.
    while (!(code == kSyncCodeRequest && pending == kDeviceCodeProfileReset) &&
           !lastDeviceCode_.compare_exchange_weak(pending, code)) {
    }
    RequestDeviceSync(50);
    return;
  }
  if (IsChannelOpen()) {
    OnDeviceChangeCode(code);
  }
}

bool CQuorvexKeyboardDevice::OnDeviceChangeCode(std::uint16_t code) {
  // Example: 0x1023 sets profile 3. 0x1135 sets profile 5 and second mode value 3. Any other high
  // byte is ignored, and the call returns false.
  const int kind = code >> 8;
  if (kind != 0x10 && kind != 0x11) {
    return false;
  }
  activeProfile_ = code & 0x0F;
  if (kind == 0x11) {
    secondModeValue_ = (code >> 4) & 0x0F;
  }
  RefreshPanels();
  return true;
}

void CQuorvexKeyboardDevice::ReadProfileFiles() {
  // When the model profile cannot be opened, nothing else is read.
  if (!OpenModelProfile(profile_)) {
    return;
  }
  const std::string folder = GetUserDataFolder();
  if (platform::IsSafeFileName(GetConfigBaseName())) {
    // The library path is the user folder, then the base name, then ".config", and is set only for
    // a base name that passes IsSafeFileName.
    const std::string library = folder + GetConfigBaseName() + ".config";
    profile_.SetLightLibraryPath(library);
    profile_.LoadLightLibrary(library);
  }
}

void CQuorvexKeyboardDevice::LoadProfile() {
  ReadProfileFiles();
  if (profile_.CurrentEntry().isNull()) {
    return; // nothing loaded: the page keeps its state
  }
  TakeProfile();
}

void CQuorvexKeyboardDevice::TakeProfile() {
  keyList_ = profile_.ReadKeyList();
  system_ = KeyboardSystem::FromWords(profile_.ReadKeyboardSystem());
  ApplyProfile();
}

int CQuorvexKeyboardDevice::ApplyProfile() {
  const int previousMode = GetLightInfoRecord().selectItem;
  MutableLightInfo() = profile_.ReadLightInfo();
  {
    std::lock_guard lock(EffectLock());
    const std::vector<documents::LedEffect> effects = profile_.ReadLedEffects();
    std::vector<documents::LedEffect>& list = Effects();
    // Every slot is reset first, then the profile's effects are copied in. Extra effects are
    // ignored, and slots without one stay at the default.
    std::fill(list.begin(), list.end(), documents::LedEffect{});
    std::copy_n(effects.begin(), std::min(effects.size(), list.size()), list.begin());
  }
  const int mode = GetLightInfoRecord().selectItem;
  if ((mode != previousMode || mode == kKeyboardModeCustom) && previewHook_) {
    previewHook_(mode);
  }
  // Always returns 1.
  return 1;
}

void CQuorvexKeyboardDevice::RefreshPanels() {
  LoadLightModeLists();
  RunRefreshPanelsHook();
}

void CQuorvexKeyboardDevice::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                          std::uint32_t w3) {
  CQuorvexUSBDevice::SetLightInfo(w0, w1, w2, w3);
  // The profile is updated but not saved here.
  profile_.WriteLightInfo(GetLightInfoRecord());
}

int CQuorvexKeyboardDevice::WriteSettings(int page, int value, int /*a*/, int /*b*/, int /*c*/) {
  // The block is built from the profile's values, not the page's live state.
  const KeyboardSettingsBlock block = EncodeKeyboardSettings(
      profile_.ReadLightInfo(), KeyboardSystem::FromWords(profile_.ReadKeyboardSystem()),
      modeCodes_, value);
  // The page number is clamped to 0..255 before it is scaled by the stride.
  const auto address =
      static_cast<std::uint16_t>(kKeyboardSettingsStride * std::clamp(page, 0, 255));
  // The replace key means only the newest waiting settings write is sent.
  PostDeviceJob({kJobKeyboardSettings, "keyboard settings write",
                 [channel = &GetChannel(), block, address] {
                   link::CMD_BEGIN(*channel);
                   const int result =
                       link::CMD_WRITE_SETTINGS(*channel, block.data(), block.size(), address);
                   link::CMD_END(*channel);
                   return result;
                 },
                 [this](int result) { ReportResult("settings", result); }});
  return 1;
}

void CQuorvexKeyboardDevice::PushLedFrame() {
  if (!IsHostLighting()) {
    CQuorvexUSBDevice::PushLedFrame(); // no frame while the device runs its own lighting
    return;
  }
  const int mode = GetLightInfoRecord().selectItem;
  const bool keysShown = GetFunctionSwitch() == 1;
  std::array<std::uint8_t, kLedStreamBytes>& stream = LedStreamBuffer();
  stream.fill(0);
  {
    std::lock_guard lock(LedLock());
    std::vector<LedColour>& leds = Leds();
    for (std::size_t i = 0; i < leds.size(); ++i) {
      LedColour& led = leds[i];
      // Picture buttons are reached only while the picture is shown.
      auto* button = IsPictureShown()
                         ? dynamic_cast<IDeviceLightButton*>(GetLightButton(static_cast<int>(i)))
                         : nullptr;
      if (button != nullptr) {
        if (GetLightButton(static_cast<int>(i))->IsVisible() && keysShown) {
          // The keyboard's keys light in white; the colour lives in the device.
          led.red = led.green = led.blue = 255;
          // In custom mode, keys that are not bright show dark.
          const bool dark = mode == kKeyboardModeCustom && led.isBright == 0;
          button->SetLight(PackPictureColour(255, 255, 255), dark ? 0 : led.alpha, true);
        } else {
          button->SetLight(0, 0, true);
        }
      }
      // Three bytes at the key's position, each LED overwriting the tail of the one
      // before: byte p ends up as the brightness of the key at position p.
      if (i >= streamPositions_.size() || streamPositions_[i] < 0) {
        continue;
      }
      const auto p = static_cast<std::size_t>(streamPositions_[i]);
      // Each channel is scaled by alpha: 255 with alpha 128 gives 127, and with alpha 255 gives
      // 254.
      stream[p] = static_cast<std::uint8_t>((led.red * led.alpha) >> 8);
      stream[p + 1] = static_cast<std::uint8_t>((led.green * led.alpha) >> 8);
      stream[p + 2] = static_cast<std::uint8_t>((led.blue * led.alpha) >> 8);
    }
  }
  const bool musicMode = mode == kKeyboardModeMusic || mode == kKeyboardModeMusicAlt;
  // The frame covers the matrix positions read at connection. The music flag is set only on a
  // wired keyboard in a music mode.
  FinishLedFrame(static_cast<std::size_t>(matrixPositions_), musicMode && !IsWireless());
}

void CQuorvexKeyboardDevice::OnAudioLevels(const std::uint8_t* buffer, int count) {
  if (buffer == nullptr || count <= 0) {
    return;
  }
  // A short buffer is read only as far as it goes.
  LoadLevels(audioLevels_, buffer, static_cast<std::size_t>(std::min(count, 500)));
  // Ripples are counted only in the first music mode, with colour value 2.
  if (GetLightInfoRecord().selectItem != kKeyboardModeMusic ||
      GetLightColours(0)[0] != kMusicRippleColourValue) {
    return;
  }
  std::int64_t sum = 0;
  for (const std::int32_t level : audioLevels_) {
    // Example: a level of 2000 gives p = 600 and adds 0. A level of 0 adds 600. A level above 2000
    // adds 500.
    const std::int64_t p = static_cast<std::int64_t>(level) * 600 / 2000;
    sum += p > 600 ? 500 : 600 - p;
  }
  const std::int64_t mean = sum / static_cast<std::int64_t>(audioLevels_.size());
  // Levels come from another program: a total driven down by nonsense levels stays
  // within reach instead of overflowing.
  const std::int64_t total = loudness_ + (25 - mean * 25 / 600);
  loudness_ = static_cast<int>(std::max<std::int64_t>(total, -1000000));
  // Example: three buffers of level-2000 values add 25 each. At 75 the ripple fires and the total
  // restarts at 0.
  if (loudness_ >= kMusicRippleLoudness) {
    loudness_ = 0;
    if (rippleHook_) {
      rippleHook_(kMusicRippleLed);
    }
  }
}

void CQuorvexKeyboardDevice::OnAudioBands(const std::uint8_t* buffer, int count) {
  if (buffer == nullptr || count <= 0) {
    return;
  }
  // Bands are loaded with no byte cap and trigger nothing here.
  LoadLevels(audioBands_, buffer, static_cast<std::size_t>(count));
}

int CQuorvexKeyboardDevice::IsDeviceOnline() {
  // A closed channel or a wired keyboard reports 0.
  if (!IsChannelOpen() || !IsWireless()) {
    return 0;
  }
  // The link is queried directly on the calling thread, not through the worker.
  return link::CMD_LINK_QUERY(GetChannel()) ? 1 : 0;
}

void CQuorvexKeyboardDevice::PollStatus() {
  if (!IsChannelOpen()) {
    return;
  }
  auto status = std::make_shared<std::array<std::uint8_t, kKeyboardStatusBytes>>();
  PostDeviceJob({kJobStatusPoll, "keyboard status",
                 [channel = &GetChannel(), status] {
                   // Without a link the status is not read, and the follow-up does nothing.
                   if (!link::CMD_LINK_QUERY(*channel)) {
                     return static_cast<int>(link::kResultReceiverNoDevice);
                   }
                   return link::CMD_READ_STATUS(*channel, status->data(), status->size(), 0);
                 },
                 [this, status](int result) {
                   if (result != link::kResultSuccess) {
                     return;
                   }
                   (*status)[3] = IsWireless() ? 1 : 0;
                   if (IDevicePowerIndicator* indicator = GetPowerIndicator()) {
                     indicator->ShowPowerStatus(status->data(), status->size());
                   }
                   // Byte 4 goes to the main window.
                   SendToMainWindow(kMsgKeyboardStatus, (*status)[4], 0);
                 }});
}

void CQuorvexKeyboardDevice::SendKeyMask() {
  // The mask is built on the caller's thread from a snapshot of the LEDs; the job carries its own
  // copy.
  const KeyboardKeyMask mask = BuildKeyboardKeyMask(SnapshotLeds(), KeyLedMap());
  PostDeviceJob({kJobKeyboardKeyMask, "keyboard key mask",
                 [channel = &GetChannel(), mask] {
                   const int result =
                       link::CMD_WRITE_KEY_MASK(*channel, mask.data(), mask.size(), 0);
                   if (result != link::kResultSuccess) {
                     // A keyboard that refuses the mask is given a moment before the next.
                     std::this_thread::sleep_for(std::chrono::milliseconds(200));
                   }
                   return result;
                 },
                 [this](int result) { ReportResult("key mask", result); }});
}

void CQuorvexKeyboardDevice::PaintCustomKey(int led) {
  const documents::LightInfo& light = GetLightInfoRecord();
  if (light.selectItem != kKeyboardModeCustom || led < 0 || led >= GetLedCount()) {
    return;
  }
  // The key keeps its alpha byte and takes the selected colour in its red, green and blue bytes.
  const std::uint32_t alpha = GetLedColour(led).first & 0xFF000000u;
  SetLedColour(led, PackLedWord(light.red, light.green, light.blue) | alpha, 1);
  // Saved when there is no selection hook, or when the hook returns true.
  if (!selectionHook_ || selectionHook_()) {
    profile_.WriteLightColours(SnapshotLeds(), light.customGroup);
    profile_.SaveCurrent();
  }
  // Wireless keyboards are not sent the mask here.
  if (!IsWireless()) {
    SendKeyMask();
  }
}

void CQuorvexKeyboardDevice::SendCustomKeyMask() {
  if (!IsWireless()) {
    SendKeyMask();
  }
}

void CQuorvexKeyboardDevice::EnterCustomColourMode() {
  const std::vector<documents::LightColourEntry> colours =
      profile_.ReadLightColours(GetLightInfoRecord().customGroup, GetLedCount());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const documents::LightColourEntry& c = colours[i];
    // Alpha goes into bits 24-31 above the packed colour.
    SetLedColour(static_cast<int>(i),
                 PackLedWord(c.red, c.green, c.blue) | (static_cast<std::uint32_t>(c.alpha) << 24),
                 c.isBright);
  }
  SendKeyMask();
}

std::vector<int> CQuorvexKeyboardDevice::GetUsedMacros() {
  return PlanKeyboardKeyTable(keyList_, KeyMatrixMap(), ReadMacroCount()).usedMacros;
}

int CQuorvexKeyboardDevice::WriteKeyList(int page, const std::vector<documents::KeyRecord>& keys) {
  if (!IsChannelOpen()) {
    // A closed channel returns 1 with nothing queued. A key table not yet read returns 0.
    return 1;
  }
  if (!keyTableRead_) {
    platform::DebugOutput("keyboard key table: not read from the device yet, nothing written");
    return 0;
  }
  const KeyboardKeyTablePlan plan = PlanKeyboardKeyTable(keys, KeyMatrixMap(), ReadMacroCount());
  PostDeviceJob({kJobUnique, "keyboard key table",
                 [channel = &GetChannel(), image = keyMatrix_, positions = matrixPositions_,
                  writes = plan.writes, page]() mutable {
                   DeviceInfo info;
                   const int result = link::CMD_READ_INFO(*channel, info.bytes.data());
                   if (result != link::kResultSuccess) {
                     return result;
                   }
                   // The table is patched over the one read at connection: a device that now
                   // reports another size would get a table that does not describe it.
                   if (info.MatrixPositions() != positions ||
                       !channel->setKeyTableLength(static_cast<std::uint16_t>(3 * positions))) {
                     return static_cast<int>(link::kResultNoAnswer);
                   }
                   // Bytes past the device's table are cleared: with 100 positions, everything
                   // from byte 300 on.
                   std::fill(image.begin() + 3 * positions, image.end(), std::uint8_t{0});
                   for (const KeyboardKeyTablePlan::Write& write : writes) {
                     // Every position comes from the plan, which keeps only positions below
                     // kKeyboardMaxPositions.
                     const std::size_t at = 3 * static_cast<std::size_t>(write.position);
                     image[at] = write.code.type;
                     image[at + 1] = write.code.p1;
                     image[at + 2] = write.code.p2;
                   }
                   link::CMD_BEGIN(*channel);
                   const int written = link::CMD_WRITE_KEYMAP(*channel, image.data(), page);
                   link::CMD_END(*channel);
                   return written;
                 },
                 [this](int result) { ReportResult("key table", result); }});
  // 1 means the write was queued, not that it reached the device.
  return 1;
}

void CQuorvexKeyboardDevice::SetKeyList(std::vector<documents::KeyRecord> keys) {
  keyList_ = std::move(keys);
  // The profile is updated but not saved here.
  profile_.WriteKeyList(keyList_);
}

void CQuorvexKeyboardDevice::SelectKey(int keyIndex) {
  CQuorvexUSBDevice::SelectKey(keyIndex);
  // The hook gets the key's record only for an index inside the key list.
  if (keyIndex >= 0 && keyIndex < static_cast<int>(keyList_.size()) && keySelectHook_) {
    keySelectHook_(keyIndex, keyList_[static_cast<std::size_t>(keyIndex)]);
  }
}

int CQuorvexKeyboardDevice::WriteKeys(int page) {
  return WriteKeyList(page, keyList_);
}

int CQuorvexKeyboardDevice::WriteMacros(const std::vector<int>& macros) {
  return PostMacroImageWrite(macros, "keyboard macros", nullptr,
                             [this](int result) { ReportResult("macros", result); });
}

} // namespace quorvex::devices
