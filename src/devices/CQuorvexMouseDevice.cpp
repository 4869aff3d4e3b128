/*
 * Builds, sends and reads back a mouse's device data: the settings block for one profile's area,
 * the key table of button codes at matrix positions, and the first read that ties each mouse key
 * to a position. The free functions EncodeMouseSettings, DecodeMouseSettings and MapMouseKeys are
 * pure byte layout, and the page methods feed them from the profile document. Each exchange is
 * packed on the UI thread into a job whose run lambda works on the device worker with copied
 * values, and whose done lambda takes the result back into the page. Key table writes are refused
 * until a first read has filled keyTable_ and keyTablePositions_, and each settings write keeps
 * the firmware-owned tail of the last block.
 */
#include "devices/CQuorvexMouseDevice.h"

#include "link/Commands.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvex::devices {
namespace {

// Settings block layout.
constexpr std::size_t kProfileByte = 0;
// Byte offsets inside the 71-byte settings block; offsets not named here (9, 10 and 13) are
// written as zero by EncodeMouseSettings.
constexpr std::size_t kModeByte = 1;
constexpr std::size_t kLightByte = 2;
constexpr std::size_t kSpeedByte = 3;
constexpr std::size_t kFxByte = 4;
constexpr std::size_t kMultiColourByte = 5;
constexpr std::size_t kRedByte = 6;
constexpr std::size_t kReportRateByte = 11;
constexpr std::size_t kActiveStageByte = 12;
constexpr std::size_t kFirstStageByte = 14;
constexpr std::size_t kScreenFlagByte = 59;
constexpr std::size_t kScreenWidthByte = 60;
constexpr std::size_t kScreenHeightByte = 62;
constexpr std::size_t kMinSqByte = 64;
constexpr std::size_t kPixThreshByte = 65;
// Speeds run 0 to 4 and are stored inverted, so the page's speed 1 is sent as 3.
constexpr int kMaxSpeed = 4;
constexpr std::uint8_t kKeyTypeMacro = 0x70;
constexpr std::uint8_t kKeyTypeMacroRepeat = 0x71;
// Five stages of 9 bytes from byte 14 end exactly at the screen flag (14 + 5 * 9 = 59), so
// DpiStage must stay 9 bytes for the layout to hold.
static_assert(kFirstStageByte + kMouseStageCount * sizeof(documents::DpiStage) == kScreenFlagByte);

// Little-endian: 400 (0x0190) is stored as 0x90 then 0x01.
void StoreU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// A wireless page asks the receiver first; a mouse that does not answer skips the group.
bool LinkAnswers(link::CDeviceChannel& channel, bool wireless) {
  return !wireless || link::CMD_LINK_QUERY(channel);
}

// The settings area of `page` must lie inside the device's 16-bit address range.
std::optional<std::uint16_t> SettingsAddress(int page, std::size_t bytes) {
  // Page 511 gives 511 * 128 + 66 = 65474 and is accepted; page 512 gives 65602 and is refused, as
  // is any negative page.
  if (page < 0 ||
      static_cast<long>(page) * kMouseSettingsArea + static_cast<long>(bytes) > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(page * kMouseSettingsArea);
}

} // namespace

MouseSettingsBlock EncodeMouseSettings(const MouseSettingsSource& source,
                                       const MouseSettingsBlock& previous) {
  // Zero-initialised, so stages missing from source and bytes with no named field go out as zero.
  MouseSettingsBlock block{};
  // Bytes 66 to 70 are never built here; they are carried over from `previous` so a write does not
  // change them.
  std::copy(previous.begin() + kMouseSettingsWriteBytes, previous.end(),
            block.begin() + kMouseSettingsWriteBytes);
  block[kProfileByte] = source.profile;
  // A mode index of 10 or more is sent as mode 0 before any code lookup.
  const int mode = source.light.selectItem < kMouseModeLimit ? source.light.selectItem : 0;
  if (source.modeCodes.empty()) {
    block[kModeByte] = static_cast<std::uint8_t>(mode);
  } else {
    // A mode the list does not have is sent as the first mode, never as a stray code.
    const std::size_t at = static_cast<std::size_t>(mode) < source.modeCodes.size()
                               ? static_cast<std::size_t>(mode)
                               : 0;
    block[kModeByte] = source.modeCodes[at];
  }
  block[kLightByte] = source.light.light;
  // A speed above 4 clamps to 4 and is sent as 0; speed 0 is sent as 4.
  block[kSpeedByte] =
      static_cast<std::uint8_t>(kMaxSpeed - std::min<int>(source.light.speed, kMaxSpeed));
  block[kFxByte] = source.light.fx;
  block[kMultiColourByte] = source.light.multiColor;
  block[kRedByte] = source.light.red;
  block[kRedByte + 1] = source.light.green;
  block[kRedByte + 2] = source.light.blue;
  block[kReportRateByte] = source.reportRate;
  // A stage the mouse does not have would leave it on no stage at all.
  block[kActiveStageByte] = source.activeStage < kMouseStageCount ? source.activeStage : 0;
  // At most five stages are written, even if the source list is longer.
  const std::size_t stages = std::min<std::size_t>(source.stages.size(), kMouseStageCount);
  for (std::size_t i = 0; i < stages; ++i) {
    const documents::DpiStage& stage = source.stages[i];
    // Each stage is 9 bytes: active, separate-XY flag, X and Y resolution as little-endian 16-bit
    // values, then red, green, blue.
    std::uint8_t* at = block.data() + kFirstStageByte + i * sizeof(documents::DpiStage);
    at[0] = stage.active;
    at[1] = stage.separateXY;
    StoreU16(at + 2, stage.DpiX());
    StoreU16(at + 4, stage.DpiY());
    at[6] = stage.red;
    at[7] = stage.green;
    at[8] = stage.blue;
  }
  block[kScreenFlagByte] = source.screenFlag;
  StoreU16(block.data() + kScreenWidthByte, source.screenWidth);
  StoreU16(block.data() + kScreenHeightByte, source.screenHeight);
  // Only the first correction entry with a nonzero select is written; with none selected, both
  // bytes stay zero.
  for (const documents::CorrectionEntry& entry : source.corrections) {
    if (entry.select != 0) {
      block[kMinSqByte] = entry.minSq;
      block[kPixThreshByte] = entry.pixThresh;
      break;
    }
  }
  return block;
}

MouseSettingsRead DecodeMouseSettings(const MouseSettingsBlock& block,
                                      std::span<const std::uint8_t> modeCodes,
                                      const documents::LightInfo& light) {
  MouseSettingsRead read;
  read.profile = block[kProfileByte];
  read.light = light;
  // The raw mode byte is kept as the index when the code list does not contain it, and it also
  // stands when the list is empty.
  read.light.selectItem = block[kModeByte];
  const auto code = std::find(modeCodes.begin(), modeCodes.end(), block[kModeByte]);
  if (code != modeCodes.end()) {
    read.light.selectItem = static_cast<std::uint8_t>(code - modeCodes.begin());
  }
  read.light.light = block[kLightByte];
  // A speed code beyond the scale would turn into a speed of 250 or so.
  read.light.speed =
      static_cast<std::uint8_t>(kMaxSpeed - std::min<int>(block[kSpeedByte], kMaxSpeed));
  read.light.multiColor = block[kMultiColourByte];
  read.light.red = block[kRedByte];
  read.light.green = block[kRedByte + 1];
  read.light.blue = block[kRedByte + 2];
  // A stage byte of 5 or more leaves activeStage at -1, which ReadSettings takes as "do not change
  // the active stage".
  if (block[kActiveStageByte] < kMouseStageCount) {
    read.activeStage = block[kActiveStageByte];
  }
  return read;
}

std::array<int, kMouseKeyCount> MapMouseKeys(std::span<const std::uint8_t> keyTable,
                                             int positions) {
  // Every key starts as kNoMatrixPosition and keeps it when no position holds its default code.
  std::array<int, kMouseKeyCount> map{};
  map.fill(kNoMatrixPosition);
  // The search never reads past the table: asking for 40 positions in a 30-byte table searches
  // only 10, and a negative count searches none.
  const int usable = std::clamp(positions, 0, static_cast<int>(keyTable.size() / 3));
  for (int key = 0; key < kMouseKeyCount; ++key) {
    const ButtonCode& wanted = kMouseDefaultButtonCodes[static_cast<std::size_t>(key)];
    // The first position carrying the key's code wins; later duplicates are ignored.
    for (int m = 0; m < usable; ++m) {
      const std::size_t at = static_cast<std::size_t>(3 * m);
      if (ButtonCode{keyTable[at], keyTable[at + 1], keyTable[at + 2]} == wanted) {
        map[static_cast<std::size_t>(key)] = m;
        break;
      }
    }
  }
  return map;
}

// What the first read hands from the device worker to the UI thread.
struct CQuorvexMouseDevice::FirstRead {
  std::array<std::uint8_t, link::kDeviceInfoBytes> info{};
  std::array<std::uint8_t, kLedStreamBytes> keyTable{};
  bool infoRead = false;
  bool keyTableRead = false;
};

// Its flags stay false unless the matching read returned 1.
CQuorvexMouseDevice::CQuorvexMouseDevice() = default;
CQuorvexMouseDevice::~CQuorvexMouseDevice() {
  // A job may be inside IsDeviceOnline: the workers end while this page is still whole.
  CloseChannel();
}

void CQuorvexMouseDevice::BindPage() {
  // The notifier is registered before the base binds the page, and this page's own controls are
  // bound last.
  RegisterNotifier();
  CQuorvexUSBDevice::BindPage();
  BindControls();
}

void CQuorvexMouseDevice::BindControls() {
  ui::CControlUI* picture = nullptr;
  // The first SelectPanel child of the settings layout becomes the picture container, and its
  // buttons are rebound only when it differs from the current one.
  if (ui::CControlUI* layout = FindInPage("mouse_device_seting_layout")) {
    for (int i = 0; i < layout->GetCount(); ++i) {
      if (layout->GetItemAt(i)->GetClass() == "SelectPanel") {
        picture = layout->GetItemAt(i);
        break;
      }
    }
  }
  if (picture != nullptr && picture != GetPictureContainer()) {
    SetPictureContainer(picture);
    BindPictureButtons(picture);
  }
  picture = GetPictureContainer();
  // Key buttons are taken from whichever container is current, whether newly found or bound
  // earlier.
  for (int i = 0; picture != nullptr && i < picture->GetCount(); ++i) {
    ui::CControlUI* child = picture->GetItemAt(i);
    if (child->GetClass() != "DeviceKeyButton") {
      continue;
    }
    if (child->GetName() == "logo") {
      logoButton_ = child;
    }
    const auto name = SplitIndexedName(child->GetName());
    if (!name) {
      continue;
    }
    if (EqualsNoCaseAscii(name->first, "light_0_")) {
      // Placed by its number, so that a skin listing the buttons out of order still
      // lights each with its own LED.
      const auto n = static_cast<std::size_t>(name->second);
      // Numbers of kMaxListEntries or more are skipped; smaller ones grow the list to n + 1,
      // leaving nullptr in gaps.
      if (n >= static_cast<std::size_t>(kMaxListEntries)) {
        continue;
      }
      if (n >= secondLights_.size()) {
        secondLights_.resize(n + 1, nullptr);
      }
      secondLights_[n] = child;
      if (secondPicture_ == nullptr) {
        // The second picture is the parent of the first numbered light button found.
        secondPicture_ = child->GetParent();
      }
      PaintWhite(child);
    } else if (EqualsNoCaseAscii(name->first, "light_") && name->second < GetLedCount()) {
      lightButtons_[static_cast<std::size_t>(name->second)] = child;
      PaintWhite(child);
    }
  }
  // The key assignment, lighting, profile, macro and recoil panels bind themselves to
  // the page when they are built; the page only opens the settings on their first tab.
  if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(FindInPage("mouse_device_seting_layout"))) {
    tabs->SelectItem(0);
  }
  if (auto* option = dynamic_cast<ui::COptionUI*>(FindInPage("mouse_device_seting_option_0"))) {
    option->Selected(true, false);
  }
}

ui::CControlUI* CQuorvexMouseDevice::GetSecondLightButton(int index) const {
  // Returns nullptr for negative indices, indices past the list and gaps the skin did not fill.
  return index >= 0 && static_cast<std::size_t>(index) < secondLights_.size()
             ? secondLights_[static_cast<std::size_t>(index)]
             : nullptr;
}

int CQuorvexMouseDevice::IsDeviceOnline() {
  // Closed channel: 0. Open cabled page: 1. Open wireless page: 1 only when the receiver reports
  // that the mouse answers.
  if (!IsChannelOpen()) {
    return 0;
  }
  return LinkAnswers(GetChannel(), IsWireless()) ? 1 : 0;
}

void CQuorvexMouseDevice::OnDeviceReady() {
  // The page's channel is captured by pointer and the wireless flag by value, so the worker never
  // touches other page state while it runs.
  auto read = std::make_shared<FirstRead>();
  link::CDeviceChannel* channel = &GetChannel();
  const bool wireless = IsWireless();
  const auto run = [channel, wireless, read]() -> int {
    if (!channel->isOpen() || !LinkAnswers(*channel, wireless)) {
      return 0;
    }
    // The info read, key-table length and key map read all happen inside one BEGIN/END group.
    int result = link::CMD_BEGIN(*channel);
    if (result != 1) {
      return result;
    }
    result = link::CMD_READ_INFO(*channel, read->info.data());
    read->infoRead = result == 1;
    if (result == 1) {
      // Byte 5 of the device information is the number of key matrix positions; the table is 3
      // bytes per position.
      const int positions = read->info[5];
      // A position count the key table cannot hold would read a table shorter than
      // the positions it claims; such a device gets no key positions at all.
      if (positions > kMaxMatrixPositions ||
          !channel->setKeyTableLength(static_cast<std::uint16_t>(3 * positions))) {
        result = 0;
      } else {
        result = link::CMD_READ_KEYMAP(*channel, read->keyTable.data());
        read->keyTableRead = result == 1;
      }
    }
    // Close the group even after a failed read, so that the device is not left in it.
    const int end = link::CMD_END(*channel);
    // A failed read reports its own result; a successful one reports END's.
    return result == 1 ? end : result;
  };
  const auto done = [this, read](int result) {
    // Runs whatever the result: a failed or unposted read still clears the key map, loads the
    // profile and refreshes the panels.
    firstReadResult_ = result;
    TakeFirstRead(*read);
    LoadProfile();
    RefreshPanels();
  };
  if (!PostDeviceJob({kJobUnique, "mouse first read", run, done})) {
    // When the job cannot be posted, done runs at once with result 0 and an empty read.
    done(0);
  }
}

void CQuorvexMouseDevice::TakeFirstRead(const FirstRead& read) {
  if (read.infoRead) {
    // Device info is kept from before when the info read failed.
    MutableDeviceInfo().bytes = read.info;
  }
  // All key positions are cleared first, so a failed key table read leaves no stale position from
  // an earlier device.
  for (int key = 0; key < kMouseKeyCount; ++key) {
    KeyMatrixMap()[key] = kNoMatrixPosition;
  }
  if (!read.keyTableRead) {
    // -1 makes WriteKeyList refuse until a later first read succeeds.
    keyTablePositions_ = -1;
    return;
  }
  keyTable_ = read.keyTable;
  keyTablePositions_ = read.info[5];
  const auto map = MapMouseKeys(keyTable_, read.info[5]);
  for (int key = 0; key < kMouseKeyCount; ++key) {
    KeyMatrixMap()[key] = map[static_cast<std::size_t>(key)];
  }
}

int CQuorvexMouseDevice::GetKeyPosition(int keyIndex) const {
  // KeyMatrixMap has no const overload, hence the const_cast; the lookup does not modify the map.
  auto& map = const_cast<CQuorvexMouseDevice*>(this)->KeyMatrixMap();
  const auto found = map.find(keyIndex);
  // A key absent from the map reports kNoMatrixPosition, as a key with no found position does.
  return found == map.end() ? kNoMatrixPosition : found->second;
}

int CQuorvexMouseDevice::WriteSettings(int page, int value, int a, int b, int c) {
  // The address is checked against the 66 bytes written, not the 71 read.
  const auto address = SettingsAddress(page, kMouseSettingsWriteBytes);
  if (!address || !IsChannelOpen()) {
    return 0;
  }
  MouseSettingsSource source;
  source.profile = static_cast<std::uint8_t>(value);
  source.light = GetLightInfoRecord();
  source.modeCodes = modeCodes_;
  source.reportRate = static_cast<std::uint8_t>(GetReportRate());
  // The active stage is clamped to a byte before encoding; EncodeMouseSettings then sends 0 for
  // anything at or above 5.
  source.activeStage = static_cast<std::uint8_t>(std::clamp(profile_.GetActiveStage(), 0, 255));
  source.stages = stages_;
  source.screenFlag = static_cast<std::uint8_t>(a);
  source.screenWidth = static_cast<std::uint16_t>(b);
  source.screenHeight = static_cast<std::uint16_t>(c);
  source.corrections = corrections_;
  // Bytes 66 to 70 are carried over from the last block read or written.
  const MouseSettingsBlock block = EncodeMouseSettings(source, settings_);
  link::CDeviceChannel* channel = &GetChannel();
  const bool wireless = IsWireless();
  const std::uint16_t base = *address;
  const auto run = [channel, wireless, block, base]() -> int {
    if (!LinkAnswers(*channel, wireless)) {
      return 0;
    }
    int result = link::CMD_BEGIN(*channel);
    if (result != 1) {
      return result;
    }
    result = link::CMD_WRITE_SETTINGS(*channel, block.data(), kMouseSettingsWriteBytes, base);
    const int end = link::CMD_END(*channel);
    return result == 1 ? end : result;
  };
  // settings_ becomes the written block only when the device accepted it, and previousSettings_
  // keeps the block it replaces; the hook hears every result.
  const auto done = [this, block](int result) {
    if (result == 1) {
      previousSettings_ = settings_;
      settings_ = block;
    }
    if (settingsWrittenHook_) {
      settingsWrittenHook_(result);
    }
  };
  // Posted under kJobMouseSettingsWrite, so a newer settings write replaces one still queued.
  return PostDeviceJob({kJobMouseSettingsWrite, "mouse settings write", run, done}) ? 1 : 0;
}

bool CQuorvexMouseDevice::ReadSettings(std::function<void(int)> then) {
  GetChannel().setLightingSync(false);
  // Taken when the read is queued, so previousSettings_ holds the block from before this read even
  // if the read fails.
  previousSettings_ = settings_;
  struct Read {
    std::uint8_t profile = 0;
    MouseSettingsBlock block{};
  };
  auto read = std::make_shared<Read>();
  link::CDeviceChannel* channel = &GetChannel();
  const bool wireless = IsWireless();
  const auto run = [channel, wireless, read]() -> int {
    if (!LinkAnswers(*channel, wireless)) {
      return 0;
    }
    // One byte at address 0 names the active profile, whose area is then read in a second request.
    int result = link::CMD_READ_SETTINGS(*channel, &read->profile, 1, 0);
    if (result != 1) {
      return result;
    }
    // One byte names the profile, so its area always lies inside the address range.
    const auto base = static_cast<std::uint16_t>(read->profile * kMouseSettingsArea);
    return link::CMD_READ_SETTINGS(*channel, read->block.data(), kMouseSettingsReadBytes, base);
  };
  const auto done = [this, read, then](int result) {
    if (result == 1) {
      // Byte 0 is overwritten with the profile number from the first request, so the decoded
      // profile matches the area that was read.
      read->block[kProfileByte] = read->profile;
      settings_ = read->block;
      const MouseSettingsRead decoded =
          DecodeMouseSettings(settings_, modeCodes_, GetLightInfoRecord());
      activeProfile_ = decoded.profile;
      MutableLightInfo() = decoded.light;
      // The active stage is stored only when the block named a stage below 5.
      if (decoded.activeStage >= 0) {
        profile_.WriteActiveStage(decoded.activeStage);
      }
      profile_.WriteLightInfo(decoded.light);
      // The profile document is saved only after a successful read; the `then` callback runs on
      // every result.
      profile_.SaveCurrent();
    }
    if (then) {
      then(result);
    }
  };
  return PostDeviceJob({kJobUnique, "mouse settings read", run, done});
}

void CQuorvexMouseDevice::OnDeviceSyncRequest() {
  ReadSettings([this](int) { RefreshPanels(); });
}

void CQuorvexMouseDevice::OnDeviceSyncCode(SyncLane /*lane*/, std::uint16_t code) {
  if (code == kSyncCodeRequest) {
    // The request code schedules a sync after 50 instead of reading at once; other codes are
    // handled only while the channel is open.
    RequestDeviceSync(50);
  } else if (IsChannelOpen()) {
    OnDeviceChangeCode(code);
  }
}

bool CQuorvexMouseDevice::OnDeviceChangeCode(std::uint16_t code) {
  // The high byte chooses the kind and the low nibble the profile: 0x1123 sets profile 3 and stage
  // 2, while 0x1035 sets profile 5 and no stage.
  const int kind = code >> 8;
  if (kind != 0x10 && kind != 0x11) {
    return false;
  }
  activeProfile_ = code & 0x0F;
  if (kind == 0x11) {
    // Four bits can name stages the mouse does not have.
    const int stage = (code >> 4) & 0x0F;
    if (stage < kMouseStageCount) {
      profile_.WriteActiveStage(stage);
    }
  }
  RefreshPanels();
  return true;
}

void CQuorvexMouseDevice::ReadProfileFiles() {
  // An installed hook replaces the model-profile fallback entirely.
  if (profileFilesHook_) {
    profileFilesHook_();
    return;
  }
  // Until the profile list chooses the file, the page keeps one profile named after
  // its model, started from the shipped default.
  OpenModelProfile(profile_);
}

void CQuorvexMouseDevice::LoadProfile() {
  ReadProfileFiles();
  TakeProfile();
}

void CQuorvexMouseDevice::TakeProfile() {
  // Key and stage lists are cut to the mouse's counts, so a longer profile never yields extra
  // entries.
  keyList_ = profile_.ReadKeyList();
  if (keyList_.size() > static_cast<std::size_t>(kMouseKeyCount)) {
    keyList_.resize(kMouseKeyCount);
  }
  MutableLightInfo() = profile_.ReadLightInfo();
  stages_ = profile_.ReadDpiStages();
  if (stages_.size() > static_cast<std::size_t>(kMouseStageCount)) {
    stages_.resize(kMouseStageCount);
  }
  system_ = profile_.ReadMouseSystem();
  corrections_ = profile_.ReadCorrections();
  ApplyProfile();
}

void CQuorvexMouseDevice::PushLedFrame() {
  // One snapshot is used for the whole frame, so every button is painted from the same LED state.
  const std::vector<LedColour> leds = SnapshotLeds();
  const auto light = [&leds](ui::CControlUI* button, std::size_t led) {
    // Null or hidden buttons and LED indices past the snapshot are skipped without painting.
    if (button == nullptr || !button->IsVisible() || led >= leds.size()) {
      return;
    }
    if (auto* target = dynamic_cast<IDeviceLightButton*>(button)) {
      const LedColour& c = leds[led];
      target->SetLight(PackPictureColour(c.red, c.green, c.blue), c.alpha, true);
    }
  };
  for (std::size_t i = 0; i < secondLights_.size(); ++i) {
    light(secondLights_[i], i);
  }
  // The second picture is repainted only while the window is active.
  if (secondPicture_ != nullptr && IsWindowActive()) {
    secondPicture_->Invalidate();
  }
  // A negative logo LED means the logo button is not lit.
  if (GetLogoLed() >= 0) {
    light(logoButton_, static_cast<std::size_t>(GetLogoLed()));
  }
  CQuorvexUSBDevice::PushLedFrame();
}

void CQuorvexMouseDevice::SetKeyList(std::vector<documents::KeyRecord> keys) {
  if (keys.size() > static_cast<std::size_t>(kMouseKeyCount)) {
    keys.resize(kMouseKeyCount);
  }
  keyList_ = std::move(keys);
  profile_.WriteKeyList(keyList_);
}

std::vector<CQuorvexMouseDevice::KeyTableEntry>
CQuorvexMouseDevice::BuildKeyTableEntries(const std::vector<documents::KeyRecord>& keys,
                                          std::vector<int>* usedMacros) {
  // The hook, when set, replaces ReadMacroCount.
  const int macroCount = macroCountHook_ ? macroCountHook_() : ReadMacroCount();
  std::vector<int> used;
  std::vector<KeyTableEntry> entries;
  const std::size_t count = std::min<std::size_t>(keys.size(), kMouseKeyCount);
  for (std::size_t k = 0; k < count; ++k) {
    const int position = GetKeyPosition(static_cast<int>(k));
    // Keys with no matrix position are skipped, since kNoMatrixPosition equals
    // kMaxMatrixPositions.
    if (position < 0 || position >= kMaxMatrixPositions) {
      continue;
    }
    documents::KeyAssignment key = keys[k].current;
    // Macro numbers are renumbered by first use: keys naming macros 7, 3, 7 are sent as 0, 1, 0,
    // with used = {7, 3}.
    if (key.type == kKeyTypeMacro || key.type == kKeyTypeMacroRepeat) {
      if (key.p1 < macroCount) {
        auto at = std::find(used.begin(), used.end(), key.p1);
        if (at == used.end()) {
          at = used.insert(used.end(), key.p1);
        }
        key.p1 = static_cast<std::uint8_t>(at - used.begin());
      } else {
        // A macro number at or above the macro count falls back to the key's factory assignment,
        // which is not renumbered.
        key = keys[k].factory;
      }
    }
    entries.push_back({position, {key.type, key.p1, key.p2}});
  }
  if (usedMacros != nullptr) {
    *usedMacros = std::move(used);
  }
  return entries;
}

std::vector<int> CQuorvexMouseDevice::GetUsedMacros() {
  std::vector<int> used;
  BuildKeyTableEntries(keyList_, &used);
  return used;
}

int CQuorvexMouseDevice::WriteKeyList(int page, const std::vector<documents::KeyRecord>& keys) {
  // The table is written whole over the one last read: without that read the write
  // would wipe every button the key list does not name.
  if (!IsChannelOpen() || keyTablePositions_ < 0) {
    return 0;
  }
  const std::vector<KeyTableEntry> entries = BuildKeyTableEntries(keys, nullptr);
  const int readPositions = keyTablePositions_;
  link::CDeviceChannel* channel = &GetChannel();
  const bool wireless = IsWireless();
  // The job works on copies, so a first read that arrives after queuing does not change this
  // write.
  const auto image = keyTable_;
  const auto run = [channel, wireless, entries, image, page, readPositions]() -> int {
    // A page other than 0 fails inside the job, so the refusal reaches the hook as a result code.
    if (page != 0) {
      return link::kResultBadBlock;
    }
    if (!LinkAnswers(*channel, wireless)) {
      return 0;
    }
    std::array<std::uint8_t, link::kDeviceInfoBytes> info{};
    // The device information is read again just before the write to compare the current position
    // count with the one the key table was read at.
    int result = link::CMD_READ_INFO(*channel, info.data());
    if (result != 1) {
      return result;
    }
    const int positions = info[5];
    // A device whose table changed size since it was read gets nothing rather than a
    // table padded with zeros.
    if (positions != readPositions ||
        !channel->setKeyTableLength(static_cast<std::uint16_t>(3 * positions))) {
      return 0;
    }
    std::array<std::uint8_t, kLedStreamBytes> buffer{};
    // Bytes past 3 * positions stay zero; the write sends the image the device returned, with the
    // list's entries laid over it.
    std::copy(image.begin(), image.begin() + 3 * positions, buffer.begin());
    for (const KeyTableEntry& entry : entries) {
      // The device may have fewer positions now than when the map was made.
      if (entry.position < positions) {
        std::copy(entry.code.begin(), entry.code.end(),
                  buffer.begin() + 3 * static_cast<std::ptrdiff_t>(entry.position));
      }
    }
    // The info read above happens before BEGIN, so only the key map write is inside the group.
    result = link::CMD_BEGIN(*channel);
    if (result != 1) {
      return result;
    }
    result = link::CMD_WRITE_KEYMAP(*channel, buffer.data(), 0);
    const int end = link::CMD_END(*channel);
    return result == 1 ? end : result;
  };
  const auto done = [this](int result) {
    if (keysWrittenHook_) {
      keysWrittenHook_(result);
    }
  };
  return PostDeviceJob({kJobUnique, "mouse key table write", run, done}) ? 1 : 0;
}

int CQuorvexMouseDevice::WriteMacros(const std::vector<int>& macros) {
  return PostMacroImageWrite(
      macros, "mouse macros",
      [wireless = IsWireless()](link::CDeviceChannel& channel) {
        return LinkAnswers(channel, wireless);
      },
      [](int result) {
        if (result != link::kResultSuccess) {
          platform::DebugPrintf("mouse macros: not written (%d)", result);
        }
      });
}

void CQuorvexMouseDevice::SetStages(std::vector<documents::DpiStage> stages) {
  if (stages.size() > static_cast<std::size_t>(kMouseStageCount)) {
    stages.resize(kMouseStageCount);
  }
  stages_ = std::move(stages);
  profile_.WriteDpiStages(stages_);
}

bool CQuorvexMouseDevice::SetActiveStage(int stage) {
  // Indices 0 to 4 are accepted whether or not the stage list has that many stages.
  if (stage < 0 || stage >= kMouseStageCount) {
    return false;
  }
  profile_.WriteActiveStage(stage);
  if (auto* option =
          dynamic_cast<ui::COptionUI*>(FindInPage("DPI_select_check_" + std::to_string(stage)))) {
    option->Selected(true, false);
  }
  return true;
}

void CQuorvexMouseDevice::SetSystemSettings(const documents::SystemWords& words) {
  system_ = words;
  profile_.WriteMouseSystem(words);
}

std::uint32_t CQuorvexMouseDevice::GetStageSwatch(int stage) const {
  if (stage < 0 || static_cast<std::size_t>(stage) >= stages_.size()) {
    return 0;
  }
  const documents::DpiStage& s = stages_[static_cast<std::size_t>(stage)];
  // Red 0x12, green 0x34, blue 0x56 give 0xFF123456.
  return 0xFF000000U | (static_cast<std::uint32_t>(s.red) << 16) |
         (static_cast<std::uint32_t>(s.green) << 8) | s.blue;
}

void CQuorvexMouseDevice::RefreshPanels() {
  // Mode lists are loaded first, so modeCodes_ reflects the lists before panel data is rebuilt.
  LoadLightModeLists();
  panelData_.light = GetLightInfoRecord();
  panelData_.stages.clear();
  const std::size_t count = std::min<std::size_t>(stages_.size(), kMouseStageCount);
  for (std::size_t i = 0; i < count; ++i) {
    panelData_.stages.push_back(
        {stages_[i].active != 0, stages_[i].DpiX(), GetStageSwatch(static_cast<int>(i))});
  }
  panelData_.reportRate = GetReportRate();
  if (panelsHook_) {
    panelsHook_(panelData_);
  }
}

void CQuorvexMouseDevice::LoadLightModeLists() {
  modeListReader_.Load(GetDefaultDataFolder(), GetUserDataFolder(), GetLightListIndex(), lists_);
  // Codes from SetModeCodes stand; otherwise each list code is clamped into a byte, so 300 becomes
  // 255 and -1 becomes 0.
  if (!lists_.codes.empty() && !codesGiven_) {
    modeCodes_.clear();
    for (const int code : lists_.codes) {
      modeCodes_.push_back(static_cast<std::uint8_t>(std::clamp(code, 0, 255)));
    }
  }
}

void CQuorvexMouseDevice::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                       std::uint32_t w3) {
  CQuorvexUSBDevice::SetLightInfo(w0, w1, w2, w3);
  profile_.WriteLightInfo(GetLightInfoRecord());
}

int CQuorvexMouseDevice::ApplyProfile() {
  MutableLightInfo() = profile_.ReadLightInfo();
  // The effect list is changed under the effect lock; extra profile effects are dropped, and
  // missing ones leave default-constructed entries.
  std::lock_guard lock(EffectLock());
  const std::vector<documents::LedEffect> effects = profile_.ReadLedEffects();
  std::vector<documents::LedEffect>& list = Effects();
  std::fill(list.begin(), list.end(), documents::LedEffect{});
  std::copy_n(effects.begin(), std::min(effects.size(), list.size()), list.begin());
  return 1;
}

void CQuorvexMouseDevice::SetFunctionSwitch(int type) {
  CQuorvexUSBDevice::SetFunctionSwitch(type);
  if (ui::CControlUI* hint = FindInPage("device_tishi_info")) {
    hint->SetVisible(false);
  }
}

void CQuorvexMouseDevice::SelectKey(int keyIndex) {
  CQuorvexUSBDevice::SelectKey(keyIndex);
  // The hook hears only indices of mouse keys, after the base has handled the selection.
  if (keyIndex >= 0 && keyIndex < kMouseKeyCount && keySelectedHook_) {
    keySelectedHook_(keyIndex);
  }
}

} // namespace quorvex::devices
