/*
 * Exercises the JSON document helpers. Parsing accepts comments, CRLF line ends and a UTF-8 byte
 * order mark, while broken, non-UTF-8, NUL-bearing or over-deep text turns into null. Conversions
 * and lookups give zero, false, empty or nullptr for the wrong type, and writers replace sections
 * of the wrong type. The file tests cover reading, caching and writing; they run in a TempDir and
 * watch the debug output through ScopedDebugCapture, because reads and failed writes are logged.
 */
#include "documents/JsonHelpers.h"
#include "documents/JsonFileCache.h"
#include "platform/DebugOutput.h"
#include "support/TestSupport.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quorvex::documents;
using quorvex::platform::ScopedDebugCapture;
using quorvex::test::ReadTextFile;
using quorvex::test::TempDir;
using quorvex::test::WriteTextFile;

TEST(ParseJsonText, AcceptsCommentsCrLfAndByteOrderMark) {
  // The text starts with the UTF-8 byte order mark EF BB BF, then holds a line comment, a block
  // comment and CRLF line ends throughout.
  const Json::Value v = ParseJsonText(
      "\xEF\xBB\xBF// note\r\n{\r\n  /* block */ \"a\" : 1,\r\n  \"b\" : \"x\"\r\n}\r\n");
  ASSERT_TRUE(v.isObject());
  EXPECT_EQ(v["a"].asInt(), 1);
  EXPECT_EQ(v["b"].asString(), "x");
}

TEST(ParseJsonText, RejectsWhatIsNotADocument) {
  // This one is unclosed as well as too deep, while tooDeepObject below is complete, so only its
  // depth can reject it.
  const std::string deep(kJsonStackLimit + 10, '[');
  const std::string tooDeepObject = [] {
    std::string s;
    for (int i = 0; i < kJsonStackLimit + 10; ++i) {
      s += "{\"a\":";
    }
    return s + "1" + std::string(kJsonStackLimit + 10, '}');
  }();
  const std::string cases[] = {
      "",
      "{\"a\": 1",            // cut short
      "{\"a\": 1} trailing",  // allowed by jsoncpp? must not crash either way
      "{\"a\": \"\xFF\"}",    // not UTF-8
      "{\"\xC3\": 1}",        // broken member name
      "{\"a\": \"\\uDC00\"}", // lone low surrogate through an escape
      "{\"a\": \"\\uD800\"}", // lone high surrogate
      deep,                   // nesting beyond the limit
      tooDeepObject,
      std::string("{\"a\"\0: 1}", 9), // NUL inside
      "{\"a\\u0000b\": 1}",           // NUL in a member name: the writer would cut it
      std::string("{\"a\0b\": 1}", 10),
  };
  for (const auto& text : cases) {
    const Json::Value v = ParseJsonText(text);
    // Case 2 is recognized by its address within cases, so it stays skipped even if its text
    // changes.
    if (&text == &cases[2]) {
      continue; // only "no crash" is asked of this one
    }
    EXPECT_TRUE(v.isNull()) << text.substr(0, 40);
  }
  // Nesting just inside the limit still parses.
  const std::string ok =
      std::string(kJsonStackLimit - 1, '[') + std::string(kJsonStackLimit - 1, ']');
  EXPECT_TRUE(ParseJsonText(ok).isArray());
}

TEST(JsonConversions, WrongTypesGiveZeroFalseOrEmpty) {
  const Json::Value doc = ParseJsonText(R"({
    "int": 7, "neg": -3, "big": 4294967301, "huge": 18446744073709551615,
    "real": 3.9, "realneg": -2.5, "realbig": 1e300, "bool": true,
    "text": "12", "obj": {"x": 1}, "arr": [1], "null": null })");
  ASSERT_TRUE(doc.isObject());
  struct Case {
    const char* key;
    std::int32_t asInt;
    bool asBool;
    const char* asText;
  };
  // Integers keep their low 32 bits: 4294967301 is 2^32 + 5 and gives 5, and 2^64 - 1 gives -1.
  // Reals truncate toward zero, and 1e300 gives 0. Any number, and true, counts as true. A string
  // gives its text, but neither a number nor true.
  const Case cases[] = {
      {"int", 7, true, ""},      {"neg", -3, true, ""}, {"big", 5, true, ""},
      {"huge", -1, true, ""},    {"real", 3, true, ""}, {"realneg", -2, true, ""},
      {"realbig", 0, true, ""},  {"bool", 1, true, ""}, {"text", 0, false, "12"},
      {"obj", 0, false, ""},     {"arr", 0, false, ""}, {"null", 0, false, ""},
      {"missing", 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Json::Value* v = JsonMember(doc, c.key);
    EXPECT_EQ(JsonToInt(v), c.asInt);
    EXPECT_EQ(JsonToBool(v), c.asBool);
    EXPECT_EQ(JsonToText(v), c.asText);
  }
  // The byte accessor also keeps only the low part, which here is 5.
  EXPECT_EQ(JsonByteMember(doc, "big"), 5);
  // Lookups into values that are not containers find nothing instead of asserting.
  EXPECT_EQ(JsonMember(doc["int"], "x"), nullptr);
  EXPECT_EQ(JsonElement(doc["obj"], 0), nullptr);
  EXPECT_EQ(JsonElement(doc["arr"], 1), nullptr);
  EXPECT_EQ(JsonElement(doc["arr"], -1), nullptr);
  ASSERT_NE(JsonElement(doc["arr"], 0), nullptr);
}

TEST(JsonWriters, ReplaceSectionsOfTheWrongType) {
  Json::Value entry = ParseJsonText(R"({"s": 5, "a": {"k": 1}})");
  JsonObjectMember(entry, "s") = 1;
  JsonObjectMember(JsonObjectMember(entry, "n"), "x") = 2;
  // Member a was an object, so it is replaced by an array, and indices 0 and 1 are filled up to
  // the written one.
  JsonArrayElement(JsonObjectMember(entry, "a"), 2) = 3;
  EXPECT_EQ(entry["n"]["x"].asInt(), 2);
  // The elements below the written one are real nulls, as a reread file would have.
  EXPECT_EQ(entry["a"], ParseJsonText("[null, null, 3]"));
  Json::Value scalar = 9;
  // A scalar at the top level is turned into an object as well.
  JsonObjectMember(scalar, "x") = 1;
  EXPECT_TRUE(scalar.isObject());
}

TEST(JsonFiles, ReadLogsEveryCallAndRefusesOversizedFiles) {
  TempDir dir;
  ScopedDebugCapture capture;
  // A missing file reads as null, and its path appears in the log.
  EXPECT_TRUE(ReadJsonDocument(dir.File("missing.Json")).isNull());
  EXPECT_TRUE(capture.Contains("readjsonFile 错误吗：：2"));
  EXPECT_TRUE(capture.Contains(dir.File("missing.Json")));

  WriteTextFile(dir.File("ok.Json"), "{\"a\":1}");
  capture.Clear();
  // readjsonFile returns the raw text without parsing it, and it also logs a line.
  EXPECT_EQ(readjsonFile(dir.File("ok.Json")), "{\"a\":1}");
  EXPECT_TRUE(capture.Contains("readjsonFile 错误吗：：0"));

  // Just over the 16 MiB limit: a sparse file, so the test stays cheap.
  const std::string big = dir.File("big.Json");
  WriteTextFile(big, "{}");
  // 16 MiB + 1 = 16777217 bytes, one byte past the size limit.
  ASSERT_EQ(::truncate(big.c_str(), 16 * 1024 * 1024 + 1), 0);
  const JsonReadResult r = ReadJsonDocumentStatus(big);
  EXPECT_TRUE(r.value.isNull());
  EXPECT_EQ(r.status, JsonReadStatus::kUnreadable);
  EXPECT_EQ(ReadJsonDocumentStatus(dir.File("missing.Json")).status, JsonReadStatus::kMissing);
  WriteTextFile(dir.File("bad.Json"), "{");
  // Three distinct statuses: missing, unreadable (too large) and invalid text.
  EXPECT_EQ(ReadJsonDocumentStatus(dir.File("bad.Json")).status, JsonReadStatus::kInvalid);
}

TEST(JsonFiles, TheCacheReadsAgainOnlyWhenTheFileChanged) {
  TempDir dir;
  ScopedDebugCapture capture;
  CJsonFileCache cache;
  const std::string path = dir.File("macro.config");
  EXPECT_TRUE(cache.Read(path).isNull()); // missing
  WriteTextFile(path, "{\"a\":1}");
  EXPECT_EQ(cache.Read(path)["a"].asInt(), 1);
  capture.Clear();
  EXPECT_EQ(cache.Read(path)["a"].asInt(), 1);
  // An unchanged file is served from the cache, so no new read is logged.
  EXPECT_FALSE(capture.Contains("readjsonFile")); // unchanged: not read again

  Json::Value next(Json::objectValue);
  next["a"] = 2;
  // The cache must notice the atomic replace even though the path stays the same.
  ASSERT_TRUE(WriteJsonDocumentChecked(path, next)); // an atomic replace
  EXPECT_EQ(cache.Read(path)["a"].asInt(), 2);
  WriteTextFile(path, "{\"a\":333}"); // rewritten in place, another size
  // A rewrite in place with a different size is noticed as well.
  EXPECT_EQ(cache.Read(path)["a"].asInt(), 333);
  std::filesystem::remove(path);
  // A removed file reads as null rather than as the last cached value.
  EXPECT_TRUE(cache.Read(path).isNull());
  WriteTextFile(dir.File("other.config"), "{\"b\":4}");
  EXPECT_EQ(cache.Read(dir.File("other.config"))["b"].asInt(), 4);
}

TEST(JsonFiles, WriteIsStyledSortedAndEndsWithOneExtraLineEnd) {
  TempDir dir;
  Json::Value v(Json::objectValue);
  v["b"] = 1;
  v["a"]["z"] = "t";
  v["a"]["c"] = Json::Value(Json::arrayValue);
  v["a"]["c"].append(1);
  ASSERT_EQ(WriteJsonDocument(dir.File("x.Json"), v), 0);
  const std::string text = ReadTextFile(dir.File("x.Json"));
  // Three-space indent, sorted keys, short arrays on one line, and a blank line after the closing
  // brace.
  EXPECT_EQ(text, "{\n   \"a\" : {\n      \"c\" : [ 1 ],\n      \"z\" : \"t\"\n   },\n"
                  "   \"b\" : 1\n}\n\n");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The written text parses back to the same value.
  EXPECT_EQ(ParseJsonText(text), v);
}

TEST(JsonFiles, FailedWriteKeepsWhatWasThereAndIsReported) {
  TempDir dir;
  // A folder in the target's place: the final rename fails after the data was written
  // to the temporary file.
  const std::string path = dir.File("p.Json");
  // The directory occupies the target path, so the final rename cannot replace it.
  std::filesystem::create_directory(path);
  WriteTextFile(path + "/inside", "old");
  ScopedDebugCapture capture;
  EXPECT_FALSE(WriteJsonDocumentChecked(path, Json::Value(5)));
  // WriteJsonDocument returns 0 here just as it did after the successful write above, so only the
  // checked variant reports the failure.
  EXPECT_EQ(WriteJsonDocument(path, Json::Value(5)), 0);
  // The existing folder and its contents survive the failed write.
  EXPECT_EQ(ReadTextFile(path + "/inside"), "old");
  EXPECT_TRUE(capture.Contains("WriteJsonDocument"));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  // Only the folder itself remains.
  EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST(JsonFiles, FailedWriteIntoMissingFolderIsReported) {
  TempDir dir;
  ScopedDebugCapture capture;
  // Missing parent folders are not created, so both writes fail and are logged.
  EXPECT_FALSE(WriteJsonDocumentChecked(dir.File("no/such/p.Json"), Json::Value(1)));
  EXPECT_EQ(WriteJsonDocument(dir.File("no/such/p.Json"), Json::Value(1)), 0);
  EXPECT_TRUE(capture.Contains("WriteJsonDocument"));
}
