/*
 * Maps the headset page's property calls onto one USB sound card. Present finds the card under
 * procRoot and opens its per-card JSON store. Init opens an alsa-lib simple mixer on the card's
 * control device and picks a microphone element and a sidetone element. Read and Write then send
 * each property either to that store or to the mixer through Side. The mixer is dropped whenever
 * Present finds the card gone or renumbered, so Init must run again after such a Present before
 * hardware properties work.
 */
#include "headset/CAlsaAudioBackend.h"

#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace quorvex::headset {
namespace {

// Playback properties answered from the store rather than the mixer; IsKept scans this list by
// exact name.
constexpr std::string_view kKeptPlayback[] = {
    "Enable_EQ_GFX",   "EQ_Slider1",   "EQ_Slider2",
    "EQ_Slider3",      "EQ_Slider4",   "EQ_Slider5",
    "EQ_Slider6",      "EQ_Slider7",   "EQ_Slider8",
    "EQ_Slider9",      "EQ_Slider10",  "Enable_RFX_GFX",
    "RFX_ENVIRONMENT", "RFX_ROOMSIZE", "VirtualSurroundEffectControl"};
// Recording properties answered from the store; every other recording property goes to the mixer
// or is rejected.
constexpr std::string_view kKeptRecording[] = {"Enable_MAGICVOICE", "MagicVoice_Selection",
                                               "Enable_MICECHO", "Enable_ENC_LFX"};

// Feature words as the page reads them (fields 0, 4 and 6); 0x20000 in the recording
// device's first word offers the voice changer, which the store keeps.
constexpr const char* kRecordingFeatures = "131072,0,0,0,0,0,0";
// Read returns this text unchanged for the playback device.
constexpr const char* kPlaybackFeatures = "0,0,0,0,0,0,0";

// Tried in order: the first element with a capture volume or capture switch wins, before
// FindElements falls back to any element with a capture volume.
constexpr const char* kMicNames[] = {"Mic", "Headset", "Microphone", "Capture"};
// Tried in order for a playback volume or switch, with no fallback, so a card with none of these
// names gets no sidetone element.
constexpr const char* kSidetoneNames[] = {"Sidetone", "Mic", "Mic Monitor", "Monitor"};

// Reads come from this one channel only, while writes use the _all calls that set every channel,
// so an unbalanced control reads as its front-left side.
constexpr snd_mixer_selem_channel_id_t kFirstChannel = SND_MIXER_SCHN_FRONT_LEFT;

// Linear search by exact, case-sensitive name in the flow's list; any flow other than playback
// uses the recording list.
bool IsKept(AudioFlow flow, std::string_view name) {
  if (flow == AudioFlow::kPlayback) {
    for (std::string_view n : kKeptPlayback) {
      if (n == name) {
        return true;
      }
    }
    return false;
  }
  for (std::string_view n : kKeptRecording) {
    if (n == name) {
      return true;
    }
  }
  return false;
}

// The format must consume exactly one double; output longer than 63 characters is cut off.
std::string FormatReal(double v, const char* format) {
  char text[64];
  std::snprintf(text, sizeof(text), format, v);
  return text;
}

// The card's store file name: only letters, digits, '-' and '_' (the card's id comes
// from outside).
std::string StoreFileName(const AlsaBackendOptions& options, const std::string& cardId) {
  // Lower-case four-digit hex ids: vendor 0x1 and product 0x2a give "0001-002a". At most 32
  // characters of the card id follow, with every other character turned to '_', so id "My Card!"
  // gives "0001-002a-My_Card_.json".
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "%04x-%04x", options.vendorId, options.productId);
  std::string name = prefix;
  if (!cardId.empty()) {
    name += '-';
    for (char c : cardId.substr(0, 32)) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
      name += plain ? c : '_';
    }
  }
  return name + ".json";
}

// Looks up the simple element of this name with index 0; null when the card has none.
snd_mixer_elem_t* FindElement(snd_mixer_t* mixer, const char* name) {
  snd_mixer_selem_id_t* sid = nullptr;
  snd_mixer_selem_id_alloca(&sid);
  snd_mixer_selem_id_set_index(sid, 0);
  snd_mixer_selem_id_set_name(sid, name);
  return snd_mixer_find_selem(mixer, sid);
}

// One direction of a simple mixer element: volume and switch calls of capture or
// playback.
struct Side {
  // Not owned: it belongs to the mixer handle it came from, so a Side is only built and used
  // inside one Read or Write call.
  snd_mixer_elem_t* elem;
  // True selects the capture calls (microphone), false the playback calls (sidetone).
  bool capture;

  bool HasVolume() const {
    return capture ? snd_mixer_selem_has_capture_volume(elem)
                   : snd_mixer_selem_has_playback_volume(elem);
  }
  bool HasSwitch() const {
    return capture ? snd_mixer_selem_has_capture_switch(elem)
                   : snd_mixer_selem_has_playback_switch(elem);
  }
  int Range(long& min, long& max) const {
    return capture ? snd_mixer_selem_get_capture_volume_range(elem, &min, &max)
                   : snd_mixer_selem_get_playback_volume_range(elem, &min, &max);
  }
  int GetVolume(long& v) const {
    return capture ? snd_mixer_selem_get_capture_volume(elem, kFirstChannel, &v)
                   : snd_mixer_selem_get_playback_volume(elem, kFirstChannel, &v);
  }
  int SetVolume(long v) const {
    return capture ? snd_mixer_selem_set_capture_volume_all(elem, v)
                   : snd_mixer_selem_set_playback_volume_all(elem, v);
  }
  int GetSwitch(int& v) const {
    return capture ? snd_mixer_selem_get_capture_switch(elem, kFirstChannel, &v)
                   : snd_mixer_selem_get_playback_switch(elem, kFirstChannel, &v);
  }
  int SetSwitch(int v) const {
    return capture ? snd_mixer_selem_set_capture_switch_all(elem, v)
                   : snd_mixer_selem_set_playback_switch_all(elem, v);
  }
  // dB values are in hundredths of a decibel, as alsa-lib reports them; every call returns
  // alsa-lib's negative error code on failure.
  int DbRange(long& min, long& max) const {
    return capture ? snd_mixer_selem_get_capture_dB_range(elem, &min, &max)
                   : snd_mixer_selem_get_playback_dB_range(elem, &min, &max);
  }
  int GetDb(long& v) const {
    return capture ? snd_mixer_selem_get_capture_dB(elem, kFirstChannel, &v)
                   : snd_mixer_selem_get_playback_dB(elem, kFirstChannel, &v);
  }
  int SetDb(long v) const {
    return capture ? snd_mixer_selem_set_capture_dB_all(elem, v, 0)
                   : snd_mixer_selem_set_playback_dB_all(elem, v, 0);
  }
};

// alsa-lib reports its errors on stderr by default; ours go to the debug output.
void AlsaErrorToDebug(const char* file, int line, const char* function, int err, const char* fmt,
                      ...) {
  // The message is formatted into 512 bytes, with longer ones cut, and a non-zero err is appended
  // with alsa-lib's text for it.
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  platform::DebugPrintf("ALSA lib %s:%d:(%s) %s%s%s", file, line, function, text,
                        err != 0 ? ": " : "", err != 0 ? snd_strerror(err) : "");
}

} // namespace

// Owns the mixer handle and the two elements chosen on it; the elements are valid only while
// handle stays open.
struct CAlsaAudioBackend::Mixer {
  snd_mixer_t* handle = nullptr;
  snd_mixer_elem_t* mic = nullptr;
  snd_mixer_elem_t* sidetone = nullptr;

  ~Mixer() {
    if (handle != nullptr) {
      snd_mixer_close(handle);
    }
  }

  // Returns null on any failure; the partly set up handle is then closed by the destructor as the
  // local unique_ptr goes away. On success both element pointers have already been chosen.
  static std::unique_ptr<Mixer> Open(const std::string& device, const std::string& configText) {
    auto mixer = std::make_unique<Mixer>();
    if (snd_mixer_open(&mixer->handle, 0) < 0) {
      // Cleared so the destructor, which runs as this return drops mixer, never closes a handle
      // that failed to open.
      mixer->handle = nullptr;
      return nullptr;
    }
    int err = 0;
    // Empty configuration text attaches by device name through the system configuration; otherwise
    // the control device is opened from the given text.
    if (configText.empty()) {
      err = snd_mixer_attach(mixer->handle, device.c_str());
    } else {
      err = AttachWithConfig(mixer->handle, device, configText);
    }
    // Element registration and loading must follow the attach, in this order, before any simple
    // element can be found.
    if (err < 0 || snd_mixer_selem_register(mixer->handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer->handle) < 0) {
      platform::DebugPrintf("headset audio: cannot open mixer %s: %s", device.c_str(),
                            snd_strerror(err));
      return nullptr;
    }
    mixer->FindElements();
    return mixer;
  }

  // Parses text into a fresh config tree, opens the control device against that tree, wraps it in
  // an hctl and hands that to the mixer. Returns the first negative error met; the tree is deleted
  // right after the open, whether it succeeded or failed.
  static int AttachWithConfig(snd_mixer_t* handle, const std::string& device,
                              const std::string& text) {
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;
    int err = snd_config_top(&top);
    if (err < 0) {
      return err;
    }
    err = snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size()));
    if (err >= 0) {
      err = snd_config_load(top, input);
      snd_input_close(input);
    }
    snd_ctl_t* ctl = nullptr;
    if (err >= 0) {
      err = snd_ctl_open_lconf(&ctl, device.c_str(), 0, top);
    }
    snd_config_delete(top);
    if (err < 0) {
      return err;
    }
    snd_hctl_t* hctl = nullptr;
    // Once an hctl has been made, the ctl belongs to it, so only this failure path closes ctl
    // directly.
    err = snd_hctl_open_ctl(&hctl, ctl);
    if (err < 0) {
      snd_ctl_close(ctl);
      return err;
    }
    return snd_mixer_attach_hctl(handle, hctl); // owns hctl from here, also on failure
  }

  // Either element may stay null, and Read and Write then report that control as unsupported.
  void FindElements() {
    for (const char* name : kMicNames) {
      snd_mixer_elem_t* e = FindElement(handle, name);
      if (e != nullptr &&
          (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e))) {
        mic = e;
        break;
      }
    }
    // The loop condition stops at the first match, so the earliest capture-volume element in mixer
    // order wins.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); mic == nullptr && e != nullptr;
         e = snd_mixer_elem_next(e)) {
      if (snd_mixer_selem_has_capture_volume(e)) {
        mic = e;
      }
    }
    // Only named candidates: a generic playback element would be the speakers.
    for (const char* name : kSidetoneNames) {
      snd_mixer_elem_t* e = FindElement(handle, name);
      if (e != nullptr &&
          (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e))) {
        sidetone = e;
        break;
      }
    }
  }

  // Picks up changes other programs made since the last call.
  void Refresh() { snd_mixer_handle_events(handle); }
};

// The error handler is process-wide, so call_once installs it a single time however many backends
// are made.
CAlsaAudioBackend::CAlsaAudioBackend(AlsaBackendOptions options) : options_(std::move(options)) {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToDebug); });
}

CAlsaAudioBackend::~CAlsaAudioBackend() = default;

// Rescans on every call. With no card it drops card_ and mixer_ and returns false; a different
// card index drops only the mixer. The store is reopened only when the computed path changes, so a
// repeated call keeps the in-memory document.
bool CAlsaAudioBackend::Present() {
  std::optional<AlsaCardInfo> card =
      FindUsbSoundCard(options_.procRoot, options_.vendorId, options_.productId);
  if (!card) {
    card_.reset();
    mixer_.reset();
    return false;
  }
  if (!card_ || card_->index != card->index) {
    mixer_.reset();
  }
  card_ = card;
  const std::string folder =
      options_.storeFolder.empty() ? platform::UserConfigRoot() + "/audio" : options_.storeFolder;
  // The path changes with the card id or the store folder; a card id going from "Headset" to
  // "Headset_1" switches to another file.
  const std::string path = folder + "/" + StoreFileName(options_, card_->id);
  if (path != store_.Path()) {
    store_.Open(path);
  }
  return true;
}

// Always drops the previous mixer first, so after a failed Init, hardware properties read
// kAudioDeviceError.
int CAlsaAudioBackend::Init() {
  mixer_.reset();
  if (!card_) {
    return kAudioNotLoaded;
  }
  // Only the first "%d" is replaced: with card index 2, "hw:%d" becomes "hw:2"; a format without
  // "%d" is used as it is.
  const std::size_t at = options_.deviceFormat.find("%d");
  std::string name = options_.deviceFormat;
  if (at != std::string::npos) {
    name.replace(at, 2, std::to_string(card_->index));
  }
  mixer_ = Mixer::Open(name, options_.alsaConfig);
  return mixer_ != nullptr ? kAudioOk : kAudioDeviceError;
}

// At most one descriptor per flow, and only when the card has a PCM in that direction.
std::vector<AudioDeviceDescriptor> CAlsaAudioBackend::Devices(AudioFlow flow) {
  if (!card_) {
    return {};
  }
  const bool has = flow == AudioFlow::kPlayback ? card_->playback : card_->capture;
  if (!has) {
    return {};
  }
  // Identity is card index * 2 plus the flow value, matching FlowOf's index*2 for the speaker and
  // index*2+1 for the microphone, so card 3 gives 6 and 7.
  const auto f = static_cast<std::int32_t>(flow);
  return {AudioDeviceDescriptor{card_->index * 2 + f,
                                flow == AudioFlow::kPlayback ? kKindSpeaker : kKindMicrophone,
                                card_->index, 1}};
}

std::optional<AudioFlow> CAlsaAudioBackend::FlowOf(const AudioDeviceDescriptor& device) const {
  // A descriptor of another card (say, from before the headset was plugged in again)
  // addresses nothing.
  if (!card_ || device.context != card_->index) {
    return std::nullopt;
  }
  // Identity and kind must agree: a speaker kind carrying the microphone's identity addresses
  // nothing.
  if (device.identity == card_->index * 2 && device.kind == kKindSpeaker) {
    return AudioFlow::kPlayback;
  }
  if (device.identity == card_->index * 2 + 1 && device.kind == kKindMicrophone) {
    return AudioFlow::kRecording;
  }
  return std::nullopt;
}

// Checks in order: device, fixed feature text, store-kept names, then mixer properties, which
// exist only on the recording device. "AA" names and GetAAMaxVol use the sidetone's playback side,
// the rest the microphone's capture side. text is set only when the result is kAudioOk.
int CAlsaAudioBackend::Read(const AudioDeviceDescriptor& device, std::string_view property,
                            const AudioParameter& /*parameter*/, std::string& text) {
  const std::optional<AudioFlow> flow = FlowOf(device);
  if (!flow) {
    return kAudioBadArgument;
  }
  if (property == "GetSupportFeature") {
    text = *flow == AudioFlow::kRecording ? kRecordingFeatures : kPlaybackFeatures;
    return kAudioOk;
  }
  if (IsKept(*flow, property)) {
    const std::optional<std::int32_t> value = store_.Get(*flow, property);
    if (!value) {
      return kAudioNoValue;
    }
    text = std::to_string(*value);
    return kAudioOk;
  }
  if (*flow != AudioFlow::kRecording) {
    return kAudioUnsupported;
  }
  // GetAAMaxVol begins with "Ge", so it keeps its full name as base and passes by its own check
  // below.
  const bool monitor = property.substr(0, 2) == "AA" || property == "GetAAMaxVol";
  const std::string_view base = property.substr(0, 2) == "AA" ? property.substr(2) : property;
  if (base != "MuteControl" && base != "VolumeScalarControl" && base != "VolumeControl" &&
      property != "GetAAMaxVol") {
    return kAudioUnsupported;
  }
  if (mixer_ == nullptr) {
    return kAudioDeviceError;
  }
  snd_mixer_elem_t* elem = monitor ? mixer_->sidetone : mixer_->mic;
  if (elem == nullptr) {
    return kAudioUnsupported;
  }
  // Done only after the argument checks, so a rejected call never touches the sound system.
  mixer_->Refresh();
  const Side side{elem, !monitor};
  if (property == "GetAAMaxVol") {
    long min = 0;
    long max = 0;
    if (!side.HasVolume()) {
      return kAudioUnsupported;
    }
    // Prefers the dB maximum in hundredths, so max 1200 reads "12.00". Without a dB range it falls
    // back to the raw maximum as an integer, e.g. "31".
    if (side.DbRange(min, max) == 0) {
      text = FormatReal(static_cast<double>(max) / 100.0, "%.2f");
    } else if (side.Range(min, max) == 0) {
      text = std::to_string(max);
    } else {
      return kAudioDeviceError;
    }
    return kAudioOk;
  }
  if (base == "MuteControl") {
    int on = 0;
    if (!side.HasSwitch()) {
      return kAudioUnsupported;
    }
    if (side.GetSwitch(on) < 0) {
      return kAudioDeviceError;
    }
    // A switch that is on lets sound through, so it reads "0" (not muted); off reads "1".
    text = on != 0 ? "0" : "1";
    return kAudioOk;
  }
  if (!side.HasVolume()) {
    return kAudioUnsupported;
  }
  if (base == "VolumeControl") {
    long min = 0;
    long max = 0;
    long db = 0;
    // A control without a dB mapping counts as unsupported rather than as a device error.
    if (side.DbRange(min, max) < 0 || side.GetDb(db) < 0) {
      return kAudioUnsupported;
    }
    // -650 hundredths reads "-6.50".
    text = FormatReal(static_cast<double>(db) / 100.0, "%.2f");
    return kAudioOk;
  }
  long min = 0;
  long max = 0;
  long raw = 0;
  // max <= min would divide by zero below, so such a range fails first.
  if (side.Range(min, max) < 0 || max <= min || side.GetVolume(raw) < 0) {
    return kAudioDeviceError;
  }
  const std::string key =
      std::string(monitor ? "recording/AA" : "recording/") + "VolumeScalarControl";
  // The remembered scalar is used only while the control still holds the raw step it was written
  // at. With range 0..31, 0.5 written as raw 16 reads back 0.5 rather than 16/31 = 0.516, until
  // something moves the control to another step.
  const std::optional<double> remembered = store_.Level(key, raw);
  const double scalar =
      remembered ? *remembered : static_cast<double>(raw - min) / static_cast<double>(max - min);
  text = FormatReal(scalar, "%.6f");
  return kAudioOk;
}

// Routes calls as Read does. Kept properties take integers only and succeed even when the store
// file cannot be written. Mute takes an integer and the two volumes a finite float; GetAAMaxVol
// cannot be written and is unsupported.
int CAlsaAudioBackend::Write(const AudioDeviceDescriptor& device, std::string_view property,
                             const AudioValue& value, const AudioParameter& /*parameter*/) {
  const std::optional<AudioFlow> flow = FlowOf(device);
  if (!flow) {
    return kAudioBadArgument;
  }
  if (IsKept(*flow, property)) {
    if (value.isFloat) {
      return kAudioBadArgument;
    }
    if (!store_.Set(*flow, property, value.integer)) {
      // Kept for this session; the next successful write saves it.
      platform::DebugPrintf("headset audio: cannot save %s", store_.Path().c_str());
    }
    return kAudioOk;
  }
  if (*flow != AudioFlow::kRecording) {
    return kAudioUnsupported;
  }
  const bool monitor = property.substr(0, 2) == "AA";
  const std::string_view base = monitor ? property.substr(2) : property;
  if (base != "MuteControl" && base != "VolumeScalarControl" && base != "VolumeControl") {
    return kAudioUnsupported;
  }
  if (mixer_ == nullptr) {
    return kAudioDeviceError;
  }
  snd_mixer_elem_t* elem = monitor ? mixer_->sidetone : mixer_->mic;
  if (elem == nullptr) {
    return kAudioUnsupported;
  }
  mixer_->Refresh();
  const Side side{elem, !monitor};
  if (base == "MuteControl") {
    if (value.isFloat || !side.HasSwitch()) {
      return kAudioUnsupported;
    }
    // Non-zero means mute, so it turns the switch off (0), matching Read's inverted text.
    return side.SetSwitch(value.integer != 0 ? 0 : 1) < 0 ? kAudioDeviceError : kAudioOk;
  }
  if (!value.isFloat || !std::isfinite(value.real)) {
    return kAudioBadArgument;
  }
  if (!side.HasVolume()) {
    return kAudioUnsupported;
  }
  if (base == "VolumeControl") {
    long min = 0;
    long max = 0;
    if (side.DbRange(min, max) < 0) {
      return kAudioUnsupported;
    }
    // Decibels become hundredths clamped into the control's dB range: with range -3000..0, -6.5
    // gives -650 and 5.0 gives 0.
    const double centi = std::clamp(static_cast<double>(value.real) * 100.0,
                                    static_cast<double>(min), static_cast<double>(max));
    return side.SetDb(std::lround(centi)) < 0 ? kAudioDeviceError : kAudioOk;
  }
  long min = 0;
  long max = 0;
  if (side.Range(min, max) < 0 || max <= min) {
    return kAudioDeviceError;
  }
  // Out-of-range scalars are clamped, not rejected, so 1.7 sets the top step. With range 0..31,
  // 0.5 gives raw 0 + lround(15.5) = 16.
  const double scalar = std::clamp(static_cast<double>(value.real), 0.0, 1.0);
  const long raw = min + std::lround(scalar * static_cast<double>(max - min));
  if (side.SetVolume(raw) < 0) {
    return kAudioDeviceError;
  }
  const std::string key =
      std::string(monitor ? "recording/AA" : "recording/") + "VolumeScalarControl";
  // Stored only after the hardware took the step, so the remembered raw matches the control; this
  // call's save result is not checked.
  store_.SetLevel(key, raw, scalar);
  return kAudioOk;
}

} // namespace quorvex::headset
