/*
 * Turns JSON macro events into 4-byte device records and packs lists of them into one
 * little-endian image. The image has a 16-byte header, then a 2-byte offset for each macro, then
 * each macro's block. A block holds a 2-byte event count, two zero bytes and its records.
 */
#include "devices/MacroImage.h"

#include "documents/JsonHelpers.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorvex::devices {
namespace {

// "Delay" is decimal text (leading blanks and a sign allowed, digits up to the first
// other character); older files hold an integer. Both wrap to 16 bits.
std::uint16_t ParseDelay(const Json::Value* delay) {
  if (delay == nullptr) {
    return 0;
  }
  if (!delay->isString()) {
    return static_cast<std::uint16_t>(documents::JsonToInt(delay) & 0xFFFF);
  }
  const std::string text = delay->asString();
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    // Masking at every digit keeps the value in 16 bits, so "70000" yields 70000 & 0xFFFF = 4464.
    value = (value * 10 + static_cast<std::uint32_t>(text[i] - '0')) & 0xFFFF;
  }
  if (negative) {
    // Negation wraps as in 16-bit two's complement: "-1" gives 0xFFFF.
    value = (0x10000 - value) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(value);
}

void PutU16(std::vector<std::uint8_t>& image, std::size_t at, std::size_t value) {
  image[at] = static_cast<std::uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

} // namespace

std::array<std::uint8_t, 4> EncodeDeviceMacroEvent(const Json::Value& event) {
  const std::uint16_t delay = ParseDelay(documents::JsonMember(event, "Delay"));
  const bool down = documents::JsonToText(documents::JsonMember(event, "Action")) == "down";
  // Type keeps only 7 bits, leaving bit 7 for the down flag.
  const int type = documents::JsonIntMember(event, "Type") & 0x7F;
  return {static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>(delay >> 8),
          static_cast<std::uint8_t>(type | (down ? 0x80 : 0)),
          documents::JsonByteMember(event, "Button")};
}

std::size_t DeviceMacroImageSize(const std::vector<DeviceMacroEvents>& macros) {
  // Each macro costs 2 bytes of offset plus 4 bytes of block header.
  std::size_t total = 16 + 6 * macros.size();
  for (const DeviceMacroEvents& events : macros) {
    total += 4 * events.size();
  }
  return total;
}

std::vector<std::uint8_t> BuildDeviceMacroImage(const std::vector<DeviceMacroEvents>& macros) {
  const std::size_t total = DeviceMacroImageSize(macros);
  // The size must fit the 16-bit field written at byte 2.
  if (total > 0xFFFF) {
    return {};
  }
  std::vector<std::uint8_t> image(total, 0);
  PutU16(image, 0, 0x55AA);
  PutU16(image, 2, total);
  PutU16(image, 4, macros.size());
  // The first block follows the offset table; with two macros it starts at 20.
  std::size_t block = 16 + 2 * macros.size();
  for (std::size_t i = 0; i < macros.size(); ++i) {
    PutU16(image, 16 + 2 * i, block);
    PutU16(image, block, macros[i].size());
    std::size_t at = block + 4;
    for (const auto& event : macros[i]) {
      std::copy(event.begin(), event.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
      at += 4;
    }
    // The next block starts directly after this macro's last record.
    block = at;
  }
  return image;
}

} // namespace quorvex::devices
