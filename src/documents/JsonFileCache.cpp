#include "documents/JsonFileCache.h"

#include "documents/JsonHelpers.h"

namespace quorvex::documents {

const Json::Value& CJsonFileCache::Read(const std::string& path) {
  platform::FileStamp stamp;
  const bool exists = platform::StampOf(path, stamp);
  if (valid_ && exists && path == path_ && stamp == stamp_) {
    return document_;
  }
  document_ = exists ? ReadJsonDocument(path) : Json::Value();
  path_ = path;
  stamp_ = stamp;
  // A file that changes while it is read has a newer stamp by the next call.
  valid_ = exists;
  return document_;
}

} // namespace quorvex::documents
