/*
 * Fills a FileStamp from stat(). Device and inode identify the file, while size and the nanosecond
 * modification and status-change times reveal edits.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace quorvex::platform {

bool StampOf(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // The stamp is reset on failure, so an old value is never left behind and mistaken for a
    // current one.
    stamp = FileStamp{};
    return false;
  }
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.mtimeSec = st.st_mtim.tv_sec;
  stamp.mtimeNsec = st.st_mtim.tv_nsec;
  stamp.ctimeSec = st.st_ctim.tv_sec;
  stamp.ctimeNsec = st.st_ctim.tv_nsec;
  return true;
}

} // namespace quorvex::platform
