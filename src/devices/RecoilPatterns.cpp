/*
 * Manages the four recoil pattern files of a mouse model and sends them to the device. Every read
 * goes through IsRecoilPattern and falls back from the user folder to the shipped folder and then
 * to NeutralRecoilPattern, so callers always get a usable pattern. Reset, import and export copy
 * the raw bytes once they are checked, rather than reformatted JSON. WriteRecoilPatterns builds
 * the image on the calling thread and hands a closure to the page's device worker, which sends the
 * command group and reports the result through `done`.
 */
#include "devices/RecoilPatterns.h"

#include "devices/CQuorvexUSBDevice.h"
#include "devices/DeviceInfo.h"
#include "documents/JsonHelpers.h"
#include "link/Commands.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <sys/stat.h>

#include <cerrno>

namespace quorvex::devices {
namespace {

// Delay of each neutral shot; the movement fields all stay zero.
constexpr std::uint16_t kNeutralDelay = 100;

bool Exists(const std::string& path) {
  struct stat info {};
  // A stat failure other than ENOENT, such as a permission error, counts as existing, so
  // EnsureRecoilPatterns does not create a file over one it cannot inspect.
  return ::stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The file's bytes when they parse as a pattern.
std::optional<std::string> ReadPatternBytes(const std::string& path) {
  if (path.empty()) {
    return std::nullopt;
  }
  platform::FileReadResult read = platform::ReadWholeFile(path);
  // The bytes are parsed only to check their shape; the caller gets the original text, so a copy
  // keeps the file's own formatting.
  if (!read.ok() || !IsRecoilPattern(documents::ParseJsonText(read.bytes))) {
    return std::nullopt;
  }
  return std::move(read.bytes);
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
  if (path.empty()) {
    return false;
  }
  // WriteFileAtomic returns 0 on success; any other value is logged together with the path.
  const int error = platform::WriteFileAtomic(path, bytes);
  if (error != 0) {
    platform::DebugPrintf("recoil pattern not written (%d): %s", error, path.c_str());
  }
  return error == 0;
}

} // namespace

std::string RecoilPatternPath(const std::string& folder, int gun) {
  const std::string name = RecoilFileName(gun);
  if (folder.empty() || !platform::IsSafeFileName(name)) {
    return {};
  }
  // Joins without doubling the separator: "/data" and "/data/" both give
  // "/data/ShootData_0.Shoot".
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

Json::Value NeutralRecoilPattern() {
  RecoilShots shots{};
  for (RecoilShot& shot : shots) {
    shot.delay = kNeutralDelay;
  }
  return MakeRecoilDocument(shots);
}

void EnsureRecoilPatterns(const RecoilFolders& folders) {
  for (int gun = 0; gun < kRecoilGunCount; ++gun) {
    const std::string path = RecoilPatternPath(folders.user, gun);
    // An empty path means there is no user folder or the gun is out of range, so nothing is
    // written for that gun.
    if (path.empty() || Exists(path)) {
      continue;
    }
    if (const auto shipped = ReadPatternBytes(RecoilPatternPath(folders.defaults, gun))) {
      WriteBytes(path, *shipped);
    } else {
      WriteBytes(path, documents::FormatJsonDocument(NeutralRecoilPattern()));
    }
  }
}

Json::Value ReadRecoilPattern(const RecoilFolders& folders, int gun) {
  // The user folder is tried first, then the defaults; a file that is unreadable or badly shaped
  // is passed over rather than reported.
  for (const std::string* folder : {&folders.user, &folders.defaults}) {
    const std::string path = RecoilPatternPath(*folder, gun);
    if (path.empty()) {
      continue;
    }
    Json::Value document = documents::ReadJsonDocument(path);
    if (IsRecoilPattern(document)) {
      return document;
    }
  }
  return NeutralRecoilPattern();
}

bool SaveRecoilPattern(const RecoilFolders& folders, int gun, const Json::Value& pattern) {
  // The shape check runs first, so a malformed document never replaces the user's file.
  return IsRecoilPattern(pattern) &&
         WriteBytes(RecoilPatternPath(folders.user, gun), documents::FormatJsonDocument(pattern));
}

bool ResetRecoilPattern(const RecoilFolders& folders, int gun) {
  const auto shipped = ReadPatternBytes(RecoilPatternPath(folders.defaults, gun));
  return shipped && WriteBytes(RecoilPatternPath(folders.user, gun), *shipped);
}

bool ImportRecoilPattern(const RecoilFolders& folders, int gun, const std::string& source) {
  const auto bytes = ReadPatternBytes(source);
  if (!bytes) {
    platform::DebugPrintf("not a recoil pattern: %s", source.c_str());
    return false;
  }
  return WriteBytes(RecoilPatternPath(folders.user, gun), *bytes);
}

bool ExportRecoilPattern(const RecoilFolders& folders, int gun, const std::string& target) {
  // This check rejects a bad gun here; otherwise ReadRecoilPattern would still return the neutral
  // pattern, and that pattern would be exported.
  if (target.empty() || RecoilFileName(gun).empty()) {
    return false;
  }
  // A valid user file is copied byte for byte; otherwise the document from the fallback chain is
  // reformatted and written.
  if (const auto bytes = ReadPatternBytes(RecoilPatternPath(folders.user, gun))) {
    return WriteBytes(target, *bytes);
  }
  return WriteBytes(target, documents::FormatJsonDocument(ReadRecoilPattern(folders, gun)));
}

bool WriteRecoilPatterns(CQuorvexUSBDevice& page, const RecoilFolders& folders,
                         std::function<void(int)> done) {
  if (!page.IsChannelOpen()) {
    return false;
  }
  // All four files are read on the calling thread, so the job captures only the finished image.
  std::array<Json::Value, kRecoilGunCount> patterns;
  for (int gun = 0; gun < kRecoilGunCount; ++gun) {
    patterns[static_cast<std::size_t>(gun)] = ReadRecoilPattern(folders, gun);
  }
  std::vector<std::uint8_t> image = BuildRecoilImage(patterns);
  link::CDeviceChannel* channel = &page.GetChannel();
  const bool wireless = page.IsWireless();
  // The closure owns the image and copies the channel pointer and the wireless flag, so it does
  // not touch `page` or the folders when the worker runs it.
  const auto run = [channel, wireless, image = std::move(image)]() -> int {
    // A wireless mouse may fall asleep between any two commands of the group.
    const auto answers = [&] { return !wireless || link::CMD_LINK_QUERY(*channel); };
    if (!answers()) {
      return 0;
    }
    DeviceInfo info;
    // The result of this read decides whether the group goes on; the bytes read into `info` are
    // not used afterwards in this job.
    int result = link::CMD_READ_INFO(*channel, info.bytes.data());
    if (result != link::kResultSuccess) {
      return result;
    }
    if (!answers()) {
      return 0;
    }
    result = link::CMD_BEGIN(*channel);
    if (result != link::kResultSuccess) {
      return result;
    }
    if (!answers()) {
      return 0;
    }
    const int written = link::CMD_WRITE_RECOIL(*channel, image.data(), image.size());
    if (!answers()) {
      return 0;
    }
    // The end command is sent even after a failed write, and a write failure takes precedence over
    // the end command's result.
    const int end = link::CMD_END(*channel);
    return written == link::kResultSuccess ? end : written;
  };
  return page.PostDeviceJob({kJobUnique, "recoil patterns write", run, std::move(done)});
}

} // namespace quorvex::devices
