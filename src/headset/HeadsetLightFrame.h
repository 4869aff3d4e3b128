#pragma once

// The headset's lights on the wire: the frame of short output reports the page sends
// for every preview frame, and the device light record it reads and writes in the
// headset's memory.
//
// Frame: twelve 17-byte output reports, report ID 0xFF; byte 1 the zone (0x22, 0x44:
// both get the same values), byte 2 the block (red, green, blue of LEDs 0-6 and of
// LEDs 7-12), then the block's values. A value is channel × alpha / 256, capped at 247
// (the headset takes higher values as control bytes).
//
// Light record: 26 bytes per profile, profile q at q × 64 (the same place for reading
// and writing). The page keeps byte 1 as the lighting panel's effect index and byte 3
// as the panel's speed; on the headset byte 1 is the device's effect code and byte 3
// counts the other way (4 − speed). Only the first 21 bytes are written.

#include "documents/Records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvex::headset {

inline constexpr std::size_t kHeadsetLedCount = 13;
inline constexpr std::size_t kHeadsetFrameReportBytes = 17;
inline constexpr std::size_t kHeadsetFrameReports = 12;
inline constexpr std::uint8_t kHeadsetFrameReportId = 0xFF;
inline constexpr std::uint8_t kHeadsetChannelCap = 247;

using HeadsetFrameReport = std::array<std::uint8_t, kHeadsetFrameReportBytes>;
using HeadsetFrame = std::array<HeadsetFrameReport, kHeadsetFrameReports>;
static_assert(sizeof(HeadsetFrameReport) == 17);

// The frame of LEDs 0-12 (missing LEDs are dark; LEDs beyond 12 are not sent).
HeadsetFrame EncodeHeadsetFrame(std::span<const documents::LightColourEntry> leds);

inline constexpr std::size_t kHeadsetLightRecordBytes = 26;
inline constexpr std::size_t kHeadsetLightRecordWriteBytes = 21;
inline constexpr std::uint16_t kHeadsetLightRecordStride = 64;
using HeadsetLightRecord = std::array<std::uint8_t, kHeadsetLightRecordBytes>;

// The address of profile `profile`'s light record.
constexpr std::uint16_t HeadsetLightRecordAddress(int profile) {
  return static_cast<std::uint16_t>((profile & 0xFF) * kHeadsetLightRecordStride);
}

// A record as read: byte 0 becomes `profile`, byte 1 the position of its effect code in
// `modeCodes` (kept when no code matches), byte 3 the panel's speed.
HeadsetLightRecord DecodeHeadsetLightRecord(const HeadsetLightRecord& read, std::uint8_t profile,
                                            std::span<const std::uint8_t> modeCodes);
// The 21 bytes written: byte 1 the device code of the effect index (an index outside
// `modeCodes` counts as 0), byte 3 the device's speed.
std::array<std::uint8_t, kHeadsetLightRecordWriteBytes>
EncodeHeadsetLightRecord(const HeadsetLightRecord& record, std::span<const std::uint8_t> modeCodes);
// Bytes 1, 2, 3, 5, 6, 7, 8 from the lighting state.
void ApplyLightInfo(HeadsetLightRecord& record, const documents::LightInfo& info);

} // namespace quorvex::headset
