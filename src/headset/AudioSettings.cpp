/*
 * Loads and saves the audio settings document and converts its "AudioLightInfo" member to and from
 * AudioStyleRecord. AudioSettingsFile keeps the "Device" member in memory as document_, with
 * styles_ read from it. Load falls back to ResetToDefault when the user's file lacks that object,
 * and StoreStyles updates both fields and then writes the user's file. StyleColourPayload turns
 * the selected style into the block sent to the capture program.
 */
#include "headset/AudioSettings.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <algorithm>

namespace quorvex::headset {
namespace {

constexpr char kDeviceMember[] = "Device";
constexpr char kStylesMember[] = "AudioLightInfo";
constexpr const char* kLevelKeys[3] = {"nStyleR", "nStyleG", "nStyleB"};

// "nStyleName" with 1 gives "nStyleName1". Names are numbered from 1 and levels from 0, so style
// 0's red is "nStyleR0".
std::string Key(const char* stem, int index) {
  return std::string(stem) + std::to_string(index);
}

void PutLe32(std::uint8_t* b, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

} // namespace

AudioStyleRecord ReadAudioStyles(const Json::Value& document) {
  AudioStyleRecord record;
  const Json::Value* info = documents::JsonMember(document, kStylesMember);
  if (info == nullptr || !info->isObject()) {
    return record;
  }
  const std::int32_t style = documents::JsonIntMember(*info, "nAudioStyle");
  // A style outside 0 to 3 becomes 0. Each level is clamped, so -2 gives 0 and 14 gives 9.
  record.style = static_cast<std::uint8_t>(style >= 0 && style < kAudioStyleCount ? style : 0);
  for (int k = 0; k < kAudioStyleCount; ++k) {
    record.names[k] = documents::JsonToText(documents::JsonMember(*info, Key("nStyleName", k + 1)));
    for (int c = 0; c < 3; ++c) {
      const std::int32_t level = documents::JsonIntMember(*info, Key(kLevelKeys[c], k));
      record.levels[k][c] = static_cast<std::uint8_t>(std::clamp(level, 0, kAudioStyleLevelMax));
    }
  }
  return record;
}

void WriteAudioStyles(Json::Value& document, const AudioStyleRecord& record) {
  Json::Value info(Json::objectValue);
  info["nAudioStyle"] = static_cast<int>(record.style);
  for (int k = 0; k < kAudioStyleCount; ++k) {
    info[Key("nStyleName", k + 1)] = record.names[k];
    for (int c = 0; c < 3; ++c) {
      info[Key(kLevelKeys[c], k)] = static_cast<int>(record.levels[k][c]);
    }
  }
  // The new object replaces the whole member, so keys in the old "AudioLightInfo" that the record
  // does not hold are dropped.
  documents::JsonObjectMember(document, kStylesMember) = std::move(info);
}

std::array<std::uint8_t, 40> StyleColourPayload(const AudioStyleRecord& record) {
  std::array<std::uint8_t, 40> payload{};
  // Limiting the index to 3 keeps a record built by a caller with a larger style inside levels.
  const auto& level = record.levels[std::min<int>(record.style, kAudioStyleCount - 1)];
  PutLe32(&payload[0], level[0]);
  // The capture program takes a green of 0 as "no colour set".
  PutLe32(&payload[4], level[1] == 0 ? 1u : level[1]);
  PutLe32(&payload[8], level[2]);
  // Bytes 12 to 39 stay zero.
  return payload;
}

AudioSettingsFile::AudioSettingsFile(std::string userFolder, std::string defaultFolder)
    : userFolder_(std::move(userFolder)), defaultFolder_(std::move(defaultFolder)) {}

std::string AudioSettingsFile::UserPath() const {
  // An empty folder falls back to the platform's user data root; otherwise "/AudioFile.json" is
  // appended to the given folder.
  return (userFolder_.empty() ? platform::UserDataRoot() : userFolder_) + "/" + kAudioFileName;
}

std::string AudioSettingsFile::DefaultPath() const {
  return (defaultFolder_.empty() ? platform::ShippedDataDir() + "/DefaultData" : defaultFolder_) +
         "/" + kAudioFileName;
}

bool AudioSettingsFile::WriteUser(const Json::Value& file) {
  const std::string path = UserPath();
  // The folder is created first so that a first start can write the file. Either failure is logged
  // the same way and gives false.
  if (!platform::EnsureFolder(documents::FolderOfPath(path)) ||
      !documents::WriteJsonDocumentChecked(path, file)) {
    platform::DebugPrintf("AUDIO could not write %s", path.c_str());
    return false;
  }
  return true;
}

bool AudioSettingsFile::Load() {
  const Json::Value user = documents::ReadJsonDocument(UserPath());
  const Json::Value* device = documents::JsonMember(user, kDeviceMember);
  if (device != nullptr && device->isObject()) {
    // The styles are read from the same "Device" object, so Styles() and Document() agree.
    document_ = *device;
    styles_ = ReadAudioStyles(document_);
    return true;
  }
  // No usable user copy (first start, or a damaged file): start again from the shipped
  // one and keep it as the user's.
  return ResetToDefault();
}

bool AudioSettingsFile::ResetToDefault() {
  Json::Value shipped = documents::ReadJsonDocument(DefaultPath());
  const Json::Value* device = documents::JsonMember(shipped, kDeviceMember);
  if (device == nullptr || !device->isObject()) {
    platform::DebugPrintf("AUDIO no usable %s", DefaultPath().c_str());
    // An empty object keeps Document() usable and lets StoreStyles write a file from scratch.
    document_ = Json::Value(Json::objectValue);
    styles_ = AudioStyleRecord{};
    return false;
  }
  document_ = *device;
  styles_ = ReadAudioStyles(document_);
  // The whole shipped file, including any other top-level members, becomes the user's copy. A
  // failed write is only logged, and true is still returned.
  WriteUser(shipped);
  return true;
}

bool AudioSettingsFile::StoreStyles(const AudioStyleRecord& record) {
  // The in-memory record and document change before the write, so they hold the new styles even
  // when writing fails. The written file holds only "Device", so any other top-level members of
  // the user's file are not kept.
  styles_ = record;
  WriteAudioStyles(document_, record);
  Json::Value file(Json::objectValue);
  file[kDeviceMember] = document_;
  return WriteUser(file);
}

} // namespace quorvex::headset
