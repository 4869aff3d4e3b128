/*
 * Backs the cancel flag with a Linux eventfd. Cancel() writes to the eventfd, so a transfer that
 * polls its descriptor wakes up. Reset() reads it back, which drains the counter so the descriptor
 * stops being readable.
 */
#include "update/CancelToken.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorvex::update {

// The descriptor is non-blocking, so Reset() on an unraised token returns at once instead of
// waiting. If eventfd fails, fd_ stays -1 and only the atomic flag works.
CancelToken::CancelToken() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

void CancelToken::Cancel() noexcept {
  cancelled_.store(true, std::memory_order_release);
  if (fd_ >= 0) {
    const std::uint64_t one = 1;
    // A full counter (never reached here) still leaves the descriptor readable.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
  }
}

void CancelToken::Reset() noexcept {
  cancelled_.store(false, std::memory_order_release);
  if (fd_ >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(fd_, &count, sizeof count);
  }
}

} // namespace quorvex::update
