/*
 * Keeps the audio light styles in a user copy that is made from the shipped default on first load
 * or when the user copy is damaged; stores and resets then work on that copy. ReadAudioStyles and
 * WriteAudioStyles move a record of the selected style, four names and four colour triples to and
 * from the AudioLightInfo object, limiting what is read. The colour helpers change a light
 * record's background or foreground depending on seven-colour mode, and ParseComponent turns typed
 * text into a component.
 */
#include "headset/AudioSettings.h"
#include "documents/JsonHelpers.h"
#include "headset/AudioColours.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace quorvex::headset {
namespace {

using quorvex::test::TempDir;

std::string ShippedFolder() {
  return quorvex::test::DataDir() + "/DefaultData";
}

// The first load copies the shipped file unchanged. A stored change survives into a new
// AudioSettingsFile, and ResetToDefault restores the shipped styles in memory and on disk.
TEST(AudioSettings, FirstStartCopiesTheShippedStylesAndALaterStartKeepsTheUsersOwn) {
  TempDir user;
  AudioSettingsFile first(user.path(), ShippedFolder());
  ASSERT_TRUE(first.Load());
  EXPECT_EQ(first.Styles().names[0], "第一组");
  EXPECT_EQ(first.Styles().names[3], "第四组");
  EXPECT_EQ(documents::ReadJsonDocument(first.UserPath()),
            documents::ReadJsonDocument(first.DefaultPath()));

  const AudioStyleRecord shipped = first.Styles();
  AudioStyleRecord mine = shipped;
  mine.style = 2;
  mine.names[2] = "Club";
  mine.levels[2] = {1, 2, 3};
  ASSERT_TRUE(first.StoreStyles(mine));

  // The user's copy is what a later start works on; the shipped one does not replace it.
  AudioSettingsFile later(user.path(), ShippedFolder());
  ASSERT_TRUE(later.Load());
  EXPECT_EQ(later.Styles(), mine);

  ASSERT_TRUE(later.ResetToDefault());
  EXPECT_EQ(later.Styles(), shipped);
  AudioSettingsFile reset(user.path(), ShippedFolder());
  ASSERT_TRUE(reset.Load());
  EXPECT_EQ(reset.Styles().names[2], "第三组");
}

TEST(AudioSettings, DamagedOrMissingFilesGiveTheShippedOrEmptyStyles) {
  TempDir user;
  // Each of these is replaced by the shipped copy, which has a Device member.
  const char* const damaged[] = {"{ not json", "[1, 2]", R"({"Device": 5})", R"({"Other": {}})"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    quorvex::test::WriteTextFile(user.File(kAudioFileName), text);
    AudioSettingsFile file(user.path(), ShippedFolder());
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.Styles().names[1], "第二组");
    EXPECT_TRUE(documents::ReadJsonDocument(file.UserPath()).isMember("Device"));
  }
  TempDir nothing;
  // With neither a shipped nor a user file, Load fails, the styles stay empty and no user file is
  // written.
  AudioSettingsFile none(user.path() + "/new", nothing.path());
  EXPECT_FALSE(none.Load());
  EXPECT_EQ(none.Styles(), AudioStyleRecord{});
  EXPECT_FALSE(std::filesystem::exists(none.UserPath()));
}

// Style 7 is out of range and reads as 0, and a name that is not a string reads as empty.
// Components are limited to 0..9: 10 gives 9, -3 gives 0, and a string or a missing one gives 0.
TEST(AudioSettings, StyleRecordReadsWithDefaultsAndLimits) {
  const Json::Value document = documents::ParseJsonText(R"({"AudioLightInfo": {
      "nAudioStyle": 7, "nStyleName1": "A", "nStyleName2": 12,
      "nStyleR0": 9, "nStyleG0": 10, "nStyleB0": -3, "nStyleR3": 4, "nStyleB3": "5"}})");
  const AudioStyleRecord record = ReadAudioStyles(document);
  EXPECT_EQ(record.style, 0); // no fifth style
  EXPECT_EQ(record.names[0], "A");
  EXPECT_EQ(record.names[1], "");
  EXPECT_EQ(record.levels[0], (std::array<std::uint8_t, 3>{9, 9, 0}));
  EXPECT_EQ(record.levels[3], (std::array<std::uint8_t, 3>{4, 0, 0}));
  EXPECT_EQ(ReadAudioStyles(Json::Value(Json::objectValue)), AudioStyleRecord{});

  // Writing touches only AudioLightInfo, so Keep survives. Names go out as nStyleName1..4 and
  // colours by index 0..3, so the blue of levels[3] is nStyleB3.
  Json::Value written(Json::objectValue);
  written["Keep"] = 1;
  AudioStyleRecord styles;
  styles.style = 3;
  styles.names = {"a", "b", "c", "d"};
  styles.levels[3] = {9, 0, 5};
  WriteAudioStyles(written, styles);
  EXPECT_EQ(ReadAudioStyles(written), styles);
  EXPECT_EQ(written["Keep"].asInt(), 1);
  EXPECT_EQ(written["AudioLightInfo"]["nStyleB3"].asInt(), 5);
  EXPECT_EQ(written["AudioLightInfo"]["nStyleName4"].asString(), "d");

  // The capture program is told the selected style; a green of 0 goes as 1.
  const std::array<std::uint8_t, 40> payload = StyleColourPayload(styles);
  std::array<std::uint8_t, 40> expected{};
  expected[0] = 9;
  expected[4] = 1;
  expected[8] = 5;
  EXPECT_EQ(payload, expected);
}

TEST(AudioColours, TheAudioTabChangesTheBackgroundOrTheForeground) {
  using documents::AudioLightRecord;
  // The second to fourth values are the background, the fifth to seventh the foreground, and the
  // eighth the seven-colour flag that each case sets first.
  const AudioLightRecord start{0, 10, 20, 30, 40, 50, 60, 0, 1};
  struct Case {
    const char* name;
    bool seven;
    void (*act)(AudioLightRecord&);
    AudioLightRecord expected;
  };
  // Outside seven-colour mode, option and picker colours set the foreground. In it they set the
  // background and clear the foreground's first value, unless the picked colour is already the
  // background. Typed 300 is limited to 255.
  const Case cases[] = {
      {"option, foreground",
       false,
       [](AudioLightRecord& r) {
         ApplyOptionColour(r, {1, 2, 3});
       },
       {0, 10, 20, 30, 1, 2, 3, 0, 1}},
      {"option, seven colours",
       true,
       [](AudioLightRecord& r) {
         ApplyOptionColour(r, {1, 2, 3});
       },
       {0, 1, 2, 3, 0, 50, 60, 1, 1}},
      {"picker, same background",
       true,
       [](AudioLightRecord& r) {
         ApplyPickedColour(r, {10, 20, 30});
       },
       {0, 10, 20, 30, 40, 50, 60, 1, 1}},
      {"picker, new background",
       true,
       [](AudioLightRecord& r) {
         ApplyPickedColour(r, {10, 20, 31});
       },
       {0, 10, 20, 31, 0, 50, 60, 1, 1}},
      {"picker, foreground",
       false,
       [](AudioLightRecord& r) {
         ApplyPickedColour(r, {7, 8, 9});
       },
       {0, 10, 20, 30, 7, 8, 9, 0, 1}},
      {"close background",
       false,
       [](AudioLightRecord& r) { ClearBackground(r); },
       {0, 0, 0, 0, 40, 50, 60, 0, 1}},
      {"typed green, foreground",
       false,
       [](AudioLightRecord& r) { ApplyTypedComponent(r, 1, "300"); },
       {0, 10, 20, 30, 40, 255, 60, 0, 1}},
      {"typed blue, seven colours",
       true,
       [](AudioLightRecord& r) { ApplyTypedComponent(r, 2, ""); },
       {0, 10, 20, 0, 0, 50, 60, 1, 1}},
      {"seven colours on",
       false,
       [](AudioLightRecord& r) { SetSevenColourMode(r, true); },
       {0, 10, 20, 30, 40, 50, 60, 1, 1}},
      {"seven colours off",
       true,
       [](AudioLightRecord& r) { SetSevenColourMode(r, false); },
       {0, 10, 20, 30, 40, 50, 60, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioLightRecord record = start;
    record.sevenColorFlags = c.seven ? 1 : 0;
    c.act(record);
    EXPECT_EQ(std::memcmp(&record, &c.expected, sizeof record), 0);
  }
  // Only leading digits count and the value is limited to 255, so 12ab gives 12, while a sign or
  // letter first gives 0.
  const std::pair<const char*, int> typed[] = {{"", 0},      {"0", 0},     {"42", 42},
                                               {"255", 255}, {"256", 255}, {"99999999999", 255},
                                               {"12ab", 12}, {"-5", 0},    {"x", 0}};
  for (const auto& [text, value] : typed) {
    EXPECT_EQ(ParseComponent(text), value) << text;
  }
}

} // namespace
} // namespace quorvex::headset
