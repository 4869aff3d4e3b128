/*
 * Converts between the panel's per-shot recoil values and the fixed 180-event pattern documents,
 * and packs four such documents into the image the mouse receives. GetRecoilShot and PutRecoilShot
 * reach a shot's six events through the same index, shot * 6 + offset. Both refuse any document
 * that IsRecoilPattern rejects, so MakeRecoilDocument first builds an empty document of the right
 * shape before it fills it. BuildRecoilImage hands each event to the macro encoder and leaves the
 * byte layout of the image to BuildDeviceMacroImage.
 */
#include "devices/RecoilImage.h"

#include "devices/MacroImage.h"
#include "documents/JsonHelpers.h"

namespace quorvex::devices {
namespace {

constexpr int kTypeButton = 1;
constexpr int kTypeHorizontal = 4;
constexpr int kTypeVertical = 5;
constexpr int kFireButton = 1;
constexpr int kPressDelay = 10;
constexpr int kHorizontalDelay = 5;

// Delay is stored as decimal text, so 10 becomes "10"; Action is "down" for true and "up" for
// false.
Json::Value Event(int type, bool down, int button, int delay) {
  Json::Value event(Json::objectValue);
  event["Type"] = type;
  event["Action"] = down ? "down" : "up";
  event["Button"] = button;
  event["Delay"] = std::to_string(delay);
  return event;
}

// Event `which` of `shot` sits at shot * 6 + which: shot 2, which 3 gives 15. The pattern check
// guarantees that "Events" exists, so the dereference is reached only for a valid document.
const Json::Value* ShotEvent(const Json::Value& document, int shot, int which) {
  if (!IsRecoilPattern(document) || shot < 0 || shot >= kRecoilShotCount) {
    return nullptr;
  }
  return documents::JsonElement(*documents::JsonMember(document, "Events"),
                                shot * kRecoilEventsPerShot + which);
}

bool IsDown(const Json::Value& event) {
  return documents::JsonToText(documents::JsonMember(event, "Action")) == "down";
}

} // namespace

std::string RecoilFileName(int gun) {
  if (gun < 0 || gun >= kRecoilGunCount) {
    return {};
  }
  return "ShootData_" + std::to_string(gun) + ".Shoot";
}

bool IsRecoilPattern(const Json::Value& document) {
  const Json::Value* events = documents::JsonMember(document, "Events");
  if (events == nullptr || !events->isArray() || events->size() != kRecoilEventCount) {
    return false;
  }
  for (const Json::Value& event : *events) {
    if (!event.isObject()) {
      return false;
    }
  }
  return true;
}

RecoilShot GetRecoilShot(const Json::Value& document, int shot) {
  // Only the two movement events, 6b+2 and 6b+3, carry the shot's values; the fire press, the fire
  // release and the zeroing moves are fixed.
  const Json::Value* horizontal = ShotEvent(document, shot, 2);
  const Json::Value* vertical = ShotEvent(document, shot, 3);
  if (horizontal == nullptr || vertical == nullptr) {
    return {};
  }
  RecoilShot value;
  value.left = IsDown(*horizontal);
  value.x = documents::JsonByteMember(*horizontal, "Button");
  value.up = IsDown(*vertical);
  value.y = documents::JsonByteMember(*vertical, "Button");
  // The delay comes from the first two bytes of the vertical event's encoding, low byte first,
  // rather than from its "Delay" text.
  const auto encoded = EncodeDeviceMacroEvent(*vertical);
  value.delay = static_cast<std::uint16_t>(encoded[0] | (encoded[1] << 8));
  return value;
}

bool PutRecoilShot(Json::Value& document, int shot, const RecoilShot& value) {
  if (!IsRecoilPattern(document) || shot < 0 || shot >= kRecoilShotCount) {
    return false;
  }
  Json::Value& events = document["Events"];
  // Shot 29 gives events 174 to 179, the last six of the 180.
  const auto at = static_cast<Json::ArrayIndex>(shot * kRecoilEventsPerShot);
  events[at] = Event(kTypeButton, true, kFireButton, kPressDelay);
  events[at + 1] = Event(kTypeButton, false, kFireButton, 0);
  events[at + 2] = Event(kTypeHorizontal, value.left, value.x, kHorizontalDelay);
  events[at + 3] = Event(kTypeVertical, value.up, value.y, value.delay);
  events[at + 4] = Event(kTypeHorizontal, value.left, 0, 0);
  events[at + 5] = Event(kTypeVertical, value.up, 0, 0);
  return true;
}

Json::Value MakeRecoilDocument(const RecoilShots& shots) {
  Json::Value document(Json::objectValue);
  Json::Value& events = document["Events"];
  // Every slot must be an object before PutRecoilShot runs, because it refuses a document that
  // IsRecoilPattern rejects; the loop below then rewrites all 30 shots.
  events = Json::Value(Json::arrayValue);
  events.resize(kRecoilEventCount);
  for (Json::Value& event : events) {
    event = Json::Value(Json::objectValue);
  }
  for (int b = 0; b < kRecoilShotCount; ++b) {
    PutRecoilShot(document, b, shots[static_cast<std::size_t>(b)]);
  }
  return document;
}

std::vector<std::uint8_t>
BuildRecoilImage(const std::array<Json::Value, kRecoilGunCount>& patterns) {
  std::vector<DeviceMacroEvents> guns;
  for (const Json::Value& pattern : patterns) {
    // The block is added before the check, so a rejected document still holds its gun's position
    // as an empty block.
    DeviceMacroEvents& events = guns.emplace_back();
    if (!IsRecoilPattern(pattern)) {
      continue;
    }
    for (const Json::Value& event : *documents::JsonMember(pattern, "Events")) {
      events.push_back(EncodeDeviceMacroEvent(event));
    }
  }
  return BuildDeviceMacroImage(guns);
}

} // namespace quorvex::devices
