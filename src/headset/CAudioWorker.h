#pragma once

// A runner with its own thread: the headset's audio jobs run there, and each job's
// follow-up is handed to `post`, which must queue it for the owner's thread (the UI
// message loop's PostTask).
//
// Stopping: Stop (also run by the destructor) sets the cancel flag, wakes the thread
// and joins it. Jobs not yet started are dropped; a job already running finishes its
// current library call (an alsa-lib mixer call, bounded by the USB control time-out),
// and its follow-up is still posted. After Stop, Run drops what it is given.

#include "headset/IAudioRunner.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace quorvex::headset {

class CAudioWorker final : public IAudioRunner {
public:
  using Poster = std::function<void(std::function<void()>)>;

  // `audio` is used only on the worker thread from now on.
  CAudioWorker(CHeadsetAudio& audio, Poster post);
  ~CAudioWorker() override;
  CAudioWorker(const CAudioWorker&) = delete;
  CAudioWorker& operator=(const CAudioWorker&) = delete;

  // Any thread.
  void Run(std::function<void(CHeadsetAudio&)> job, std::function<void()> done) override;
  void Stop();
  // True once Stop has begun.
  bool Stopping() const { return cancel_.load(); }

private:
  void Loop();

  CHeadsetAudio& audio_;
  Poster post_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::function<void(CHeadsetAudio&)>, std::function<void()>>> queue_;
  std::thread thread_;
};

} // namespace quorvex::headset
