/*
 * Manages the shared skin resources: skin file names are turned into paths under the resource
 * folder, and an optional index maps short names to those files. ResolveSkinFile first looks the
 * name up in the index loaded by LoadResourceIndex, then sends the index target or the raw name
 * through NormaliseSkinPath, and finally prefixes resourcePath_. LoadLanguage uses the same
 * resolution, except for absolute paths. SetLanguage replaces the texts that FindText and TextOf
 * read, then invalidates every registered paint manager. Shared fonts and styles are plain keyed
 * stores that skins fill and windows read back.
 */
#include "ui/ResourceManager.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <pugixml.hpp>

namespace quorvex::ui {

std::optional<std::string> NormaliseSkinPath(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  // The backslash replacement runs first, so "\x" is also refused as absolute. An embedded NUL is
  // refused as well.
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Using "<=" also handles the segment after the last slash. When a segment is missing because
  // the path ends in "/", the extra pass yields an empty part, which is dropped. For example,
  // "a\.\b//c.xml" gives the parts a, b and c.xml, and the result is "a/b/c.xml".
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, slash - start);
    // A ".." anywhere refuses the whole name, even where it would stay inside the folder, as in
    // "a/../b".
    if (part == "..") {
      return std::nullopt;
    }
    if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  // A name made only of "." and slashes, such as "./", has no parts left and is refused.
  if (parts.empty()) {
    return std::nullopt;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) {
      out += '/';
    }
    out += p;
  }
  return out;
}

CResourceManager::CResourceManager() = default;
CResourceManager::~CResourceManager() = default;

void CResourceManager::SetResourcePath(std::string path) {
  // An empty path stays empty, so resolved skin files are then bare relative paths.
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  resourcePath_ = std::move(path);
}

bool CResourceManager::LoadResourceIndex(std::string_view file) {
  // The index file name is itself resolved, so it can be an entry of the index loaded before.
  const auto path = ResolveSkinFile(file);
  if (!path) {
    return false;
  }
  // The limit passed here is 1024 * 1024 bytes.
  const auto data = platform::ReadWholeFile(*path, 1024u * 1024u);
  if (!data.ok()) {
    platform::DebugPrintf("resource index %s: cannot read (errno %d)", path->c_str(), data.error);
    return false;
  }
  pugi::xml_document doc;
  if (!doc.load_buffer(data.bytes.data(), data.bytes.size()) || !doc.child("Res")) {
    platform::DebugPrintf("resource index %s: not a <Res> document", path->c_str());
    return false;
  }
  // The entries go into a local map, which replaces index_ only after a successful parse, so any
  // failure above keeps the old index.
  StringMap<std::string> index;
  for (const pugi::xml_node f : doc.child("Res").children("File")) {
    const std::string name = f.attribute("name").as_string();
    const std::string target = f.attribute("path").as_string();
    // An entry missing either attribute is skipped. When a name repeats, the later entry wins.
    if (!name.empty() && !target.empty()) {
      index[name] = target;
    }
  }
  index_ = std::move(index);
  return true;
}

const std::string* CResourceManager::FindIndexEntry(std::string_view name) const {
  // The transparent StringHash and std::equal_to<> let a string_view be looked up without building
  // a std::string.
  const auto it = index_.find(name);
  return it != index_.end() ? &it->second : nullptr;
}

std::optional<std::string> CResourceManager::ResolveSkinFile(std::string_view nameOrFile) const {
  const std::string* entry = FindIndexEntry(nameOrFile);
  const std::string_view name = entry != nullptr ? std::string_view(*entry) : nameOrFile;
  // Index targets are normalised too, so an entry whose path is "../x" is refused like a raw name.
  // For example, with index XML_MAIN -> "main.xml" and resource path "skin/", "XML_MAIN" resolves
  // to "skin/main.xml".
  const auto clean = NormaliseSkinPath(name);
  if (!clean) {
    platform::DebugPrintf("skin file name refused: \"%.*s\"", static_cast<int>(name.size()),
                          name.data());
    return std::nullopt;
  }
  return resourcePath_ + *clean;
}

bool CResourceManager::LoadLanguage(std::string_view file) {
  std::string path;
  // A leading "/" skips both the index and normalisation, so absolute language files are read as
  // given.
  if (!file.empty() && file.front() == '/') {
    path = std::string(file);
  } else {
    const auto resolved = ResolveSkinFile(file);
    if (!resolved) {
      return false;
    }
    path = *resolved;
  }
  auto texts = ReadLanguageFile(path);
  if (!texts) {
    return false;
  }
  SetLanguage(std::move(*texts));
  return true;
}

void CResourceManager::SetLanguage(LanguageTexts texts) {
  texts_.clear();
  for (auto& [k, v] : texts.texts) {
    texts_.emplace(k, std::move(v));
  }
  // A language without a name keeps the previous languageName_.
  if (!texts.name.empty()) {
    languageName_ = std::move(texts.name);
  }
  // The loop iterates over a copy, so a manager that registers or unregisters during InvalidateAll
  // cannot invalidate it.
  for (CPaintManagerUI* m : std::vector<CPaintManagerUI*>(managers_)) {
    m->InvalidateAll();
  }
}

const std::string* CResourceManager::FindText(std::string_view key) const {
  if (texts_.empty()) {
    return nullptr;
  }
  const auto it = texts_.find(key);
  return it != texts_.end() ? &it->second : nullptr;
}

std::string CResourceManager::TextOf(std::string_view key) const {
  const std::string* text = FindText(key);
  return text != nullptr ? *text : std::string(key);
}

void CResourceManager::AddSharedFont(const FontInfo& font, bool isDefault) {
  auto it = std::find_if(sharedFonts_.begin(), sharedFonts_.end(),
                         [&](const FontInfo& f) { return f.id == font.id; });
  // A font with an id already present is overwritten in place, so the list keeps its order and
  // holds one font per id.
  if (it != sharedFonts_.end()) {
    *it = font;
  } else {
    sharedFonts_.push_back(font);
  }
  // Passing false leaves any earlier default as it is.
  if (isDefault) {
    sharedDefaultFont_ = font.id;
  }
}

const FontInfo* CResourceManager::GetSharedFont(int id) const {
  for (const auto& f : sharedFonts_) {
    if (f.id == id) {
      return &f;
    }
  }
  return nullptr;
}

const FontInfo* CResourceManager::GetSharedDefaultFont() const {
  // -1 means no default. An id whose font is no longer in the list also yields null.
  return sharedDefaultFont_ >= 0 ? GetSharedFont(sharedDefaultFont_) : nullptr;
}

void CResourceManager::RemoveAllSharedFonts() {
  sharedFonts_.clear();
  sharedDefaultFont_ = -1;
}

void CResourceManager::AddSharedStyle(std::string name, std::string attributeList) {
  // A style added again under the same name replaces the earlier attribute list.
  sharedStyles_[std::move(name)] = std::move(attributeList);
}

const std::string* CResourceManager::GetSharedStyle(std::string_view name) const {
  const auto it = sharedStyles_.find(name);
  return it != sharedStyles_.end() ? &it->second : nullptr;
}

void CResourceManager::AddManager(CPaintManagerUI* manager) {
  // Nothing stops a manager from being added twice. RemoveManager erases every copy of it.
  managers_.push_back(manager);
}

void CResourceManager::RemoveManager(CPaintManagerUI* manager) {
  managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

} // namespace quorvex::ui
