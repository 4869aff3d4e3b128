// A process killed at any moment while it adds, copies, renames, deletes and imports
// profiles leaves a list that parses and names only profiles whose files parse.

#include "profile/ProfileStore.h"

#include "documents/JsonHelpers.h"
#include "support/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvex::profile {
namespace {

using test::TempDir;

// Runs in the forked child. It loads the store and applies random operations until the parent
// kills it. Because it never returns, the child never runs on into the rest of the test.
[[noreturn]] void Churn(const std::string& folder, const std::string& defaultPath,
                        const std::string& importPath, unsigned seed) {
  CProfileStore store;
  store.SetFolders(folder, defaultPath);
  store.Load();
  std::mt19937 random(seed);
  for (;;) {
    std::vector<std::string> names;
    for (const ProfileEntry& e : store.Entries()) {
      names.push_back(e.name);
    }
    const int count = static_cast<int>(names.size());
    // pick is 0 on an empty list, so the index is never taken modulo zero.
    const int pick = count > 0 ? static_cast<int>(random() % static_cast<unsigned>(count)) : 0;
    // Once there are more than 8 profiles, only deletes are chosen, which keeps the list and the
    // files few.
    switch (count > 8 ? 3 : random() % 5) {
    case 0:
      store.Add(names);
      break;
    case 1:
      store.Copy(pick, names);
      break;
    case 2:
      store.Rename(pick, "renamed " + std::to_string(random() % 1000), names);
      break;
    case 3:
      store.Delete(pick);
      break;
    default:
      store.Import(importPath, names);
      break;
    }
  }
}

// Each of 200 rounds forks a child, lets it work for 1 to about 21 ms and kills it with SIGKILL,
// so no cleanup runs. It then checks what is left on disk. The folder carries over between rounds,
// so each child starts from the previous child's remains.
TEST(KillDuringProfileOps, ListAndProfilesStayReadable) {
  TempDir home;
  const std::string folder = home.File("model") + "/";
  std::filesystem::create_directories(folder);
  Json::Value def(Json::objectValue);
  for (int k = 0; k < 200; ++k) {
    def["Device"][0]["KeyList"][k]["Assignment"] = k; // a file of some size
  }
  documents::WriteJsonDocumentChecked(home.File("default.Json"), def);
  Json::Value imported = def;
  imported["profilename"] = "theirs";
  imported["profileUUID"] = "2020_01_01_00_00_00_000";
  documents::WriteJsonDocumentChecked(home.File("theirs.json"), imported);

  // A fixed seed for the sleep times, and the round number as each child's seed, make a failing
  // round repeatable.
  std::mt19937 random(20261212);
  bool listSeen = false;
  for (int round = 0; round < 200; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Churn(folder, home.File("default.Json"), home.File("theirs.json"),
            static_cast<unsigned>(round));
    }
    ::usleep(static_cast<useconds_t>(1000 + random() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const documents::JsonReadResult list =
        documents::ReadJsonDocumentStatus(folder + "ProfileList.ini");
    if (list.status == documents::JsonReadStatus::kMissing && !listSeen) {
      continue; // killed before the first list was written
    }
    // Once any list has been seen, a missing list fails the status assertion below.
    listSeen = true;
    ASSERT_EQ(list.status, documents::JsonReadStatus::kOk) << "round " << round;
    const Json::Value& elements = list.value["profilelist"];
    ASSERT_TRUE(elements.isArray()) << "round " << round;
    // An empty list fails here: the store must always keep at least one profile.
    ASSERT_GE(elements.size(), 1u) << "round " << round;
    for (const Json::Value& element : elements) {
      const std::string path = folder + element["profileUUID"].asString() + ".Json";
      ASSERT_EQ(documents::ReadJsonDocumentStatus(path).status, documents::JsonReadStatus::kOk)
          << "round " << round << ": " << path;
    }
  }
}

} // namespace
} // namespace quorvex::profile
