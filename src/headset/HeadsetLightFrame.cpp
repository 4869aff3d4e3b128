/*
 * Turns preview LED colours into the twelve output reports of one frame, and converts light
 * records between the page's layout and the headset's. EncodeHeadsetFrame places each report by
 * the order table and scales each channel by alpha. The record functions translate byte 1 through
 * the caller's mode codes and mirror byte 3 across 0-4.
 */
#include "headset/HeadsetLightFrame.h"

#include <algorithm>

namespace quorvex::headset {
namespace {

// Reports of one frame: zone, block; the blocks 0xAA-0xAC hold LEDs 0-6, 0xAD-0xAF
// LEDs 7-12, of red, green and blue in turn.
struct ReportPlace {
  std::uint8_t zone;
  std::uint8_t block;
};
// Reports go out red first, then green, then blue. Within each colour the order is zone 0x22 first
// half, zone 0x22 second half, then the same two halves for zone 0x44.
constexpr std::array<ReportPlace, kHeadsetFrameReports> kReportOrder = {{
    {0x22, 0xAA},
    {0x22, 0xAD},
    {0x44, 0xAA},
    {0x44, 0xAD},
    {0x22, 0xAB},
    {0x22, 0xAE},
    {0x44, 0xAB},
    {0x44, 0xAE},
    {0x22, 0xAC},
    {0x22, 0xAF},
    {0x44, 0xAC},
    {0x44, 0xAF},
}};
constexpr std::size_t kFirstBlockLeds = 7;

// Value 200 at alpha 128 gives 25600 >> 8 = 100. Value 255 at alpha 255 gives 254, which is capped
// to 247.
std::uint8_t Channel(std::uint8_t value, std::uint8_t alpha) {
  return std::min<std::uint8_t>(static_cast<std::uint8_t>((value * alpha) >> 8),
                                kHeadsetChannelCap);
}

} // namespace

HeadsetFrame EncodeHeadsetFrame(std::span<const documents::LightColourEntry> leds) {
  HeadsetFrame frame{};
  for (std::size_t r = 0; r < kReportOrder.size(); ++r) {
    HeadsetFrameReport& report = frame[r];
    const ReportPlace place = kReportOrder[r];
    report[0] = kHeadsetFrameReportId;
    report[1] = place.zone;
    report[2] = place.block;
    const bool secondHalf = place.block >= 0xAD;
    // For example, block 0xAE is in the second half with channel 1, so report bytes 3-8 get the
    // green of LEDs 7-12.
    const int channel = (place.block - (secondHalf ? 0xAD : 0xAA)); // 0 red, 1 green, 2 blue
    const std::size_t first = secondHalf ? kFirstBlockLeds : 0;
    const std::size_t count = secondHalf ? kHeadsetLedCount - kFirstBlockLeds : kFirstBlockLeds;
    // Stopping at leds.size() leaves the bytes of absent LEDs at the zero the frame started with.
    for (std::size_t i = 0; i < count && first + i < leds.size(); ++i) {
      const documents::LightColourEntry& led = leds[first + i];
      const std::uint8_t value = channel == 0 ? led.red : channel == 1 ? led.green : led.blue;
      report[3 + i] = Channel(value, led.alpha);
    }
  }
  return frame;
}

HeadsetLightRecord DecodeHeadsetLightRecord(const HeadsetLightRecord& read, std::uint8_t profile,
                                            std::span<const std::uint8_t> modeCodes) {
  HeadsetLightRecord record = read;
  record[0] = profile;
  const auto match = std::find(modeCodes.begin(), modeCodes.end(), read[1]);
  if (match != modeCodes.end()) {
    record[1] = static_cast<std::uint8_t>(match - modeCodes.begin());
  }
  // A speed the headset should not hold reads as the slowest.
  record[3] = static_cast<std::uint8_t>(read[3] <= 4 ? 4 - read[3] : 0);
  return record;
}

std::array<std::uint8_t, kHeadsetLightRecordWriteBytes>
EncodeHeadsetLightRecord(const HeadsetLightRecord& record,
                         std::span<const std::uint8_t> modeCodes) {
  std::array<std::uint8_t, kHeadsetLightRecordWriteBytes> bytes{};
  std::copy_n(record.begin(), bytes.size(), bytes.begin());
  // An index past the code list falls back to 0, and an empty list writes 0. So bytes[1] is always
  // a listed code or 0.
  const std::size_t index = record[1] < modeCodes.size() ? record[1] : 0;
  bytes[1] = modeCodes.empty() ? 0 : modeCodes[index];
  // This is the same mirror as on reading: panel speed 3 is written as 1, and anything above 4 is
  // written as 0.
  bytes[3] = static_cast<std::uint8_t>(record[3] <= 4 ? 4 - record[3] : 0);
  return bytes;
}

void ApplyLightInfo(HeadsetLightRecord& record, const documents::LightInfo& info) {
  record[1] = info.selectItem;
  record[2] = info.light;
  record[3] = info.speed;
  record[5] = info.multiColor;
  record[6] = info.red;
  record[7] = info.green;
  record[8] = info.blue;
}

} // namespace quorvex::headset
