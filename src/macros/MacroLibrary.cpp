/*
 * Holds one folder's macro library in memory as the parsed "macro.config" object plus a parallel
 * list of name and identifier entries, and mirrors each change to disk. Each mutation builds a
 * modified copy of the library and hands it to Commit. Commit adopts the copy only after the write
 * succeeds, so the held state never runs ahead of the file. Macro files are reached only through
 * MacroPath, which refuses identifiers that are not plain file names. Opening repairs bad or
 * repeated identifiers in place, so the positions that keys refer to stay fixed.
 */
#include "macros/MacroLibrary.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "macros/MacroEvent.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quorvex::macros {
namespace {

constexpr const char* kInfo = "MacroInfo";
constexpr const char* kName = "MacroName";
constexpr const char* kIdentifier = "Guid";

// Null unless "MacroInfo" exists and is an array, so callers can iterate the result without
// further type checks.
const Json::Value* Elements(const Json::Value& library) {
  const Json::Value* elements = documents::JsonMember(library, kInfo);
  return elements != nullptr && elements->isArray() ? elements : nullptr;
}

MacroEntry EntryOf(const Json::Value& element) {
  return {documents::JsonToText(documents::JsonMember(element, kName)),
          documents::JsonToText(documents::JsonMember(element, kIdentifier))};
}

// One entry per array element, including elements that are not objects, so entry n always
// corresponds to element n.
std::vector<MacroEntry> EntriesOf(const Json::Value& library) {
  std::vector<MacroEntry> entries;
  if (const Json::Value* elements = Elements(library)) {
    for (const Json::Value& element : *elements) {
      entries.push_back(EntryOf(element));
    }
  }
  return entries;
}

std::vector<std::string> NamesOf(const std::vector<MacroEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const MacroEntry& entry : entries) {
    names.push_back(entry.name);
  }
  return names;
}

// Case-insensitive match: "Macro_1" counts as taken when "macro_1" exists.
bool NameTaken(std::string_view name, const std::vector<std::string>& names) {
  for (const std::string& other : names) {
    if (documents::EqualsIgnoringCase(name, other)) {
      return true;
    }
  }
  return false;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Removing a file that does not exist returns false without setting the error, so only real
// failures are logged.
void RemoveFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::remove(path, error) && error) {
    platform::DebugPrintf("macro file %s not removed: %s", path.c_str(), error.message().c_str());
  }
}

} // namespace

std::string NewMacroName(const std::vector<std::string>& names) {
  // Tries macro_1, macro_2 and so on in order; for names {"macro_1", "MACRO_2"} it returns
  // "macro_3". A finite list always leaves some number free, so the loop ends.
  for (int k = 1;; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "macro_%d", k);
    if (!NameTaken(name, names)) {
      return name;
    }
  }
}

std::vector<std::string> ReadMacroLibraryNames(const std::string& path) {
  return NamesOf(EntriesOf(documents::ReadJsonDocument(path)));
}

void CMacroLibrary::SetFolder(std::string folder) {
  folder_ = std::move(folder);
  // Changing the folder drops the held library; entries stay empty until OpenMacroLibrary reads
  // the new folder.
  library_ = Json::Value();
  entries_.clear();
}

std::string CMacroLibrary::LibraryPath() const {
  return folder_.empty() ? std::string() : folder_ + "macro.config";
}

std::string CMacroLibrary::MacroPath(std::string_view identifier) const {
  // An unusable identifier yields an empty path, and every caller treats an empty path as failure.
  if (folder_.empty() || !platform::IsSafeFileName(identifier)) {
    return {};
  }
  return folder_ + std::string(identifier) + ".mac";
}

const std::vector<MacroEntry>& CMacroLibrary::OpenMacroLibrary() {
  library_ = Json::Value();
  entries_.clear();
  const std::string path = LibraryPath();
  if (path.empty()) {
    return entries_;
  }
  documents::JsonReadResult read = documents::ReadJsonDocumentStatus(path);
  Json::Value library = std::move(read.value);
  // Only an unparsable file, or one that parses to a non-object, counts as damaged; any other
  // status falls through to an empty object without renaming the file.
  const bool damaged = read.status == documents::JsonReadStatus::kInvalid ||
                       (read.status == documents::JsonReadStatus::kOk && !library.isObject());
  if (damaged) {
    // The next write would replace it; keep it for the user instead.
    const std::string aside = path + ".bad";
    std::error_code error;
    // If the rename fails, the damaged file stays where it is and the message says the next write
    // will replace it.
    std::filesystem::rename(path, aside, error);
    platform::DebugPrintf("macro library %s is damaged; %s", path.c_str(),
                          error ? "it will be replaced" : ("kept as " + aside).c_str());
    library = Json::Value();
  }
  if (!library.isObject()) {
    library = Json::Value(Json::objectValue);
  }
  // A "MacroInfo" that is present but not an array is removed, so WithNewEntry later starts a
  // fresh array.
  if (documents::JsonMember(library, kInfo) != nullptr && Elements(library) == nullptr) {
    platform::DebugPrintf("macro library %s: \"%s\" is not a list; it opens empty", path.c_str(),
                          kInfo);
    library.removeMember(kInfo);
  }
  library_ = std::move(library);
  entries_ = EntriesOf(library_);

  // Positions are what keys refer to, so an unusable entry is mended where it stands:
  // an identifier that is not a plain file name, or one an earlier entry already names
  // (deleting or saving one of them would change the other), gets a fresh one.
  bool repaired = false;
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    // Element n exists for every entry n, because entries_ was just built from this same array.
    Json::Value& element = library_[kInfo][static_cast<Json::ArrayIndex>(n)];
    MacroEntry& entry = entries_[n];
    bool usable = element.isObject() && !MacroPath(entry.identifier).empty();
    // Compares only against earlier entries, so the first holder of an identifier keeps it and
    // later holders are reassigned: identifiers [a, a] leave entry 0 with a and give entry 1 a
    // fresh one.
    for (std::size_t k = 0; usable && k < n; ++k) {
      usable = entries_[k].identifier != entry.identifier;
    }
    if (usable) {
      continue;
    }
    // A non-object element is rebuilt as an object that keeps the entry's name, so the fresh
    // identifier has somewhere to go.
    if (!element.isObject()) {
      element = Json::Value(Json::objectValue);
      element[kName] = entry.name;
    }
    const std::string old = entry.identifier;
    // NewIdentifier checks all of entries_, later entries included, so the fresh identifier cannot
    // collide with any of them.
    entry.identifier = NewIdentifier();
    element[kIdentifier] = entry.identifier;
    platform::DebugPrintf("macro library %s: macro %zu \"%s\" had identifier \"%s\", now \"%s\"",
                          path.c_str(), n, entry.name.c_str(), old.c_str(),
                          entry.identifier.c_str());
    repaired = true;
  }
  // Repairs stay in memory even when the write fails; the next open finds the same faults on disk
  // and repairs them again.
  if (repaired && !documents::WriteJsonDocumentChecked(path, library_)) {
    platform::DebugPrintf("macro library %s: repairs not written", path.c_str());
  }
  return entries_;
}

std::string CMacroLibrary::NewIdentifier() const {
  // The predicate reports a candidate as taken when a .mac file exists for it or any held entry
  // already uses it.
  return documents::MakeUniqueTimestampId([&](const std::string& id) {
    if (FileExists(MacroPath(id))) {
      return true;
    }
    for (const MacroEntry& entry : entries_) {
      if (entry.identifier == id) {
        return true;
      }
    }
    return false;
  });
}

// On a failed write, or with no folder, the held library and entries stay exactly as they were.
bool CMacroLibrary::Commit(Json::Value library) {
  const std::string path = LibraryPath();
  if (path.empty() || !documents::WriteJsonDocumentChecked(path, library)) {
    return false;
  }
  library_ = std::move(library);
  entries_ = EntriesOf(library_);
  return true;
}

Json::Value CMacroLibrary::WithNewEntry(const std::string& name,
                                        const std::string& identifier) const {
  // Works on a copy, so the held library changes only through Commit.
  Json::Value library = library_.isObject() ? library_ : Json::Value(Json::objectValue);
  if (Elements(library) == nullptr) {
    library[kInfo] = Json::Value(Json::arrayValue);
  }
  Json::Value element(Json::objectValue);
  element[kName] = name;
  element[kIdentifier] = identifier;
  library[kInfo].append(element);
  return library;
}

std::string CMacroLibrary::AddMacro() {
  // Only the library gains an entry; no .mac file is created, so the new macro loads with no
  // events until saved.
  if (folder_.empty() || entries_.size() >= kMaxMacros) {
    return {};
  }
  const std::string name = NewMacroName(NamesOf(entries_));
  return Commit(WithNewEntry(name, NewIdentifier())) ? name : std::string();
}

MacroRenameResult CMacroLibrary::RenameMacro(int number, const std::string& name) {
  if (!Valid(number)) {
    return {};
  }
  // Blank names are refused before the duplicate check, so they always get "IsEmpty".
  if (documents::IsBlankName(name)) {
    return {"IsEmpty", -1};
  }
  // The macro's own name is in the list, so renaming to the same name in different case is
  // answered as taken.
  if (NameTaken(name, NamesOf(entries_))) {
    return {"", number};
  }
  Json::Value library = library_;
  // Only the library changes; the macro file's own "MacroName" is updated at its next save.
  library[kInfo][static_cast<Json::ArrayIndex>(number)][kName] = name;
  if (!Commit(std::move(library))) {
    return {};
  }
  return {name, number};
}

int CMacroLibrary::DeleteMacro(int number) {
  if (!Valid(number)) {
    return -1;
  }
  // Copied before the removal, because Commit rebuilds entries_ and the entry at this position
  // would then be the next macro.
  const std::string identifier = entries_[static_cast<std::size_t>(number)].identifier;
  Json::Value library = library_;
  Json::Value removed;
  library[kInfo].removeIndex(static_cast<Json::ArrayIndex>(number), &removed);
  // The library first: a file left behind is harmless, a library naming no file loses
  // the macro the user kept.
  if (!Commit(std::move(library))) {
    return -1;
  }
  // An unusable identifier gives an empty path, and then no file is touched.
  if (const std::string path = MacroPath(identifier); !path.empty()) {
    RemoveFile(path);
  }
  return number;
}

std::vector<Json::Value> CMacroLibrary::LoadMacro(int number) const {
  std::vector<Json::Value> events;
  if (!Valid(number)) {
    return events;
  }
  const std::string path = MacroPath(entries_[static_cast<std::size_t>(number)].identifier);
  if (path.empty() || !FileExists(path)) {
    return events;
  }
  const Json::Value document = documents::ReadJsonDocument(path);
  const Json::Value* list = documents::JsonMember(document, "Events");
  if (list == nullptr || !list->isArray()) {
    return events;
  }
  for (const Json::Value& event : *list) {
    // Events that are not objects are dropped on load, matching what SaveMacro skips.
    if (event.isObject()) {
      events.push_back(event);
    }
  }
  return events;
}

bool CMacroLibrary::SaveMacro(int number, const std::vector<Json::Value>& events) const {
  if (!Valid(number)) {
    return false;
  }
  const MacroEntry& entry = entries_[static_cast<std::size_t>(number)];
  const std::string path = MacroPath(entry.identifier);
  if (path.empty()) {
    return false;
  }
  Json::Value document(Json::objectValue);
  document[kName] = entry.name;
  document[kIdentifier] = entry.identifier;
  // Binds list to the freshly stored array so that events are appended in place.
  Json::Value& list = document["Events"] = Json::Value(Json::arrayValue);
  for (const Json::Value& event : events) {
    if (event.isObject()) {
      // Each event's "Delay" is rewritten as decimal text; other members pass through unchanged.
      list.append(NormalizeMacroEvent(event));
    }
  }
  document["Version"] = kMacroFileVersion;
  return documents::WriteJsonDocumentChecked(path, document);
}

std::string CMacroLibrary::ImportMacro(const std::string& path) {
  if (path.empty() || folder_.empty() || entries_.size() >= kMaxMacros) {
    return {};
  }
  const platform::FileReadResult source = platform::ReadWholeFile(path);
  // The source is parsed only to check that it is a JSON object; the raw bytes are what get
  // copied, not a re-serialization.
  if (!source.ok() || !documents::ParseJsonText(source.bytes).isObject()) {
    platform::DebugPrintf("macro import from %s refused: %s", path.c_str(),
                          source.ok() ? "not a macro file" : std::strerror(source.error));
    return {};
  }
  const std::string name = NewMacroName(NamesOf(entries_));
  const std::string identifier = NewIdentifier();
  const std::string target = MacroPath(identifier);
  // The file first: a library that names it never points at nothing.
  if (platform::WriteFileAtomic(target, source.bytes) != 0) {
    return {};
  }
  if (!Commit(WithNewEntry(name, identifier))) {
    // When the library write fails, the copied file is removed, leaving the folder as it was.
    RemoveFile(target);
    return {};
  }
  return name;
}

bool CMacroLibrary::ExportMacro(int number, const std::string& path) const {
  if (path.empty() || !Valid(number)) {
    return false;
  }
  const MacroEntry& entry = entries_[static_cast<std::size_t>(number)];
  const std::string source = MacroPath(entry.identifier);
  if (source.empty()) {
    return false;
  }
  // A macro never saved has no file, so a minimal file with an empty "Events" list is written to
  // keep the export importable.
  if (!FileExists(source)) {
    Json::Value document(Json::objectValue);
    document[kName] = entry.name;
    document[kIdentifier] = entry.identifier;
    document["Events"] = Json::Value(Json::arrayValue);
    document["Version"] = kMacroFileVersion;
    return documents::WriteJsonDocumentChecked(path, document);
  }
  const platform::FileReadResult bytes = platform::ReadWholeFile(source);
  // A byte copy keeps the file exactly as stored, including any members other than the four
  // SaveMacro writes.
  return bytes.ok() && platform::WriteFileAtomic(path, bytes.bytes) == 0;
}

} // namespace quorvex::macros
