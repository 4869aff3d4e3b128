/*
 * Holds the process-wide backend choice and the default run of writes. A pointer given to
 * SelectHidBackend wins. Otherwise the environment variable is read once, on the first call, and
 * that choice is cached for the life of the process.
 */
#include "platform/hid/HidBackend.h"

#include "platform/hid/VirtualHidBackend.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorvex::platform::hid {
namespace {

// This is atomic so a selection made on one thread is seen by CurrentHidBackend on another. The
// release/acquire pair also publishes the backend object itself.
std::atomic<HidBackend*> g_selected{nullptr};

HidBackend& FromEnvironment() {
  const char* choice = std::getenv("QUORVEX_HID_BACKEND");
  // An unset variable, or any value other than "virtual", picks the Linux backend.
  if (choice != nullptr && std::strcmp(choice, "virtual") == 0) {
    return VirtualHidBackend::Instance();
  }
  return LinuxHidBackendInstance();
}

} // namespace

std::size_t HidConnection::WriteRun(const std::uint8_t* data, std::size_t length, std::size_t count,
                                    int& error) {
  for (std::size_t i = 0; i < count; ++i) {
    const ssize_t n = Write(data + i * length, length);
    if (n < 0 || static_cast<std::size_t>(n) != length) {
      // A short write has no errno of its own, so it counts as EIO. The return value is how many
      // reports went through whole; for example, a failure on the third of five returns 2.
      error = n < 0 ? errno : EIO;
      return i;
    }
  }
  error = 0;
  return count;
}

HidBackend& CurrentHidBackend() {
  HidBackend* selected = g_selected.load(std::memory_order_acquire);
  if (selected != nullptr) {
    return *selected;
  }
  // This is a function-local static, initialised once and thread-safely. Changing the variable
  // later has no effect, and SelectHidBackend(nullptr) falls back to this cached choice.
  static HidBackend& fromEnvironment = FromEnvironment();
  return fromEnvironment;
}

void SelectHidBackend(HidBackend* backend) {
  g_selected.store(backend, std::memory_order_release);
}

} // namespace quorvex::platform::hid
