#pragma once

// The macros a user keeps for one keyboard or mouse model: the library "macro.config"
// and one macro file per macro, both in the model's user data folder.
//
//   macro.config:  {"MacroInfo": [{"MacroName": "macro_1", "Guid": "<identifier>"}, ...]}
//   <identifier>.mac:  {"MacroName": ..., "Guid": ..., "Events": [<event>, ...],
//                       "Version": 64}
//
// Keys are bound to a macro by its position in "MacroInfo", so positions are never
// reshuffled: an entry the program cannot use is repaired in place, not dropped.
// A macro that was never saved has no file and has no events.
//
// Both files are untrusted. A missing library opens empty; a damaged one is kept aside
// as "macro.config.bad" and the library starts empty. An identifier that is not a plain
// file name (empty, a separator, "..") never becomes a path: such an entry, and one
// whose identifier an earlier entry already names, gets a fresh identifier when the
// library is opened, so no library can make the program read, write, copy or delete
// outside the folder, nor one macro's changes reach another. Repairs are written at once and
// reported on the debug output.
//
// The library held here is the one on disk: every change is written at once (atomically)
// and kept only when the write succeeded. Files are written in an order that keeps the
// library from naming a macro file that is being removed or not yet written.
//
// UI thread; one library per page. No operation throws.

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::macros {

// AddMacro and ImportMacro refuse to go beyond this many macros.
inline constexpr std::size_t kMaxMacros = 50;
// "Version" of every macro file written.
inline constexpr int kMacroFileVersion = 64;

struct MacroEntry {
  std::string name;       // "MacroName", UTF-8
  std::string identifier; // "Guid"; always a plain file name once opened
};

// What RenameMacro answers; the main window shows its prompt from this.
struct MacroRenameResult {
  // The new name when renamed; "IsEmpty" for a blank name; empty otherwise.
  std::string text;
  // The macro's number when renamed or when the name is taken (the "name exists"
  // prompt); -1 for a bad number, a blank name or a failed write.
  int number = -1;
};

// The name AddMacro gives: "macro_%d" with the smallest number from 1 whose name differs,
// without regard to case, from every name in `names`.
std::string NewMacroName(const std::vector<std::string>& names);

// The "MacroName" of every element of a library file, in order ("" for an element
// without one). Empty when the file is missing or damaged. For the pages that only show
// the names of a library they never write.
std::vector<std::string> ReadMacroLibraryNames(const std::string& path);

class CMacroLibrary {
public:
  // `folder` is the model's user data folder and ends with '/'. An empty folder leaves
  // the library closed: every operation then fails.
  void SetFolder(std::string folder);
  const std::string& GetFolder() const { return folder_; }
  // <folder>macro.config; empty without a folder.
  std::string LibraryPath() const;
  // <folder><identifier>.mac; empty without a folder or when the identifier is not a
  // plain file name.
  std::string MacroPath(std::string_view identifier) const;

  // Reads the library from disk, replacing what was held, and repairs it (see above).
  // Returns the entries.
  const std::vector<MacroEntry>& OpenMacroLibrary();
  const std::vector<MacroEntry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }

  // Appends a macro named by NewMacroName with a fresh identifier; no macro file is
  // made. Returns its name, or "" when the library is full or cannot be written.
  std::string AddMacro();
  // Renames macro `number` in the library (its macro file keeps the old "MacroName"
  // until it is next saved). A name equal to any macro's name without regard to case,
  // its own included, is refused.
  MacroRenameResult RenameMacro(int number, const std::string& name);
  // Removes macro `number` from the library, then its macro file. The macros after it move down by
  // one: keys bound to them must be renumbered (see MacroKeys.h), before this call. Returns
  // `number`, or -1 for a bad number or when the library cannot be written (then nothing changed).
  int DeleteMacro(int number);

  // The events of macro `number`: the objects of its file's "Events", in order. Empty
  // for a bad number, a macro never saved or a damaged file.
  std::vector<Json::Value> LoadMacro(int number) const;
  // Writes macro `number`'s file with its current name and identifier, `events` (each
  // through NormalizeMacroEvent; elements that are not objects are skipped) and the
  // version. Changes only the macro file. False for a bad number or a failed write.
  bool SaveMacro(int number, const std::vector<Json::Value>& events) const;

  // Copies the macro file at `path` byte for byte into a new macro named by
  // NewMacroName. The copy keeps the source's own "MacroName" and "Guid" until it is
  // next saved. Returns the new name, or "" when the path is empty, the library is full,
  // the source cannot be read or is not a JSON object, or a write fails (then nothing
  // changed).
  std::string ImportMacro(const std::string& path);
  // Copies macro `number`'s file byte for byte to `path`; a macro never saved is
  // written as a macro file with no events, so that the export can be imported again.
  // False for an empty path, a bad number, an unreadable macro file or a failed write.
  bool ExportMacro(int number, const std::string& path) const;

private:
  bool Valid(int number) const { return number >= 0 && number < Count(); }
  // A fresh identifier that no entry and no file of the folder uses.
  std::string NewIdentifier() const;
  // Writes `library` and, when that worked, takes it (and its entries) as the one held.
  bool Commit(Json::Value library);
  // An entry appended to a copy of the held library; "" when full.
  Json::Value WithNewEntry(const std::string& name, const std::string& identifier) const;

  std::string folder_;
  Json::Value library_;
  std::vector<MacroEntry> entries_;
};

} // namespace quorvex::macros
