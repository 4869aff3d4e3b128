#pragma once

// CAudioRecordUI ("AudioRecord"): a label that shows the last 500 sound levels of the
// capture program as a bar graph. The front end fills the rectangle with the
// background colour and draws GetBars() one pixel wide in GetBarColor().

#include "ui/Label.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvex::panels {

inline constexpr int kAudioRecordLevels = 500;
inline constexpr int kAudioRecordFullScale = 8192;

class CAudioRecordUI : public ui::CLabelUI {
public:
  struct Bar {
    int x = 0;
    int top = 0;    // first pixel row of the bar
    int bottom = 0; // last pixel row (the bottom edge less one pixel)
    friend bool operator==(const Bar&, const Bar&) = default;
  };

  std::string_view GetClass() const override;
  bool SetAttribute(std::string_view name, std::string_view value) override;

  // Up to 500 levels; the rest become 0. Levels outside 0 to 8192 (they come from
  // another program) are drawn at the nearest edge so no bar leaves the control.
  void SetLevels(std::span<const std::int32_t> levels);
  // The same from a block of little-endian 32-bit values as the capture program sends.
  void SetLevelBytes(std::span<const std::uint8_t> bytes);
  const std::array<std::int32_t, kAudioRecordLevels>& GetLevels() const { return levels_; }

  // Level i at x = left + 2i while 2i is less than the width, from
  // top + height - height * level / 8192 down to bottom - 1.
  std::vector<Bar> GetBars() const;
  // Black unless the skin sets "barcolor".
  ui::Argb GetBarColor() const { return barColor_; }

private:
  std::array<std::int32_t, kAudioRecordLevels> levels_{};
  ui::Argb barColor_ = 0xFF000000u;
};

} // namespace quorvex::panels
