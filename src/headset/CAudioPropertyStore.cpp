/*
 * Holds one JSON document in memory, loaded by Open and written back in full by Save after each
 * Set or SetLevel; reads never touch the file. Get and Set serve the per-flow integer sections,
 * while Level and SetLevel keep, under "levels", a raw step together with the scalar written at
 * it.
 */
#include "headset/CAudioPropertyStore.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "platform/Paths.h"

#include <cmath>

namespace quorvex::headset {
namespace {

const char* FlowKey(AudioFlow flow) {
  return flow == AudioFlow::kPlayback ? "playback" : "recording";
}

} // namespace

// Open must come before changes can be saved: with an empty path, Save fails and values stay in
// memory only.
void CAudioPropertyStore::Open(const std::string& path) {
  path_ = path;
  document_ = documents::ReadJsonDocument(path);
  // Any non-object result is replaced by an empty object, which the next change then writes over
  // the file.
  if (!document_.isObject()) {
    document_ = Json::Value(Json::objectValue);
  }
}

std::optional<std::int32_t> CAudioPropertyStore::Get(AudioFlow flow, std::string_view name) const {
  const Json::Value* section = documents::JsonMember(document_, FlowKey(flow));
  const Json::Value* value = section == nullptr ? nullptr : documents::JsonMember(*section, name);
  // Non-numeric entries, such as a string, read as absent.
  if (value == nullptr || !value->isNumeric()) {
    return std::nullopt;
  }
  return documents::JsonToInt(value);
}

bool CAudioPropertyStore::Set(AudioFlow flow, std::string_view name, std::int32_t value) {
  Json::Value& section = documents::JsonObjectMember(document_, FlowKey(flow));
  // Creates the section and the member as needed and overwrites any earlier value.
  documents::JsonObjectMember(section, std::string(name).c_str()) = value;
  return Save();
}

std::optional<double> CAudioPropertyStore::Level(std::string_view key, long raw) const {
  const Json::Value* levels = documents::JsonMember(document_, "levels");
  const Json::Value* level = levels == nullptr ? nullptr : documents::JsonMember(*levels, key);
  if (level == nullptr) {
    return std::nullopt;
  }
  const Json::Value* storedRaw = documents::JsonMember(*level, "raw");
  const Json::Value* scalar = documents::JsonMember(*level, "scalar");
  // A scalar counts only for the exact raw step it was written at: stored raw 16 with the control
  // now at 17 gives nullopt.
  if (storedRaw == nullptr || !storedRaw->isIntegral() || scalar == nullptr ||
      !scalar->isNumeric() || documents::JsonToInt(storedRaw) != raw) {
    return std::nullopt;
  }
  const double v = scalar->asDouble();
  // Scalars that are not finite or lie outside 0..1, as in an edited file, read as absent.
  if (!std::isfinite(v) || v < 0.0 || v > 1.0) {
    return std::nullopt;
  }
  return v;
}

bool CAudioPropertyStore::SetLevel(std::string_view key, long raw, double scalar) {
  Json::Value& levels = documents::JsonObjectMember(document_, "levels");
  Json::Value& level = documents::JsonObjectMember(levels, std::string(key).c_str());
  // Replaces the whole entry so no stale member survives.
  level = Json::Value(Json::objectValue);
  level["raw"] = static_cast<Json::Int64>(raw);
  level["scalar"] = scalar;
  return Save();
}

bool CAudioPropertyStore::Save() {
  // The containing folder is created on the first save.
  if (path_.empty() || !platform::EnsureFolder(documents::FolderOfPath(path_))) {
    return false;
  }
  return documents::WriteJsonDocumentChecked(path_, document_);
}

} // namespace quorvex::headset
