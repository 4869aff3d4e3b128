#pragma once

// The identity of a file's content on disk, to tell whether a file read earlier may
// have changed since: an atomic replace changes the inode, an in-place edit the times
// or the size.

#include <cstdint>
#include <string>

namespace quorvex::platform {

struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

// False (and an empty stamp) when the file cannot be looked at.
bool StampOf(const std::string& path, FileStamp& stamp);

} // namespace quorvex::platform
