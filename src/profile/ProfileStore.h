#pragma once

// The profiles a user keeps for one device model: the list file "ProfileList.ini" (a
// JSON document despite its name) and one profile file per profile, both in the
// model's user data folder.
//
//   {"profilelist": [{"profilename": "profile1", "profileUUID": "<identifier>",
//                     "profileislink": 0, "profilelinkmame": ""}, ...],
//    "profileselect": 0}
//
// A profile file is <folder><identifier>.Json; the identifier is made when the profile
// is created and never changes. Every operation reads the list file before it changes
// it and writes it at once; files are replaced atomically and in an order that keeps
// the list from naming a file that is not there, whenever the program stops.
//
// Identifiers come from a file the user can edit: one that is not a plain file name
// (a separator, "..") never becomes a path, so no list can make the program read,
// write or delete outside the folder.
//
// UI thread; one store per page.

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::profile {

// "device_add_btn" adds profiles up to this count; copies and imports may go beyond.
inline constexpr int kMaxProfilesOnAdd = 50;

struct ProfileEntry {
  std::string name;
  std::string identifier;
};

// Names the application makes: each differs, without regard to case, from every name
// shown. "profile%d" from 1 up; "%s copy" of the copied name, again and again;
// the imported file's name with "(%d)" appended, counting up, suffixes accumulating.
std::string NewProfileName(const std::vector<std::string>& shown);
std::string CopyProfileName(std::string_view copied, const std::vector<std::string>& shown);
std::string ImportProfileName(std::string_view fileName, const std::vector<std::string>& shown);
bool NameTaken(std::string_view name, const std::vector<std::string>& shown, int skip = -1);

// What RenameProfile answers.
enum RenameResult : int {
  kRenameTaken = 0, // another profile has the name (or nothing is selected)
  kRenamed = 1,
  kRenameBlank = 2,
};

class CProfileStore {
public:
  // `folder` ends with '/'; `defaultPath` is the model's shipped default profile.
  void SetFolders(std::string folder, std::string defaultPath);
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetDefaultPath() const { return defaultPath_; }
  std::string ListPath() const;
  // <folder><identifier>.Json; empty when the identifier is not a plain file name.
  std::string ProfilePath(std::string_view identifier) const;

  // Reads the list, repairing it first: a missing, damaged or empty list becomes one
  // profile "profile1" copied from the default; entries whose identifier is not a
  // plain file name are dropped; a profile whose file is gone gets a fresh copy of the
  // default. Each repair is written at once and reported on the debug output.
  // `firstSource`, when given and readable, is the document the first profile of a new
  // list starts from instead of the default (a profile kept before lists existed).
  std::vector<ProfileEntry> Load(const std::string& firstSource = {});
  // The stored selection ("profileselect"; 0 when missing).
  int StoredSelection() const;
  // The entries as the list file holds them now (safe identifiers only).
  std::vector<ProfileEntry> Entries() const;
  // Stores `index` as the selection; returns the identifier of that profile (empty
  // when the index is outside the list).
  std::string Select(int index);
  // A new profile (a copy of the default), stored as the selection. nullopt when
  // `shown` already holds kMaxProfilesOnAdd names.
  std::optional<ProfileEntry> Add(const std::vector<std::string>& shown);
  // A copy of profile `index`.
  std::optional<ProfileEntry> Copy(int index, const std::vector<std::string>& shown);
  // Removes profile `index` and its file; the stored selection becomes its neighbour
  // (0 for the first, else the one before). False for the last profile or a bad index.
  bool Delete(int index);
  RenameResult Rename(int index, const std::string& name, const std::vector<std::string>& shown);
  // A profile made from the document at `path`, named after the file.
  std::optional<ProfileEntry> Import(const std::string& path,
                                     const std::vector<std::string>& shown);
  // Writes profile `index`'s whole document to `path`.
  bool Export(int index, const std::string& path) const;
  // Profile `index` becomes the default again, keeping its name and identifier; with
  // `keepEqualiser` its "CustomEQNameInfo" and "CustomEQHzValueInfo" stay.
  bool Reset(int index, bool keepEqualiser);

private:
  Json::Value ReadList() const;
  bool WriteList(const Json::Value& list) const;
  // A new identifier no profile of the folder uses yet.
  std::string NewIdentifier(const Json::Value& list) const;
  // Writes `source` with the profile's name and identifier as its profile file.
  bool WriteProfile(Json::Value source, const ProfileEntry& entry) const;
  std::optional<ProfileEntry> Append(Json::Value source, const std::string& name,
                                     bool storeSelection);

  std::string folder_;
  std::string defaultPath_;
};

} // namespace quorvex::profile
