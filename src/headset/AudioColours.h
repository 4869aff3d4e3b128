#pragma once

// The changes the audio tab's controls make to a keyboard page's audio colours
// (background and foreground colour, seven-colour mode), as pure operations on the
// page's "AudioLightInfo" record. The caller reads the record from the page's profile,
// applies one change, writes it back, saves the profile and refreshes the panels.
//
// In seven-colour mode a colour goes to the background and the byte stored right
// after the background colour is cleared; stored profiles and the keyboard expect
// that byte to be 0 once a seven-colour background was chosen.

#include "documents/Records.h"

#include <cstdint>
#include <string_view>

namespace quorvex::headset {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "deng_7audiocolor_check" (on) and "audio_BkColor_check" / "audio_FgColor_check" (off).
void SetSevenColourMode(documents::AudioLightRecord& record, bool on);
// "Close_bkColor_btn": the background becomes black.
void ClearBackground(documents::AudioLightRecord& record);
// "audiocolor_option_<n>": the option's colour goes to the background (seven-colour
// mode, clearing the byte after it) or to the foreground.
void ApplyOptionColour(documents::AudioLightRecord& record, Rgb colour);
// A colour from the picker: the same, but the byte after the background is cleared only
// when the background actually changed.
void ApplyPickedColour(documents::AudioLightRecord& record, Rgb colour);
// A component typed into the red (0), green (1) or blue (2) edit. Returns the value
// taken (see ParseComponent).
int ApplyTypedComponent(documents::AudioLightRecord& record, int component, std::string_view text);

// The value of a typed colour component: leading decimal digits, limited to 255; an
// empty edit or one that does not start with a digit counts as 0.
int ParseComponent(std::string_view text);

} // namespace quorvex::headset
