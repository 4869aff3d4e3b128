// The recoil patterns: the image of the shipped patterns, its way into the emulated
// mouse, and the pattern files against damaged input.

#include "MousePageFixture.h"

#include "devices/CQuorvexMouseDevice.h"
#include "devices/RecoilPatterns.h"
#include "documents/JsonHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <functional>

namespace quorvex::test {
namespace {

using devices::RecoilFolders;

std::string Bytes(const std::string& path) {
  return platform::ReadWholeFile(path).bytes;
}

// The folder of shipped pattern files; it ends in a slash, the folder form to which
// RecoilPatternPath appends the file name as given.
std::string ShippedFolder() {
  return platform::ShippedDataDir() + "/DefaultData/";
}

// The shipped patterns as designed: gun g fires every delay[g] ms and pulls down by
// min(base + b/2, peak); from shot 8 on, two of every three shots also drift by one,
// to the right for six shots, then to the left for six.
std::vector<std::uint8_t> ExpectedShippedImage() {
  // Per-gun tables for guns 0 to 3; only the low byte of each delay is stored in the image, so
  // these values stay below 256.
  const int delay[] = {100, 80, 130, 60};
  const int base[] = {2, 1, 3, 1};
  const int peak[] = {5, 4, 7, 3};
  // 30 shots of six events each make the 180 events that every gun block holds.
  const int events = 180;
  // Each block is a 4-byte event count followed by 4 bytes per event: 4 + 4 * 180 = 724.
  const int block = 4 + 4 * events;
  // A 16-byte header, four 2-byte block offsets and four blocks: 16 + 8 + 4 * 724 = 2920 bytes,
  // the image size the write test below sends in 53 frames.
  const int total = 16 + 4 * 2 + 4 * block;
  std::vector<std::uint8_t> image = {
      0xAA, 0x55, static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8),
      4,    0};
  // The header is 0xAA, 0x55, the total size little-endian (2920 gives 0x68, 0x0B), then 4, padded
  // with zeros to 16 bytes.
  image.resize(16, 0);
  for (int g = 0; g < 4; ++g) {
    // Blocks start right after the offset table at byte 24, so the gun offsets are 24, 748, 1472
    // and 2196.
    const int offset = 24 + g * block;
    image.push_back(static_cast<std::uint8_t>(offset & 0xFF));
    image.push_back(static_cast<std::uint8_t>(offset >> 8));
  }
  for (int g = 0; g < 4; ++g) {
    // Block header: the event count in its first byte, then three zero bytes.
    image.insert(image.end(), {static_cast<std::uint8_t>(events), 0, 0, 0});
    for (int b = 0; b < 30; ++b) {
      // The pull-down grows by one every two shots and stops at the gun's peak: gun 0 gives 2, 2,
      // 3, 3, 4, 4 and then 5 from shot 6 on.
      const auto y = static_cast<std::uint8_t>(std::min(base[g] + b / 2, peak[g]));
      // No drift before shot 8 and none on multiples of three: shots 8 and 10 drift, 9 and 12 do
      // not.
      const std::uint8_t x = b < 8 || b % 3 == 0 ? 0 : 1;
      // Shots 6 to 11 and 18 to 23 get 0x80 in both horizontal events' type byte; shots 0 to 5, 12
      // to 17 and 24 to 29 do not.
      const std::uint8_t left = (b / 6) % 2 == 1 ? 0x80 : 0x00;
      // The delay's high byte is always written as zero.
      const auto d = static_cast<std::uint8_t>(delay[g]);
      // delay low, delay high, type (bit 7: "down"), button
      image.insert(image.end(), {10,     0,      0x81,
                                 1,      /**/ 0, 0,
                                 0x01,   1,
                                 /**/ 5, 0,      static_cast<std::uint8_t>(0x04 | left),
                                 x,
                                 /**/ d, 0,      0x05,
                                 y,
                                 /**/ 0, 0,      static_cast<std::uint8_t>(0x04 | left),
                                 0,
                                 /**/ 0, 0,      0x05,
                                 0});
    }
  }
  return image;
}

// Reads each gun's pattern in gun order, the array form that BuildRecoilImage takes.
std::array<Json::Value, devices::kRecoilGunCount> ReadAll(const RecoilFolders& folders) {
  std::array<Json::Value, devices::kRecoilGunCount> patterns;
  for (int g = 0; g < devices::kRecoilGunCount; ++g) {
    patterns[static_cast<std::size_t>(g)] = devices::ReadRecoilPattern(folders, g);
  }
  return patterns;
}

TEST(RecoilImage, ShippedPatternsGiveTheDescribedImage) {
  const std::vector<std::uint8_t> expected = ExpectedShippedImage();
  // The layout above must come to exactly the image size the library builds.
  ASSERT_EQ(expected.size(), devices::kRecoilImageBytes);
  // With the user folder empty, only the shipped files can supply the patterns, so this checks the
  // shipped files and the image builder together.
  EXPECT_EQ(devices::BuildRecoilImage(ReadAll({"", ShippedFolder()})), expected);
}

TEST(RecoilImage, AShotIsStoredAsItsSixEvents) {
  Json::Value pattern = devices::NeutralRecoilPattern();
  // The checks below show where two fields go: the 3 becomes the horizontal event's Button, and
  // the 1234 becomes the Delay of the event after it.
  const devices::RecoilShot shot{true, 3, false, 200, 1234};
  // Shot 29 is the last of 30 and the highest index PutRecoilShot accepts.
  ASSERT_TRUE(devices::PutRecoilShot(pattern, 29, shot));
  EXPECT_EQ(devices::GetRecoilShot(pattern, 29), shot);
  // Shot n occupies events 6n to 6n + 5, so shot 29's horizontal event is at index 176.
  const Json::Value& horizontal = pattern["Events"][29 * 6 + 2];
  EXPECT_EQ(horizontal["Type"].asInt(), 4);
  EXPECT_EQ(horizontal["Action"].asString(), "down");
  EXPECT_EQ(horizontal["Button"].asInt(), 3);
  // Delays are stored as strings; 5 is the fixed horizontal delay that also appears in the shipped
  // image.
  EXPECT_EQ(horizontal["Delay"].asString(), "5");
  EXPECT_EQ(pattern["Events"][29 * 6 + 3]["Delay"].asString(), "1234");
  EXPECT_FALSE(devices::PutRecoilShot(pattern, 30, shot));
  EXPECT_FALSE(devices::PutRecoilShot(pattern, -1, shot));
}

class RecoilFilesTest : public ::testing::Test {
protected:
  // This runs after the members are built, so the user folder holds all pattern files before every
  // test starts.
  RecoilFilesTest() { devices::EnsureRecoilPatterns(folders); }
  std::string UserFile(int gun) const { return devices::RecoilPatternPath(folders.user, gun); }
  std::string ShippedFile(int gun) const {
    return devices::RecoilPatternPath(ShippedFolder(), gun);
  }

  // This member must stay declared before folders, whose initializer reads dir.path().
  TempDir dir;
  RecoilFolders folders{dir.path(), ShippedFolder()};
};

TEST_F(RecoilFilesTest, MissingFilesStartAsTheShippedCopies) {
  for (int g = 0; g < devices::kRecoilGunCount; ++g) {
    // The gun index is streamed so that a failure names the gun.
    EXPECT_EQ(Bytes(UserFile(g)), Bytes(ShippedFile(g))) << g;
  }
}

TEST_F(RecoilFilesTest, ResetRestoresTheShippedFileByteForByte) {
  Json::Value pattern = devices::ReadRecoilPattern(folders, 2);
  // Changing shot 4 makes the saved file differ from the shipped one, so the reset that follows
  // has something to undo.
  ASSERT_TRUE(devices::PutRecoilShot(pattern, 4, {true, 9, true, 9, 9}));
  ASSERT_TRUE(devices::SaveRecoilPattern(folders, 2, pattern));
  ASSERT_NE(Bytes(UserFile(2)), Bytes(ShippedFile(2)));
  ASSERT_TRUE(devices::ResetRecoilPattern(folders, 2));
  EXPECT_EQ(Bytes(UserFile(2)), Bytes(ShippedFile(2)));
}

TEST_F(RecoilFilesTest, DamagedFilesReadAsTheShippedPatternAndImportRefusesThem) {
  // One event short and one too many of the 180 expected, plus one event that is a number; each is
  // built from a valid neutral pattern, so only that one fault differs.
  Json::Value short_ = devices::NeutralRecoilPattern();
  short_["Events"].resize(179);
  Json::Value long_ = devices::NeutralRecoilPattern();
  long_["Events"].append(Json::Value(Json::objectValue));
  Json::Value notObjects = devices::NeutralRecoilPattern();
  notObjects["Events"][7] = 5;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not JSON", "{\"Events\": [ {"},
      {"no events", "{}"},
      {"events not an array", "{\"Events\": {\"a\": 1}}"},
      {"179 events", documents::FormatJsonDocument(short_)},
      {"181 events", documents::FormatJsonDocument(long_)},
      {"an event that is no object", documents::FormatJsonDocument(notObjects)},
      {"empty file", ""},
  };
  // The reference is read with an empty user folder, so it is the shipped pattern for gun 1.
  const Json::Value shipped = devices::ReadRecoilPattern({"", ShippedFolder()}, 1);
  for (const auto& c : cases) {
    // A zero return means the damaged bytes are in place as gun 1's user file.
    ASSERT_EQ(platform::WriteFileAtomic(UserFile(1), c.bytes), 0) << c.what;
    EXPECT_EQ(devices::ReadRecoilPattern(folders, 1), shipped) << c.what;
    // Reads at the shot level agree as well as the whole document.
    EXPECT_EQ(devices::GetRecoilShot(devices::ReadRecoilPattern(folders, 1), 10),
              devices::GetRecoilShot(shipped, 10))
        << c.what;

    const std::string source = dir.File("import.shoot");
    ASSERT_EQ(platform::WriteFileAtomic(source, c.bytes), 0) << c.what;
    // Gun 0's file is kept before the import to show that a refused import leaves it unchanged.
    const std::string before = Bytes(UserFile(0));
    EXPECT_FALSE(devices::ImportRecoilPattern(folders, 0, source)) << c.what;
    EXPECT_EQ(Bytes(UserFile(0)), before) << c.what;
  }
  // A source file that does not exist is refused as well.
  EXPECT_FALSE(devices::ImportRecoilPattern(folders, 0, dir.File("missing.shoot")));
}

TEST_F(RecoilFilesTest, ExportThenImportMovesAPatternByteForByte) {
  Json::Value pattern = devices::ReadRecoilPattern(folders, 3);
  // The edit makes gun 3's file differ from the shipped one, so the import into gun 0 carries
  // content that can be told apart.
  ASSERT_TRUE(devices::PutRecoilShot(pattern, 0, {false, 7, true, 8, 250}));
  ASSERT_TRUE(devices::SaveRecoilPattern(folders, 3, pattern));
  const std::string exported = dir.File("mine.shoot");
  ASSERT_TRUE(devices::ExportRecoilPattern(folders, 3, exported));
  // Export copies the saved file as it is, without reformatting it.
  EXPECT_EQ(Bytes(exported), Bytes(UserFile(3)));
  ASSERT_TRUE(devices::ImportRecoilPattern(folders, 0, exported));
  EXPECT_EQ(Bytes(UserFile(0)), Bytes(UserFile(3)));
}

TEST(RecoilFiles, UnusableFoldersAndGunsGiveNoPath) {
  EXPECT_EQ(devices::RecoilPatternPath("", 0), "");
  // Guns run from 0 to 3, so 4 and -1 are out of range; an empty folder gives no path either.
  EXPECT_EQ(devices::RecoilPatternPath("/x", 4), "");
  EXPECT_EQ(devices::RecoilPatternPath("/x", -1), "");
  EXPECT_EQ(devices::RecoilPatternPath("/x/", 2), "/x/ShootData_2.Shoot");
}

class RecoilWriteTest : public MousePageFixture {
protected:
  // The mouse page with its four pattern files in place.
  void SetUpRecoilMouse(bool wireless) {
    SetUpMouse(wireless);
    ASSERT_NE(page, nullptr);
    // The mouse page's folder becomes the user folder, so the page and the pattern files use the
    // same place.
    folders = {page->GetUserDataFolder(), ShippedFolder()};
    devices::EnsureRecoilPatterns(folders);
  }

  // This stays empty until SetUpRecoilMouse fills it.
  RecoilFolders folders;

  // Writes the shipped patterns and checks the mouse's recoil memory and the frames.
  void CheckShippedPatternsWritten(bool wireless) {
    SetUpRecoilMouse(wireless);
    std::vector<int> results;
    // WriteRecoilPatterns returns as soon as the work is queued; the callback receives the outcome
    // later.
    ASSERT_TRUE(
        devices::WriteRecoilPatterns(*page, folders, [&results](int r) { results.push_back(r); }));
    EXPECT_TRUE(results.empty()); // the UI thread did not wait for the device
    Settle();
    // Once the device work settles, the callback runs exactly once, with 1.
    EXPECT_EQ(results, std::vector<int>{1});
    const std::vector<std::uint8_t> expected = ExpectedShippedImage();
    const auto recoil = device->Memory().recoil;
    // The recoil memory can be larger than the image, so only its prefix is compared.
    ASSERT_GE(recoil.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), recoil.begin()));
    // The information block takes two frames through the receiver; the 2920 bytes of
    // the image take 53 frames of 56 bytes in both modes.
    std::vector<int> group(wireless ? 2 : 1, 0x03);
    // Per mode, 0x03 is sent twice wireless and once cabled, then 0x01, the image frames and 0x02;
    // 2920 / 56 gives 52 full frames of 2912 bytes and a 53rd frame of 8 bytes.
    group.push_back(0x01);
    group.insert(group.end(), 53, 0x17);
    group.push_back(0x02);
    std::vector<int> commands = Commands();
    if (wireless) {
      // Every command of the group stands behind a link query.
      EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xAA), 4);
      std::erase(commands, 0xAA);
    }
    EXPECT_EQ(commands, group);
    // These are the report-4 frames on the command interface; byte 3 is the command and byte 4 the
    // payload length.
    const auto frames = device->Frames(devsim::kCommandInterfaceIndex, 4);
    for (const auto& frame : frames) {
      if (frame[3] == 0x17) {
        EXPECT_LE(frame[4], 56);
      }
    }
  }
};

TEST_F(RecoilWriteTest, ShippedPatternsLandInTheCabledMousesRecoilMemory) {
  CheckShippedPatternsWritten(false);
}

TEST_F(RecoilWriteTest, ShippedPatternsLandInTheWirelessMousesRecoilMemory) {
  CheckShippedPatternsWritten(true);
}

TEST_F(RecoilWriteTest, AsleepWirelessMouseGetsNothing) {
  SetUpRecoilMouse(true);
  // The receiver stays plugged, but the mouse behind it no longer answers the link.
  device->SetLinked(false);
  int result = -1;
  ASSERT_TRUE(devices::WriteRecoilPatterns(*page, folders, [&result](int r) { result = r; }));
  Settle();
  // The write is still accepted, but the callback reports 0 once the work settles.
  EXPECT_EQ(result, 0);
  // Only the link query goes out; none of the write commands follow it.
  EXPECT_EQ(Commands(), std::vector<int>{0xAA});
  const auto recoil = device->Memory().recoil;
  // The recoil memory keeps its all-zero starting contents.
  EXPECT_TRUE(std::all_of(recoil.begin(), recoil.end(), [](std::uint8_t b) { return b == 0; }));
}

} // namespace
} // namespace quorvex::test
