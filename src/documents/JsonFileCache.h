#pragma once

// CJsonFileCache: one JSON document read from a file and kept until the file changes.
// Pages read the same small files (the macro library, the shipped mode lists) at every
// refresh; the cache turns each repeat into one stat() while the file is unchanged.
// Not thread-safe: one owner, one thread.

#include "platform/FileStamp.h"

#include <string>

#include <json/value.h>

namespace quorvex::documents {

class CJsonFileCache {
public:
  // The document at `path` as ReadJsonDocument gives it (null when missing or damaged),
  // parsed again only when the file or the path changed since the last call.
  const Json::Value& Read(const std::string& path);

private:
  std::string path_;
  platform::FileStamp stamp_;
  bool valid_ = false;
  Json::Value document_;
};

} // namespace quorvex::documents
