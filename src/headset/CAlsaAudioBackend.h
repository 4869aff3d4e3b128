#pragma once

// The audio backend on Linux: the headset's USB sound card through alsa-lib's simple
// mixer, plus a per-card store for what the card's Linux driver cannot do.
//
// Reaching the hardware (recording device):
//   "MuteControl", "VolumeScalarControl", "VolumeControl" (dB)
//       -> the capture switch / volume of the microphone element ("Mic", "Headset",
//          "Microphone", "Capture", else the first element with a capture volume);
//   "AAMuteControl", "AAVolumeScalarControl", "AAVolumeControl" (dB), "GetAAMaxVol"
//       -> the playback switch / volume of the sidetone element ("Sidetone",
//          "Mic", "Mic Monitor", "Monitor"); a card without one fails these calls.
// Mute reads and writes 1 for "switch off". Scalars are linear over the control's raw
// range, written rounded to the nearest step; a level reads back exactly as written
// while the control still holds the step it was set to.
//
// Kept by the application (CAudioPropertyStore, one file per card under the user's
// config folder): the equaliser ("Enable_EQ_GFX", "EQ_Slider1".."EQ_Slider10"),
// "Enable_RFX_GFX", "RFX_ENVIRONMENT", "RFX_ROOMSIZE", "VirtualSurroundEffectControl"
// (playback) and "Enable_MAGICVOICE", "MagicVoice_Selection", "Enable_MICECHO",
// "Enable_ENC_LFX" (recording). Such a property reads kAudioNoValue until written.
// "GetSupportFeature" reads a fixed feature text (recording: voice changer offered).
//
// Devices: one playback device (kind 1) when the card has a playback PCM, one recording
// device (kind 2) when it has a capture PCM, both active.
//
// Thread safety: none (see IAudioBackend). Calls block for as long as alsa-lib does.

#include "headset/AlsaCardFinder.h"
#include "headset/CAudioPropertyStore.h"
#include "headset/IAudioBackend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorvex::headset {

struct AlsaBackendOptions {
  std::uint16_t vendorId = 0x0C76;
  std::uint16_t productId = 0x1630;
  // Where the cards are listed.
  std::string procRoot = "/proc/asound";
  // The ALSA control device of card N ("%d" replaced by N).
  std::string deviceFormat = "hw:%d";
  // Non-empty: alsa-lib configuration text used instead of the system's to open the
  // control device (lets tests use software controls).
  std::string alsaConfig;
  // Folder of the per-card store; empty: the user's config folder + "/audio".
  std::string storeFolder;
};

class CAlsaAudioBackend final : public IAudioBackend {
public:
  explicit CAlsaAudioBackend(AlsaBackendOptions options = {});
  ~CAlsaAudioBackend() override;
  CAlsaAudioBackend(const CAlsaAudioBackend&) = delete;
  CAlsaAudioBackend& operator=(const CAlsaAudioBackend&) = delete;

  bool Present() override;
  int Init() override;
  std::vector<AudioDeviceDescriptor> Devices(AudioFlow flow) override;
  int Read(const AudioDeviceDescriptor& device, std::string_view property,
           const AudioParameter& parameter, std::string& text) override;
  int Write(const AudioDeviceDescriptor& device, std::string_view property, const AudioValue& value,
            const AudioParameter& parameter) override;

  // The store file of the card found last (empty before).
  const std::string& StorePath() const { return store_.Path(); }

private:
  struct Mixer;
  std::optional<AudioFlow> FlowOf(const AudioDeviceDescriptor& device) const;

  AlsaBackendOptions options_;
  std::optional<AlsaCardInfo> card_;
  std::unique_ptr<Mixer> mixer_;
  CAudioPropertyStore store_;
};

} // namespace quorvex::headset
