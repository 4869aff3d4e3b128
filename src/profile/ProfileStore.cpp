/*
 * Keeps a profile list file and one JSON file per profile, named after its identifier, in folder_,
 * which is joined by plain concatenation and so must end with a separator. Each operation re-reads
 * the list from disk, edits it and writes it back, so nothing is cached between calls. New
 * profiles write their file before the list, and Delete writes the list before removing the file,
 * so a failed step leaves at worst a file the list doesn't name. Load repairs the list first. The
 * name helpers check candidates against the names the combo shows, ignoring case.
 */
#include "profile/ProfileStore.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quorvex::profile {
namespace {

constexpr const char* kList = "profilelist";
constexpr const char* kSelect = "profileselect";
constexpr const char* kName = "profilename";
constexpr const char* kIdentifier = "profileUUID";

Json::Value ListElement(const ProfileEntry& entry) {
  Json::Value element(Json::objectValue);
  element[kName] = entry.name;
  element[kIdentifier] = entry.identifier;
  element["profileislink"] = 0;
  element["profilelinkmame"] = "";
  return element;
}

ProfileEntry EntryOf(const Json::Value& element) {
  return {documents::JsonToText(documents::JsonMember(element, kName)),
          documents::JsonToText(documents::JsonMember(element, kIdentifier))};
}

// A list without an array under "profilelist" gives nullptr, which every caller treats as no
// entries.
const Json::Value* Elements(const Json::Value& list) {
  const Json::Value* elements = documents::JsonMember(list, kList);
  return elements != nullptr && elements->isArray() ? elements : nullptr;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

} // namespace

// skip lets a rename compare against every other row only, so row 0 named "profile1" may become
// "Profile1" with skip 0.
bool NameTaken(std::string_view name, const std::vector<std::string>& shown, int skip) {
  for (std::size_t k = 0; k < shown.size(); ++k) {
    if (static_cast<int>(k) != skip && documents::EqualsIgnoringCase(name, shown[k])) {
      return true;
    }
  }
  return false;
}

// Takes the smallest free number: shown {"profile1", "Profile3"} gives "profile2".
std::string NewProfileName(const std::vector<std::string>& shown) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "profile%d", n);
    if (!NameTaken(name, shown)) {
      return name;
    }
  }
}

// "a" becomes "a copy", or "a copy copy" if that is taken.
std::string CopyProfileName(std::string_view copied, const std::vector<std::string>& shown) {
  std::string name = std::string(copied) + " copy";
  while (NameTaken(name, shown)) {
    name += " copy";
  }
  return name;
}

// Suffixes pile up: with "x" and "x(1)" taken, the loop goes on to "x(1)(2)".
std::string ImportProfileName(std::string_view fileName, const std::vector<std::string>& shown) {
  std::string name(fileName);
  for (int n = 1; NameTaken(name, shown); ++n) {
    name += "(" + std::to_string(n) + ")";
  }
  return name;
}

void CProfileStore::SetFolders(std::string folder, std::string defaultPath) {
  folder_ = std::move(folder);
  defaultPath_ = std::move(defaultPath);
}

std::string CProfileStore::ListPath() const {
  return folder_.empty() ? std::string() : folder_ + "ProfileList.ini";
}

// An empty result marks an identifier as unusable (no folder, or not a plain file name); every
// caller treats it as failure.
std::string CProfileStore::ProfilePath(std::string_view identifier) const {
  if (folder_.empty() || !platform::IsSafeFileName(identifier)) {
    return {};
  }
  return folder_ + std::string(identifier) + ".Json";
}

Json::Value CProfileStore::ReadList() const {
  const std::string path = ListPath();
  return path.empty() ? Json::Value() : documents::ReadJsonDocument(path);
}

bool CProfileStore::WriteList(const Json::Value& list) const {
  const std::string path = ListPath();
  return !path.empty() && documents::WriteJsonDocumentChecked(path, list);
}

// An id counts as taken if a file of that name already exists or any list element uses it, so
// stray files on disk are avoided too.
std::string CProfileStore::NewIdentifier(const Json::Value& list) const {
  return documents::MakeUniqueTimestampId([&](const std::string& id) {
    if (FileExists(ProfilePath(id))) {
      return true;
    }
    if (const Json::Value* elements = Elements(list)) {
      for (const Json::Value& element : *elements) {
        if (EntryOf(element).identifier == id) {
          return true;
        }
      }
    }
    return false;
  });
}

// A non-object source becomes an empty object; name and identifier are overwritten so the file
// matches its list entry.
bool CProfileStore::WriteProfile(Json::Value source, const ProfileEntry& entry) const {
  const std::string path = ProfilePath(entry.identifier);
  if (path.empty()) {
    return false;
  }
  if (!source.isObject()) {
    source = Json::Value(Json::objectValue);
  }
  source[kName] = entry.name;
  source[kIdentifier] = entry.identifier;
  return documents::WriteJsonDocumentChecked(path, source);
}

// Drops entries whose identifier gives no path, makes a first profile when none remain, writes a
// file for each kept entry lacking one, and saves the list only if it changed.
std::vector<ProfileEntry> CProfileStore::Load(const std::string& firstSource) {
  Json::Value list = ReadList();
  bool changed = false;
  Json::Value kept(Json::arrayValue);
  if (const Json::Value* elements = Elements(list)) {
    for (const Json::Value& element : *elements) {
      const ProfileEntry entry = EntryOf(element);
      if (ProfilePath(entry.identifier).empty()) {
        platform::DebugPrintf("profile list: entry \"%s\" with identifier \"%s\" dropped",
                              entry.name.c_str(), entry.identifier.c_str());
        changed = true;
        continue;
      }
      kept.append(element);
    }
  }
  // Also reached when the list file is missing or unreadable, or every entry was dropped.
  if (kept.empty()) {
    // No usable list: one profile, a copy of the default.
    if (!list.isNull()) {
      platform::DebugOutput("profile list: no usable profile, a new one is made");
    }
    list = Json::Value(Json::objectValue);
    // Checked against an empty list, so only files already on disk can rule an identifier out.
    const ProfileEntry first{"profile1", NewIdentifier(list)};
    kept.append(ListElement(first));
    list[kSelect] = 0;
    changed = true;
  }
  if (!list.isObject()) {
    list = Json::Value(Json::objectValue);
  }
  list[kList] = kept;
  // Every profile the list names has its file, before the list says so.
  for (const Json::Value& element : kept) {
    const ProfileEntry entry = EntryOf(element);
    if (!FileExists(ProfilePath(entry.identifier))) {
      Json::Value source;
      // firstSource seeds a missing file only when the list was repaired or made new and the file
      // exists; otherwise, or when it holds no object, the default is read.
      if (changed && !firstSource.empty() && FileExists(firstSource)) {
        source = documents::ReadJsonDocument(firstSource);
        platform::DebugPrintf("profile list: \"%s\" starts from %s", entry.name.c_str(),
                              firstSource.c_str());
      }
      if (!source.isObject()) {
        platform::DebugPrintf("profile list: file of \"%s\" missing, made from the default",
                              entry.name.c_str());
        source = documents::ReadJsonDocument(defaultPath_);
      }
      WriteProfile(std::move(source), entry);
    }
  }
  // An intact list is left as read, stored selection included.
  if (changed) {
    WriteList(list);
  }
  return Entries();
}

int CProfileStore::StoredSelection() const {
  return documents::JsonIntMember(ReadList(), kSelect);
}

std::vector<ProfileEntry> CProfileStore::Entries() const {
  std::vector<ProfileEntry> entries;
  const Json::Value list = ReadList();
  if (const Json::Value* elements = Elements(list)) {
    for (const Json::Value& element : *elements) {
      entries.push_back(EntryOf(element));
    }
  }
  return entries;
}

// The selection is written even when the identifier is unusable; the caller then gets an empty
// identifier.
std::string CProfileStore::Select(int index) {
  Json::Value list = ReadList();
  const Json::Value* elements = Elements(list);
  if (elements == nullptr || index < 0 || index >= static_cast<int>(elements->size())) {
    return {};
  }
  const ProfileEntry entry = EntryOf((*elements)[static_cast<Json::ArrayIndex>(index)]);
  list[kSelect] = index;
  WriteList(list);
  return ProfilePath(entry.identifier).empty() ? std::string() : entry.identifier;
}

std::optional<ProfileEntry> CProfileStore::Append(Json::Value source, const std::string& name,
                                                  bool storeSelection) {
  Json::Value list = ReadList();
  if (!list.isObject()) {
    list = Json::Value(Json::objectValue);
  }
  if (Elements(list) == nullptr) {
    list[kList] = Json::Value(Json::arrayValue);
  }
  const ProfileEntry entry{name, NewIdentifier(list)};
  // The file first: a list that names it never points at nothing.
  if (!WriteProfile(std::move(source), entry)) {
    return std::nullopt;
  }
  list[kList].append(ListElement(entry));
  if (storeSelection) {
    // The new entry is last, so a list of three stores selection 3.
    list[kSelect] = static_cast<int>(list[kList].size()) - 1;
  }
  WriteList(list);
  return entry;
}

// The cap counts the names shown, not the list's entries.
std::optional<ProfileEntry> CProfileStore::Add(const std::vector<std::string>& shown) {
  if (static_cast<int>(shown.size()) >= kMaxProfilesOnAdd) {
    return std::nullopt;
  }
  return Append(documents::ReadJsonDocument(defaultPath_), NewProfileName(shown), true);
}

// The copy takes its content from the list entry's file and its name from the shown name at the
// same index, so both must be in range.
std::optional<ProfileEntry> CProfileStore::Copy(int index, const std::vector<std::string>& shown) {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size()) ||
      index >= static_cast<int>(shown.size())) {
    return std::nullopt;
  }
  const std::string source = ProfilePath(entries[static_cast<std::size_t>(index)].identifier);
  if (source.empty()) {
    return std::nullopt;
  }
  return Append(documents::ReadJsonDocument(source),
                CopyProfileName(shown[static_cast<std::size_t>(index)], shown), false);
}

bool CProfileStore::Delete(int index) {
  Json::Value list = ReadList();
  const Json::Value* elements = Elements(list);
  if (elements == nullptr || elements->size() < 2 || index < 0 ||
      index >= static_cast<int>(elements->size())) {
    return false;
  }
  const ProfileEntry gone = EntryOf((*elements)[static_cast<Json::ArrayIndex>(index)]);
  Json::Value removed;
  list[kList].removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
  // The selection moves to the previous neighbour; deleting index 0 keeps 0.
  list[kSelect] = index == 0 ? 0 : index - 1;
  // The list first: a file left behind is harmless, a list naming no file is not.
  if (!WriteList(list)) {
    return false;
  }
  // Removal errors go into error and are ignored, since the list no longer names the file.
  if (const std::string path = ProfilePath(gone.identifier); !path.empty()) {
    std::error_code error;
    std::filesystem::remove(path, error);
  }
  return true;
}

// Blank names are refused before taken ones. The list is renamed before the profile file, and the
// file keeps its old name when it holds no object.
RenameResult CProfileStore::Rename(int index, const std::string& name,
                                   const std::vector<std::string>& shown) {
  if (documents::IsBlankName(name)) {
    return kRenameBlank;
  }
  if (index < 0 || index >= static_cast<int>(shown.size()) || NameTaken(name, shown, index)) {
    return kRenameTaken;
  }
  Json::Value list = ReadList();
  const Json::Value* elements = Elements(list);
  if (elements == nullptr || index >= static_cast<int>(elements->size())) {
    return kRenameTaken;
  }
  const auto at = static_cast<Json::ArrayIndex>(index);
  list[kList][at][kName] = name;
  WriteList(list);
  const std::string path = ProfilePath(EntryOf(list[kList][at]).identifier);
  if (!path.empty()) {
    Json::Value document = documents::ReadJsonDocument(path);
    if (document.isObject()) {
      document[kName] = name;
      documents::WriteJsonDocumentChecked(path, document);
    }
  }
  return kRenamed;
}

// Only an object with name and identifier members is accepted; WriteProfile gives it a new
// identifier, so it can't overwrite an existing profile.
std::optional<ProfileEntry> CProfileStore::Import(const std::string& path,
                                                  const std::vector<std::string>& shown) {
  Json::Value document = documents::ReadJsonDocument(path);
  if (document.isNull() || !document.isObject() || document[kName].isNull() ||
      document[kIdentifier].isNull()) {
    return std::nullopt;
  }
  return Append(std::move(document), ImportProfileName(documents::FileNameOfPath(path), shown),
                false);
}

// Copies the profile document unchanged; a file that reads as null is not exported.
bool CProfileStore::Export(int index, const std::string& path) const {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size()) || path.empty()) {
    return false;
  }
  const std::string source = ProfilePath(entries[static_cast<std::size_t>(index)].identifier);
  if (source.empty()) {
    return false;
  }
  const Json::Value document = documents::ReadJsonDocument(source);
  return !document.isNull() && documents::WriteJsonDocumentChecked(path, document);
}

// Rebuilds the profile from the default. With keepEqualiser, the two custom equaliser keys from
// the current file's first "Device" element are copied over, and jsoncpp creates "Device" and its
// element 0 in the default when they are absent.
bool CProfileStore::Reset(int index, bool keepEqualiser) {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    return false;
  }
  const ProfileEntry& entry = entries[static_cast<std::size_t>(index)];
  const std::string path = ProfilePath(entry.identifier);
  if (path.empty()) {
    return false;
  }
  Json::Value document = documents::ReadJsonDocument(defaultPath_);
  if (!document.isObject()) {
    document = Json::Value(Json::objectValue);
  }
  if (keepEqualiser) {
    const Json::Value current = documents::ReadJsonDocument(path);
    const Json::Value* devices = documents::JsonMember(current, "Device");
    const Json::Value* own = devices != nullptr ? documents::JsonElement(*devices, 0) : nullptr;
    if (own != nullptr && own->isObject()) {
      for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
        if (const Json::Value* kept = documents::JsonMember(*own, key)) {
          document["Device"][0][key] = *kept;
        }
      }
    }
  }
  return WriteProfile(std::move(document), entry);
}

} // namespace quorvex::profile
