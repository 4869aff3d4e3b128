/*
 * Scans ALSA-style card folders under a root for a USB card whose usbid file matches a vendor and
 * product ID. It reports that card's number, its short name, and whether it has playback and
 * capture devices. Each "cardN" folder name is parsed to a number, the usbid and id files are read
 * as single trimmed lines, and the folder's pcm entries set the two flags. A file that cannot be
 * read or parsed counts as a non-match, so a damaged folder is skipped and the scan goes on.
 */
#include "headset/AlsaCardFinder.h"

#include "platform/AtomicFile.h"

#include <cstdlib>
#include <filesystem>

namespace quorvex::headset {
namespace {

// Proc files are a few bytes; anything bigger is not one.
constexpr std::uint64_t kMaxProcFileBytes = 256;

// Accepts one to four hex digits, so the value always fits 16 bits: "0c3d" gives 0x0C3D, while "",
// "12345" and "12g4" return false and leave `out` untouched.
bool ParseHex16(const std::string& text, std::uint16_t& out) {
  if (text.empty() || text.size() > 4) {
    return false;
  }
  unsigned value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  out = static_cast<std::uint16_t>(value);
  return true;
}

// "card12" -> 12; -1 for anything else.
int CardNumber(const std::string& name) {
  // The length limit of five to eight characters allows one to four digits, so n cannot overflow;
  // "card" alone and "card1x" give -1.
  if (name.size() < 5 || name.size() > 8 || name.compare(0, 4, "card") != 0) {
    return -1;
  }
  int n = 0;
  for (std::size_t i = 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') {
      return -1;
    }
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

std::string FirstLine(const std::string& path) {
  platform::FileReadResult file = platform::ReadWholeFile(path, kMaxProcFileBytes);
  if (!file.ok()) {
    return {};
  }
  // Trailing carriage returns and spaces are dropped, so "12ab:0c3d\r\n" yields "12ab:0c3d". A
  // failed read gives an empty string, which ParseUsbId rejects because it has no colon.
  std::string line = file.bytes.substr(0, file.bytes.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

} // namespace

bool ParseUsbId(const std::string& text, std::uint16_t& vendorId, std::uint16_t& productId) {
  std::string line = text.substr(0, text.find('\n'));
  // Splits at the first colon: "12ab:0c3d" gives vendor 0x12AB and product 0x0C3D. A second colon
  // lands in the product text and makes the parse fail.
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) {
    return false;
  }
  return ParseHex16(line.substr(0, colon), vendorId) &&
         ParseHex16(line.substr(colon + 1), productId);
}

std::optional<AlsaCardInfo> FindUsbSoundCard(const std::string& root, std::uint16_t vendorId,
                                             std::uint16_t productId) {
  namespace fs = std::filesystem;
  std::optional<AlsaCardInfo> best;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const int number = CardNumber(it->path().filename().string());
    // Directory order is unspecified, so a card numbered above the best match so far is skipped
    // before its files are read. A lower-numbered match replaces the best, which leaves the lowest
    // match at the end.
    if (number < 0 || (best && best->index < number)) {
      continue;
    }
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    if (!ParseUsbId(FirstLine((it->path() / "usbid").string()), vid, pid) || vid != vendorId ||
        pid != productId) {
      continue;
    }
    AlsaCardInfo card;
    card.index = number;
    card.id = FirstLine((it->path() / "id").string());
    std::error_code inner;
    for (fs::directory_iterator pcm(it->path(), inner), pend; !inner && pcm != pend;
         pcm.increment(inner)) {
      const std::string name = pcm->path().filename().string();
      // "pcm0p" sets playback and "pcm0c" sets capture. The flags only ever turn on, so several
      // devices of one kind still give true.
      if (name.size() > 4 && name.compare(0, 3, "pcm") == 0) {
        card.playback = card.playback || name.back() == 'p';
        card.capture = card.capture || name.back() == 'c';
      }
    }
    best = card;
  }
  return best;
}

} // namespace quorvex::headset
