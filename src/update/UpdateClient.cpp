/*
 * Builds the update request, posts it through HttpRequest and turns the service's JSON answer into
 * an UpdateAnswer with a newer or not-newer status. Version numbers go both ways. The local
 * version is printed in hex or decimal for the body, and the server's version text is parsed back
 * by ParseServerVersion before the two are compared as signed numbers. The build's dotted version
 * text becomes a number through VersionNumberFromText.
 */
#include "update/UpdateClient.h"

#include "documents/JsonHelpers.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#ifndef QUORVEX_PROJECT_VERSION_TEXT
#error "QUORVEX_PROJECT_VERSION_TEXT must come from the build"
#endif

namespace quorvex::update {
namespace {

constexpr std::string_view kUpdatesPath = "updates";

bool IsSpace(char c) {
  // The same set as the C locale's isspace: space, and tab through carriage return.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  // 99 is above both bases, so any non-digit ends the digit loop of ParseServerVersion.
  return 99;
}

std::string Format(const char* format, std::int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormatUnsigned(const char* format, std::uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

} // namespace

std::string BuildApplicationKey(const UpdateEntry& entry) {
  if (entry.version == 0) {
    return "NULL";
  }
  return entry.brand + "_" + std::to_string(entry.versionIsHex) + "_" + entry.project + "_" +
         entry.kind + "_" + std::to_string(entry.entryNumber);
}

std::string BuildUpdateRequestBody(std::string_view applicationKey, std::int32_t localVersion,
                                   bool versionIsHex) {
  std::string body = "app_key=";
  body.append(applicationKey);
  body += "&version=";
  body += versionIsHex ? FormatUnsigned("%x", static_cast<std::uint32_t>(localVersion))
                       : Format("%d", localVersion);
  // The zero byte is part of the body, so Content-Length counts it. For example,
  // "app_key=K&version=1a" is sent as 21 bytes.
  body.push_back('\0');
  return body;
}

std::uint32_t ParseServerVersion(std::string_view text, bool versionIsHex) {
  const unsigned base = versionIsHex ? 16 : 10;
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The 0x prefix is skipped only when a hex digit follows it. Without that, "0x" reads as 0 from
  // its leading zero, and so does "0xg".
  if (versionIsHex && at + 2 < text.size() && text[at] == '0' &&
      (text[at + 1] == 'x' || text[at + 1] == 'X') && DigitValue(text[at + 2]) < 16) {
    at += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at]);
    if (digit >= static_cast<int>(base)) {
      break;
    }
    value = value * base + static_cast<unsigned>(digit);
    // Once the value passes the 32-bit maximum it is held there for the remaining digits. Nine F
    // digits in hex give 0xFFFFFFFF, and any sign is then ignored.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      overflow = true;
      value = std::numeric_limits<std::uint32_t>::max();
    }
  }
  if (overflow) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  const auto result = static_cast<std::uint32_t>(value);
  // A minus sign negates modulo 2^32, so "-1" gives 0xFFFFFFFF.
  return negative ? 0u - result : result;
}

UpdateAnswer CheckForUpdate(std::string_view applicationKey, std::int32_t localVersion,
                            bool versionIsHex, const UpdateServiceSettings& settings) {
  UpdateAnswer answer;
  if (settings.baseUrl.empty()) {
    answer.name = kNoLinkServer;
    return answer;
  }
  const std::string url = settings.baseUrl + std::string(kUpdatesPath);
  const std::string body = BuildUpdateRequestBody(applicationKey, localVersion, versionIsHex);
  std::string received;
  const int count = HttpRequest("POST", url, body, received, settings.http);
  // The answer is read like the zero-terminated buffer it was designed for: a zero byte
  // from the server ends the text.
  const std::string_view text(received.data(), std::min(received.size(), received.find('\0')));
  // A count of 0 means nothing was received, or the request could not be sent (the text is then
  // kNoLinkServer). name keeps that text, and the status stays 0 unless the text still parses.
  if (count == 0) {
    answer.name = text;
  }
  const Json::Value document = documents::ParseJsonText(text);
  // Any answer that is not JSON returns here with status 0.
  if (document.isNull()) {
    return answer;
  }
  using documents::JsonMember;
  using documents::JsonToText;
  const std::string serverVersion = JsonToText(JsonMember(document, "version"));
  answer.downloadPath = JsonToText(JsonMember(document, "path"));
  answer.name = JsonToText(JsonMember(document, "name"));
  answer.newVersionName = JsonToText(JsonMember(document, "version_name"));
  answer.deviceId = documents::JsonToInt(JsonMember(document, "device_id"));
  if (versionIsHex) {
    // %04x pads the local word to four hex digits, so 0x12 shows as V0012. The new text is the
    // service's version string as given.
    answer.currentVersionText = FormatUnsigned("V%04x", static_cast<std::uint32_t>(localVersion));
    answer.newVersionText = "V" + serverVersion;
  } else {
    answer.currentVersionText = Format("V%d", localVersion);
    answer.newVersionText = answer.newVersionName;
  }
  // The unsigned reading is taken as signed, so an overflow of 0xFFFFFFFF becomes -1 and is never
  // newer than a non-negative local version.
  const auto server = static_cast<std::int32_t>(ParseServerVersion(serverVersion, versionIsHex));
  answer.status = server > localVersion ? kStatusNewer : kStatusNotNewer;
  return answer;
}

std::int32_t VersionNumberFromText(std::string_view text) {
  std::string digits;
  // All dots are dropped before reading, so "1.10.3" gives 1103.
  for (char c : text) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  std::size_t at = 0;
  while (at < digits.size() && IsSpace(digits[at])) {
    ++at;
  }
  bool negative = false;
  if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) {
    negative = digits[at] == '-';
    ++at;
  }
  std::int64_t value = 0;
  for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) {
    // The cap at 2^31 keeps long digit runs from overflowing. The clamp below maps that cap to
    // INT32_MAX, or to INT32_MIN when the text is negative.
    value = std::min<std::int64_t>(value * 10 + (digits[at] - '0'),
                                   std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
  }
  value = negative ? -value : value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t ApplicationVersion() {
  // The #error above requires the build to define the macro.
  return VersionNumberFromText(QUORVEX_PROJECT_VERSION_TEXT);
}

std::string BuildVersionText() {
  return QUORVEX_PROJECT_VERSION_TEXT;
}

} // namespace quorvex::update
