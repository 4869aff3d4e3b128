// The page's device worker: jobs in order, newer writes replacing queued ones, follow-ups
// only on the UI thread, and a stop that does not wait for a device that hangs.

#include "PageFixture.h"

#include "devices/CDeviceWorker.h"
#include "link/Commands.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvex::test {
namespace {

using namespace std::chrono_literals;

// Holds the worker inside its first job until opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  bool entered = false;
  void Wait() {
    std::unique_lock lock(mutex);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
  }
  void AwaitEntered() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return entered; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
};

TEST(DeviceWorker, RunsInOrderReplacesQueuedWritesAndFollowsUpOnTheCallersThread) {
  std::atomic<int> wakes{0};
  devices::CDeviceWorker worker("qx-test", [&wakes] { ++wakes; });
  Gate gate;
  std::mutex ranMutex;
  std::vector<std::string> ran;
  std::vector<std::string> followed;
  const auto job = [&](int key, std::string name) {
    return devices::DeviceJob{key, name,
                              [&, name] {
                                std::lock_guard lock(ranMutex);
                                ran.push_back(name);
                                return 1;
                              },
                              [&, name](int result) {
                                EXPECT_EQ(result, 1);
                                followed.push_back(name);
                              }};
  };
  ASSERT_TRUE(worker.Post({0, "gate",
                           [&gate] {
                             gate.Wait();
                             return 1;
                           },
                           nullptr}));
  gate.AwaitEntered();
  worker.Post(job(7, "colour red"));
  worker.Post(job(0, "key table"));
  worker.Post(job(7, "colour blue")); // the last colour picked wins, in the first one's place
  worker.Post(job(0, "macros"));
  EXPECT_TRUE(worker.IsBusy());
  EXPECT_EQ(worker.Outstanding(), 4);
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(10s));
  EXPECT_EQ(ran, (std::vector<std::string>{"colour blue", "key table", "macros"}));
  EXPECT_TRUE(followed.empty()); // nothing runs behind the UI thread's back
  EXPECT_EQ(wakes, 3);
  worker.DeliverFinished();
  EXPECT_EQ(followed, ran);
  EXPECT_FALSE(worker.IsBusy());
  EXPECT_TRUE(worker.Stop());
  // A reopened channel posts again: a fresh thread serves it.
  ASSERT_TRUE(worker.Post(job(0, "after stop")));
  ASSERT_TRUE(worker.WaitIdle(10s));
  worker.DeliverFinished();
  EXPECT_EQ(followed.back(), "after stop");
}

TEST(DeviceWorker, StopDropsQueuedJobsAndTheirFollowUps) {
  devices::CDeviceWorker worker("qx-test", nullptr);
  Gate gate;
  std::atomic<int> ran{0};
  int followed = 0;
  worker.Post({0, "gate",
               [&gate] {
                 gate.Wait();
                 return 1;
               },
               [&followed](int) { ++followed; }});
  gate.AwaitEntered();
  worker.Post({0, "queued", [&ran] { return ++ran; }, [&followed](int) { ++followed; }});
  std::thread opener([&gate] {
    std::this_thread::sleep_for(20ms);
    gate.Open();
  });
  EXPECT_TRUE(worker.Stop(10s));
  opener.join();
  worker.DeliverFinished();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(followed, 0);
}

class PageWorkerTest : public PageTest {};

// A receiver whose device never answers holds an exchange for 5 s per read. Closing the
// channel cuts it short: the worker ends well inside its 1 s bound.
TEST_F(PageWorkerTest, ClosingTheChannelEndsAJobThatWaitsForTheDevice) {
  auto receiver = devsim::MakeReceiverKeyboard();
  devsim::FaultPlan faults;
  faults.noAnswer = true;
  receiver->SetFaults(faults);
  ASSERT_EQ(Server().Plug(std::shared_ptr<devsim::KeyboardDevice>(std::move(receiver))).size(), 2u);
  TestPage* page = BuildPage("XML/DeviceXml/keyboarddevice.xml", 170, 170);
  ASSERT_TRUE(page->OpenChannel(CommandPath(0, 0), link::MODE_RECEIVER));
  std::atomic<bool> started{false};
  int result = 99;
  ASSERT_TRUE(page->PostDeviceJob({0, "begin",
                                   [page, &started] {
                                     started = true;
                                     return link::CMD_BEGIN(page->GetChannel());
                                   },
                                   [&result](int r) { result = r; }}));
  while (!started) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(page->IsDeviceBusy());
  EXPECT_TRUE(page->CloseChannel()); // the worker ended within its bound
  EXPECT_FALSE(page->IsDeviceBusy());
  loop.ProcessPending();
  EXPECT_EQ(result, 99); // the follow-up of a job cut short by the close never runs
  EXPECT_FALSE(page->PostDeviceJob({0, "closed", [] { return 1; }, nullptr}));
}

// Follow-ups reach the page through the main window's message, in posting order.
TEST_F(PageWorkerTest, FollowUpsArriveThroughTheMainWindow) {
  auto keyboard = std::make_shared<devsim::KeyboardDevice>();
  ASSERT_EQ(Server().Plug(keyboard).size(), 2u);
  TestPage* page = BuildPage("XML/DeviceXml/keyboarddevice.xml", 170, 170);
  ASSERT_TRUE(page->OpenChannel(CommandPath(0x320F, 0x5055), link::MODE_DIRECT));
  std::vector<int> results;
  page->PostDeviceJob({0, "begin", [page] { return link::CMD_BEGIN(page->GetChannel()); },
                       [&results](int r) { results.push_back(r); }});
  page->PostDeviceJob({0, "end", [page] { return link::CMD_END(page->GetChannel()) + 10; },
                       [&results](int r) { results.push_back(r); }});
  EXPECT_TRUE(results.empty());
  Settle();
  EXPECT_EQ(results, (std::vector<int>{1, 11}));
  EXPECT_EQ(keyboard->Memory().begins, 1);
  EXPECT_EQ(keyboard->Memory().ends, 1);
  page->CloseChannel();
}

} // namespace
} // namespace quorvex::test
