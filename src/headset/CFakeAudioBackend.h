#pragma once

// A scripted audio backend for tests and the demo: it records every call and answers
// from a script, falling back to a small memory of the values written.
//
// A read answers, in this order: the scripted failure code of the property, its
// scripted text, the last value written to it (as decimal text), else kAudioNoValue.
// A write answers the scripted write result (kAudioOk when none) and, when it succeeds,
// remembers the value. Properties are keyed by direction and name.
//
// Thread safety: the backend's own calls come from the audio thread; the script and
// the call record may be set and read from another thread only while no audio work
// runs (the tests run audio work inline).

#include "headset/IAudioBackend.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::headset {

class CFakeAudioBackend final : public IAudioBackend {
public:
  struct Call {
    AudioFlow flow = AudioFlow::kPlayback;
    bool write = false;
    std::string property;
    AudioValue value;         // writes only
    AudioParameter parameter; // as the layer passed it
  };

  // One playback device of kind 1 and one recording device of kind 2, both active.
  CFakeAudioBackend();

  // ---- script ----
  void SetPresent(bool present) { present_ = present; }
  void SetInitResult(int result) { initResult_ = result; }
  void SetDevices(AudioFlow flow, std::vector<AudioDeviceDescriptor> devices);
  void SetReadText(AudioFlow flow, const std::string& property, const std::string& text);
  void SetReadFailure(AudioFlow flow, const std::string& property, int code);
  void SetWriteResult(AudioFlow flow, const std::string& property, int code);

  // ---- record ----
  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The writes of one property, in order.
  std::vector<AudioValue> Writes(AudioFlow flow, const std::string& property) const;
  // "r:Name"/"w:Name" per call, for checking order.
  std::vector<std::string> CallNames() const;

  // ---- IAudioBackend ----
  bool Present() override { return present_; }
  int Init() override { return initResult_; }
  std::vector<AudioDeviceDescriptor> Devices(AudioFlow flow) override;
  int Read(const AudioDeviceDescriptor& device, std::string_view property,
           const AudioParameter& parameter, std::string& text) override;
  int Write(const AudioDeviceDescriptor& device, std::string_view property, const AudioValue& value,
            const AudioParameter& parameter) override;

private:
  using Key = std::pair<int, std::string>;
  static Key MakeKey(AudioFlow flow, std::string_view property);
  static AudioFlow FlowOf(const AudioDeviceDescriptor& device);

  bool present_ = true;
  int initResult_ = kAudioOk;
  std::vector<AudioDeviceDescriptor> playback_;
  std::vector<AudioDeviceDescriptor> recording_;
  std::map<Key, std::string> readText_;
  std::map<Key, int> readFailure_;
  std::map<Key, int> writeResult_;
  std::map<Key, std::string> written_;
  std::vector<Call> calls_;
};

} // namespace quorvex::headset
