#pragma once

// The mouse's recoil patterns in memory and on the wire.
//
// The mouse keeps four patterns ("guns") of 30 shots. A pattern is a JSON document
// whose "Events" array holds macro events; shot b owns events 6b to 6b+5:
//
//   6b    Type 1, "down", Button 1, Delay 10   fire pressed
//   6b+1  Type 1, "up",   Button 1, Delay 0    fire released
//   6b+2  Type 4, horizontal direction, horizontal distance, Delay 5
//   6b+3  Type 5, vertical direction, vertical distance, Delay = the shot's delay
//   6b+4  Type 4, horizontal direction, Button 0, Delay 0
//   6b+5  Type 5, vertical direction, Button 0, Delay 0
//
// Horizontal "down" moves the pointer left, "up" right; vertical "down" moves it up,
// "up" down. The image the mouse receives has the layout of the macro memory
// (MacroImage.h) with one block per gun.
//
// Pure functions; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

namespace quorvex::devices {

inline constexpr int kRecoilGunCount = 4;
inline constexpr int kRecoilShotCount = 30;
inline constexpr int kRecoilEventsPerShot = 6;
inline constexpr int kRecoilEventCount = kRecoilShotCount * kRecoilEventsPerShot;
// Header, four offsets, four block headers and 4 bytes per event of four full patterns.
inline constexpr std::size_t kRecoilImageBytes =
    16 + kRecoilGunCount * 6 + 4 * kRecoilGunCount * kRecoilEventCount;

// What the panel edits of one shot.
struct RecoilShot {
  bool left = false; // horizontal move to the left (else to the right)
  std::uint8_t x = 0;
  bool up = false; // vertical move up (else down)
  std::uint8_t y = 0;
  std::uint16_t delay = 0; // milliseconds after the vertical step
  friend bool operator==(const RecoilShot&, const RecoilShot&) = default;
};
using RecoilShots = std::array<RecoilShot, kRecoilShotCount>;

// "ShootData_<gun>.Shoot"; empty for a gun outside 0 to 3.
std::string RecoilFileName(int gun);

// True for an object whose "Events" is an array of exactly 180 objects: the only shape
// the panel and the image accept from a file.
bool IsRecoilPattern(const Json::Value& document);

// The shot as the pattern holds it (events 6b+2 and 6b+3); a default shot for a
// document that is not a pattern or a shot outside 0 to 29.
RecoilShot GetRecoilShot(const Json::Value& document, int shot);
// Rewrites the six events of `shot`. False, and nothing changes, for a document that
// is not a pattern or a shot outside 0 to 29.
bool PutRecoilShot(Json::Value& document, int shot, const RecoilShot& value);
// A whole pattern document.
Json::Value MakeRecoilDocument(const RecoilShots& shots);

// The image of the four patterns: header 0x55AA, total size, count 4, ten reserved
// bytes, the four block offsets, then per gun its event count, two reserved bytes and
// 4 bytes per event. A document that is not a pattern contributes an empty block.
std::vector<std::uint8_t>
BuildRecoilImage(const std::array<Json::Value, kRecoilGunCount>& patterns);

} // namespace quorvex::devices
