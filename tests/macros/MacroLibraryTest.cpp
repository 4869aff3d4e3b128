// The library file and the macro files after each operation, read back from disk.

#include "macros/MacroLibrary.h"

#include "documents/JsonHelpers.h"
#include "platform/DebugOutput.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace quorvex::macros {
namespace {

namespace fs = std::filesystem;
using test::ReadTextFile;
using test::WriteTextFile;

// Delay is taken as a Json::Value so tests can store it as a number or as text.
Json::Value Event(const char* action, int button, Json::Value delay, int type) {
  Json::Value event;
  event["Action"] = action;
  event["Button"] = button;
  event["Delay"] = std::move(delay);
  event["Type"] = type;
  return event;
}

// The folder ends in a slash and is set before any open, since the library and macro paths are
// built from it.
class MacroLibraryTest : public ::testing::Test {
protected:
  MacroLibraryTest() {
    fs::create_directories(folder);
    library.SetFolder(folder);
  }
  Json::Value LibraryFile() const { return documents::ReadJsonDocument(library.LibraryPath()); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const Json::Value file = LibraryFile();
    for (const Json::Value& e : file["MacroInfo"]) {
      names.push_back(e["MacroName"].asString());
    }
    return names;
  }
  // Reads the identifier from the in-memory entry list, not from the file on disk.
  std::string Id(int n) const { return library.Entries()[static_cast<std::size_t>(n)].identifier; }
  std::string MacFile(int n) const { return library.MacroPath(Id(n)); }
  // Writes a library whose identifiers are "id0", "id1" and so on, then opens it so the in-memory
  // list matches.
  void WriteLibrary(const std::vector<std::string>& names) {
    Json::Value lib;
    for (std::size_t k = 0; k < names.size(); ++k) {
      lib["MacroInfo"][static_cast<Json::ArrayIndex>(k)]["MacroName"] = names[k];
      lib["MacroInfo"][static_cast<Json::ArrayIndex>(k)]["Guid"] = "id" + std::to_string(k);
    }
    documents::WriteJsonDocumentChecked(library.LibraryPath(), lib);
    library.OpenMacroLibrary();
  }
  // Counts the directory's entries without descending into subfolders.
  std::size_t FilesIn(const std::string& path) const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {}));
  }

  test::TempDir home;
  std::string folder = home.File("model") + "/";
  CMacroLibrary library;
};

// Names are compared case-insensitively, so "MACRO_2" takes number 2 and 3 is the first free one.
// The new entry is appended at the end rather than sorted in.
TEST_F(MacroLibraryTest, AddNamesTheFirstFreeNumberAndWritesTheLibraryOnly) {
  WriteLibrary({"macro_1", "MACRO_2", "macro_4"});
  EXPECT_EQ(library.AddMacro(), "macro_3");
  EXPECT_EQ(Names(), (std::vector<std::string>{"macro_1", "MACRO_2", "macro_4", "macro_3"}));
  const Json::Value added = LibraryFile()["MacroInfo"][3];
  EXPECT_EQ(added["Guid"].asString(), Id(3));
  EXPECT_FALSE(fs::exists(MacFile(3))); // never saved: no file, no events
  EXPECT_TRUE(library.LoadMacro(3).empty());
  // The free function numbers the same way: "Macro_1" and "mAcRo_2" take 1 and 2, giving
  // "macro_3".
  EXPECT_EQ(NewMacroName({"Macro_1", "mAcRo_2"}), "macro_3");
}

// After fifty entries both adding and importing are refused. The library file keeps its exact
// text, and the folder holds only that file, since no add writes a macro file.
TEST_F(MacroLibraryTest, AddStopsAtFiftyAndIdentifiersNeverRepeat) {
  library.OpenMacroLibrary();
  for (int n = 0; n < 50; ++n) {
    ASSERT_EQ(library.AddMacro(), "macro_" + std::to_string(n + 1));
  }
  const std::string full = ReadTextFile(library.LibraryPath());
  EXPECT_EQ(library.AddMacro(), "");
  WriteTextFile(home.File("import.mac"), R"({"Events": []})");
  EXPECT_EQ(library.ImportMacro(home.File("import.mac")), "");
  EXPECT_EQ(ReadTextFile(library.LibraryPath()), full);
  EXPECT_EQ(FilesIn(folder), 1u);
  std::set<std::string> ids;
  for (const MacroEntry& entry : library.Entries()) {
    ids.insert(entry.identifier);
  }
  // All fifty identifiers must differ even though they are made in quick succession.
  EXPECT_EQ(ids.size(), 50u); // fifty adds within a few milliseconds
}

TEST_F(MacroLibraryTest, RenameAnswersAndWhatTheLibraryHoldsAfterwards) {
  WriteLibrary({"macro_1", "Fire"});
  struct Case {
    int number;
    const char* name;
    const char* text;
    int result;
    const char* stored; // name of macro 1 afterwards
  };
  // A blank or whitespace-only name answers "IsEmpty" with -1. A name that matches any entry
  // case-insensitively, even the macro's own, answers empty text but still returns the number, and
  // nothing is stored. An out-of-range number returns -1, and a non-ASCII name is stored as given.
  const Case cases[] = {
      {1, "   ", "IsEmpty", -1, "Fire"},
      {1, "", "IsEmpty", -1, "Fire"},
      {1, "FIRE", "", 1, "Fire"},
      {1, "MACRO_1", "", 1, "Fire"},
      {-1, "x", "", -1, "Fire"},
      {2, "x", "", -1, "Fire"},
      {1, "Feuer ✓", "Feuer ✓", 1, "Feuer ✓"},
  };
  for (const Case& c : cases) {
    const MacroRenameResult result = library.RenameMacro(c.number, c.name);
    EXPECT_EQ(result.text, c.text) << c.name;
    EXPECT_EQ(result.number, c.result) << c.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"macro_1", c.stored})) << c.name;
  }
}

TEST_F(MacroLibraryTest, DeleteRemovesTheEntryAndItsFileAndMovesLaterOnesDown) {
  library.OpenMacroLibrary();
  for (int n = 0; n < 3; ++n) {
    library.AddMacro();
    ASSERT_TRUE(library.SaveMacro(n, {Event("down", n, "1", 10)}));
  }
  const std::string gone = MacFile(1);
  const std::string third = Id(2);
  // Deleting returns the deleted index; the third entry, with its identifier and events (Button
  // 2), now sits at index 1.
  EXPECT_EQ(library.DeleteMacro(1), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"macro_1", "macro_3"}));
  EXPECT_EQ(LibraryFile()["MacroInfo"][1]["Guid"].asString(), third);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(library.LoadMacro(1).at(0)["Button"], 2);
  // Index 2 no longer exists after the delete, so it and -1 both return -1. The folder keeps the
  // library and two macro files.
  EXPECT_EQ(library.DeleteMacro(2), -1);
  EXPECT_EQ(library.DeleteMacro(-1), -1);
  EXPECT_EQ(FilesIn(folder), 3u);
}

TEST_F(MacroLibraryTest, SaveWritesTextDelaysAndLoadReadsThemBack) {
  library.OpenMacroLibrary();
  library.AddMacro();
  library.RenameMacro(0, "Combo");
  // The bare number 7 is not an object and is dropped on save, so four events are written as
  // three.
  const std::vector<Json::Value> events{Event("down", 4, 0, 10), Json::Value(7),
                                        Event("up", 4, "", 10), Event("down", 1, " 35", 1)};
  ASSERT_TRUE(library.SaveMacro(0, events));
  const Json::Value file = documents::ReadJsonDocument(MacFile(0));
  EXPECT_EQ(file["MacroName"], "Combo");
  EXPECT_EQ(file["Guid"].asString(), Id(0));
  EXPECT_EQ(file["Version"], 64);
  ASSERT_EQ(file["Events"].size(), 3u);
  // Delays are written as decimal text: 0 and "" both become "0", and " 35" becomes "35".
  EXPECT_EQ(file["Events"][0]["Delay"], "0");
  EXPECT_EQ(file["Events"][1]["Delay"], "0");
  EXPECT_EQ(file["Events"][2]["Delay"], "35");
  const std::vector<Json::Value> loaded = library.LoadMacro(0);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[2], Event("down", 1, "35", 1));
  // Saving to an index with no entry fails.
  EXPECT_FALSE(library.SaveMacro(1, events));
}

TEST_F(MacroLibraryTest, DamagedMacroFilesLoadAsNoEvents) {
  library.OpenMacroLibrary();
  library.AddMacro();
  // Empty text, broken JSON, a non-object, Events of the wrong kind, and an Events array of
  // non-objects all load as no events.
  for (const char* text : {"", "{", "[1]", R"({"Events": 5})", R"({"Events": [1, "x", null]})"}) {
    WriteTextFile(MacFile(0), text);
    EXPECT_TRUE(library.LoadMacro(0).empty()) << text;
  }
}

TEST_F(MacroLibraryTest, ImportAndExportCopyTheFileByteForByte) {
  library.OpenMacroLibrary();
  library.AddMacro();
  // The leading line comment and CRLF show that import copies the file unchanged, while loading
  // still reads its events.
  const std::string source = "// recorded elsewhere\r\n{\"MacroName\": \"orig\", \"Guid\": \"x\","
                             " \"Events\": [{\"Action\": \"down\", \"Button\": 5, \"Delay\": "
                             "\"9\", \"Type\": 10}], \"Version\": 64}";
  WriteTextFile(home.File("in.mac"), source);
  // The import takes the first free name, 2, because macro_1 already exists.
  EXPECT_EQ(library.ImportMacro(home.File("in.mac")), "macro_2");
  EXPECT_EQ(ReadTextFile(MacFile(1)), source);
  EXPECT_EQ(library.LoadMacro(1).at(0)["Button"], 5);
  EXPECT_TRUE(library.ExportMacro(1, home.File("out.mac")));
  EXPECT_EQ(ReadTextFile(home.File("out.mac")), source);

  // A macro never saved exports as a macro file that imports again.
  EXPECT_TRUE(library.ExportMacro(0, home.File("empty.mac")));
  // Exporting an unsaved macro writes a file that imports as a new macro with no events.
  EXPECT_EQ(library.ImportMacro(home.File("empty.mac")), "macro_3");
  EXPECT_TRUE(library.LoadMacro(2).empty());

  const std::string before = ReadTextFile(library.LibraryPath());
  WriteTextFile(home.File("bad.mac"), "not json");
  // An empty path, a missing file and unparseable text are each refused. The library text stays
  // the same and no copy is left behind: the three files are the library, the first import and the
  // empty import.
  for (const std::string& path : {std::string(), home.File("none.mac"), home.File("bad.mac")}) {
    EXPECT_EQ(library.ImportMacro(path), "") << path;
  }
  EXPECT_EQ(ReadTextFile(library.LibraryPath()), before);
  EXPECT_EQ(FilesIn(folder), 3u);
  // Export fails for an empty target path and for an index with no entry.
  EXPECT_FALSE(library.ExportMacro(0, ""));
  EXPECT_FALSE(library.ExportMacro(3, home.File("x.mac")));
}

TEST_F(MacroLibraryTest, MissingOrDamagedLibrariesOpenEmpty) {
  struct Case {
    const char* text; // nullptr: no file
    std::size_t entries;
    bool keptAside;
  };
  // Unparseable text or a non-object is renamed to ".bad" and the library opens empty. An object
  // whose MacroInfo is not an array opens empty without being moved aside. Array elements that are
  // not usable objects still count as entries.
  const Case cases[] = {
      {nullptr, 0, false},
      {"{ \"MacroInfo\": [", 0, true},
      {"[1, 2]", 0, true},
      {R"({"MacroInfo": 3, "Other": 1})", 0, false},
      {R"({"MacroInfo": [7, {"MacroName": 5}], "Other": 1})", 2, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.text != nullptr) {
      WriteTextFile(library.LibraryPath(), c.text);
    }
    EXPECT_EQ(library.OpenMacroLibrary().size(), c.entries) << (c.text ? c.text : "none");
    EXPECT_EQ(fs::exists(library.LibraryPath() + ".bad"), c.keptAside);
    // Each library can be added to afterwards, and the file then holds one more entry than was
    // opened.
    ASSERT_EQ(library.AddMacro(), "macro_1");
    EXPECT_EQ(LibraryFile()["MacroInfo"].size(), c.entries + 1);
    if (c.text != nullptr && c.text[0] == '{' && !c.keptAside) {
      EXPECT_EQ(LibraryFile()["Other"], 1); // members of ours that we do not know are kept
    }
  }
}

// The fixture already opened this library once, so a second open must replace the list, not append
// to it.
TEST_F(MacroLibraryTest, OpeningTwiceDoesNotRepeatTheList) {
  WriteLibrary({"a", "b"});
  EXPECT_EQ(library.OpenMacroLibrary().size(), 2u);
}

TEST_F(MacroLibraryTest, AFailedLibraryWriteChangesNothing) {
  WriteLibrary({"a"});
  fs::remove(library.LibraryPath());
  // A directory at the library path makes every library write fail.
  fs::create_directory(library.LibraryPath()); // cannot be replaced by a file
  EXPECT_EQ(library.AddMacro(), "");
  EXPECT_EQ(library.RenameMacro(0, "b").number, -1);
  EXPECT_EQ(library.DeleteMacro(0), -1);
  WriteTextFile(home.File("in.mac"), "{}");
  EXPECT_EQ(library.ImportMacro(home.File("in.mac")), "");
  // Each failed operation leaves the in-memory list as it was.
  EXPECT_EQ(library.Count(), 1);
  EXPECT_EQ(library.Entries()[0].name, "a");
  EXPECT_EQ(FilesIn(folder), 1u); // the import's copy was taken back
}

TEST_F(MacroLibraryTest, IdentifiersThatLeaveTheFolderAreNeverUsedAsPaths) {
  // Files a crafted library might aim at: one beside the folder, one elsewhere.
  WriteTextFile(home.File("victim.mac"), R"({"Events": [{"Type": 10}]})");
  fs::create_directories(home.File("other"));
  WriteTextFile(home.File("other/x.mac"), R"({"Events": [{"Type": 10}]})");
  const std::string abs = home.File("other/x");
  Json::Value lib;
  // The entries hold a path up out of the folder, an absolute path, an empty string, a subfolder
  // path, "..", two entries naming one file, and, at index 7, no Guid at all.
  const std::string crafted[] = {"../victim", abs, "", "other/x", "..", "ok", "ok"};
  for (Json::ArrayIndex k = 0; k < std::size(crafted); ++k) {
    lib["MacroInfo"][k]["MacroName"] = "m" + std::to_string(k);
    lib["MacroInfo"][k]["Guid"] = crafted[k];
  }
  lib["MacroInfo"][7]["MacroName"] = "m7"; // no Guid at all
  documents::WriteJsonDocumentChecked(library.LibraryPath(), lib);
  WriteTextFile(folder + "ok.mac", R"({"Events": [{"Type": 1}]})");

  platform::ScopedDebugCapture debug;
  // All eight entries are kept. The bad identifiers are replaced, and the rejected one is reported
  // in debug output.
  ASSERT_EQ(library.OpenMacroLibrary().size(), 8u);
  EXPECT_TRUE(debug.Contains("../victim"));
  std::set<std::string> ids;
  for (int n = 0; n < library.Count(); ++n) {
    EXPECT_EQ(library.Entries()[static_cast<std::size_t>(n)].name, "m" + std::to_string(n));
    EXPECT_FALSE(library.MacroPath(Id(n)).empty()) << n;
    // The repaired identifiers are written back to the library file.
    EXPECT_EQ(LibraryFile()["MacroInfo"][n]["Guid"].asString(), Id(n)); // repair written
    ids.insert(Id(n));
    // Entry 5 is the first "ok" and keeps the file written for it. Every replaced identifier names
    // a file that does not exist yet, so it loads no events.
    if (n != 5) {
      EXPECT_TRUE(library.LoadMacro(n).empty()) << n;
    }
  }
  EXPECT_EQ(ids.size(), 8u);
  // The second "ok" gets a fresh identifier, which is why all eight differ.
  EXPECT_EQ(Id(5), "ok"); // the first of two entries naming one file keeps it
  EXPECT_EQ(library.LoadMacro(5).size(), 1u);

  // Saving, exporting and deleting every entry afterwards must never touch the files outside the
  // folder.
  for (int n = 0; n < 8; n += 2) {
    EXPECT_TRUE(library.SaveMacro(n, {}));
  }
  EXPECT_TRUE(library.ExportMacro(0, home.File("exported.mac")));
  while (library.Count() > 0) {
    EXPECT_EQ(library.DeleteMacro(0), 0);
  }
  EXPECT_EQ(ReadTextFile(home.File("victim.mac")), R"({"Events": [{"Type": 10}]})");
  EXPECT_EQ(ReadTextFile(home.File("other/x.mac")), R"({"Events": [{"Type": 10}]})");
  EXPECT_EQ(FilesIn(home.File("other")), 1u);
  // Deletion removed every macro file written in the folder, leaving just the library.
  EXPECT_EQ(FilesIn(folder), 1u); // only the (now empty) library
}

} // namespace
} // namespace quorvex::macros
