#pragma once

// AudioLighting: the main window's side of the audio-reactive lighting. It keeps the
// audio settings document and the four styles, runs the style window, routes the level
// blocks of the capture program to the first keyboard page, passes the colour sliders
// on to the capture program, applies the audio tab's colour changes to the current page,
// and starts and stops the capture program (quorvex-audio-capture).
//
// The capture program is reached through the peer link: commands as the Broadcast of
// kMsgNameAudioCapture (wParam the command, lParam its value), the style colour as a
// copy-data block of kind 10 to the target "AudioRecord"; its blocks arrive through
// the bus service's SendData (PeerBus::SetDataSink).
//
// UI thread only, except that the capture program is reaped on a thread of its own.

#include "headset/AudioColours.h"
#include "headset/AudioLevelProcessor.h"
#include "headset/AudioSettings.h"
#include "ui/Notify.h"
#include "ui/UiTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace quorvex::platform {
class IPeerLink;
}
namespace quorvex::devices {
class CQuorvexUSBDevice;
}
namespace quorvex::ui {
class CPaintManagerUI;
struct UiContext;
} // namespace quorvex::ui

namespace quorvex::app {

// The capture program's target name for copy-data blocks (bus name org.quorvex.AudioRecord).
inline constexpr std::string_view kAudioRecordTarget = "AudioRecord";
inline constexpr char kAudioCaptureProgram[] = "quorvex-audio-capture";
// Commands to the capture program.
inline constexpr int kAudioCommandPause = 2;
inline constexpr int kAudioCommandRelease = 4;
inline constexpr int kAudioCommandExit = 5;
inline constexpr int kAudioCommandRed = 6; // 7 green, 8 blue

struct AudioLightingOptions {
  platform::IPeerLink* peers = nullptr; // null: nothing goes to the capture program
  // The capture program; empty: beside the running executable, else found in PATH.
  std::string captureProgram;
  // Empty: the user data folder and the shipped DefaultData folder.
  std::string userFolder;
  std::string defaultFolder;
};

class AudioLighting {
public:
  explicit AudioLighting(AudioLightingOptions options);
  // Stops the capture program (bounded: at most about a second).
  ~AudioLighting();
  AudioLighting(const AudioLighting&) = delete;
  AudioLighting& operator=(const AudioLighting&) = delete;

  // Main window start-up: loads "AudioFile.json" and tells the capture program the
  // selected style's colour.
  void Load();
  // Profile reset: the shipped "AudioFile.json" replaces the user's.
  void ResetToDefault();
  const headset::AudioSettingsFile& Settings() const { return settings_; }
  // The four styles' names for the lighting panel's style list; a style without a name,
  // or with the shipped one, shows its default name (the text key of the style window's
  // default, in the user's language).
  std::vector<std::string> StyleNames() const;
  // "itemselect" of "light_combo_audiomodeSelect": `style` becomes the selected style, is
  // stored, and its colour goes to the capture program. False for a style out of range.
  bool SelectStyle(int style);

  // A block from the capture program (kinds 1 and 2; others are ignored). Every third
  // level block goes to `firstKeyboardPage`'s OnAudioLevels, band blocks to its
  // OnAudioBands; with no keyboard page the blocks are still counted.
  // A level block is also drawn in that page's sound level view ("audio_record_view"),
  // while the view is shown, with every third block (a picture a screen can follow).
  void OnCaptureData(std::uint32_t kind, std::span<const std::uint8_t> data,
                     devices::CQuorvexUSBDevice* firstKeyboardPage);
  const headset::AudioLevelProcessor& Processor() const { return processor_; }

  // "music_setting_btn" click: the style window, modal; on OK the styles are stored and
  // the colour goes to the capture program. Returns the window's close code.
  int OnMusicSettingClick(const ui::UiContext& context, ui::WindowHandle parent, int dpi);

  // "valuechanged" of "R_light_slider", "G_light_slider" or "B_light_slider": command
  // 6, 7 or 8 to the capture program and "R %d" (...) in the matching label of `pm`.
  // False for other names.
  bool OnLightSlider(ui::CPaintManagerUI& pm, std::string_view name, int value);

  // The audio tab's colour controls, applied to `page`'s "AudioLightInfo": read, change,
  // write, save the profile, refresh the panels. Handles "selectchanged" of
  // "deng_7audiocolor_check", "audio_BkColor_check", "audio_FgColor_check", "click" of
  // "Close_bkColor_btn" and of "audiocolor_option_<n>" (the option's background colour
  // is the colour). False when the notification is not one of these or the page keeps
  // no profile.
  bool OnAudioColourNotify(const ui::TNotifyUI& msg, devices::CQuorvexUSBDevice* page);
  // A component typed into "deng_audioedit_R" (0), "..._G" (1) or "..._B" (2).
  bool OnAudioColourTyped(devices::CQuorvexUSBDevice* page, int component, std::string_view text);
  // A colour chosen in the lighting panel's audio picker ("deng_audioColor_Pallet").
  bool OnAudioColourPicked(devices::CQuorvexUSBDevice* page, headset::Rgb colour);

  // Music lighting chosen: starts the capture program unless it runs. False when it
  // cannot be started.
  bool StartCapture();
  // Music lighting left or the main window closing: commands 2, 4 and 5, then SIGTERM
  // if the program is still there after 500 ms and SIGKILL after another 500 ms. Does not
  // wait; the program is reaped on a thread.
  void StopCapture();
  // False once the program ended, also when it ended by itself.
  bool IsCaptureRunning();

private:
  void SendStyleColour();
  void SendCommand(int command, int value);
  template <class Change> bool ChangeAudioColours(devices::CQuorvexUSBDevice* page, Change change);
  std::string CaptureProgramPath() const;
  void JoinReaper();

  AudioLightingOptions options_;
  headset::AudioSettingsFile settings_;
  headset::AudioLevelProcessor processor_;
  std::uint64_t levelBlocksSeen_ = 0;
  pid_t capturePid_ = -1;
  std::thread reaper_;
};

} // namespace quorvex::app
