/*
 * Reads and edits single keys of an ini file held as a list of lines. WriteIniString loads the
 * file, which counts as empty when it cannot be read. It replaces the key's line in the first
 * matching section, or inserts the line at that section's end, or appends a new section. It then
 * writes the whole text back atomically. Leading and trailing spaces and tabs, and trailing '\r',
 * are ignored when names are compared.
 */
#include "windows/IniFile.h"

#include "documents/TextHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <vector>

namespace quorvex::windows {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool Clean(std::string_view text, bool isName) {
  for (char c : text) {
    // Names must not hold ']' or '=', because SectionOf and KeyOf split on them; no text may hold
    // a line end or NUL.
    if (c == '\n' || c == '\r' || c == '\0' || (isName && (c == ']' || c == '='))) {
      return false;
    }
  }
  return !isName || !Trim(text).empty();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final '\n' does not add an empty last line, and a file without one gains one when it is
  // rejoined.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The section a line opens, or nullopt.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
    return std::nullopt;
  }
  return Trim(line.substr(1, line.size() - 2));
}

// The key of a "key=value" line, or nullopt.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::size_t eq = line.find('=');
  // A line whose first non-blank character is ';' is a comment and never counts as a key; the '='
  // found makes the trimmed line non-empty.
  if (eq == std::string_view::npos || Trim(line).front() == ';') {
    return std::nullopt;
  }
  return Trim(line.substr(0, eq));
}

} // namespace

bool WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
  if (!Clean(section, true) || !Clean(key, true) || !Clean(value, false)) {
    return false;
  }
  std::vector<std::string> lines;
  if (auto read = platform::ReadWholeFile(path); read.ok()) {
    lines = SplitLines(read.bytes);
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  bool inSection = false;
  std::size_t sectionEnd = lines.size();
  bool found = false;
  bool written = false;
  // Only the first section with a matching name is searched, because the loop stops at the next
  // section header.
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    if (const auto s = SectionOf(lines[i])) {
      if (inSection) {
        sectionEnd = i;
        break;
      }
      inSection = documents::EqualsNoCaseAscii(*s, Trim(section));
      found = found || inSection;
      continue;
    }
    if (inSection) {
      const auto k = KeyOf(lines[i]);
      // The replaced line loses any trailing '\r' and the spacing around its '='.
      if (k && documents::EqualsNoCaseAscii(*k, Trim(key))) {
        lines[i] = entry;
        written = true;
      }
    }
  }
  if (!written) {
    if (found) {
      // Insert after the section's last non-blank line.
      std::size_t at = sectionEnd;
      // Blank lines before the next header stay in place. For example, with "[A]", "x=1", "",
      // "[B]", sectionEnd is 3 and 'at' steps back to 2, so "y=2" goes in before the blank line.
      while (at > 0 && Trim(lines[at - 1]).empty()) {
        --at;
      }
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
      // The section header is written trimmed, in the caller's case.
      lines.push_back("[" + std::string(Trim(section)) + "]");
      lines.push_back(entry);
    }
  }
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  const std::string folder = documents::FolderOfPath(path);
  // A bare file name has no folder, so nothing is created for it.
  if (!folder.empty() && !platform::EnsureFolder(folder)) {
    return false;
  }
  return platform::WriteFileAtomic(path, text) == 0;
}

std::optional<std::string> ReadIniString(const std::string& path, std::string_view section,
                                         std::string_view key) {
  const auto read = platform::ReadWholeFile(path);
  if (!read.ok()) {
    return std::nullopt;
  }
  bool inSection = false;
  for (const std::string& line : SplitLines(read.bytes)) {
    if (const auto s = SectionOf(line)) {
      inSection = documents::EqualsNoCaseAscii(*s, Trim(section));
      continue;
    }
    const auto k = KeyOf(line);
    if (inSection && k && documents::EqualsNoCaseAscii(*k, Trim(key))) {
      // The value is everything after the first '=', trimmed, so "k = a=b" reads as "a=b".
      return std::string(Trim(std::string_view(line).substr(line.find('=') + 1)));
    }
  }
  return std::nullopt;
}

} // namespace quorvex::windows
