/*
 * Keeps the latest 500 capture levels and turns them into bar geometry for the front end.
 * SetLevelBytes decodes the raw block and hands it to SetLevels, which replaces the whole array
 * and invalidates. GetBars then derives one bar per level from the current position.
 */
#include "panels/CAudioRecordUI.h"

#include "ui/AttributeParse.h"

#include <algorithm>

namespace quorvex::panels {

std::string_view CAudioRecordUI::GetClass() const {
  return "AudioRecord";
}

bool CAudioRecordUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "barcolor") {
    const auto color = ui::ParseColor(value);
    if (!color) {
      return false;
    }
    barColor_ = *color;
    Invalidate();
    return true;
  }
  return CLabelUI::SetAttribute(name, value);
}

void CAudioRecordUI::SetLevels(std::span<const std::int32_t> levels) {
  // Cleared first so a short input leaves no stale levels; input beyond 500 entries is dropped.
  levels_.fill(0);
  const std::size_t n = std::min(levels.size(), levels_.size());
  std::copy_n(levels.begin(), n, levels_.begin());
  Invalidate();
}

void CAudioRecordUI::SetLevelBytes(std::span<const std::uint8_t> bytes) {
  std::array<std::int32_t, kAudioRecordLevels> levels{};
  // Only whole 4-byte groups are read, and a trailing partial group is ignored. Example: bytes 00
  // 10 00 00 give 4096.
  for (std::size_t i = 0; i < levels.size() && 4 * i + 3 < bytes.size(); ++i) {
    const std::uint8_t* b = &bytes[4 * i];
    levels[i] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  }
  SetLevels(levels);
}

std::vector<CAudioRecordUI::Bar> CAudioRecordUI::GetBars() const {
  const ui::UiRect& rc = GetPos();
  const int width = rc.Width();
  const int height = rc.Height();
  std::vector<Bar> bars;
  if (width <= 0 || height <= 0) {
    return bars;
  }
  for (int i = 0; i < kAudioRecordLevels && 2 * i < width; ++i) {
    const std::int64_t level =
        std::clamp(levels_[static_cast<std::size_t>(i)], 0, kAudioRecordFullScale);
    // Worked in 64 bits. With height 100 and level 4096, top is rc.top + 50.
    const int top = rc.top + height - static_cast<int>(height * level / kAudioRecordFullScale);
    bars.push_back({rc.left + 2 * i, top, rc.bottom - 1});
  }
  return bars;
}

} // namespace quorvex::panels
