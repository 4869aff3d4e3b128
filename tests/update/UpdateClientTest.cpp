/*
 * Tests the update client: first the helpers that build the application key and read version
 * numbers, then full exchanges with a LocalUpdateServer that records each request and answers with
 * a reply the test sets. Each exchange test sets the reply, calls CheckForUpdate or HttpRequest,
 * and checks both the parsed UpdateAnswer and the raw request the server recorded. Further cases
 * cover an unreachable service, HTTPS with a self-signed certificate that is trusted only through
 * caFile, and a silent server that never answers, ended by a cancel token or an idle timeout. A
 * global environment sets no_proxy so that loopback requests go straight to the server.
 */
#include "update/UpdateClient.h"

#include "LocalUpdateServer.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace quorvex::update;
using quorvex::test::LocalUpdateServer;
using quorvex::test::TempDir;
using namespace std::chrono_literals;

namespace {

// The loopback servers must be reached directly whatever proxy the machine uses.
class DirectLoopback : public ::testing::Environment {
public:
  void SetUp() override {
    // The third argument 1 overwrites any value already in the environment.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
  }
};
// Registering from a namespace-scope initializer runs before main, so the environment applies to
// every test; gtest takes ownership of the object.
const auto* const kDirect = ::testing::AddGlobalTestEnvironment(new DirectLoopback);

UpdateServiceSettings SettingsFor(const LocalUpdateServer& server) {
  UpdateServiceSettings settings;
  settings.baseUrl = server.BaseUrl();
  return settings;
}

std::string BodyOf(const std::string& request) {
  // Everything after the first blank line, or an empty string if the request has no end of
  // headers.
  const auto end = request.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : request.substr(end + 4);
}

} // namespace

TEST(BuildApplicationKey, NamesTheEntryOrNullWhenNotInstalled) {
  struct Case {
    UpdateEntry entry;
    const char* key;
  };
  // A zero third field gives NULL whatever the others hold. Otherwise the key joins the fourth,
  // first, fifth, sixth and second fields with underscores.
  const Case cases[] = {
      {{1, 3, 0x0105, "VIMOR", "PJ20M41B", "MS", "MS", ""}, "VIMOR_1_PJ20M41B_MS_3"},
      {{0, 0, 103, "VIMOR", "ALL", "KB", "AP", "V1.0.3"}, "VIMOR_0_ALL_KB_0"},
      {{1, 3, 0, "VIMOR", "PJ20M41B", "MS", "MS", ""}, "NULL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildApplicationKey(c.entry), c.key);
  }
}

TEST(ParseServerVersion, ReadsLikeAnUnsignedNumberUpToTheFirstStrayCharacter) {
  struct Case {
    const char* text;
    bool hex;
    std::uint32_t value;
  };
  // Leading spaces are skipped, hex mode accepts a 0x prefix, and reading stops at the first
  // character that is not a digit. Too-large values saturate at 0xFFFFFFFF, and -1 also reads as
  // that. Empty or non-numeric text gives 0.
  const Case cases[] = {
      {"106", true, 0x106},      {"105-beta", true, 0x105},
      {"0x1A", true, 0x1A},      {" 104", false, 104},
      {"1.0.4", false, 1},       {"", true, 0},
      {"v2", false, 0},          {"FFFFFFFFF", true, 0xFFFFFFFF},
      {"-1", false, 0xFFFFFFFF}, {"99999999999", false, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseServerVersion(c.text, c.hex), c.value) << c.text;
  }
}

TEST(VersionNumberFromText, DropsTheDots) {
  // Digits are kept and dots dropped: "2.10" becomes 210.
  EXPECT_EQ(VersionNumberFromText("1.0.3"), 103);
  EXPECT_EQ(VersionNumberFromText("2.10"), 210);
  EXPECT_EQ(VersionNumberFromText(""), 0);
  // ApplicationVersion must match the project version text the build passes in, read the same way.
  EXPECT_EQ(ApplicationVersion(), VersionNumberFromText(QUORVEX_TEST_PROJECT_VERSION));
}

class UpdateExchangeTest : public ::testing::Test {
protected:
  TempDir dir_;
  // Declared after dir_, so the server is built after the directory exists and destroyed before
  // it.
  LocalUpdateServer server_{dir_.path(), {}};
};

TEST_F(UpdateExchangeTest, ComparesTheServiceVersionWithTheLocalOne) {
  ASSERT_TRUE(server_.Started());
  struct Case {
    const char* what;
    std::int32_t local;
    bool hex;
    std::string reply;
    std::int32_t status;
    const char* currentText;
    const char* newText;
    const char* sentVersion;
  };
  const std::string fields = R"("name": "KB-FW", "version_name": "1.0.3", "path": "u/f.bin",)"
                             R"( "device_id": 12)";
  // currentVersionText is V plus the local number in the chosen base, so 0x0105 gives V0105.
  // newVersionText is V plus the reply's version in hex mode, but the reply's version_name in
  // decimal mode. The posted version is the local number written in that base, so 0x0105 posts
  // 105.
  const Case cases[] = {
      {"hex newer", 0x0105, true, R"({"version": "106", )" + fields + "}", kStatusNewer, "V0105",
       "V106", "105"},
      {"hex equal", 0x0105, true, R"({"version": "105", )" + fields + "}", kStatusNotNewer, "V0105",
       "V105", "105"},
      {"decimal equal", 103, false, R"({"version": "103", )" + fields + "}", kStatusNotNewer,
       "V103", "1.0.3", "103"},
      {"decimal newer, comments", 103, false,
       "// latest\n{ /* app */ \"version\": \"104\", " + fields + "}", kStatusNewer, "V103",
       "1.0.3", "103"},
      {"text after a zero byte is not read", 0x0105, true,
       R"({"version": "106", )" + fields + "}" + std::string(1, '\0') + "{{garbage", kStatusNewer,
       "V0105", "V106", "105"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.SetReply(c.reply);
    const std::size_t before = server_.Requests().size();
    const UpdateAnswer answer = CheckForUpdate("K", c.local, c.hex, SettingsFor(server_));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.currentVersionText, c.currentText);
    EXPECT_EQ(answer.newVersionText, c.newText);
    EXPECT_EQ(answer.name, "KB-FW");
    EXPECT_EQ(answer.newVersionName, "1.0.3");
    EXPECT_EQ(answer.downloadPath, "u/f.bin");
    EXPECT_EQ(answer.deviceId, 12);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    // The form body ends with a zero byte, which the reply's own trailing zero byte in the fifth
    // case mirrors.
    EXPECT_EQ(BodyOf(requests.back()),
              std::string("app_key=K&version=") + c.sentVersion + std::string(1, '\0'));
  }
}

TEST_F(UpdateExchangeTest, SendsTheFormPostTheServiceExpects) {
  ASSERT_TRUE(server_.Started());
  UpdateEntry notInstalled{1, 3, 0, "VIMOR", "PJ20M41B", "MS", "MS", ""};
  CheckForUpdate(BuildApplicationKey(notInstalled), 0, true, SettingsFor(server_));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  // Built with an explicit length so that the trailing zero byte is one of the 23 bytes, and
  // Content-Length counts it.
  const std::string body("app_key=NULL&version=0\0", 23);
  // rfind from position 0 tests for a prefix: the request line must come first.
  EXPECT_EQ(request.rfind("POST /api/updates HTTP/1.1\r\n", 0), 0u) << request;
  for (const std::string& line :
       {"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n",
        std::string("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
        std::string("\r\nAccept:application/prs.Vimor.v1+json\r\n"),
        std::string("\r\nUser-Agent: WinHTTP Client/1.0\r\n")}) {
    EXPECT_NE(request.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(BodyOf(request), body);
}

TEST_F(UpdateExchangeTest, AnswersThatAreNoDocumentGiveNoStatus) {
  ASSERT_TRUE(server_.Started());
  struct Case {
    std::string reply;
    std::int32_t status;
  };
  // A reply that does not parse gives status 0. A parsed document with missing or wrongly typed
  // members still compares, with its version read as 0, so it is not newer. Either way the name
  // and path stay empty.
  const Case cases[] = {
      {R"({"version": "106", "name": )", 0}, // cut short
      {"", 0},
      {"<html>busy</html>", 0},
      {"{}", kStatusNotNewer},                             // every member missing: version 0
      {R"({"version": 262, "name": 5})", kStatusNotNewer}, // members of the wrong type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.SetReply(c.reply);
    const UpdateAnswer answer = CheckForUpdate("K", 0x0105, true, SettingsFor(server_));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.name, "");
    EXPECT_EQ(answer.downloadPath, "");
  }
}

TEST_F(UpdateExchangeTest, KeepsOnlyWhatFitsTheAnswerBuffer) {
  ASSERT_TRUE(server_.Started());
  const std::string document = R"({"version": "106"})";
  struct Case {
    std::string reply;
    std::size_t kept;
    std::int32_t status;
  };
  // Padding puts the document's last byte exactly at kAnswerLimit, so it is kept whole. One more
  // byte of padding pushes the closing brace past the limit, and the cut text no longer parses. A
  // reply four buffers long is still cut to the limit without an error.
  const Case cases[] = {
      // Padding in front, so that one byte over the limit cuts the closing brace.
      {std::string(kAnswerLimit - document.size(), ' ') + document, kAnswerLimit, kStatusNewer},
      {std::string(kAnswerLimit + 1 - document.size(), ' ') + document, kAnswerLimit, 0},
      {std::string(4 * kAnswerBufferSize, '['), kAnswerLimit, 0},
  };
  for (const Case& c : cases) {
    server_.SetReply(c.reply);
    std::string answer;
    EXPECT_EQ(HttpRequest("POST", server_.BaseUrl() + "updates", "x", answer),
              static_cast<int>(c.kept));
    EXPECT_EQ(answer.size(), c.kept);
    EXPECT_EQ(HttpLastError(), kLastErrorNone);
    EXPECT_EQ(CheckForUpdate("K", 0x0105, true, SettingsFor(server_)).status, c.status);
  }
}

TEST_F(UpdateExchangeTest, HttpRequestAcceptsGetAndPostOnly) {
  ASSERT_TRUE(server_.Started());
  const std::string url = server_.BaseUrl() + "updates";
  std::string answer = "untouched";
  // Methods other than GET and POST, and an empty URL, fail with -1 and a specific error before
  // anything is sent; answer is left untouched.
  EXPECT_EQ(HttpRequest("PUT", url, "", answer), -1);
  EXPECT_EQ(HttpLastError(), kLastErrorBadMethod);
  EXPECT_EQ(HttpRequest("post", "", "", answer), -1);
  EXPECT_EQ(HttpLastError(), kLastErrorEmptyUrl);
  EXPECT_EQ(answer, "untouched");
  EXPECT_TRUE(server_.Requests().empty());

  server_.SetReply("ok");
  // Method names are matched without regard to case, and the result is the answer's length, 2 for
  // "ok".
  EXPECT_EQ(HttpRequest("gEt", url, "", answer), 2);
  EXPECT_EQ(answer, "ok");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].rfind("GET /api/updates ", 0), 0u);
}

TEST(UpdateUnreachable, ReportsNoLinkServer) {
  UpdateServiceSettings noService;
  UpdateServiceSettings closedPort;
  closedPort.baseUrl =
      "http://127.0.0.1:" + std::to_string(quorvex::test::UnusedLoopbackPort()) + "/api/";
  // Default settings carry no base URL, and the closed port refuses connections. Both report
  // kNoLinkServer as the name, with status 0 and no current version text.
  for (const UpdateServiceSettings* settings : {&noService, &closedPort}) {
    const UpdateAnswer answer = CheckForUpdate("K", 0x0105, true, *settings);
    EXPECT_EQ(answer.name, kNoLinkServer);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.currentVersionText, "");
  }
}

// The service decides what the user is offered to install: a server that cannot prove
// its identity is treated as unreachable, and the same server is accepted once trusted.
TEST(UpdateOverHttps, RefusesAnUntrustedCertificate) {
  TempDir dir;
  const std::string cert = dir.File("cert.pem");
  const std::string key = dir.File("key.pem");
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
  LocalUpdateServer server(dir.path(), {false, cert, key});
  ASSERT_TRUE(server.Started());
  server.SetReply(R"({"version": "106", "name": "KB-FW"})");

  UpdateServiceSettings settings = SettingsFor(server);
  // Without caFile the handshake fails, so the server records no request at all.
  const UpdateAnswer refused = CheckForUpdate("K", 0x0105, true, settings);
  EXPECT_EQ(refused.name, kNoLinkServer);
  EXPECT_EQ(refused.status, 0);
  EXPECT_TRUE(server.Requests().empty()) << "the request went to an unverified server";

  // Naming the same certificate as the trust anchor makes the very same server acceptable.
  settings.http.caFile = cert;
  const UpdateAnswer trusted = CheckForUpdate("K", 0x0105, true, settings);
  EXPECT_EQ(trusted.status, kStatusNewer);
  EXPECT_EQ(trusted.name, "KB-FW");
}

class SilentServerTest : public ::testing::Test {
protected:
  TempDir dir_;
  // The silent option makes the server read requests but never answer them.
  LocalUpdateServer server_{dir_.path(), {true, "", ""}};
};

TEST_F(SilentServerTest, CancelEndsAWaitingCheckPromptly) {
  ASSERT_TRUE(server_.Started());
  CancelToken token;
  UpdateServiceSettings settings = SettingsFor(server_);
  settings.http.cancel = &token;
  UpdateAnswer answer;
  // The check blocks waiting for an answer. The test waits until the request is recorded, then
  // cancels and measures how long CheckForUpdate takes to return.
  std::thread check([&] { answer = CheckForUpdate("K", 0x0105, true, settings); });
  const bool arrived = server_.WaitForRequests(1, 10s);
  const auto cancelledAt = std::chrono::steady_clock::now();
  token.Cancel();
  check.join();
  const auto took = std::chrono::steady_clock::now() - cancelledAt;
  ASSERT_TRUE(arrived);
  RecordProperty(
      "cancel_to_return_us",
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  EXPECT_LT(took, 2s);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.name, ""); // the request was sent; nothing came back

  // A raised token stops later checks before they connect, until it is reset.
  EXPECT_EQ(CheckForUpdate("K", 0x0105, true, settings).name, kNoLinkServer);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(SilentServerTest, IdleTimeOutEndsAWaitingCheck) {
  ASSERT_TRUE(server_.Started());
  UpdateServiceSettings settings = SettingsFor(server_);
  // With a 300 ms idle timeout the silent server's check gives the same result as a cancel after
  // sending, well within the 10 s bound.
  settings.http.idleTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  const UpdateAnswer answer = CheckForUpdate("K", 0x0105, true, settings);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.name, "");
  EXPECT_EQ(server_.Requests().size(), 1u);
}
