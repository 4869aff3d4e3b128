/*
 * Runs the vendor-style call sequence over an IAudioBackend. Load asks the backend whether the
 * card is present, ConfLibInit opens it, and CreateDeviceList copies the backend's playback and
 * recording descriptors into devices_, which GetDeviceCount and GetDeviceById then read.
 * PropertyControl turns raw buffers into a backend Write, or turns a backend Read's text into
 * UTF-16 in the value buffer. loaded_ gates every call, and listBuilt_ is cleared by a failed Load
 * or a new ConfLibInit, so the list must be rebuilt after either.
 */
#include "headset/CAudioConfLib.h"

#include "documents/TextHelpers.h"

#include <cstring>

namespace quorvex::headset {

// A word past the end (word 256 or more of 1024 bytes) is dropped without notice; bytes are copied
// in host order.
void PutInt32(PropertyBuffer& buffer, std::size_t word, std::int32_t value) {
  if ((word + 1) * 4 > buffer.size()) {
    return;
  }
  std::memcpy(buffer.data() + word * 4, &value, sizeof(value));
}

// Always writes the first four bytes, in host order.
void PutFloat(PropertyBuffer& buffer, float value) {
  std::memcpy(buffer.data(), &value, sizeof(value));
}

// A word out of range reads as 0.
std::int32_t GetInt32(const PropertyBuffer& buffer, std::size_t word) {
  std::int32_t value = 0;
  if ((word + 1) * 4 <= buffer.size()) {
    std::memcpy(&value, buffer.data() + word * 4, sizeof(value));
  }
  return value;
}

float GetFloat(const PropertyBuffer& buffer) {
  float value = 0.0f;
  std::memcpy(&value, buffer.data(), sizeof(value));
  return value;
}

std::string PropertyText(const PropertyBuffer& buffer) {
  std::u16string wide;
  // Units are little-endian byte pairs; a trailing odd byte is ignored and the first zero unit
  // ends the text.
  for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
    const auto unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (unit == 0) {
      break;
    }
    wide.push_back(unit);
  }
  return documents::WideToUtf8(wide);
}

bool PutPropertyText(PropertyBuffer& buffer, std::string_view text) {
  const std::u16string wide = documents::Utf8ToWide(text);
  // 1024 bytes hold 512 units, so 511 text units plus the NUL: a 600-unit text keeps its first 511
  // units and returns false.
  const std::size_t room = buffer.size() / 2 - 1; // units before the terminating NUL
  const std::size_t n = wide.size() < room ? wide.size() : room;
  for (std::size_t i = 0; i < n; ++i) {
    buffer[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
    buffer[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
  }
  buffer[2 * n] = 0;
  buffer[2 * n + 1] = 0;
  return n == wide.size();
}

bool IsFloatProperty(std::string_view name) {
  return name == "VolumeControl" || name == "VolumeScalarControl" || name == "AAVolumeControl" ||
         name == "AAVolumeScalarControl";
}

CAudioConfLib::CAudioConfLib(std::shared_ptr<IAudioBackend> backend)
    : backend_(std::move(backend)) {}

bool CAudioConfLib::Load() {
  // Asked again on every load: the card may have come, gone, or changed its number
  // since the headset was last plugged in.
  loaded_ = backend_ != nullptr && backend_->Present();
  if (!loaded_) {
    // Dropping the list keeps descriptors of a vanished card from being handed out.
    listBuilt_ = false;
  }
  return loaded_;
}

int CAudioConfLib::ConfLibInit() {
  if (!loaded_) {
    return kAudioNotLoaded;
  }
  // A fresh init makes the old list stale; GetDeviceCount reports 0 until CreateDeviceList runs
  // again.
  listBuilt_ = false;
  return backend_->Init();
}

int CAudioConfLib::CreateDeviceList() {
  if (!loaded_) {
    return kAudioNotLoaded;
  }
  devices_[0] = backend_->Devices(AudioFlow::kPlayback);
  devices_[1] = backend_->Devices(AudioFlow::kRecording);
  listBuilt_ = true;
  return kAudioOk;
}

int CAudioConfLib::GetDeviceCount(int flow, std::int32_t* count) {
  if (!loaded_) {
    return kAudioNotLoaded;
  }
  // Before CreateDeviceList the count is 0 with success, while GetDeviceById rejects the same
  // state.
  if (count == nullptr || (flow != 0 && flow != 1)) {
    return kAudioBadArgument;
  }
  *count =
      listBuilt_ ? static_cast<std::int32_t>(devices_[static_cast<std::size_t>(flow)].size()) : 0;
  return kAudioOk;
}

int CAudioConfLib::GetDeviceById(int flow, int index, AudioDeviceDescriptor* descriptor) {
  if (!loaded_) {
    return kAudioNotLoaded;
  }
  if (descriptor == nullptr || (flow != 0 && flow != 1) || !listBuilt_) {
    return kAudioBadArgument;
  }
  const auto& list = devices_[static_cast<std::size_t>(flow)];
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    return kAudioBadArgument;
  }
  *descriptor = list[static_cast<std::size_t>(index)];
  return kAudioOk;
}

int CAudioConfLib::PropertyControl(AudioDeviceDescriptor descriptor, std::string_view name,
                                   PropertyBuffer* value, const PropertyBuffer* parameter,
                                   int write) {
  if (!loaded_) {
    return kAudioNotLoaded;
  }
  // Kind 0 is a descriptor that was never filled (no such device).
  if (value == nullptr || name.empty() || descriptor.kind == 0) {
    return kAudioBadArgument;
  }
  AudioParameter words;
  // With a parameter buffer, every word slot is filled from its start and count marks all of them
  // present; without one, words is passed untouched.
  if (parameter != nullptr) {
    words.count = words.words.size();
    for (std::size_t i = 0; i < words.words.size(); ++i) {
      words.words[i] = GetInt32(*parameter, i);
    }
  }
  if (write != 0) {
    // The value's type follows the property name alone: the four level names read a float, every
    // other name reads the first 32-bit word.
    const AudioValue v = IsFloatProperty(name) ? AudioValue::Float(GetFloat(*value))
                                               : AudioValue::Int(GetInt32(*value, 0));
    return backend_->Write(descriptor, name, v, words);
  }
  std::string text;
  const int result = backend_->Read(descriptor, name, words, text);
  if (result == kAudioOk) {
    // Zeroed first so no bytes of a longer earlier text remain after the new terminator; on
    // failure the buffer is left as it was.
    value->fill(0);
    PutPropertyText(*value, text);
  }
  return result;
}

} // namespace quorvex::headset
