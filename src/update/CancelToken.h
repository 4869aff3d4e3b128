#pragma once

// A cancel request that one thread raises and a transfer on another thread notices at
// once. The transfer waits on the token's file descriptor together with its sockets, so
// Cancel() wakes it even while no byte moves (a server that accepted the connection and
// never answers).
//
// Thread safety: Cancel() and IsCancelled() may be called from any thread at any time.
// Reset() must not race with a transfer that uses the token (call it before starting the
// next check, from the thread that owns the token). The token must outlive every transfer
// that was given it.

#include <atomic>

namespace quorvex::update {

class CancelToken {
public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Raises the request; every transfer using this token ends, and every later one ends
  // before it connects, until Reset().
  void Cancel() noexcept;
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  void Reset() noexcept;

  // Readable while the request is raised; -1 when the descriptor could not be created
  // (transfers then notice the flag within their polling interval).
  int WaitFd() const noexcept { return fd_; }

private:
  std::atomic<bool> cancelled_{false};
  int fd_ = -1;
};

} // namespace quorvex::update
