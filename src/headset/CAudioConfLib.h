#pragma once

// The headset's audio configuration layer: the vendor library's calls, kept as the
// headset page uses them, over an IAudioBackend.
//
// Buffers: a property call takes a value buffer and an optional parameter buffer of
// kPropertyBufferSize bytes each. A write takes its value as raw bytes at the start of
// the value buffer (a 32-bit integer; a 32-bit float for "VolumeControl",
// "VolumeScalarControl", "AAVolumeControl" and "AAVolumeScalarControl"). A read puts
// its result into the value buffer as NUL-terminated UTF-16 (little endian) decimal
// text. Parameter buffers carry 32-bit integers (-1 microphone, 0 monitoring for the
// level properties; 4, -1, 0 for "VirtualSurroundEffectControl").
//
// Result codes: 0 success, anything else failure (IAudioBackend.h lists them). Without
// a backend, or while the backend finds no headset sound card, the library counts as
// not loaded and every call fails with kAudioNotLoaded.
//
// Thread safety: none; one thread at a time. Every call may block on the sound system
// (a USB control transfer), so the headset runs them off the UI thread.

#include "headset/IAudioBackend.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorvex::headset {

inline constexpr std::size_t kPropertyBufferSize = 1024;
using PropertyBuffer = std::array<std::uint8_t, kPropertyBufferSize>;

// Buffer helpers for callers of PropertyControl.
void PutInt32(PropertyBuffer& buffer, std::size_t word, std::int32_t value);
void PutFloat(PropertyBuffer& buffer, float value);
std::int32_t GetInt32(const PropertyBuffer& buffer, std::size_t word);
float GetFloat(const PropertyBuffer& buffer);
// The UTF-16 text at the start of the buffer, as UTF-8 (up to the first NUL; a buffer
// without a NUL ends at its last whole character).
std::string PropertyText(const PropertyBuffer& buffer);
// Stores `text` as NUL-terminated UTF-16; false (buffer holds a truncated, still
// terminated text) when it does not fit.
bool PutPropertyText(PropertyBuffer& buffer, std::string_view text);

// True for the four properties whose written value is a float.
bool IsFloatProperty(std::string_view name);

class CAudioConfLib {
public:
  // `backend` may be null: the library is then missing for good.
  explicit CAudioConfLib(std::shared_ptr<IAudioBackend> backend);

  // Loads the library: true when the backend finds the headset's sound card. Until a
  // load succeeds every call fails. Each load looks for the card again (a headset
  // plugged in anew may have another card number).
  bool Load();
  bool IsLoaded() const { return loaded_; }

  int ConfLibInit();
  int CreateDeviceList();
  // flow 0 playback, 1 recording.
  int GetDeviceCount(int flow, std::int32_t* count);
  int GetDeviceById(int flow, int index, AudioDeviceDescriptor* descriptor);
  // write 0 reads into *value, write 1 writes *value. `parameter` may be null.
  int PropertyControl(AudioDeviceDescriptor descriptor, std::string_view name,
                      PropertyBuffer* value, const PropertyBuffer* parameter, int write);

private:
  std::shared_ptr<IAudioBackend> backend_;
  bool loaded_ = false;
  bool listBuilt_ = false;
  std::array<std::vector<AudioDeviceDescriptor>, 2> devices_;
};

} // namespace quorvex::headset
