#pragma once

// The headset settings Linux cannot apply yet (equaliser, voice changer, surround,
// echo, noise reduction), kept per sound card in a small JSON file so that reads give
// back what was last written, across restarts. It also keeps the last level written to
// each volume control, so that a level reads back exactly as it was set even though the
// card's volume steps are coarser.
//
// File: {"playback": {name: integer, ...}, "recording": {...},
//        "levels": {key: {"raw": integer, "scalar": number}}}. Every change rewrites it
// atomically. A damaged or foreign file reads as empty and is replaced on the next
// change.
//
// Thread safety: none; used by the backend's thread only.

#include "headset/IAudioBackend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

namespace quorvex::headset {

class CAudioPropertyStore {
public:
  // Reads the file at `path` (missing: empty store).
  void Open(const std::string& path);
  const std::string& Path() const { return path_; }

  std::optional<std::int32_t> Get(AudioFlow flow, std::string_view name) const;
  // False when the file could not be written (the value is kept in memory).
  bool Set(AudioFlow flow, std::string_view name, std::int32_t value);

  // The scalar last written for a level control whose raw value was `raw`.
  std::optional<double> Level(std::string_view key, long raw) const;
  bool SetLevel(std::string_view key, long raw, double scalar);

private:
  bool Save();

  std::string path_;
  Json::Value document_{Json::objectValue};
};

} // namespace quorvex::headset
