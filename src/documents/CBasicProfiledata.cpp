/*
 * Implements the profile document: it loads one device element of a JSON profile file into the
 * current or staged entry, reads and writes that entry's sections in memory, and saves an entry
 * back into the file. Loads and saves go through OpenForUpdate, which keeps the document last read
 * or written in cache_ along with the file's stamp, so a save after a load reuses the parsed
 * document while the file is unchanged. A load moves the element out of the cached document by
 * swapping, and takenIndex records this so that only a save of that same element reuses the
 * emptied document. Section readers also refresh the matching cached record, and
 * ReadEffectSequence relies on lightInfo_, which only ReadLightInfo and WriteLightInfo set.
 */
#include "documents/CBasicProfiledata.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "platform/DebugOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace quorvex::documents {
namespace {

// A document about to be rewritten. `writable` is false when the file exists but is
// damaged and could not be moved aside, so writing would destroy it.
struct DocumentForUpdate {
  Json::Value document;
  bool writable = true;
};

// There are three outcomes. A missing file gives an empty document that may be written. An intact
// object is returned for update. Anything else is renamed to "<path>.bad", and writing is refused
// only when that rename fails.
DocumentForUpdate ReadForUpdate(const std::string& path) {
  DocumentForUpdate result;
  JsonReadResult read = ReadJsonDocumentStatus(path);
  if (read.status == JsonReadStatus::kMissing) {
    return result;
  }
  if (read.status == JsonReadStatus::kOk && read.value.isObject()) {
    result.document = std::move(read.value);
    return result;
  }
  // The file is there but is not a profile document we can update. Keep it for the
  // user instead of replacing it with a fresh document.
  const std::string aside = path + ".bad";
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    platform::DebugPrintf("profile %s is damaged and cannot be moved aside: %s\n", path.c_str(),
                          std::strerror(errno));
    result.writable = false;
    return result;
  }
  // After a successful rename the document stays null, so the caller builds a fresh one while the
  // damaged file survives under its new name.
  platform::DebugPrintf("profile %s is damaged; kept as %s\n", path.c_str(), aside.c_str());
  return result;
}

const Json::Value* DeviceElement(const Json::Value& document, std::int32_t index) {
  const Json::Value* devices = JsonMember(document, "Device");
  return devices == nullptr ? nullptr : JsonElement(*devices, index);
}

// Each record's key index is its array position, cut to 16 bits by the mask: element 3 gives key
// index 3 for both the current and the factory assignment.
std::vector<KeyRecord> KeysOf(const Json::Value& list) {
  std::vector<KeyRecord> keys(list.size());
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& element = list[i];
    KeyRecord& key = keys[i];
    key.current.SetKeyIndex(static_cast<std::uint16_t>(i & 0xFFFF));
    key.current.SetPacked(JsonIntMember(element, "Assignment"));
    key.factory.SetKeyIndex(static_cast<std::uint16_t>(i & 0xFFFF));
    key.factory.SetPacked(JsonIntMember(element, "DefaultAssignment"));
  }
  return keys;
}

// A "KeyList" that is not an array is replaced by an empty one before elements are written. Within
// each element only "Assignment" is set, so "DefaultAssignment" and any other members survive.
void StoreKeys(Json::Value& entry, const std::vector<KeyRecord>& keys) {
  Json::Value& list = JsonObjectMember(entry, "KeyList");
  if (!list.isArray()) {
    list = Json::Value(Json::arrayValue);
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Json::Value& element = JsonArrayElement(list, static_cast<Json::ArrayIndex>(k));
    JsonObjectMember(element, "Assignment") = keys[k].current.Packed();
  }
}

// The array section `key` of `entry`, or nullptr when missing or of another type.
const Json::Value* ArraySection(const Json::Value& entry, const char* key) {
  const Json::Value* section = JsonMember(entry, key);
  return section != nullptr && section->isArray() ? section : nullptr;
}

const Json::Value* ObjectSection(const Json::Value& entry, const char* key) {
  const Json::Value* section = JsonMember(entry, key);
  return section != nullptr && section->isObject() ? section : nullptr;
}

} // namespace

CBasicProfiledata::CBasicProfiledata() = default;
CBasicProfiledata::~CBasicProfiledata() = default;

bool CBasicProfiledata::SaveCurrent() {
  return SaveEntryTo(currentEntry_, profilePath_);
}

bool CBasicProfiledata::SaveEntryTo(const Json::Value& entry, const std::string& path) {
  if (path.empty()) {
    return false;
  }
  // Passing true lets OpenForUpdate reuse a cached document whose element at this device index was
  // taken out by a load, because this save puts that element back.
  Json::Value* document = OpenForUpdate(path, true);
  if (document == nullptr) {
    return false;
  }
  // A missing or moved-aside file yields a null document, which becomes an object holding only
  // "Device".
  if (!document->isObject()) {
    *document = Json::Value(Json::objectValue);
  }
  JsonArrayElement(JsonObjectMember(*document, "Device"),
                   static_cast<Json::ArrayIndex>(deviceIndex_)) = entry;
  // The element is back in the document, so the cache may again serve loads and saves at any
  // index.
  cache_.takenIndex = -1;
  return WriteAndRemember(path);
}

bool CBasicProfiledata::SaveStagedTo(const std::string& path) {
  return SaveEntryTo(stagedEntry_, path);
}

bool CBasicProfiledata::WriteDocument(const Json::Value& document, const std::string& path) {
  return WriteJsonDocumentChecked(path, document);
}

void CBasicProfiledata::SetProfilePath(const std::string& path) {
  if (!path.empty()) {
    profilePath_ = path;
  }
}

void CBasicProfiledata::SetDefaultPath(const std::string& path) {
  if (!path.empty()) {
    defaultPath_ = path;
  }
}

void CBasicProfiledata::SetLightLibraryPath(const std::string& path) {
  if (!path.empty()) {
    lightLibraryPath_ = path;
  }
}

bool CBasicProfiledata::SetDeviceIndex(std::int32_t index) {
  if (index < 0 || index > kMaxDeviceIndex) {
    platform::DebugPrintf("profile device index %d refused\n", index);
    return false;
  }
  deviceIndex_ = index;
  return true;
}

// Reuse needs a valid cache for the same path whose stamp still matches the file on disk; another
// program writing the file changes the stamp and forces a re-read.
Json::Value* CBasicProfiledata::OpenForUpdate(const std::string& path, bool forSave) {
  FileStamp stamp;
  const bool exists = platform::StampOf(path, stamp);
  if (cache_.valid && exists && cache_.path == path && cache_.stamp == stamp &&
      (cache_.takenIndex < 0 || (forSave && cache_.takenIndex == deviceIndex_))) {
    return &cache_.document;
  }
  // The cache is cleared first, so a failed open leaves nothing reusable behind.
  cache_ = CachedDocument{};
  DocumentForUpdate update = ReadForUpdate(path);
  if (!update.writable) {
    return nullptr;
  }
  cache_.path = path;
  cache_.stamp = stamp;
  // Only a document read intact may be reused; anything else is written first.
  cache_.valid = exists && update.document.isObject();
  cache_.document = std::move(update.document);
  return &cache_.document;
}

bool CBasicProfiledata::WriteAndRemember(const std::string& path) {
  const bool written = WriteDocument(cache_.document, path);
  // Storing the stamp after the write lets the next OpenForUpdate see the file as unchanged; a
  // failed write or a failed stamp read leaves the cache unusable, so the file is read again.
  cache_.valid = written && platform::StampOf(path, cache_.stamp);
  return written;
}

Json::Value CBasicProfiledata::LoadEntry(const std::string& path) {
  Json::Value* document = OpenForUpdate(path, false);
  Json::Value* element = nullptr;
  if (document != nullptr && document->isObject()) {
    // isMember is used instead of operator[], because on a non-const value jsoncpp's operator[]
    // would add an empty "Device" member to the cached document.
    Json::Value* devices = document->isMember("Device") ? &(*document)["Device"] : nullptr;
    if (devices != nullptr && devices->isArray() &&
        static_cast<Json::ArrayIndex>(deviceIndex_) < devices->size()) {
      element = &(*devices)[static_cast<Json::ArrayIndex>(deviceIndex_)];
    }
  }
  if (element != nullptr && element->isObject()) {
    // The entry takes the element over; the kept document now lacks it until a save
    // puts an entry back.
    Json::Value entry;
    entry.swap(*element);
    cache_.takenIndex = deviceIndex_;
    return entry;
  }
  // Missing profile or missing element: start from the default profile's element and
  // store it in the file, keeping the file's other members.
  const Json::Value defaults = ReadJsonDocument(defaultPath_);
  const Json::Value* fallback = DeviceElement(defaults, deviceIndex_);
  Json::Value entry =
      fallback != nullptr && fallback->isObject() ? *fallback : Json::Value(Json::nullValue);
  // Nothing is written when OpenForUpdate refused a damaged file that could not be moved aside, or
  // when there is no path; the entry is still returned, and the result of the write is ignored.
  if (document != nullptr && !path.empty()) {
    if (!document->isObject()) {
      *document = Json::Value(Json::objectValue);
    }
    JsonArrayElement(JsonObjectMember(*document, "Device"),
                     static_cast<Json::ArrayIndex>(deviceIndex_)) = entry;
    WriteAndRemember(path);
  }
  return entry;
}

const Json::Value& CBasicProfiledata::LoadCurrent(const std::string& path) {
  currentEntry_ = LoadEntry(path);
  return currentEntry_;
}

const Json::Value& CBasicProfiledata::LoadStaged(const std::string& path) {
  stagedEntry_ = LoadEntry(path);
  return stagedEntry_;
}

LightInfo CBasicProfiledata::ReadLightInfo() {
  // A missing or non-object section returns fallbackLightInfo_ and leaves lightInfo_ as it was, so
  // the SelectItem that ReadEffectSequence uses does not change.
  const Json::Value* section = ObjectSection(currentEntry_, "LightInfo");
  if (section == nullptr) {
    return fallbackLightInfo_;
  }
  LightInfo info{};
  info.selectItem = JsonByteMember(*section, "SelectItem");
  info.light = JsonByteMember(*section, "Light");
  info.speed = JsonByteMember(*section, "Speed");
  info.fx = JsonByteMember(*section, "Fx");
  info.multiColor = JsonBoolMember(*section, "MultiColor");
  info.red = JsonByteMember(*section, "Red");
  info.green = JsonByteMember(*section, "Green");
  info.blue = JsonByteMember(*section, "Blue");
  info.zzccLedMode = JsonByteMember(*section, "ZZCCLedMode");
  info.customGroup = JsonByteMember(*section, "CustomGroup");
  info.oldLedMode = JsonByteMember(*section, "OldLedmode");
  lightInfo_ = info;
  return info;
}

void CBasicProfiledata::WriteLightInfo(const LightInfo& info) {
  lightInfo_ = info;
  Json::Value section(Json::objectValue);
  section["SelectItem"] = static_cast<int>(info.selectItem);
  section["Light"] = static_cast<int>(info.light);
  section["Speed"] = static_cast<int>(info.speed);
  section["Fx"] = static_cast<int>(info.fx);
  // MultiColor is written as 0 or 1 and read back through JsonBoolMember.
  section["MultiColor"] = static_cast<int>(info.multiColor);
  section["Red"] = static_cast<int>(info.red);
  section["Green"] = static_cast<int>(info.green);
  section["Blue"] = static_cast<int>(info.blue);
  section["ZZCCLedMode"] = static_cast<int>(info.zzccLedMode);
  section["CustomGroup"] = static_cast<int>(info.customGroup);
  section["OldLedmode"] = static_cast<int>(info.oldLedMode);
  // Members of the old section that the record does not hold are dropped.
  JsonObjectMember(currentEntry_, "LightInfo") = std::move(section);
}

AudioLightRecord CBasicProfiledata::ReadAudioLight() {
  const Json::Value* section = ObjectSection(currentEntry_, "AudioLightInfo");
  if (section == nullptr) {
    // Unlike ReadLightInfo, a missing section returns zeros rather than the cached record, and
    // audioLight_ is left untouched.
    return AudioLightRecord{};
  }
  AudioLightRecord record{};
  record.audioMode = JsonByteMember(*section, "AudioMode");
  record.bkRed = JsonByteMember(*section, "BkColorR");
  record.bkGreen = JsonByteMember(*section, "BkColorG");
  record.bkBlue = JsonByteMember(*section, "BkColorB");
  record.fgRed = JsonByteMember(*section, "FgColorR");
  record.fgGreen = JsonByteMember(*section, "FgColorG");
  record.fgBlue = JsonByteMember(*section, "FgColorB");
  record.sevenColorFlags = JsonBoolMember(*section, "7ColorFlags");
  record.colorTypeFlags = JsonBoolMember(*section, "ColorTypeFlags");
  audioLight_ = record;
  return record;
}

void CBasicProfiledata::WriteAudioLight(const AudioLightRecord& record) {
  audioLight_ = record;
  Json::Value section(Json::objectValue);
  section["AudioMode"] = static_cast<int>(record.audioMode);
  section["BkColorR"] = static_cast<int>(record.bkRed);
  section["BkColorG"] = static_cast<int>(record.bkGreen);
  section["BkColorB"] = static_cast<int>(record.bkBlue);
  section["FgColorR"] = static_cast<int>(record.fgRed);
  section["FgColorG"] = static_cast<int>(record.fgGreen);
  section["FgColorB"] = static_cast<int>(record.fgBlue);
  section["7ColorFlags"] = static_cast<int>(record.sevenColorFlags);
  section["ColorTypeFlags"] = static_cast<int>(record.colorTypeFlags);
  JsonObjectMember(currentEntry_, "AudioLightInfo") = std::move(section);
}

std::vector<LedEffect> CBasicProfiledata::ReadLedEffects() {
  const Json::Value* list = ArraySection(currentEntry_, "LightList");
  if (list == nullptr) {
    // The cached list is returned unchanged, not cleared.
    return ledEffects_;
  }
  // The vector is sized to the array so that positions match LED indices; elements that are not
  // objects stay default-constructed records.
  std::vector<LedEffect> effects(list->size());
  for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
    const Json::Value& element = (*list)[i];
    if (!element.isObject()) {
      continue; // a null (or malformed) element is a disabled LED
    }
    LedEffect& effect = effects[i];
    effect.mode = JsonByteMember(element, "LEDREGMode");
    effect.brightness = JsonByteMember(element, "LEDBrightness");
    effect.speed = JsonByteMember(element, "LEDSpeed");
    effect.direction = JsonBoolMember(element, "LEDDirection");
    effect.multiColor = JsonBoolMember(element, "LEDMultiColor");
    effect.red = JsonByteMember(element, "red");
    effect.green = JsonByteMember(element, "green");
    effect.blue = JsonByteMember(element, "blue");
    effect.enabled = 1;
  }
  ledEffects_ = effects;
  return effects;
}

Json::Value CBasicProfiledata::LoadLightLibrary(const std::string& path) {
  lightLibrary_ = ReadJsonDocument(path);
  // Only the folder is kept for ReadEffectSequence; lightLibraryPath_ is separate and changes only
  // through SetLightLibraryPath.
  lightLibraryFolder_ = FolderOfPath(path);
  return lightLibrary_;
}

std::vector<EffectStep> CBasicProfiledata::ReadEffectSequence() {
  std::vector<EffectStep> steps;
  const Json::Value* modes = nullptr;
  if (const Json::Value* devices = JsonMember(lightLibrary_, "LightInfo")) {
    // The library's "LightInfo" is indexed first by device index, then by the SelectItem cached by
    // the last ReadLightInfo or WriteLightInfo.
    modes = JsonElement(*devices, deviceIndex_);
  }
  const Json::Value* mode = modes == nullptr ? nullptr : JsonElement(*modes, lightInfo_.selectItem);
  const std::string guid = mode == nullptr ? std::string() : JsonToText(JsonMember(*mode, "Guid"));
  // The Guid comes from a file and becomes part of a path, so a Guid that is not a plain file name
  // is logged and refused.
  if (!guid.empty() && !IsSafeFileName(guid)) {
    platform::DebugPrintf("light effect name refused: %s\n", guid.c_str());
  } else if (!guid.empty()) {
    // With library folder F and Guid G, the file read is F/G.light.
    const Json::Value sequence = ReadJsonDocument(lightLibraryFolder_ + "/" + guid + ".light");
    const Json::Value* list = ArraySection(sequence, "LEDEffectList");
    if (list != nullptr) {
      steps.resize(list->size());
      for (Json::ArrayIndex j = 0; j < list->size(); ++j) {
        const Json::Value& element = (*list)[j];
        EffectStep& step = steps[j];
        step.mode = JsonByteMember(element, "LEDREGMode");
        step.brightness = JsonByteMember(element, "LEDBrightness");
        step.speed = JsonByteMember(element, "LEDSpeed");
        step.direction = JsonByteMember(element, "LEDDirection");
        step.multiColor = JsonByteMember(element, "LEDMultiColor");
        step.red = JsonByteMember(element, "red");
        step.green = JsonByteMember(element, "green");
        step.blue = JsonByteMember(element, "blue");
        step.SetTime(JsonIntMember(element, "Time"));
        step.SetCycle(JsonIntMember(element, "Cyle"));
      }
    }
  }
  // effectSequence_ is overwritten even when the result is empty.
  effectSequence_ = steps;
  return steps;
}

std::vector<KeyRecord> CBasicProfiledata::ReadKeyList() {
  const Json::Value* list = ArraySection(currentEntry_, "KeyList");
  if (list == nullptr) {
    return {};
  }
  // keyList_ changes only when the section exists; a missing list returns empty and keeps the
  // previous cache.
  keyList_ = KeysOf(*list);
  return keyList_;
}

void CBasicProfiledata::WriteKeyList(const std::vector<KeyRecord>& keys) {
  keyList_ = keys;
  StoreKeys(currentEntry_, keys);
}

std::vector<KeyRecord> CBasicProfiledata::ReadStagedKeyList() {
  const Json::Value* list = ArraySection(stagedEntry_, "KeyList");
  if (list == nullptr) {
    return {};
  }
  stagedKeyList_ = KeysOf(*list);
  return stagedKeyList_;
}

void CBasicProfiledata::WriteStagedKeyList(const std::vector<KeyRecord>& keys) {
  stagedKeyList_ = keys;
  StoreKeys(stagedEntry_, keys);
}

} // namespace quorvex::documents
