/*
 * Gives tests a temporary folder that removes itself, the source tree's location from the
 * environment or a build-time default, and whole-file text reads and writes.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvex::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quorvex-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so templ then holds the created path. A failure throws
  // instead of leaving path_ empty.
  if (::mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps removal failures from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string SourceDir() {
  const char* env = std::getenv("QUORVEX_SOURCE_DIR");
  if (env != nullptr && *env != '\0') {
    return env;
  }
  return QUORVEX_SOURCE_DIR_DEFAULT;
}

std::string DataDir() {
  return SourceDir() + "/data";
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteTextFile(const std::string& path, std::string_view text) {
  // Binary mode writes the bytes unchanged and replaces any earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace quorvex::test
