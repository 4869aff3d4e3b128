#pragma once

// Finds a USB sound card by vendor and product ID through ALSA's proc files:
// <root>/cardN/usbid holds "vvvv:pppp" (hex) for USB cards, <root>/cardN/id the card's
// short name, and the folder's "pcmNp" / "pcmNc" entries its playback and capture
// devices. Tests point `root` at a folder laid out the same way.
//
// Everything read here is outside data: unparsable files count as "not this card".

#include <cstdint>
#include <optional>
#include <string>

namespace quorvex::headset {

struct AlsaCardInfo {
  int index = -1;
  std::string id; // the card's short name; may be empty
  bool playback = false;
  bool capture = false;
};

// The matching card with the lowest number, if any.
std::optional<AlsaCardInfo> FindUsbSoundCard(const std::string& root, std::uint16_t vendorId,
                                             std::uint16_t productId);

// "vvvv:pppp" in hex (either case, a line end allowed after it).
bool ParseUsbId(const std::string& text, std::uint16_t& vendorId, std::uint16_t& productId);

} // namespace quorvex::headset
