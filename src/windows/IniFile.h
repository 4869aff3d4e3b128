#pragma once

// A small settings file in the "[SECTION]" / "KEY=value" form ("main.ini").
//
// WriteIniString sets one key and keeps every other line of the file as it was.
// Section and key names compare without regard to ASCII case; a missing file or section
// is created. The file is replaced atomically. UI thread or any one thread at a time.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::windows {

// False when the file cannot be written, or when a name or the value would break the
// line format (a line end, a NUL; "]" or "=" in names).
bool WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);

// The value of `key` in `section`, or nullopt.
std::optional<std::string> ReadIniString(const std::string& path, std::string_view section,
                                         std::string_view key);

} // namespace quorvex::windows
