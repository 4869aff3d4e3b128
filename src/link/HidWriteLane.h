#pragma once

// HidWriteLane: the thread that hands output reports to the kernel for one open node.
//
// A hidraw write() is synchronous in the kernel (an interrupt OUT transfer or a
// SET_REPORT, bounded only by the USB core's own time-out of seconds), and poll()
// always reports the node writable, so a caller cannot bound a write by waiting on the
// descriptor. The lane does the system call on its own thread; the caller waits for
// the outcome on an eventfd together with its cancel eventfd and its deadline, so a
// write returns within its time-out even while the kernel still holds the report.
//
// A report the kernel has not taken by the deadline stays with the lane: further writes
// fail at once until the kernel lets it go (no queue builds up behind a stalled device),
// and Stop() never waits for it. The lane owns a reference to the connection, so the
// descriptor is closed only when the last system call on it has returned.
//
// Threads: Write from one thread at a time (CHidDevice serialises its writers); Offer
// and Stop from any thread.

#include "platform/hid/HidBackend.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace quorvex::link {

enum class WriteOutcome {
  Written,   // the kernel took the whole report
  Failed,    // the system call failed or took part of the report
  TimedOut,  // the deadline passed with the report still in the kernel
  Cancelled, // the cancel eventfd fired first
  Stalled,   // an earlier report is still in the kernel; nothing was sent
};

class HidWriteLane {
public:
  explicit HidWriteLane(std::shared_ptr<platform::hid::HidConnection> connection);
  // Stops the lane (see Stop).
  ~HidWriteLane();
  HidWriteLane(const HidWriteLane&) = delete;
  HidWriteLane& operator=(const HidWriteLane&) = delete;

  // Hands `data` to the kernel and waits until it is taken, `timeoutMs` passes
  // (0xFFFFFFFF: no deadline) or `cancelFd` becomes readable. `written` receives the
  // byte count the kernel reported. With `reportLength` set, `data` is a run of reports
  // of that length, handed over one after the other in one trip to the lane (the first
  // one the kernel refuses ends the run); Written only when all were taken.
  // A run the lane still sends for Offer is waited for first (within the deadline).
  WriteOutcome Write(const std::uint8_t* data, std::size_t length, std::size_t* written,
                     std::uint32_t timeoutMs, int cancelFd, std::size_t reportLength = 0);
  // Hands `data` (as Write, a run of reports with `reportLength` set) to the lane and
  // returns at once; nobody waits for the outcome (for frames the next one replaces).
  // The lane gives up on reports the node refuses for now after `timeoutMs`. A node
  // whose writes never wait (HidConnection::WritesNeverWait) is written on the caller's
  // thread. False, and nothing sent, while the lane is busy or stopped.
  bool Offer(const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs,
             std::size_t reportLength = 0);
  // True while a report is in the kernel (from the lane's point of view).
  bool InKernel() const;
  // Ends the lane. Returns at once: an idle thread is joined (it leaves as soon as it
  // is told), a thread still inside the kernel is left to finish on its own and then
  // releases the connection.
  void Stop();

private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);
  static std::size_t WriteRun(Shared& s, const std::uint8_t* data, std::size_t length,
                              std::size_t count, int& error);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

} // namespace quorvex::link
