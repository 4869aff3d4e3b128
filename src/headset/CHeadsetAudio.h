#pragma once

// The headset page's side of the audio configuration library: audio start-up (device
// choice, feature words, probe and default), reading the current values, and the
// property writes of the sound operations. It owns the exchange buffers and clears
// each one before a call uses it.
//
// Every call here may block on the sound system. CHeadsetSound hands them to an
// IAudioRunner, which runs them one at a time on the audio thread; the class itself is
// not thread safe.

#include "headset/CAudioConfLib.h"
#include "headset/HeadsetEqPresets.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::headset {

// What audio start-up found, for the messages the page shows.
struct AudioStartUpResult {
  bool loaded = false;            // the headset's sound card was found
  bool initFailed = false;        // show "ConfLibInit called failed!"
  int featureFailures = 0;        // show "UpdateAPOAvailable failed!" this many times
  std::int32_t playbackCount = 0; // 0 ends the audio side of start-up
};

// The current values read from the library; a field stays empty when its read failed
// (or was skipped), and the sound state then keeps its value.
struct AudioReadout {
  std::optional<std::int32_t> micMute;     // raw flag, 1 = muted
  std::optional<std::int32_t> micLevel;    // percent
  std::optional<std::int32_t> monitorMute; // raw flag, 1 = muted
  std::optional<std::int32_t> monitorLevel;
  std::optional<std::int32_t> magicEnable;
  std::optional<std::int32_t> magicType; // 1-4
};

// Decimal text of a read as an integer; empty unless the whole text (spaces around
// it allowed) is one decimal number. Values beyond 32 bits saturate.
std::optional<std::int32_t> ParseDecimalInt(std::string_view text);
// Decimal fraction text of a level times 100, truncated toward zero ("0.999" -> 99,
// "0.29" -> 29). Plain decimals are shifted exactly, so a level never loses a percent
// to binary rounding; other number forms go through a double.
std::optional<std::int32_t> ParsePercent(std::string_view text);

class CHeadsetAudio {
public:
  explicit CHeadsetAudio(CAudioConfLib& library);

  // Load, init, device list, device choice, feature words, probe and default.
  AudioStartUpResult StartUp();
  // The reads of "read the current values". Nothing is read when start-up found no
  // playback device or no library.
  AudioReadout ReadCurrentValues();

  // Property writes to the recording or playback device chosen at start-up. A device
  // that was not found makes every call fail.
  int WriteInt(AudioFlow flow, std::string_view name, std::int32_t value);
  int WriteLevel(std::string_view name, float value, std::int32_t parameter);
  // "Enable_EQ_GFX" = 1, then "EQ_Slider1" to "EQ_Slider10"; results ignored.
  void WriteCurve(const EqBands& bands);
  // "EQ_Slider<band + 1>" for band 0-9.
  int WriteBand(int band, std::int32_t value);

  const AudioDeviceDescriptor& Playback() const { return playback_; }
  const AudioDeviceDescriptor& Recording() const { return recording_; }
  // Feature words 0, 4 and 6 of "GetSupportFeature"; zero when unread.
  const std::array<std::uint32_t, 3>& RecordingFeatures() const { return recordingFeatures_; }
  const std::array<std::uint32_t, 3>& PlaybackFeatures() const { return playbackFeatures_; }

private:
  const AudioDeviceDescriptor& Device(AudioFlow flow) const;
  int Read(AudioFlow flow, std::string_view name, const PropertyBuffer* parameter,
           std::string* text);
  void ChooseDevices();
  bool ReadFeatures(AudioFlow flow, std::array<std::uint32_t, 3>& words);
  void ProbeAndDefault();

  CAudioConfLib& library_;
  bool ready_ = false; // start-up reached a playback device
  AudioDeviceDescriptor playback_{};
  AudioDeviceDescriptor recording_{};
  std::array<std::uint32_t, 3> recordingFeatures_{};
  std::array<std::uint32_t, 3> playbackFeatures_{};
  PropertyBuffer value_{};
  PropertyBuffer parameter_{};
};

} // namespace quorvex::headset
