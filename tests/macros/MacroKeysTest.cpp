// Key lists after a macro deletion, in memory and in stored profile files.

#include "macros/MacroKeys.h"

#include "documents/CBasicProfiledata.h"
#include "documents/JsonHelpers.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorvex::macros {
namespace {

using documents::KeyRecord;

constexpr std::int32_t kDefault = 0x200004; // keyboard key A

// Only the current assignment varies between cases; the factory value is always kDefault, which is
// what a key on the deleted macro falls back to.
KeyRecord Key(std::int32_t assignment) {
  KeyRecord key;
  key.current.SetPacked(assignment);
  key.factory.SetPacked(kDefault);
  return key;
}

// Packs the macro number into the second byte and the repeat count into the low byte; for example
// Macro(2, 3) is 0x700203.
std::int32_t Macro(int number, int repeat = 0) {
  return 0x700000 | (number << 8) | repeat;
}

TEST(RenumberMacroKeys, KeysOnTheDeletedMacroGetTheirDefaultAndLaterOnesMoveDown) {
  struct Case {
    const char* what;
    std::int32_t before;
    std::int32_t after; // deleting macro 1
  };
  // Deleting macro 1: lower numbers stay, keys on macro 1 revert to the factory value, and higher
  // numbers drop by one while keeping the repeat count and the 0x10000 repeat-type bit, so
  // 0x713105 becomes 0x713005. Keyboard and recoil assignments stay, even when their second byte
  // matches.
  const Case cases[] = {
      {"on macro 0", Macro(0, 3), Macro(0, 3)},
      {"on macro 1", Macro(1, 3), kDefault},
      {"repeat type on macro 1", 0x710100, kDefault},
      {"on macro 2", Macro(2, 3), Macro(1, 3)},
      {"repeat type on macro 49", 0x713105, 0x713005},
      {"a keyboard key with parameter 2", 0x200200, 0x200200},
      {"the recoil type", 0x720200, 0x720200},
  };
  for (const Case& c : cases) {
    std::vector<KeyRecord> keys{Key(c.before)};
    // The return is true exactly when the assignment changed.
    EXPECT_EQ(RenumberMacroKeys(keys, 1), c.before != c.after) << c.what;
    EXPECT_EQ(keys[0].current.Packed(), c.after) << c.what;
    EXPECT_EQ(keys[0].factory.Packed(), kDefault) << c.what;
  }
  // A negative macro number renumbers nothing, and UsesMacro matches only the macro number the key
  // is on.
  std::vector<KeyRecord> keys{Key(Macro(1))};
  EXPECT_FALSE(RenumberMacroKeys(keys, -1));
  EXPECT_TRUE(UsesMacro(keys, 1));
  EXPECT_FALSE(UsesMacro(keys, 0));
}

class ProfileFiles : public ::testing::Test {
protected:
  // The default document holds one key on kDefault; the profile document is pointed at it before
  // any rewrite.
  ProfileFiles() {
    Json::Value def;
    def["Device"][0]["KeyList"][0]["Assignment"] = kDefault;
    documents::WriteJsonDocumentChecked(dir.File("default.Json"), def);
    document.SetDefaultPath(dir.File("default.Json"));
  }
  // A profile whose key k is on `assignments[k]`, each with the default kDefault.
  std::string Profile(const char* name, const std::vector<std::int32_t>& assignments) {
    Json::Value profile;
    profile["profilename"] = name;
    for (std::size_t k = 0; k < assignments.size(); ++k) {
      Json::Value& element = profile["Device"][0]["KeyList"][static_cast<Json::ArrayIndex>(k)];
      element["Assignment"] = assignments[k];
      element["DefaultAssignment"] = kDefault;
    }
    // Each profile is a file in the temporary directory named after the profile.
    const std::string path = dir.File(std::string(name) + ".Json");
    documents::WriteJsonDocumentChecked(path, profile);
    return path;
  }
  // Reads the Assignment of every key of the first device back from disk, in file order.
  static std::vector<std::int32_t> Assignments(const std::string& path) {
    std::vector<std::int32_t> out;
    const Json::Value file = documents::ReadJsonDocument(path);
    for (const Json::Value& key : file["Device"][0]["KeyList"]) {
      out.push_back(key["Assignment"].asInt());
    }
    return out;
  }

  test::TempDir dir;
  documents::CBasicProfiledata document;
};

TEST_F(ProfileFiles, DeletingMacro1Of3RenumbersEveryProfileFile) {
  const std::string a = Profile("a", {Macro(0), Macro(1), Macro(2, 1), 0x200005});
  // Profile b holds macro 2 and macro 1 with the repeat-type bit, so deleting 1 moves the first
  // down and resets the second.
  const std::string b = Profile("b", {0x710200, 0x710100});
  const std::string c = Profile("c", {Macro(0), 0x200005});
  // Read before the calls, so a profile with nothing to renumber can be shown to be left byte for
  // byte rather than rewritten.
  const std::string cBefore = test::ReadTextFile(c);

  EXPECT_EQ(RenumberMacroKeysInProfile(document, a, 1), ProfileRewrite::kRewritten);
  EXPECT_EQ(RenumberMacroKeysInProfile(document, b, 1), ProfileRewrite::kRewritten);
  EXPECT_EQ(RenumberMacroKeysInProfile(document, c, 1), ProfileRewrite::kUnchanged);

  EXPECT_EQ(Assignments(a), (std::vector<std::int32_t>{Macro(0), kDefault, Macro(1, 1), 0x200005}));
  EXPECT_EQ(Assignments(b), (std::vector<std::int32_t>{0x710100, kDefault}));
  EXPECT_EQ(test::ReadTextFile(c), cBefore);
  // The rewrite keeps the profile's other members and each key's DefaultAssignment.
  const Json::Value kept = documents::ReadJsonDocument(a);
  EXPECT_EQ(kept["profilename"], "a");
  EXPECT_EQ(kept["Device"][0]["KeyList"][1]["DefaultAssignment"], kDefault);
}

// Neither a missing file nor an empty path is created by the call.
TEST_F(ProfileFiles, AMissingProfileIsNotCreated) {
  EXPECT_EQ(RenumberMacroKeysInProfile(document, dir.File("gone.Json"), 0),
            ProfileRewrite::kUnchanged);
  EXPECT_EQ(RenumberMacroKeysInProfile(document, "", 0), ProfileRewrite::kUnchanged);
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone.Json")));
}

} // namespace
} // namespace quorvex::macros
