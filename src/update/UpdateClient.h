#pragma once

// Asks the update service whether a newer release exists for one update entry (a
// device's firmware or the application itself) and compares the version numbers.
//
// Thread safety: CheckForUpdate blocks for the whole exchange; the settings window runs
// it on its update worker, one entry after another, and stops it through the cancel
// token of the settings. The other functions are pure.

#include "update/HttpRequest.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::update {

// One updatable item, built by the caller.
struct UpdateEntry {
  std::int32_t versionIsHex = 0; // non-zero: a firmware word shown in hexadecimal
  std::int32_t entryNumber = 0;
  std::int32_t version = 0; // installed version; 0 when the item is not present
  std::string brand;
  std::string project; // "ALL" for the application's own entry
  std::string kind;
  std::string displayName;
  std::string versionText; // the version as shown for decimal entries
};

inline constexpr std::int32_t kStatusNewer = 1;
inline constexpr std::int32_t kStatusNotNewer = 7;

// What the service said. All texts are UTF-8.
struct UpdateAnswer {
  // kStatusNewer, kStatusNotNewer, or 0 when the service gave no usable answer.
  std::int32_t status = 0;
  std::int32_t deviceId = 0;
  // The service's "name"; kNoLinkServer when the service could not be reached.
  std::string name;
  std::string currentVersionText;
  std::string newVersionName;
  std::string newVersionText;
  std::string downloadPath;
};

struct UpdateServiceSettings {
  // The service's base URL, ending in "/api/"; the check posts to baseUrl + "updates".
  // Empty: there is no service, every check answers kNoLinkServer without any traffic.
  std::string baseUrl;
  HttpOptions http;
};

// "NULL" when the entry's version is 0, else "<brand>_<hex flag>_<project>_<kind>_<entry
// number>" with both numbers in decimal.
std::string BuildApplicationKey(const UpdateEntry& entry);

// The request body: "app_key=<key>&version=<local version>" with the version in
// lower-case hexadecimal or decimal, followed by one zero byte that is sent too.
std::string BuildUpdateRequestBody(std::string_view applicationKey, std::int32_t localVersion,
                                   bool versionIsHex);

// Reads a version text of the service as an unsigned 32-bit number in base 16 or 10:
// leading white space, a sign and (base 16) a "0x" prefix are accepted, reading stops at
// the first other character, a value too large gives 0xFFFFFFFF, no digits give 0.
std::uint32_t ParseServerVersion(std::string_view text, bool versionIsHex);

// Posts the request and reads the answer. Status: kStatusNewer when the service's
// "version" (as a signed 32-bit number) is above `localVersion`, else kStatusNotNewer;
// 0 with only `name` set when the answer is not a JSON document.
UpdateAnswer CheckForUpdate(std::string_view applicationKey, std::int32_t localVersion,
                            bool versionIsHex, const UpdateServiceSettings& settings);

// A dotted version text as one decimal number: the dots removed, the leading digits read
// ("1.0.3" gives 103); 0 when there are none.
std::int32_t VersionNumberFromText(std::string_view text);

// The version of this build (the project version) as VersionNumberFromText reads it.
std::int32_t ApplicationVersion();
// The same as text, "0.1.0".
std::string BuildVersionText();

} // namespace quorvex::update
