// The main window's audio-reactive lighting (AudioLighting).

#include "app/AppMessages.h"
#include "app/AudioLighting.h"
#include "app/MainWnd.h"

#include "devices/CQuorvexUSBDevice.h"
#include "panels/CAudioRecordUI.h"
#include "panels/CLightControlUI.h"
#include "platform/DebugOutput.h"
#include "platform/PeerLink.h"
#include "ui/Combo.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/WindowImplBase.h"
#include "windows/MusicWnd.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The application's environment is passed to posix_spawn and posix_spawnp, so the capture program
// inherits it.
extern char** environ;

namespace quorvex::app {
namespace {

// The three arrays are parallel: index 0, 1 and 2 give the slider, label and letter for red, green
// and blue. OnLightSlider adds that same index to kAudioCommandRed, so the order here must match
// the command numbering.
constexpr std::array<std::string_view, 3> kLightSliders = {"R_light_slider", "G_light_slider",
                                                           "B_light_slider"};
constexpr std::array<std::string_view, 3> kLightLabels = {"R_light_label", "G_light_label",
                                                          "B_light_label"};
constexpr std::array<char, 3> kLightLetters = {'R', 'G', 'B'};
// A notify sender whose name starts with this prefix and is longer than it counts as a colour
// swatch. Its background colour is the colour that gets applied.
constexpr std::string_view kColourOptionPrefix = "audiocolor_option_";

// Waits for `pid` for up to `ms`; true when it ended (and was reaped).
bool WaitFor(pid_t pid, int ms) {
  // Polls every 10 ms. With ms = 500 that is 51 checks (waited = 0, 10, …, 500), so the wait is
  // about half a second. ECHILD counts as ended because no such child is left to wait for.
  for (int waited = 0; waited <= ms; waited += 10) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

} // namespace

// settings_ takes its folders from options_ after the move, not from the moved-from parameter.
AudioLighting::AudioLighting(AudioLightingOptions options)
    : options_(std::move(options)), settings_(options_.userFolder, options_.defaultFolder) {}

// Stopping may start a reaper thread, and it is joined here. A std::thread destroyed while still
// joinable would call std::terminate.
AudioLighting::~AudioLighting() {
  StopCapture();
  JoinReaper();
}

// After loading, the selected style's colours are pushed at once, so the capture program starts
// out matching the stored settings.
void AudioLighting::Load() {
  settings_.Load();
  SendStyleColour();
}

// Gives one display name per style. An empty name or a shipped name becomes a key from the 1-based
// index, e.g. k = 0 gives "audio_style_default_name1".
std::vector<std::string> AudioLighting::StyleNames() const {
  // The shipped file names the styles in Chinese; those names, like empty ones, show as
  // the default name in the user's language.
  static constexpr std::array<std::string_view, headset::kAudioStyleCount> kShippedNames = {
      "第一组", "第二组", "第三组", "第四组"};
  std::vector<std::string> names;
  const headset::AudioStyleRecord& styles = settings_.Styles();
  for (std::size_t k = 0; k < styles.names.size(); ++k) {
    const std::string& name = styles.names[k];
    names.push_back(name.empty() || name == kShippedNames[k]
                        ? "audio_style_default_name" + std::to_string(k + 1)
                        : name);
  }
  return names;
}

// An index out of range returns false and leaves the settings untouched. Otherwise the whole
// record is stored with the new selection and the colours are resent.
bool AudioLighting::SelectStyle(int style) {
  if (style < 0 || style >= headset::kAudioStyleCount) {
    return false;
  }
  headset::AudioStyleRecord styles = settings_.Styles();
  styles.style = static_cast<std::uint8_t>(style);
  settings_.StoreStyles(styles);
  SendStyleColour();
  return true;
}

void AudioLighting::ResetToDefault() {
  settings_.ResetToDefault();
}

void AudioLighting::OnCaptureData(std::uint32_t kind, std::span<const std::uint8_t> data,
                                  devices::CQuorvexUSBDevice* firstKeyboardPage) {
  using Outcome = headset::AudioLevelProcessor::Outcome;
  // Every block goes to the processor first, even when no keyboard page exists, so its state keeps
  // up with the stream.
  const Outcome outcome = processor_.Take(kind, data);
  if (firstKeyboardPage == nullptr) {
    return;
  }
  // The && order means levelBlocksSeen_ counts only level blocks. Only every third one (3, 6, 9,
  // …) refreshes the record view, and only while the page shows its picture and the view is
  // visible.
  if (kind == headset::kAudioKindLevels && ++levelBlocksSeen_ % 3 == 0 &&
      firstKeyboardPage->IsPictureShown()) {
    if (auto* view = dynamic_cast<panels::CAudioRecordUI*>(
            ui::CPaintManagerUI::FindSubControlByName(firstKeyboardPage, "audio_record_view"));
        view != nullptr && view->IsVisible()) {
      view->SetLevelBytes(data);
    }
  }
  // A finished level block goes out with kAudioHandOnCount entries. Finished bands go out with
  // their own byte count.
  if (outcome == Outcome::kLevelsReady) {
    firstKeyboardPage->OnAudioLevels(processor_.LevelBlock().data(), headset::kAudioHandOnCount);
  } else if (outcome == Outcome::kBandsReady) {
    // The page reads as many bytes as it is told.
    const std::span<const std::uint8_t> bands = processor_.BandBytes();
    firstKeyboardPage->OnAudioBands(bands.data(), static_cast<int>(bands.size()));
  }
}

// The stored styles change only when the window returns kMusicConfirmed. The code is returned so
// the caller can refresh the style lists.
int AudioLighting::OnMusicSettingClick(const ui::UiContext& context, ui::WindowHandle parent,
                                       int dpi) {
  const windows::MusicWndResult result =
      windows::ShowMusicWindow(context, parent, settings_.Styles(), dpi);
  if (result.code == windows::kMusicConfirmed) {
    settings_.StoreStyles(result.record);
    SendStyleColour();
  }
  return result.code;
}

// The matching slider's index picks both the colour command and the label. Green at 128, for
// example, sends kAudioCommandRed + 1 and shows "G 128". Any other name returns false.
bool AudioLighting::OnLightSlider(ui::CPaintManagerUI& pm, std::string_view name, int value) {
  for (std::size_t i = 0; i < kLightSliders.size(); ++i) {
    if (name != kLightSliders[i]) {
      continue;
    }
    SendCommand(kAudioCommandRed + static_cast<int>(i), value);
    if (ui::CControlUI* label = pm.FindControl(kLightLabels[i])) {
      label->SetText(std::string(1, kLightLetters[i]) + " " + std::to_string(value));
    }
    return true;
  }
  return false;
}

template <class Change>
bool AudioLighting::ChangeAudioColours(devices::CQuorvexUSBDevice* page, Change change) {
  documents::CBasicProfiledata* profile = page != nullptr ? page->ProfileDocument() : nullptr;
  if (profile == nullptr) {
    return false;
  }
  documents::AudioLightRecord record = profile->ReadAudioLight();
  change(record);
  profile->WriteAudioLight(record);
  page->SaveProfile();
  page->RefreshPanels();
  return true;
}

bool AudioLighting::OnAudioColourNotify(const ui::TNotifyUI& msg,
                                        devices::CQuorvexUSBDevice* page) {
  // Selection changes switch seven-colour mode on or off. Clicks clear the background or apply a
  // swatch. Any other notification or sender name returns false, so the caller can handle it.
  if (msg.sender == nullptr) {
    return false;
  }
  const std::string& name = msg.sender->GetName();
  if (msg.type == ui::notify::kSelectChanged) {
    if (name == "deng_7audiocolor_check") {
      return ChangeAudioColours(page, [](auto& r) { headset::SetSevenColourMode(r, true); });
    }
    if (name == "audio_BkColor_check" || name == "audio_FgColor_check") {
      return ChangeAudioColours(page, [](auto& r) { headset::SetSevenColourMode(r, false); });
    }
    return false;
  }
  if (msg.type != ui::notify::kClick) {
    return false;
  }
  if (name == "Close_bkColor_btn") {
    return ChangeAudioColours(page, [](auto& r) { headset::ClearBackground(r); });
  }
  // The size check leaves out the bare prefix, so only names with a suffix count as swatches.
  if (name.size() > kColourOptionPrefix.size() &&
      std::string_view(name).substr(0, kColourOptionPrefix.size()) == kColourOptionPrefix) {
    // Bits 16–23, 8–15 and 0–7 become red, green and blue, and alpha is dropped. For example,
    // 0xFF336699 gives 0x33, 0x66, 0x99.
    const ui::Argb argb = msg.sender->GetBkColor();
    const headset::Rgb colour{static_cast<std::uint8_t>(argb >> 16),
                              static_cast<std::uint8_t>(argb >> 8),
                              static_cast<std::uint8_t>(argb)};
    return ChangeAudioColours(page, [colour](auto& r) { headset::ApplyOptionColour(r, colour); });
  }
  return false;
}

bool AudioLighting::OnAudioColourTyped(devices::CQuorvexUSBDevice* page, int component,
                                       std::string_view text) {
  // component is 0, 1 or 2 for red, green or blue, the way the main window derives it from the
  // edit's name.
  return ChangeAudioColours(
      page, [component, text](auto& r) { headset::ApplyTypedComponent(r, component, text); });
}

bool AudioLighting::OnAudioColourPicked(devices::CQuorvexUSBDevice* page, headset::Rgb colour) {
  return ChangeAudioColours(page, [colour](auto& r) { headset::ApplyPickedColour(r, colour); });
}

void AudioLighting::SendStyleColour() {
  // Nothing is sent without a peer link. Otherwise the 40-byte payload is rebuilt from the current
  // styles each time.
  if (options_.peers == nullptr) {
    return;
  }
  const std::array<std::uint8_t, 40> payload = headset::StyleColourPayload(settings_.Styles());
  options_.peers->SendCopyData(kAudioRecordTarget, headset::kAudioStyleColourKind, payload);
  platform::DebugOutput("2222222222");
}

void AudioLighting::SendCommand(int command, int value) {
  if (options_.peers != nullptr) {
    options_.peers->Broadcast(kMsgNameAudioCapture, command, value);
  }
}

// Lookup order: the configured path, then the program next to this executable (via
// /proc/self/exe), then the bare name. Any filesystem error falls through to the next choice.
std::string AudioLighting::CaptureProgramPath() const {
  if (!options_.captureProgram.empty()) {
    return options_.captureProgram;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = self.parent_path() / kAudioCaptureProgram;
    if (std::filesystem::exists(beside, error)) {
      return beside.string();
    }
  }
  return kAudioCaptureProgram; // looked up in PATH
}

bool AudioLighting::StartCapture() {
  // A running program is reported as started, and no second copy is spawned.
  if (IsCaptureRunning()) {
    return true;
  }
  // Waits for an earlier stop to finish (up to about 1.5 s), so the old program is gone before a
  // new one starts.
  JoinReaper();
  const std::string program = CaptureProgramPath();
  std::array<char*, 2> argv = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  // A name containing a slash is spawned as a path; a bare name is searched in PATH. Both calls
  // return an error number rather than setting errno, which is why failed is logged directly.
  const int failed =
      program.find('/') != std::string::npos
          ? ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
          : ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed != 0) {
    platform::DebugPrintf("AUDIO cannot start %s (%d)", program.c_str(), failed);
    return false;
  }
  capturePid_ = pid;
  return true;
}

bool AudioLighting::IsCaptureRunning() {
  // Reaps a program that has exited on its own and clears capturePid_. It then reads as stopped,
  // and StartCapture can launch it again.
  if (capturePid_ > 0 && ::waitpid(capturePid_, nullptr, WNOHANG) == capturePid_) {
    capturePid_ = -1; // ended by itself
  }
  return capturePid_ > 0;
}

void AudioLighting::StopCapture() {
  // The application's commands go out also when it did not start the program itself.
  SendCommand(kAudioCommandPause, 0);
  SendCommand(kAudioCommandRelease, 0);
  SendCommand(kAudioCommandExit, 0);
  if (capturePid_ <= 0) {
    return;
  }
  // A still-joinable reaper_ must be joined before reassignment, or std::terminate is called. The
  // pid is cleared first, so IsCaptureRunning reports stopped at once and only the reaper waits on
  // the child.
  JoinReaper();
  const pid_t pid = capturePid_;
  capturePid_ = -1;
  reaper_ = std::thread([pid] {
    // Escalation: about 0.5 s for the exit command to take effect, then SIGTERM and another 0.5 s,
    // then SIGKILL and a final wait that reaps the child.
    if (!WaitFor(pid, 500)) {
      ::kill(pid, SIGTERM);
      if (!WaitFor(pid, 500)) {
        ::kill(pid, SIGKILL);
        WaitFor(pid, 500);
      }
    }
  });
}

void AudioLighting::JoinReaper() {
  if (reaper_.joinable()) {
    reaper_.join();
  }
}

} // namespace quorvex::app

// --- the main window's side ---

namespace quorvex::app {
namespace {
// The keyboard's music lighting mode.
constexpr std::uint8_t kMusicMode = 29;
} // namespace

void CMainWnd::OnCaptureData(std::uint32_t kind, std::span<const std::uint8_t> data) {
  if (audio_ == nullptr) {
    return;
  }
  // Only the first keyboard page gets the output. With no keyboard pages, nullptr still lets the
  // processor take the data.
  const auto& keyboards = Pages(Family::kKeyboard);
  audio_->OnCaptureData(kind, data, keyboards.empty() ? nullptr : keyboards.front());
}

bool CMainWnd::OnAudioNotify(ui::TNotifyUI& msg) {
  if (audio_ == nullptr) {
    return false;
  }
  const std::string& name = msg.sender->GetName();
  // Each control handled here returns true even when its cast fails. Everything else goes on to
  // the colour handler.
  if (msg.type == ui::notify::kClick && name == "music_setting_btn") {
    if (audio_->OnMusicSettingClick(GetContext(), GetHWND(), windowDpi_) ==
        windows::kMusicConfirmed) {
      ShowAudioStyles(); // names may have changed
    }
    return true;
  }
  if (msg.type == ui::notify::kItemSelect && name == "light_combo_audiomodeSelect") {
    if (const auto* combo = dynamic_cast<const ui::CComboUI*>(msg.sender)) {
      audio_->SelectStyle(combo->GetCurSel());
      ShowAudioStyles(); // every keyboard's list shows the one selection
    }
    return true;
  }
  if (msg.type == ui::notify::kValueChanged &&
      (name == "R_light_slider" || name == "G_light_slider" || name == "B_light_slider")) {
    if (const auto* slider = dynamic_cast<const ui::CSliderUI*>(msg.sender)) {
      audio_->OnLightSlider(*GetPaintManager(), name, slider->GetValue());
    }
    return true;
  }
  if (msg.type == ui::notify::kKillFocus &&
      (name == "deng_audioedit_R" || name == "deng_audioedit_G" || name == "deng_audioedit_B")) {
    // The edit name's last letter picks the component: R gives 0, G gives 1, anything else gives
    // 2.
    audio_->OnAudioColourTyped(CurrentPage(),
                               name.back() == 'R'   ? 0
                               : name.back() == 'G' ? 1
                                                    : 2,
                               msg.sender->GetText());
    return true;
  }
  return audio_->OnAudioColourNotify(msg, CurrentPage());
}

void CMainWnd::ShowAudioStyles() {
  if (audio_ == nullptr) {
    return;
  }
  const std::vector<std::string> names = audio_->StyleNames();
  for (devices::CQuorvexUSBDevice* page : Pages(Family::kKeyboard)) {
    if (auto* panel = dynamic_cast<panels::CLightControlUI*>(
            ui::CPaintManagerUI::FindSubControlByName(page, "LightControlItem"))) {
      // Every keyboard page's light panel gets the same names and the current selection.
      panel->SetAudioStyles(names, audio_->Settings().Styles().style);
    }
  }
}

void CMainWnd::UpdateAudioCapture() {
  if (audio_ == nullptr) {
    return;
  }
  // Music lighting (keyboard mode 29) needs the capture program; it ends with the mode.
  devices::CQuorvexUSBDevice* page = CurrentPage();
  // Starts capture only when the current page is a keyboard in mode 29. It stops only when the
  // current page is a keyboard in another mode. A non-keyboard page, or no page at all, leaves the
  // capture as it is.
  const bool music = page != nullptr && page->GetDeviceType() == devices::kTypeKeyboard &&
                     page->GetLightInfoRecord().selectItem == kMusicMode;
  if (music && !audio_->IsCaptureRunning()) {
    audio_->StartCapture();
  } else if (!music && page != nullptr && page->GetDeviceType() == devices::kTypeKeyboard &&
             audio_->IsCaptureRunning()) {
    audio_->StopCapture();
  }
}

} // namespace quorvex::app
