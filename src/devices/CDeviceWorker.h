#pragma once

// CDeviceWorker: the thread on which a device page's command groups run.
//
// The UI thread never waits on the wire. It posts a job (a command group: the first
// read, a settings write, a key table, a link query ...) and goes on handling input
// and painting; the worker runs the jobs one after another, in the order they were
// posted, and hands each result back to the UI thread, where the job's follow-up runs
// (refresh, message box, selector state).
//
// - A job posted while another runs waits in the queue. A job with a replace key
//   replaces a queued, not yet started job with the same key (the newest settings
//   write wins; no backlog of stale writes). The replaced job's follow-up never runs.
// - Results come back through `wake`, which the worker calls from its thread whenever
//   a finished job with a follow-up waits; the owner has the UI thread call
//   DeliverFinished (a window message to the main window, or a queued task).
// - Stop ends the thread within its bound: the owner closes the channel's transports
//   first, which cancels a transfer that waits, so the job in hand returns at once.
//   Queued jobs are dropped. A thread that still does not end in time is left to finish
//   on its own: everything it touches is shared with it, never destroyed under it.
//
// Threads: Post, DeliverFinished and Stop from the UI thread; `run` on the worker;
// `done` on the UI thread inside DeliverFinished.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorvex::devices {

struct DeviceJob {
  // Jobs with the same non-zero key replace each other while they wait.
  int replaceKey = 0;
  // For the debug output.
  std::string name;
  // Worker thread: the command group. Returns a result code (1 success). It may use
  // the page's channel and what it captured by value; it touches no control.
  std::function<int()> run;
  // UI thread: the follow-up, with run's result. Empty: no follow-up (and no message).
  std::function<void(int)> done;
};

class CDeviceWorker {
public:
  // Any thread: ask the UI thread to call DeliverFinished.
  using Wake = std::function<void()>;

  // `threadName` names the thread for the system (at most 15 characters).
  CDeviceWorker(std::string threadName, Wake wake);
  // Stops with the default bound.
  ~CDeviceWorker();
  CDeviceWorker(const CDeviceWorker&) = delete;
  CDeviceWorker& operator=(const CDeviceWorker&) = delete;

  // Queues a job and starts the thread when it is not running. False after Stop.
  bool Post(DeviceJob job);
  // Runs the follow-ups of the finished jobs, in finishing order.
  void DeliverFinished();
  // True from a post until its follow-up has run (or, without one, the job ended).
  bool IsBusy() const;
  // Jobs waiting or running.
  int Outstanding() const;
  // Blocks the caller until no job waits or runs, at most `bound`; true when idle. For
  // tests, benchmarks and tools, never for the UI thread of the application.
  bool WaitIdle(std::chrono::milliseconds bound) const;
  // Ends the thread (see above). True when it ended within `bound`. Follow-ups of jobs
  // that finished but were not delivered are dropped. The worker can be posted to
  // again afterwards (a reopened channel); it starts a fresh thread then.
  bool Stop(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));

private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);

  std::string threadName_;
  Wake wake_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

} // namespace quorvex::devices
