#pragma once

// A macro event as files hold it and as the device receives it.
//
//   {"Action": "down" | "up", "Button": 0-255, "Type": 1 | 4 | 5 | 9 | 10, "Delay": "120"}
//
// "Delay" is the pause after the event in milliseconds, written as decimal text; older
// files and a fresh recording may hold an integer. Any "Action" other than "down" counts
// as "up".

#include <json/value.h>

#include <array>
#include <cstdint>

namespace quorvex::macros {

// The 4 bytes of an event in the device's macro memory: delay low byte, delay high
// byte, "Type" with bit 7 set for "down", "Button". The delay is the decimal value of
// "Delay" (leading blanks and a sign accepted, digits up to the first other character,
// none give 0) wrapped to 16 bits. Always succeeds; members of the wrong type count as 0.
std::array<std::uint8_t, 4> ToDeviceEvent(const Json::Value& event);

// The decimal value of "Delay" as read above, without wrapping; texts beyond 32 bits
// saturate. 0 when missing.
std::int64_t MacroEventDelay(const Json::Value& event);

// The event as a save writes it: a copy with "Delay" as the decimal text of its value
// ("0" when missing or empty). Other members are kept as they are.
Json::Value NormalizeMacroEvent(const Json::Value& event);

} // namespace quorvex::macros
