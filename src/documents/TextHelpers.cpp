/*
 * Converts text between UTF-8 and UTF-16, validates UTF-8, compares names ignoring case, splits
 * and checks file paths, and builds timestamp identifiers. DecodeUtf8 is the one decoder behind
 * Utf8ToWide, IsValidUtf8 and IsBlankName, and AppendUtf8 is the one encoder behind WideToUtf8.
 * Malformed input never stops a conversion and becomes U+FFFD instead. The only shared state is
 * the lazily created locale in EqualsIgnoringCase.
 */
#include "documents/TextHelpers.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <locale.h>

namespace quorvex::documents {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns kReplacement for a
// malformed sequence (consuming one byte) and sets `valid` to false.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool& valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected here. The first two only start overlong
  // two-byte forms, and the others would encode values above 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    valid = false;
    ++pos;
    return kReplacement;
  }
  // A sequence cut off by the end of the text consumes just its lead byte, so the bytes after it
  // are decoded anew.
  if (pos + static_cast<std::size_t>(length) > text.size()) {
    valid = false;
    ++pos;
    return kReplacement;
  }
  // For example, C3 A9 starts with cp = 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9. That is at
  // least min 0x80, so it is accepted and pos advances by 2.
  for (int i = 1; i < length; ++i) {
    const unsigned char c = byte(pos + static_cast<std::size_t>(i));
    if ((c & 0xC0) != 0x80) {
      valid = false;
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // This rejects overlong forms (E0 80 80 gives 0, below min 0x800), values beyond 0x10FFFF and
  // surrogate halves, so a decoded value is always a scalar value.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    valid = false;
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(length);
  return cp;
}

// Expects a value no greater than 0x10FFFF that is not a surrogate. Both callers pass only decoded
// scalars or kReplacement.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsUnicodeSpace(char32_t cp) {
  switch (cp) {
  case 0x09:
  case 0x0A:
  case 0x0B:
  case 0x0C:
  case 0x0D:
  case 0x20:
  case 0x85:
  case 0xA0:
  case 0x1680:
  case 0x2028:
  case 0x2029:
  case 0x202F:
  case 0x205F:
  case 0x3000:
    return true;
  default:
    return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Both conversion directions stop at the first NUL, so bytes after it are dropped.
std::string_view UpToNul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

} // namespace

std::string FormatTimestampId(int year, int month, int day, int hour, int minute, int second,
                              int millisecond) {
  // 96 bytes hold seven ints of any value plus separators, so snprintf never truncates.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d_%02d_%02d_%02d_%02d_%02d_%03d", year, month, day, hour,
                minute, second, millisecond);
  return buffer;
}

std::string MakeTimestampId() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch = now.time_since_epoch();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder is negative for instants before the epoch, which is why the call below clamps it
  // to 0.
  const auto millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return FormatTimestampId(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                           local.tm_min, local.tm_sec, millisecond < 0 ? 0 : millisecond);
}

std::u16string Utf8ToWide(std::string_view text) {
  text = UpToNul(text);
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) {
    const char32_t cp = DecodeUtf8(text, pos, valid);
    // A value above the BMP is split into a surrogate pair. U+1F600 gives v = 0xF600, high 0xD800
    // + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  const auto nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) {
    text = text.substr(0, nul);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t cp = unit;
    // Only a high half followed directly by a low half forms a pair. A lone half of either kind
    // becomes U+FFFD, so the output is always valid UTF-8.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Returns UTF-8, the same as WideToUtf8, and WideToOem below does likewise.
std::string WideToAnsi(std::u16string_view text) {
  return WideToUtf8(text);
}

std::string WideToOem(std::u16string_view text) {
  return WideToUtf8(text);
}

// Empty text is valid. The loop stops at the first malformed sequence, because DecodeUtf8 clears
// `valid`.
bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size() && valid) {
    // ASCII runs are the common case in documents.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    DecodeUtf8(text, pos, valid);
  }
  return valid;
}

// Compacts the string in place and returns the same pointer. A null pointer is returned unchanged.
char* RemoveChar(char* text, char c) {
  if (text == nullptr) {
    return text;
  }
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != c) {
      *out++ = *in;
    }
  }
  *out = '\0';
  return text;
}

void RemoveChar(std::string& text, char c) {
  std::erase(text, c);
}

// Always eight upper-case digits, most significant first. For example, 0x1A gives "0000001A".
std::string ToHex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

// Splits at the last underscore, and the prefix keeps the underscore. The number is read like
// atoi: leading whitespace, an optional sign, then digits up to the first non-digit, with 0 when
// there are none. "mode_12x" gives "mode_" and 12. Text with no underscore leaves ok false.
IndexSuffix SplitIndexSuffix(std::string_view text) {
  IndexSuffix result;
  const auto underscore = text.rfind('_');
  if (underscore == std::string_view::npos) {
    return result;
  }
  result.ok = true;
  result.prefix = std::string(text.substr(0, underscore + 1));
  std::string_view rest = text.substr(underscore + 1);
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    negative = rest[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    value = value * 10 + (rest[i] - '0');
    // The value is capped at INT_MAX + 1 so that "-2147483648" still reaches INT_MIN. A positive
    // value that large is clamped to INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > INT_MAX) {
    value = INT_MAX;
  }
  result.number = static_cast<int>(value);
  return result;
}

// Empty text counts as blank. A malformed byte decodes to U+FFFD, which is not a space, so the
// text is not blank.
bool IsBlankName(std::string_view text) {
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) {
    if (!IsUnicodeSpace(DecodeUtf8(text, pos, valid))) {
      return false;
    }
  }
  return true;
}

// "dir/a.b.json" gives "a.b". A name whose only dot is its first character, such as ".cfg", is
// kept whole.
std::string FileNameOfPath(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    name = name.substr(0, dot);
  }
  return std::string(name);
}

// "a/b" gives "a", "/x" gives "/", and a path without a slash gives ".".
std::string FolderOfPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return std::string(path.substr(0, slash));
}

// ".." is refused anywhere in the name, so "a..b" is refused too.
bool IsSafeFileName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (!IsValidUtf8(a) || !IsValidUtf8(b)) {
    return a == b;
  }
  // The built-in UTF-8 locale knows every character's lower case, whatever locale the
  // process runs in.
  static const locale_t kUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // Performs no bounds or continuation checks, and relies on both texts having passed IsValidUtf8
  // above. The mask 0x7F >> length keeps 0x1F, 0x0F or 0x07 bits of the lead byte for lengths 2, 3
  // and 4.
  const auto next = [](std::string_view text, std::size_t& at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]) & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return c;
  };
  const auto lower = [](char32_t c) -> char32_t {
    // When the locale could not be created, only ASCII letters are folded.
    if (kUtf8 != static_cast<locale_t>(nullptr)) {
      return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), kUtf8));
    }
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (lower(next(a, i)) != lower(next(b, j))) {
      return false;
    }
  }
  // Both texts must be used up together, so "ab" and "abc" differ.
  return i == a.size() && j == b.size();
}

std::string MakeUniqueTimestampId(const std::function<bool(const std::string&)>& taken) {
  const std::string stamp = MakeTimestampId();
  std::string id = stamp;
  // Tries the stamp, then stamp_1, stamp_2 and so on. With no predicate it returns the plain
  // stamp.
  for (int n = 1; taken && taken(id); ++n) {
    id = stamp + "_" + std::to_string(n);
  }
  return id;
}

// Folds ASCII letters only. Bytes of 0x80 and above must match exactly.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

} // namespace quorvex::documents
