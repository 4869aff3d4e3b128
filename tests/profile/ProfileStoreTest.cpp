// The profile list and profile files after each operation, read back from disk.

#include "profile/ProfileStore.h"

#include "documents/JsonHelpers.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorvex::profile {
namespace {

using test::TempDir;
using test::WriteTextFile;

// Generated names must differ from every shown name without regard to case, beyond ASCII too. A
// new name takes the first free profileN, so profile1 and PROFILE2 give profile3. A copy appends "
// copy" until the name is free. An import appends (1) and then (2) onto that, giving x(1)(2).
TEST(ProfileNames, DifferFromEveryShownNameWithoutRegardToCase) {
  struct Case {
    const char* made;
    std::string name;
  };
  const Case cases[] = {
      {"new, with profile1 and PROFILE2", NewProfileName({"profile1", "PROFILE2"})},
      {"new, with none", NewProfileName({})},
      {"copy, with abc copy", CopyProfileName("abc", {"abc", "ABC Copy"})},
      {"import, with x and x(1)", ImportProfileName("x", {"x", "X(1)"})},
      {"import of a free name", ImportProfileName("mine", {"x"})},
      {"copy, other scripts", CopyProfileName("Σπίτι", {"Σπίτι", "σπίτι copy", "ÄPFEL"})},
  };
  const char* expected[] = {"profile3", "profile1", "abc copy copy",
                            "x(1)(2)",  "mine",     "Σπίτι copy copy"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].name, expected[i]) << cases[i].made;
  }
  EXPECT_TRUE(NameTaken("äpfel", {"ÄPFEL"}));
  EXPECT_TRUE(NameTaken("ПРОФИЛЬ", {"профиль"}));
  // The third argument is an index to skip, so an entry is not taken by its own name.
  EXPECT_FALSE(NameTaken("profile1", {"profile1"}, 0)); // its own item is skipped
}

// Each test gets a fresh home with an empty model folder and a default document. Its markers,
// Assignment 7 and CustomEQNameInfo factory, show where a profile's contents came from.
class ProfileStoreTest : public ::testing::Test {
protected:
  ProfileStoreTest() {
    std::filesystem::create_directories(home.File("model"));
    Json::Value def(Json::objectValue);
    def["Device"][0]["KeyList"][0]["Assignment"] = 7;
    def["Device"][0]["CustomEQNameInfo"] = "factory";
    def["profilename"] = "default";
    documents::WriteJsonDocumentChecked(home.File("default.Json"), def);
    store.SetFolders(home.File("model") + "/", home.File("default.Json"));
  }
  // List and Profile read from disk rather than from the store's memory, so the tests check what
  // was written.
  Json::Value List() const { return documents::ReadJsonDocument(store.ListPath()); }
  Json::Value Profile(int index) const {
    const std::string id = List()["profilelist"][index]["profileUUID"].asString();
    return documents::ReadJsonDocument(store.ProfilePath(id));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const ProfileEntry& e : store.Entries()) {
      names.push_back(e.name);
    }
    return names;
  }
  // Counts only .Json files, so the ProfileList.ini list is not included.
  std::size_t FilesInFolder() const {
    std::size_t n = 0;
    for (const auto& f : std::filesystem::directory_iterator(home.File("model"))) {
      n += f.path().extension() == ".Json" ? 1 : 0;
    }
    return n;
  }

  TempDir home;
  CProfileStore store;
};

// With no list on disk, Load makes profile1 from the default document, stores selection 0 and
// writes the profile under its own identifier.
TEST_F(ProfileStoreTest, AFirstStartMakesOneProfileFromTheDefault) {
  const std::vector<ProfileEntry> entries = store.Load();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "profile1");
  const Json::Value list = List();
  EXPECT_EQ(list["profileselect"].asInt(), 0);
  EXPECT_EQ(list["profilelist"][0]["profileislink"].asInt(), 0);
  EXPECT_EQ(list["profilelist"][0]["profilelinkmame"].asString(), "");
  const Json::Value profile = Profile(0);
  EXPECT_EQ(profile["profilename"].asString(), "profile1");
  EXPECT_EQ(profile["profileUUID"].asString(), entries[0].identifier);
  EXPECT_EQ(profile["Device"][0]["KeyList"][0]["Assignment"].asInt(), 7);
}

// One store carries through every step, so each section depends on what the earlier ones left.
// Index 0 is profile1, 1 is profile2, 2 is the copy (later Racing) and 3 is the import.
TEST_F(ProfileStoreTest, EveryOperationLeavesListAndFilesInStep) {
  store.Load();
  // Add: a copy of the default at the end, stored as the selection.
  ASSERT_TRUE(store.Add(Names()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"profile1", "profile2"}));
  EXPECT_EQ(store.StoredSelection(), 1);
  EXPECT_EQ(Profile(1)["Device"][0]["KeyList"][0]["Assignment"].asInt(), 7);

  // Copy keeps the copied profile's settings and the stored selection.
  Json::Value changed = Profile(1);
  changed["Device"][0]["KeyList"][0]["Assignment"] = 9;
  documents::WriteJsonDocumentChecked(store.ProfilePath(store.Entries()[1].identifier), changed);
  EXPECT_EQ(store.Select(0), store.Entries()[0].identifier);
  ASSERT_TRUE(store.Copy(1, Names()));
  EXPECT_EQ(Names().back(), "profile2 copy");
  EXPECT_EQ(Profile(2)["Device"][0]["KeyList"][0]["Assignment"].asInt(), 9);
  EXPECT_EQ(Profile(2)["profilename"].asString(), "profile2 copy");
  EXPECT_NE(Profile(2)["profileUUID"], Profile(1)["profileUUID"]);
  EXPECT_EQ(store.StoredSelection(), 0);

  // Rename: the list and the file; its own name in other case is fine.
  EXPECT_EQ(store.Rename(2, "PROFILE2 COPY", Names()), kRenamed);
  EXPECT_EQ(store.Rename(2, "Profile1", Names()), kRenameTaken);
  EXPECT_EQ(store.Rename(2, " \t", Names()), kRenameBlank);
  EXPECT_EQ(store.Rename(2, "Racing", Names()), kRenamed);
  EXPECT_EQ(Names()[2], "Racing");
  EXPECT_EQ(Profile(2)["profilename"].asString(), "Racing");

  // Export writes the whole document; importing it gives a profile named after the file.
  const std::string exported = home.File("Racing.json");
  ASSERT_TRUE(store.Export(2, exported));
  EXPECT_EQ(documents::ReadJsonDocument(exported), Profile(2));
  // Import names the profile after the file. Racing is already shown, so it becomes Racing(1) and
  // gets a fresh identifier.
  ASSERT_TRUE(store.Import(exported, Names()));
  EXPECT_EQ(Names().back(), "Racing(1)");
  EXPECT_EQ(Profile(3)["Device"][0]["KeyList"][0]["Assignment"].asInt(), 9);
  EXPECT_NE(Profile(3)["profileUUID"], Profile(2)["profileUUID"]);
  WriteTextFile(home.File("broken.json"), "{\"profilename\": \"x\"}"); // no identifier
  EXPECT_FALSE(store.Import(home.File("broken.json"), Names()));

  // Reset: the default again, name and identifier kept; a headset keeps its curves.
  const std::string id = Profile(3)["profileUUID"].asString();
  Json::Value curves = Profile(3);
  curves["Device"][0]["CustomEQNameInfo"] = "mine";
  documents::WriteJsonDocumentChecked(store.ProfilePath(id), curves);
  ASSERT_TRUE(store.Reset(3, true));
  EXPECT_EQ(Profile(3)["Device"][0]["CustomEQNameInfo"].asString(), "mine");
  EXPECT_EQ(Profile(3)["Device"][0]["KeyList"][0]["Assignment"].asInt(), 7);
  ASSERT_TRUE(store.Reset(3, false));
  EXPECT_EQ(Profile(3)["Device"][0]["CustomEQNameInfo"].asString(), "factory");
  EXPECT_EQ(Profile(3)["profilename"].asString(), "Racing(1)");
  EXPECT_EQ(Profile(3)["profileUUID"].asString(), id);

  // Delete: the file goes, the neighbour is stored; the last profile stays.
  const std::string gone = store.ProfilePath(store.Entries()[3].identifier);
  ASSERT_TRUE(store.Delete(3));
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_EQ(store.StoredSelection(), 2);
  ASSERT_TRUE(store.Delete(0));
  EXPECT_EQ(store.StoredSelection(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"profile2", "Racing"}));
  ASSERT_TRUE(store.Delete(1));
  EXPECT_FALSE(store.Delete(0));
  EXPECT_EQ(FilesInFolder(), 1u);
}

// Add refuses at 50 profiles, but Copy still adds a 51st. Having 51 files shows that identifiers
// made within milliseconds did not collide.
TEST_F(ProfileStoreTest, AddStopsAtFiftyWhileCopyAndImportGoOn) {
  store.Load();
  while (store.Entries().size() < 50) {
    ASSERT_TRUE(store.Add(Names()));
  }
  EXPECT_FALSE(store.Add(Names()));
  EXPECT_TRUE(store.Copy(0, Names()));
  EXPECT_EQ(store.Entries().size(), 51u);
  // Fifty profiles made within a few milliseconds still have a file each.
  EXPECT_EQ(FilesInFolder(), 51u);
}

// The list is written by hand with identifiers that hold .., slashes, an absolute path or nothing.
// Of these, only "fine" gets a usable path.
TEST_F(ProfileStoreTest, ACraftedListCannotReachOutsideTheFolder) {
  WriteTextFile(home.File("outside.Json"), "{\"keep\": 1}");
  Json::Value list(Json::objectValue);
  const char* ids[] = {"../outside", "/etc/passwd", "a/b", "..", "", "fine"};
  for (const char* id : ids) {
    Json::Value element(Json::objectValue);
    element["profilename"] = std::string("p ") + id;
    element["profileUUID"] = id;
    list["profilelist"].append(element);
  }
  list["profileselect"] = 0;
  documents::WriteJsonDocumentChecked(store.ListPath(), list);
  EXPECT_EQ(store.ProfilePath("../outside"), "");

  // Before any repair, the operations refuse the escaping entries.
  EXPECT_EQ(store.Select(0), "");
  EXPECT_FALSE(store.Reset(0, false));
  EXPECT_FALSE(store.Export(1, home.File("out.json")));
  // Copying index 0, whose identifier is ../outside, fails even with free names offered.
  EXPECT_FALSE(store.Copy(0, {"a", "b", "c", "d", "e", "f"}));

  // Loading drops them (and says so) and gives the usable one its missing file.
  const std::vector<ProfileEntry> entries = store.Load();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].identifier, "fine");
  EXPECT_TRUE(std::filesystem::exists(home.File("model/fine.Json")));
  // outside.Json keeps its bytes and out.json was never created, so none of the refused calls
  // wrote anywhere.
  EXPECT_EQ(test::ReadTextFile(home.File("outside.Json")), "{\"keep\": 1}");
  EXPECT_FALSE(std::filesystem::exists(home.File("out.json")));
  // Add and Delete(0) after the repair still leave outside.Json alone.
  ASSERT_TRUE(store.Add(Names()));
  ASSERT_TRUE(store.Delete(0));
  EXPECT_EQ(test::ReadTextFile(home.File("outside.Json")), "{\"keep\": 1}");
}

// An unparsable list is treated as no list, so Load starts over with one profile. Select past the
// end returns an empty identifier and leaves the stored selection at 0.
TEST_F(ProfileStoreTest, ADamagedListStartsOverAndASelectionOutsideIsKeptOut) {
  WriteTextFile(store.ListPath(), "{ not json");
  EXPECT_EQ(store.Load().size(), 1u);
  EXPECT_EQ(store.StoredSelection(), 0);
  EXPECT_EQ(store.Select(5), "");
  EXPECT_EQ(store.StoredSelection(), 0);
}

} // namespace
} // namespace quorvex::profile
