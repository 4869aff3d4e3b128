/*
 * Applies the audio tab's colour edits to an AudioLightRecord. sevenColorFlags decides whether a
 * colour lands in the bk fields (background) or the fg fields (foreground). In seven-colour mode
 * every background write also zeroes fgRed through ClearByteAfterBackground; ApplyPickedColour
 * does this only when the background really changed.
 */
#include "headset/AudioColours.h"

#include <algorithm>

namespace quorvex::headset {
namespace {

void SetBackground(documents::AudioLightRecord& record, Rgb colour) {
  record.bkRed = colour.red;
  record.bkGreen = colour.green;
  record.bkBlue = colour.blue;
}

void SetForeground(documents::AudioLightRecord& record, Rgb colour) {
  record.fgRed = colour.red;
  record.fgGreen = colour.green;
  record.fgBlue = colour.blue;
}

// The byte stored right after the background colour.
void ClearByteAfterBackground(documents::AudioLightRecord& record) {
  // Only fgRed is zeroed; fgGreen and fgBlue keep their values.
  record.fgRed = 0;
}

} // namespace

void SetSevenColourMode(documents::AudioLightRecord& record, bool on) {
  record.sevenColorFlags = on ? 1 : 0;
}

void ClearBackground(documents::AudioLightRecord& record) {
  SetBackground(record, {});
}

void ApplyOptionColour(documents::AudioLightRecord& record, Rgb colour) {
  if (record.sevenColorFlags != 0) {
    SetBackground(record, colour);
    ClearByteAfterBackground(record);
  } else {
    SetForeground(record, colour);
  }
}

void ApplyPickedColour(documents::AudioLightRecord& record, Rgb colour) {
  if (record.sevenColorFlags == 0) {
    SetForeground(record, colour);
    return;
  }
  const Rgb before{record.bkRed, record.bkGreen, record.bkBlue};
  SetBackground(record, colour);
  // Picking the colour the background already has leaves fgRed as it is.
  if (before != colour) {
    ClearByteAfterBackground(record);
  }
}

int ParseComponent(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    // Capping after every digit keeps value small however long the text is: "300" goes 3, 30, then
    // 255. "12a" gives 12, and "" or "x5" give 0.
    value = std::min(value * 10 + (c - '0'), 255);
  }
  return value;
}

int ApplyTypedComponent(documents::AudioLightRecord& record, int component, std::string_view text) {
  const int value = ParseComponent(text);
  // An out-of-range component still returns the parsed value but leaves the record untouched.
  if (component < 0 || component > 2) {
    return value;
  }
  const auto byte = static_cast<std::uint8_t>(value);
  const bool seven = record.sevenColorFlags != 0;
  // Row 0 holds the foreground channels and row 1 the background, so component 1 in seven-colour
  // mode writes bkGreen.
  std::uint8_t* const parts[2][3] = {{&record.fgRed, &record.fgGreen, &record.fgBlue},
                                     {&record.bkRed, &record.bkGreen, &record.bkBlue}};
  *parts[seven ? 1 : 0][component] = byte;
  if (seven) {
    ClearByteAfterBackground(record);
  }
  return value;
}

} // namespace quorvex::headset
