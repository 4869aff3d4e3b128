#pragma once

// The audio settings document "AudioFile.json" and the four audio light styles it
// holds.
//
// The file's top-level object has a member "Device"; that member is the document the
// application works on, and its member "AudioLightInfo" holds the styles. The shipped
// copy lies in DefaultData; the user's copy in the user data folder. UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include <json/value.h>

namespace quorvex::headset {

inline constexpr char kAudioFileName[] = "AudioFile.json";
inline constexpr int kAudioStyleCount = 4;
// Style colour levels run from 0 to this.
inline constexpr int kAudioStyleLevelMax = 9;

// The four user-defined audio light styles ("AudioLightInfo").
struct AudioStyleRecord {
  std::uint8_t style = 0; // "nAudioStyle", 0 to 3
  // "nStyleName1" to "nStyleName4", UTF-8.
  std::array<std::string, kAudioStyleCount> names;
  // levels[k] = red, green, blue of style k ("nStyleR<k>", "nStyleG<k>", "nStyleB<k>").
  std::array<std::array<std::uint8_t, 3>, kAudioStyleCount> levels{};

  friend bool operator==(const AudioStyleRecord&, const AudioStyleRecord&) = default;
};

// Reads "AudioLightInfo" of `document`. Missing members give style 0, empty names and
// levels 0; values out of range (a style beyond 3, a level beyond 9 or below 0) are
// taken as 0 and 9 at the edges so that a damaged file cannot select a missing style.
AudioStyleRecord ReadAudioStyles(const Json::Value& document);
// Writes the record as "AudioLightInfo" of `document`, replacing the whole member.
void WriteAudioStyles(Json::Value& document, const AudioStyleRecord& record);

// What the capture program is told about the selected style: 40 bytes, the red, green
// and blue level as little-endian 32-bit integers (a green of 0 goes as 1), then zeros.
inline constexpr std::uint32_t kAudioStyleColourKind = 10;
std::array<std::uint8_t, 40> StyleColourPayload(const AudioStyleRecord& record);

// The user's and the shipped "AudioFile.json".
class AudioSettingsFile {
public:
  // Empty folders: the user data folder and the shipped DefaultData folder.
  explicit AudioSettingsFile(std::string userFolder = {}, std::string defaultFolder = {});

  std::string UserPath() const;
  std::string DefaultPath() const;

  // Start-up: the user's document when the file holds an object "Device"; otherwise the
  // shipped document, which is then written as the user's file. Without either, an
  // empty document. Returns false only when no document could be read at all.
  bool Load();
  // Writes the shipped file whole over the user's and works on its document again.
  bool ResetToDefault();
  // Stores `record` as "AudioLightInfo" and writes the user's file (atomically).
  bool StoreStyles(const AudioStyleRecord& record);

  const Json::Value& Document() const { return document_; }
  const AudioStyleRecord& Styles() const { return styles_; }

private:
  bool WriteUser(const Json::Value& file);

  std::string userFolder_;
  std::string defaultFolder_;
  Json::Value document_{Json::objectValue}; // the "Device" member
  AudioStyleRecord styles_;
};

} // namespace quorvex::headset
