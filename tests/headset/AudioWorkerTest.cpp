// The audio thread: jobs in order off the caller's thread, follow-ups posted back,
// pending work dropped on stop.

#include "SoundTestSupport.h"
#include "headset/CAudioWorker.h"
#include "headset/CFakeAudioBackend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace quorvex::headset;

namespace {

// Collects posted follow-ups; the test runs them as the UI thread would.
struct PostQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::function<void()>> tasks;

  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      tasks.push_back(std::move(task));
    }
    changed.notify_all();
  }
  void WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return tasks.size() >= n; });
  }
};

struct Rig {
  std::shared_ptr<CFakeAudioBackend> backend = std::make_shared<CFakeAudioBackend>();
  CAudioConfLib library{backend};
  CHeadsetAudio audio{library};
  PostQueue posted;
};

TEST(AudioWorker, RunsJobsInOrderOffTheCallerAndPostsFollowUps) {
  Rig rig;
  CAudioWorker worker(rig.audio, [&](std::function<void()> t) { rig.posted.Post(std::move(t)); });
  const auto caller = std::this_thread::get_id();
  std::vector<int> order;
  std::vector<std::thread::id> jobThreads(3);
  for (int i = 0; i < 3; ++i) {
    worker.Run(
        [&, i](CHeadsetAudio&) {
          jobThreads[static_cast<std::size_t>(i)] = std::this_thread::get_id();
        },
        [&order, i] { order.push_back(i); });
  }
  rig.posted.WaitFor(3);
  for (auto& task : rig.posted.tasks) {
    task();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const auto& id : jobThreads) {
    EXPECT_NE(id, caller);
  }
}

TEST(AudioWorker, StopDropsJobsNotStarted) {
  Rig rig;
  CAudioWorker worker(rig.audio, [&](std::function<void()> t) { rig.posted.Post(std::move(t)); });
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> releaseFuture = release.get_future().share();
  bool secondRan = false;
  worker.Run(
      [&](CHeadsetAudio&) {
        started.set_value();
        releaseFuture.wait();
      },
      [] {});
  worker.Run([&](CHeadsetAudio&) { secondRan = true; }, [] {});
  started.get_future().wait();

  std::thread stopper([&] { worker.Stop(); });
  while (!worker.Stopping()) {
    std::this_thread::yield();
  }
  release.set_value();
  stopper.join();

  EXPECT_FALSE(secondRan);
  EXPECT_EQ(rig.posted.tasks.size(), 1u); // the running job's follow-up still arrives
  worker.Run([&](CHeadsetAudio&) { secondRan = true; }, [] {});
  EXPECT_FALSE(secondRan);
}

} // namespace

namespace {

// The page's set-up: the sound logic on the "UI" thread (this one), the library on the
// worker, follow-ups run when the test drains the posted queue.
class SoundOverWorker : public quorvex::headset::test::SoundFixture {};

TEST_F(SoundOverWorker, FollowUpsApplyResultsOnTheOwnersThread) {
  PostQueue posted;
  CAudioWorker worker(audio_, [&](std::function<void()> t) { posted.Post(std::move(t)); });
  CHeadsetSound sound(profile_, worker, &view_);
  backend_->SetReadText(AudioFlow::kRecording, "VolumeScalarControl", "0.999");

  sound.StartAudio();
  sound.LoadFromProfile();
  sound.ReadCurrentValues();
  sound.ToggleVoiceChanger(true); // no follow-up
  sound.SetMonitorLevel(70);
  posted.WaitFor(3);
  // Nothing of the results is applied before the owner runs the follow-ups.
  EXPECT_EQ(sound.State()[kMicInValue], 40);
  EXPECT_EQ(sound.State()[kMicMoniterValue], 25);
  for (auto& task : posted.tasks) {
    task();
  }
  EXPECT_EQ(sound.State()[kMicInValue], 99);
  EXPECT_EQ(sound.State()[kMicMoniterValue], 70);
  EXPECT_EQ(SavedField("MicMoniterValue"), 70);
  EXPECT_EQ(SavedField("MagicEnable"), 1);
}

TEST_F(SoundOverWorker, FollowUpsOfADestroyedSoundObjectAreDropped) {
  PostQueue posted;
  CAudioWorker worker(audio_, [&](std::function<void()> t) { posted.Post(std::move(t)); });
  {
    CHeadsetSound sound(profile_, worker, &view_);
    sound.StartAudio();
    sound.SetMicLevel(10);
    posted.WaitFor(2);
  }
  for (auto& task : posted.tasks) {
    task(); // must not touch the destroyed object
  }
  EXPECT_EQ(SavedField("MicInValue"), 40);
}

} // namespace
