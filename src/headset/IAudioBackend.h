#pragma once

// The narrow interface between the audio configuration layer (CAudioConfLib) and the
// system that actually holds the headset's sound settings. The layer keeps the calls
// and buffers the headset page was written against; a backend answers property reads
// with decimal text and takes property writes as numbers.
//
// Backends: CAlsaAudioBackend (the headset's USB sound card through alsa-lib, with the
// settings Linux cannot apply kept in a file) and CFakeAudioBackend (scripted, for tests
// and the demo).
//
// Thread safety: a backend is used by one thread at a time (the thread that runs the
// headset's audio work); it takes no locks of its own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::headset {

// Direction of an audio device ("flow" in the library's calls).
enum class AudioFlow : int { kPlayback = 0, kRecording = 1 };

// Kinds a device descriptor carries. The page takes the first active playback device
// of kind 1 (then 12, 7, 4) and the first recording device of kind 2.
inline constexpr std::int32_t kKindSpeaker = 1;
inline constexpr std::int32_t kKindMicrophone = 2;

// The 16-byte device descriptor of GetDeviceById: identity, kind, a word the layer
// passes back unchanged, active flag. Kind 0 means "no device".
struct AudioDeviceDescriptor {
  std::int32_t identity = 0;
  std::int32_t kind = 0;
  std::int32_t context = 0;
  std::int32_t active = 0;
  bool operator==(const AudioDeviceDescriptor&) const = default;
};
static_assert(sizeof(AudioDeviceDescriptor) == 16);

// A value written to a property: a 32-bit integer, or a 32-bit float for the four
// level properties.
struct AudioValue {
  bool isFloat = false;
  std::int32_t integer = 0;
  float real = 0.0f;

  static AudioValue Int(std::int32_t v) { return AudioValue{false, v, 0.0f}; }
  static AudioValue Float(float v) { return AudioValue{true, 0, v}; }
};

// The parameter words of a call (the level properties take one, the surround property
// three); `count` is 0 when the call has no parameter buffer.
struct AudioParameter {
  std::size_t count = 0;
  std::array<std::int32_t, 3> words{};
};

// Result codes of the layer and its backends: 0 is success, everything else failure.
inline constexpr int kAudioOk = 0;
inline constexpr int kAudioNotLoaded = -1;   // no headset sound card: the library is missing
inline constexpr int kAudioBadArgument = -2; // null buffer, unknown flow, index out of range
inline constexpr int kAudioUnsupported = -3; // property unknown or not offered by this card
inline constexpr int kAudioNoValue = -4;     // property known, nothing stored yet
inline constexpr int kAudioDeviceError = -5; // the sound system refused or failed the call

class IAudioBackend {
public:
  virtual ~IAudioBackend() = default;

  // True when the headset's sound card is there. Checked each time the layer is
  // loaded, so a card that appeared later is found.
  virtual bool Present() = 0;
  // Opens the card's controls; 0 on success.
  virtual int Init() = 0;
  // The devices of one direction, in order.
  virtual std::vector<AudioDeviceDescriptor> Devices(AudioFlow flow) = 0;
  // Reads a property; on success `text` holds its decimal text.
  virtual int Read(const AudioDeviceDescriptor& device, std::string_view property,
                   const AudioParameter& parameter, std::string& text) = 0;
  virtual int Write(const AudioDeviceDescriptor& device, std::string_view property,
                    const AudioValue& value, const AudioParameter& parameter) = 0;
};

} // namespace quorvex::headset
