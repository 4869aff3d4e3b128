/*
 * Runs queued audio jobs one at a time on its single owned thread, in the order Run queued them,
 * and hands each job's follow-up to the poster. Run and Stop share the queue and cancel flag under
 * one mutex, so a Run arriving after Stop has begun drops its job.
 */
#include "headset/CAudioWorker.h"

namespace quorvex::headset {

CAudioWorker::CAudioWorker(CHeadsetAudio& audio, Poster post)
    : audio_(audio), post_(std::move(post)) {
  thread_ = std::thread([this] { Loop(); });
}

CAudioWorker::~CAudioWorker() {
  Stop();
}

void CAudioWorker::Run(std::function<void(CHeadsetAudio&)> job, std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel_.load()) {
      return;
    }
    queue_.emplace_back(std::move(job), std::move(done));
  }
  wake_.notify_one();
}

void CAudioWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_.store(true);
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void CAudioWorker::Loop() {
  while (true) {
    std::pair<std::function<void(CHeadsetAudio&)>, std::function<void()>> item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return cancel_.load() || !queue_.empty(); });
      if (cancel_.load()) {
        return;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    if (item.first) {
      item.first(audio_);
    }
    // A follow-up is dropped when there is no poster; it is never run on this thread.
    if (item.second && post_) {
      post_(std::move(item.second));
    }
  }
}

} // namespace quorvex::headset
