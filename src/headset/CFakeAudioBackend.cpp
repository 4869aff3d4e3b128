/*
 * Fakes the audio backend: every Read and Write is appended to a call record, and answers come
 * from per-property scripts keyed by direction and name, with successful writes remembered as text
 * for later reads. A call's direction is not passed in; it is recovered from the device identity,
 * which SetDevices and the constructor keep below 100 for playback and at 100 or above for
 * recording. Writes and CallNames only filter or format the call record.
 */
#include "headset/CFakeAudioBackend.h"

#include <cstdio>

namespace quorvex::headset {
namespace {

// Identities of the fake's devices: playback ones below 100, recording ones from 100.
constexpr std::int32_t kRecordingIdentityBase = 100;

std::string ValueText(const AudioValue& value) {
  if (!value.isFloat) {
    return std::to_string(value.integer);
  }
  char text[64];
  // Floats are formatted with %f, so a later read of a written 0.5 returns "0.500000", while
  // integers come back as plain decimals such as "-1".
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(value.real));
  return text;
}

} // namespace

CFakeAudioBackend::CFakeAudioBackend()
    : playback_{{1, kKindSpeaker, 0, 1}}, recording_{
                                              {kRecordingIdentityBase, kKindMicrophone, 0, 1}} {}

void CFakeAudioBackend::SetDevices(AudioFlow flow, std::vector<AudioDeviceDescriptor> devices) {
  // Keep identities apart so that a call's direction can be told from its descriptor.
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // Identities are the position plus one, offset for recording: the third recording device gets
    // 103 and the third playback device gets 3.
    devices[i].identity = static_cast<std::int32_t>(i) + 1 +
                          (flow == AudioFlow::kRecording ? kRecordingIdentityBase : 0);
  }
  (flow == AudioFlow::kPlayback ? playback_ : recording_) = std::move(devices);
}

CFakeAudioBackend::Key CFakeAudioBackend::MakeKey(AudioFlow flow, std::string_view property) {
  return {static_cast<int>(flow), std::string(property)};
}

AudioFlow CFakeAudioBackend::FlowOf(const AudioDeviceDescriptor& device) {
  return device.identity >= kRecordingIdentityBase ? AudioFlow::kRecording : AudioFlow::kPlayback;
}

void CFakeAudioBackend::SetReadText(AudioFlow flow, const std::string& property,
                                    const std::string& text) {
  // A scripted text replaces an earlier scripted failure, but SetReadFailure leaves any text in
  // place, and the failure then wins in Read.
  readFailure_.erase(MakeKey(flow, property));
  readText_[MakeKey(flow, property)] = text;
}

void CFakeAudioBackend::SetReadFailure(AudioFlow flow, const std::string& property, int code) {
  readFailure_[MakeKey(flow, property)] = code;
}

void CFakeAudioBackend::SetWriteResult(AudioFlow flow, const std::string& property, int code) {
  writeResult_[MakeKey(flow, property)] = code;
}

std::vector<AudioValue> CFakeAudioBackend::Writes(AudioFlow flow,
                                                  const std::string& property) const {
  std::vector<AudioValue> values;
  for (const Call& call : calls_) {
    if (call.write && call.flow == flow && call.property == property) {
      values.push_back(call.value);
    }
  }
  return values;
}

std::vector<std::string> CFakeAudioBackend::CallNames() const {
  std::vector<std::string> names;
  names.reserve(calls_.size());
  for (const Call& call : calls_) {
    names.push_back((call.write ? "w:" : "r:") + call.property);
  }
  return names;
}

std::vector<AudioDeviceDescriptor> CFakeAudioBackend::Devices(AudioFlow flow) {
  return flow == AudioFlow::kPlayback ? playback_ : recording_;
}

int CFakeAudioBackend::Read(const AudioDeviceDescriptor& device, std::string_view property,
                            const AudioParameter& parameter, std::string& text) {
  const AudioFlow flow = FlowOf(device);
  // Reads are recorded before any answer is chosen, so failing reads also show in Calls and
  // CallNames.
  calls_.push_back(Call{flow, false, std::string(property), AudioValue{}, parameter});
  const Key key = MakeKey(flow, property);
  if (auto it = readFailure_.find(key); it != readFailure_.end()) {
    return it->second;
  }
  if (auto it = readText_.find(key); it != readText_.end()) {
    text = it->second;
    return kAudioOk;
  }
  if (auto it = written_.find(key); it != written_.end()) {
    text = it->second;
    return kAudioOk;
  }
  return kAudioNoValue;
}

int CFakeAudioBackend::Write(const AudioDeviceDescriptor& device, std::string_view property,
                             const AudioValue& value, const AudioParameter& parameter) {
  const AudioFlow flow = FlowOf(device);
  calls_.push_back(Call{flow, true, std::string(property), value, parameter});
  const Key key = MakeKey(flow, property);
  int result = kAudioOk;
  if (auto it = writeResult_.find(key); it != writeResult_.end()) {
    result = it->second;
  }
  // A failed write leaves the remembered value unchanged, so the next unscripted read still
  // returns the value of the last successful write.
  if (result == kAudioOk) {
    written_[key] = ValueText(value);
  }
  return result;
}

} // namespace quorvex::headset
