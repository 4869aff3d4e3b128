/*
 * Drives the audio configuration library for the headset: StartUp loads it, picks one playback and
 * one recording device, reads the feature words and probes a fixed list of properties, writing a
 * zero default to each one that cannot be read. Later calls reuse the devices and the two exchange
 * buffers that StartUp leaves behind, and ready_ gates ReadCurrentValues. Every property call goes
 * through PropertyControl, with 0 as the last argument for reads and 1 for writes; read text comes
 * from PropertyText and is parsed by ParseDecimalInt or ParsePercent.
 */
#include "headset/CHeadsetAudio.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvex::headset {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::int32_t Saturate(long long v) {
  if (v > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (v < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(v);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// How a probe passes its parameter buffer.
enum class Param { kNone, kMic, kMonitor, kSurround, kZeroed };

struct ProbeStep {
  const char* name;
  AudioFlow flow;
  Param readParam;
  Param writeParam;
  bool floatDefault;
};

constexpr AudioFlow kPlay = AudioFlow::kPlayback;
constexpr AudioFlow kRec = AudioFlow::kRecording;

// Each property is read; a failed read writes the default (0 or 0.0).
constexpr ProbeStep kProbeSteps[] = {
    {"VirtualSurroundEffectControl", kPlay, Param::kSurround, Param::kSurround, false},
    {"Enable_ENC_LFX", kRec, Param::kZeroed, Param::kNone, false},
    {"VolumeControl", kRec, Param::kMic, Param::kMic, true},
    {"Enable_EQ_GFX", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider1", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider2", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider3", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider4", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider5", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider6", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider7", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider8", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider9", kPlay, Param::kNone, Param::kNone, false},
    {"EQ_Slider10", kPlay, Param::kNone, Param::kNone, false},
    {"Enable_RFX_GFX", kPlay, Param::kNone, Param::kNone, false},
    {"RFX_ENVIRONMENT", kPlay, Param::kNone, Param::kNone, false},
    {"RFX_ROOMSIZE", kPlay, Param::kNone, Param::kNone, false},
    {"MuteControl", kRec, Param::kNone, Param::kNone, false},
    {"VolumeScalarControl", kRec, Param::kMic, Param::kMic, true},
    {"AAVolumeControl", kRec, Param::kMonitor, Param::kMonitor, true},
    {"AAMuteControl", kRec, Param::kNone, Param::kNone, false},
    {"AAVolumeScalarControl", kRec, Param::kMonitor, Param::kMonitor, true},
    {"Enable_MAGICVOICE", kRec, Param::kNone, Param::kNone, false},
    {"MagicVoice_Selection", kRec, Param::kNone, Param::kNone, false},
};

// Fills `buffer` for `param`; nullptr when the call takes no parameter buffer.
const PropertyBuffer* FillParameter(PropertyBuffer& buffer, Param param) {
  buffer.fill(0);
  switch (param) {
  case Param::kNone:
    return nullptr;
  case Param::kMic:
    PutInt32(buffer, 0, -1);
    break;
  case Param::kMonitor:
  case Param::kZeroed:
    break;
  case Param::kSurround:
    PutInt32(buffer, 0, 4);
    PutInt32(buffer, 1, -1);
    PutInt32(buffer, 2, 0);
    break;
  }
  return &buffer;
}

} // namespace

std::optional<std::int32_t> ParseDecimalInt(std::string_view text) {
  text = Trim(text);
  // Texts over 64 characters are refused before copying; strtoll must then consume the whole
  // trimmed text, so "12x" gives no value while "+7" gives 7.
  if (text.empty() || text.size() > 64) {
    return std::nullopt;
  }
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(copy.c_str(), &end, 10);
  if (end == copy.c_str() || *end != '\0') {
    return std::nullopt;
  }
  // strtoll clamps to the long long range and Saturate then clamps to 32 bits, so "99999999999"
  // gives 2147483647.
  return Saturate(v);
}

std::optional<std::int32_t> ParsePercent(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.size() > 64) {
    return std::nullopt;
  }
  // Plain decimal: [sign] digits [. digits]. Shift the point two places exactly.
  std::string_view rest = text;
  bool negative = false;
  if (rest.front() == '-' || rest.front() == '+') {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  long long whole = 0;
  std::size_t digits = 0;
  std::size_t i = 0;
  for (; i < rest.size() && IsDigit(rest[i]); ++i, ++digits) {
    // Digits are ignored once whole reaches 10^12; a whole part that large saturates after the
    // shift by 100 anyway, and the cap keeps whole * 100 inside long long.
    whole = whole < 1'000'000'000'000LL ? whole * 10 + (rest[i] - '0') : whole;
  }
  // Plain form needs a digit or a point right after the sign; "1e-1" stops at 'e', is not plain
  // and goes to strtod below.
  bool plain = digits > 0 || (i < rest.size() && rest[i] == '.');
  int fraction = 0;
  if (plain && i < rest.size()) {
    if (rest[i] != '.') {
      plain = false;
    } else {
      ++i;
      int taken = 0;
      std::size_t fractionDigits = 0;
      for (; i < rest.size() && IsDigit(rest[i]); ++i, ++fractionDigits) {
        if (taken < 2) {
          fraction = fraction * 10 + (rest[i] - '0');
          ++taken;
        }
      }
      // Only the first two fraction digits count, scaled to hundredths: "1.5" takes 5 and gives
      // fraction 50 and percent 150; "0.999" takes 99 and drops the third digit.
      fraction *= taken == 0 ? 100 : (taken == 1 ? 10 : 1);
      // A bare point has no digits on either side, so "." is not plain and strtod then rejects it;
      // ".5" stays plain and gives 50.
      plain = i == rest.size() && (digits > 0 || fractionDigits > 0);
    }
  }
  if (plain) {
    const long long percent = whole * 100 + fraction;
    return Saturate(negative ? -percent : percent);
  }
  const std::string copy(text);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0' || !std::isfinite(v)) {
    return std::nullopt;
  }
  // Truncation toward zero, as on the plain path: "5e-1" gives 50; infinities and NaN were already
  // refused above.
  const double percent = std::trunc(v * 100.0);
  if (percent >= 2147483647.0) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (percent <= -2147483648.0) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(percent);
}

CHeadsetAudio::CHeadsetAudio(CAudioConfLib& library) : library_(library) {}

const AudioDeviceDescriptor& CHeadsetAudio::Device(AudioFlow flow) const {
  return flow == AudioFlow::kPlayback ? playback_ : recording_;
}

AudioStartUpResult CHeadsetAudio::StartUp() {
  AudioStartUpResult result;
  // Everything is reset first, so a failed or repeated start-up keeps no device or feature word
  // from an earlier run.
  ready_ = false;
  playback_ = {};
  recording_ = {};
  recordingFeatures_ = {};
  playbackFeatures_ = {};
  if (!library_.Load()) {
    return result;
  }
  result.loaded = true;
  // A failed init is only reported; start-up goes on with the device list.
  result.initFailed = library_.ConfLibInit() != kAudioOk;
  library_.CreateDeviceList();
  std::int32_t count = 0;
  // List 0 is the one reported as playbackCount; a failed count counts as no devices, which leaves
  // ready_ false and ends start-up here.
  if (library_.GetDeviceCount(0, &count) != kAudioOk) {
    count = 0;
  }
  result.playbackCount = count;
  if (count == 0) {
    return result;
  }
  ready_ = true;
  ChooseDevices();
  // A kind of 0 means ChooseDevices took no device for that flow, so its feature words are not
  // read and stay zero.
  if (recording_.kind >= 1 && !ReadFeatures(AudioFlow::kRecording, recordingFeatures_)) {
    ++result.featureFailures;
  }
  if (playback_.kind >= 1 && !ReadFeatures(AudioFlow::kPlayback, playbackFeatures_)) {
    ++result.featureFailures;
  }
  ProbeAndDefault();
  return result;
}

void CHeadsetAudio::ChooseDevices() {
  std::int32_t count = 0;
  if (library_.GetDeviceCount(0, &count) == kAudioOk) {
    // Kinds are tried in this order, and within a kind the lowest index wins; the loops stop once
    // a device is taken, so an active kKindSpeaker device at index 3 is preferred over an active
    // kind-12 device at index 0.
    for (std::int32_t kind : {kKindSpeaker, 12, 7, 4}) {
      for (std::int32_t i = 0; i < count && playback_.kind == 0; ++i) {
        AudioDeviceDescriptor d{};
        if (library_.GetDeviceById(0, i, &d) == kAudioOk && d.kind == kind && d.active == 1) {
          playback_ = d;
        }
      }
    }
  }
  count = 0;
  if (library_.GetDeviceCount(1, &count) == kAudioOk) {
    for (std::int32_t i = 0; i < count && recording_.kind == 0; ++i) {
      AudioDeviceDescriptor d{};
      // Recording takes the first kKindMicrophone device of list 1 without checking its active
      // flag.
      if (library_.GetDeviceById(1, i, &d) == kAudioOk && d.kind == kKindMicrophone) {
        recording_ = d;
      }
    }
  }
}

bool CHeadsetAudio::ReadFeatures(AudioFlow flow, std::array<std::uint32_t, 3>& words) {
  std::string text;
  if (Read(flow, "GetSupportFeature", nullptr, &text) != kAudioOk) {
    // A failed read is parsed as empty text, which splits into a single field and so fails the
    // seven-field check below.
    text.clear();
  }
  std::vector<std::string_view> fields;
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  if (fields.size() < 7) {
    return false;
  }
  constexpr std::size_t kFields[3] = {0, 4, 6};
  for (std::size_t i = 0; i < 3; ++i) {
    // Fields 0, 4 and 6 are kept: "1,2,3,4,5,6,7" gives {1, 5, 7}; a field that does not parse
    // stores 0, and a negative one wraps, -1 becoming 0xFFFFFFFF.
    words[i] = static_cast<std::uint32_t>(ParseDecimalInt(fields[kFields[i]]).value_or(0));
  }
  return true;
}

void CHeadsetAudio::ProbeAndDefault() {
  for (const ProbeStep& step : kProbeSteps) {
    // The parameter buffer can differ between a step's read and its default write, as kProbeSteps
    // lists; the result of the default write is not checked.
    const PropertyBuffer* param = FillParameter(parameter_, step.readParam);
    if (Read(step.flow, step.name, param, nullptr) == kAudioOk) {
      continue;
    }
    param = FillParameter(parameter_, step.writeParam);
    value_.fill(0);
    if (step.floatDefault) {
      PutFloat(value_, 0.0f);
    } else {
      PutInt32(value_, 0, 0);
    }
    library_.PropertyControl(Device(step.flow), step.name, &value_, param, 1);
  }
}

AudioReadout CHeadsetAudio::ReadCurrentValues() {
  AudioReadout out;
  if (!ready_) {
    return out;
  }
  std::string text;
  if (Read(AudioFlow::kRecording, "MuteControl", nullptr, &text) == kAudioOk) {
    out.micMute = ParseDecimalInt(text);
  }
  // The mic level is read with parameter word 0 set to -1, the same value SetLevel writes the
  // microphone level with.
  if (Read(AudioFlow::kRecording, "VolumeScalarControl", FillParameter(parameter_, Param::kMic),
           &text) == kAudioOk) {
    out.micLevel = ParsePercent(text);
  }
  // Monitor mute and level are read only when the GetAAMaxVol read succeeds; its text is
  // overwritten unused.
  if (Read(AudioFlow::kRecording, "GetAAMaxVol", nullptr, &text) == kAudioOk) {
    if (Read(AudioFlow::kRecording, "AAMuteControl", nullptr, &text) == kAudioOk) {
      out.monitorMute = ParseDecimalInt(text);
    }
    if (Read(AudioFlow::kRecording, "AAVolumeScalarControl",
             FillParameter(parameter_, Param::kMonitor), &text) == kAudioOk) {
      out.monitorLevel = ParsePercent(text);
    }
  }
  // The band values come from the profile; the reads only keep the driver's order.
  for (int b = 1; b <= kEqBandCount; ++b) {
    Read(AudioFlow::kPlayback, "EQ_Slider" + std::to_string(b), nullptr, nullptr);
  }
  constexpr std::uint32_t kMagicVoiceFeature = 0x20000;
  // Enable_MAGICVOICE is read only when bit 0x20000 of recording feature word 0 is set; with
  // unread feature words it is never read.
  if ((recordingFeatures_[0] & kMagicVoiceFeature) != 0 &&
      Read(AudioFlow::kRecording, "Enable_MAGICVOICE", nullptr, &text) == kAudioOk) {
    out.magicEnable = ParseDecimalInt(text);
  }
  if (Read(AudioFlow::kRecording, "MagicVoice_Selection", nullptr, &text) == kAudioOk) {
    const std::optional<std::int32_t> selection = ParseDecimalInt(text);
    // The library's selection 0-3 becomes effect 1-4, the inverse of SelectVoiceEffect's write;
    // any other value leaves magicType empty.
    if (selection && *selection >= 0 && *selection <= 3) {
      out.magicType = *selection + 1;
    }
  }
  return out;
}

int CHeadsetAudio::Read(AudioFlow flow, std::string_view name, const PropertyBuffer* parameter,
                        std::string* text) {
  value_.fill(0);
  const int result = library_.PropertyControl(Device(flow), name, &value_, parameter, 0);
  // Text is converted only on success, so a caller's string keeps its earlier content after a
  // failed read.
  if (result == kAudioOk && text != nullptr) {
    *text = PropertyText(value_);
  }
  return result;
}

int CHeadsetAudio::WriteInt(AudioFlow flow, std::string_view name, std::int32_t value) {
  value_.fill(0);
  PutInt32(value_, 0, value);
  return library_.PropertyControl(Device(flow), name, &value_, nullptr, 1);
}

int CHeadsetAudio::WriteLevel(std::string_view name, float value, std::int32_t parameter) {
  value_.fill(0);
  parameter_.fill(0);
  PutFloat(value_, value);
  PutInt32(parameter_, 0, parameter);
  // Always the recording device; word 0 of the parameter buffer carries the caller's value and the
  // rest stays zero.
  return library_.PropertyControl(recording_, name, &value_, &parameter_, 1);
}

void CHeadsetAudio::WriteCurve(const EqBands& bands) {
  WriteInt(AudioFlow::kPlayback, "Enable_EQ_GFX", 1);
  for (int b = 0; b < kEqBandCount; ++b) {
    WriteBand(b, bands[static_cast<std::size_t>(b)]);
  }
}

int CHeadsetAudio::WriteBand(int band, std::int32_t value) {
  // Bands outside 0-9 are refused without a library call; band 0 writes EQ_Slider1.
  if (band < 0 || band >= kEqBandCount) {
    return kAudioBadArgument;
  }
  return WriteInt(AudioFlow::kPlayback, "EQ_Slider" + std::to_string(band + 1), value);
}

} // namespace quorvex::headset
