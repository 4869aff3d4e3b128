/*
 * Reads and normalizes the "Delay" of macro events. A text delay is parsed as saturating decimal
 * text and a numeric one goes through the JSON helper. NormalizeMacroEvent writes the result back
 * as decimal text, and device bytes come from the shared device encoder.
 */
#include "macros/MacroEvent.h"

#include "devices/MacroImage.h"
#include "documents/JsonHelpers.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

namespace quorvex::macros {
namespace {

// Cap for parsed delays: digits stop accumulating once the value passes the 32-bit signed maximum,
// so "99999999999" yields 2147483647 and the int64 never overflows.
constexpr std::int64_t kDelayLimit = std::numeric_limits<std::int32_t>::max();

std::int64_t ParseDecimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kDelayLimit) {
      value = kDelayLimit;
      break;
    }
  }
  // The sign is applied after saturation, so "-99999999999" gives -2147483647 and "-" alone gives
  // 0.
  return negative ? -value : value;
}

} // namespace

std::array<std::uint8_t, 4> ToDeviceEvent(const Json::Value& event) {
  // The pages build their macro images from the same encoder, so the bytes a key
  // sends and the bytes a macro list shows can never differ.
  return devices::EncodeDeviceMacroEvent(event);
}

std::int64_t MacroEventDelay(const Json::Value& event) {
  const Json::Value* delay = documents::JsonMember(event, "Delay");
  if (delay == nullptr) {
    return 0;
  }
  if (delay->isString()) {
    return ParseDecimal(delay->asString());
  }
  return documents::JsonToInt(delay);
}

Json::Value NormalizeMacroEvent(const Json::Value& event) {
  Json::Value normal = event.isObject() ? event : Json::Value(Json::objectValue);
  normal["Delay"] = std::to_string(MacroEventDelay(event));
  return normal;
}

} // namespace quorvex::macros
