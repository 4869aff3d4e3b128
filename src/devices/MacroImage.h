#pragma once

// The macro memory of keyboards and mice: the device form of a macro event and the
// image the pages write with the macro command.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <json/value.h>

namespace quorvex::devices {

// The device form of a macro event: delay (16-bit, little-endian), "Type" with bit 7
// set for "down", "Button".
std::array<std::uint8_t, 4> EncodeDeviceMacroEvent(const Json::Value& event);
using DeviceMacroEvents = std::vector<std::array<std::uint8_t, 4>>;
// 16 + 6 per macro + 4 per event.
std::size_t DeviceMacroImageSize(const std::vector<DeviceMacroEvents>& macros);
// The macro memory image: header 0x55AA, total size, count, reserved, offsets, blocks.
// Empty when the image would not fit its 16-bit size field.
std::vector<std::uint8_t> BuildDeviceMacroImage(const std::vector<DeviceMacroEvents>& macros);

} // namespace quorvex::devices
