#include "devices/CQuorvexMousePadDevice.h"

#include "link/Commands.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace quorvex::devices {
namespace {

// Settings block layout (page terms).
constexpr std::size_t kProfileByte = 0;
constexpr std::size_t kModeByte = 1;
constexpr std::size_t kLightByte = 2;
constexpr std::size_t kSpeedByte = 3;
constexpr std::size_t kMultiColourByte = 5;
constexpr std::size_t kRedByte = 6;
constexpr int kMaxSpeed = 4;
constexpr int kMaxLevel = 4;

std::uint8_t ReverseSpeed(int value) {
  // A byte beyond the scale would otherwise wrap to a speed of 250 or so.
  return static_cast<std::uint8_t>(kMaxSpeed - std::clamp(value, 0, kMaxSpeed));
}

// The block of `page` must lie inside the device's 16-bit address range.
std::optional<std::uint16_t> WriteAddress(int page) {
  const long end = static_cast<long>(page) * kMousePadWriteStride +
                   static_cast<long>(kMousePadSettingsWriteBytes);
  if (page < 0 || end > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(page * kMousePadWriteStride);
}

} // namespace

MousePadSettingsBlock DecodeMousePadSettings(const MousePadSettingsBlock& read,
                                             std::uint8_t profile,
                                             std::span<const std::uint8_t> modeCodes) {
  MousePadSettingsBlock block = read;
  block[kProfileByte] = profile;
  const auto code = std::find(modeCodes.begin(), modeCodes.end(), read[kModeByte]);
  if (code != modeCodes.end() && code - modeCodes.begin() <= 0xFF) {
    block[kModeByte] = static_cast<std::uint8_t>(code - modeCodes.begin());
  }
  block[kSpeedByte] = ReverseSpeed(read[kSpeedByte]);
  return block;
}

void PutMousePadLight(MousePadSettingsBlock& block, const documents::LightInfo& light) {
  block[kModeByte] = light.selectItem;
  block[kLightByte] = light.light;
  block[kSpeedByte] = light.speed;
  block[kMultiColourByte] = light.multiColor;
  block[kRedByte] = light.red;
  block[kRedByte + 1] = light.green;
  block[kRedByte + 2] = light.blue;
}

std::array<std::uint8_t, kMousePadSettingsWriteBytes>
EncodeMousePadSettings(const MousePadSettingsBlock& block,
                       std::span<const std::uint8_t> modeCodes) {
  std::array<std::uint8_t, kMousePadSettingsWriteBytes> out{};
  std::copy_n(block.begin(), out.size(), out.begin());
  const std::size_t mode = block[kModeByte];
  // A mode index the list does not have came from a code the list does not have: it
  // goes back as that code.
  if (mode < modeCodes.size()) {
    out[kModeByte] = modeCodes[mode];
  }
  out[kSpeedByte] = ReverseSpeed(block[kSpeedByte]);
  return out;
}

CQuorvexMousePadDevice::CQuorvexMousePadDevice() = default;

CQuorvexMousePadDevice::~CQuorvexMousePadDevice() {
  // The device worker may be inside a job that captured this page's channel.
  CloseChannel();
}

std::string_view CQuorvexMousePadDevice::GetClass() const {
  return "QuorvexMousePadDevice";
}

void CQuorvexMousePadDevice::BindPage() {
  RegisterNotifier();
  CQuorvexUSBDevice::BindPage();
  BindControls();
}

void CQuorvexMousePadDevice::BindControls() {
  if (GetPageLayout().empty()) {
    return; // the base has emptied the lists: a page without a picture
  }
  if (GetPictureContainer() == nullptr) {
    if (ui::CControlUI* picture = FindInPage("mousepad_device_key_light")) {
      SetPictureContainer(picture);
      BindPictureButtons(picture);
    }
  }
  // The profile selector and the lighting panel bind themselves to the page when they
  // are built; the page brings the mode lists.
  LoadLightModeLists();
}

void CQuorvexMousePadDevice::LoadLightModeLists() {
  const std::string folder = GetUserDataFolder();
  if (!folder.empty()) {
    if (std::optional<std::vector<std::string>> names = ReadMacroNames("vimor_macro.config")) {
      macroNames_ = std::move(*names);
    }
  }
  modeListReader_.Load(GetDefaultDataFolder(), folder, GetLightListIndex(), lists_);
  if (!lists_.codes.empty()) {
    modeCodes_.clear();
    for (const int code : lists_.codes) {
      modeCodes_.push_back(static_cast<std::uint8_t>(std::clamp(code, 0, 255)));
    }
  }
}

int CQuorvexMousePadDevice::ReadSettingsBlock(link::CDeviceChannel& channel, std::uint8_t& profile,
                                              MousePadSettingsBlock& block) {
  int result = link::CMD_READ_SETTINGS(channel, &profile, 1, 0);
  if (result != link::kResultSuccess) {
    return result;
  }
  // One byte names the profile: 25 · 255 + 26 still lies inside the address range.
  return link::CMD_READ_SETTINGS(channel, block.data(), block.size(),
                                 static_cast<std::uint16_t>(kMousePadReadStride * profile));
}

void CQuorvexMousePadDevice::TakeSettings(const MousePadSettingsBlock& block,
                                          std::uint8_t profile) {
  settings_ = DecodeMousePadSettings(block, profile, modeCodes_);
  settingsRead_ = true;
}

bool CQuorvexMousePadDevice::ReadSettings(std::function<void(int)> then) {
  GetChannel().setLightingSync(false);
  previousSettings_ = settings_;
  struct Read {
    std::uint8_t profile = 0;
    MousePadSettingsBlock block{};
  };
  auto read = std::make_shared<Read>();
  return PostDeviceJob({kJobUnique, "mouse pad settings read",
                        [channel = &GetChannel(), read] {
                          return ReadSettingsBlock(*channel, read->profile, read->block);
                        },
                        [this, read, then](int result) {
                          if (result == link::kResultSuccess) {
                            TakeSettings(read->block, read->profile);
                          } else {
                            platform::DebugPrintf("mouse pad settings read: device answered %d",
                                                  result);
                          }
                          if (then) {
                            then(result);
                          }
                        }});
}

struct CQuorvexMousePadDevice::FirstRead {
  DeviceInfo info;
  int infoResult = 0;
  std::uint8_t profile = 0;
  MousePadSettingsBlock block{};
  int settingsResult = 0;
};

void CQuorvexMousePadDevice::OnDeviceReady() {
  auto read = std::make_shared<FirstRead>();
  const auto done = [this, read](int) {
    if (read->infoResult == link::kResultSuccess) {
      MutableDeviceInfo() = read->info;
    }
    // The block is read at connection too: the bytes the page writes back unchanged
    // must be the device's own, not zeros.
    if (read->settingsResult == link::kResultSuccess) {
      previousSettings_ = settings_;
      TakeSettings(read->block, read->profile);
    }
    LoadProfile();
    RefreshPanels();
  };
  const bool posted =
      PostDeviceJob({kJobUnique, "mouse pad first read",
                     [channel = &GetChannel(), read] {
                       int result = link::CMD_BEGIN(*channel);
                       if (result == link::kResultSuccess) {
                         read->infoResult = link::CMD_READ_INFO(*channel, read->info.bytes.data());
                       }
                       // The group is closed even after a failed read, so that the device is not
                       // left in it.
                       link::CMD_END(*channel);
                       read->settingsResult =
                           ReadSettingsBlock(*channel, read->profile, read->block);
                       return result == link::kResultSuccess ? read->infoResult : result;
                     },
                     done});
  if (!posted) {
    done(0); // a closed channel: the profile still fills the panels
  }
}

void CQuorvexMousePadDevice::OnDeviceSyncRequest() {
  if (!IsChannelOpen()) {
    return;
  }
  ReadSettings([this](int result) {
    if (result == link::kResultSuccess) {
      SendToMainWindow(kMsgMousePadProfile, GetActiveProfile(), 0);
    }
  });
}

void CQuorvexMousePadDevice::ReadProfileFiles() {
  if (!OpenModelProfile(profile_)) {
    return;
  }
  if (platform::IsSafeFileName(GetConfigBaseName())) {
    const std::string library = GetUserDataFolder() + GetConfigBaseName() + ".config";
    profile_.SetLightLibraryPath(library);
    profile_.LoadLightLibrary(library);
  }
}

void CQuorvexMousePadDevice::LoadProfile() {
  ReadProfileFiles();
  if (profile_.CurrentEntry().isNull()) {
    return; // nothing loaded: the page keeps its state
  }
  TakeProfile();
}

void CQuorvexMousePadDevice::TakeProfile() {
  ApplyProfile();
}

int CQuorvexMousePadDevice::ApplyProfile() {
  const int previousMode = GetLightInfoRecord().selectItem;
  documents::LightInfo light = profile_.ReadLightInfo();
  // The pad's sliders end at 4; a profile from elsewhere must not send more.
  light.light = static_cast<std::uint8_t>(std::min<int>(light.light, kMaxLevel));
  light.speed = static_cast<std::uint8_t>(std::min<int>(light.speed, kMaxSpeed));
  MutableLightInfo() = light;
  PutMousePadLight(settings_, light);
  {
    std::lock_guard lock(EffectLock());
    const std::vector<documents::LedEffect> effects = profile_.ReadLedEffects();
    std::vector<documents::LedEffect>& list = Effects();
    std::fill(list.begin(), list.end(), documents::LedEffect{});
    std::copy_n(effects.begin(), std::min(effects.size(), list.size()), list.begin());
  }
  {
    std::lock_guard lock(LedLock());
    sequence_ = profile_.ReadEffectSequence();
  }
  if (previewHook_) {
    previewHook_(light.selectItem != previousMode);
  }
  return 1;
}

void CQuorvexMousePadDevice::RefreshPanels() {
  LoadLightModeLists();
  RunRefreshPanelsHook();
}

void CQuorvexMousePadDevice::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                          std::uint32_t w3) {
  CQuorvexUSBDevice::SetLightInfo(w0, w1, w2, w3);
  profile_.WriteLightInfo(GetLightInfoRecord());
}

int CQuorvexMousePadDevice::WriteSettings(int page, int /*value*/, int /*a*/, int /*b*/,
                                          int /*c*/) {
  const std::optional<std::uint16_t> address = WriteAddress(page);
  if (!address) {
    return 0;
  }
  if (!IsChannelOpen()) {
    return 1;
  }
  auto bytes = EncodeMousePadSettings(settings_, modeCodes_);
  // Without a block read from the device the firmware's bytes are unknown: the job
  // reads them first rather than overwrite them with zeros.
  const bool needsRead = !settingsRead_;
  auto reread = std::make_shared<std::pair<std::uint8_t, MousePadSettingsBlock>>();
  const bool posted = PostDeviceJob(
      {kJobMousePadSettingsWrite, "mouse pad settings write",
       [channel = &GetChannel(), bytes, base = *address, needsRead, reread]() mutable {
         if (needsRead) {
           const int result = ReadSettingsBlock(*channel, reread->first, reread->second);
           if (result != link::kResultSuccess) {
             return result;
           }
           // Only the bytes the page does not own come from the device.
           for (std::size_t i = 0; i < bytes.size(); ++i) {
             if (i == 4 || i >= 9) {
               bytes[i] = reread->second[i];
             }
           }
           bytes[kProfileByte] = reread->first;
         }
         int result = link::CMD_BEGIN(*channel);
         if (result == link::kResultSuccess) {
           result = link::CMD_WRITE_SETTINGS(*channel, bytes.data(), bytes.size(), base);
         }
         const int end = link::CMD_END(*channel);
         return result == link::kResultSuccess ? end : result;
       },
       [this, needsRead, reread](int result) {
         if (needsRead && result == link::kResultSuccess && !settingsRead_) {
           const documents::LightInfo light = GetLightInfoRecord();
           TakeSettings(reread->second, reread->first);
           PutMousePadLight(settings_, light);
         }
         if (result != link::kResultSuccess) {
           platform::DebugPrintf("mouse pad settings write: device answered %d", result);
         }
         if (settingsWrittenHook_) {
           settingsWrittenHook_(result);
         }
       }});
  return posted ? 1 : 0;
}

} // namespace quorvex::devices
