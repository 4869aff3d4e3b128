/*
 * Exercises the message loop across threads: workers post and send a custom message to a window
 * built from dialog.xml while the UI thread runs the loop, and the window's onMessage handler
 * counts, sums and order-checks what arrives, answering each message with twice its wParam. Each
 * test ends a blocked SendMessage in a different way: by handling it, destroying the window,
 * refusing sends, shutting the loop down or destroying the loop. The fixture's counters are
 * touched only by the handler on the UI thread, and the test bodies read them after joining the
 * workers and processing what is pending. The last test uses the real clock, so a timer and a
 * worker's post drive Run until Quit.
 */
#include "UiFixture.h"

#include "platform/clock/RealClock.h"

#include <atomic>
#include <thread>
#include <vector>

namespace quorvex::ui::test {
namespace {

// The handler reacts only to this id; any other message returns 0 and is left unhandled.
constexpr std::uint32_t kMsgWork = kMsgUser + 10;

class MessageLoopThreadTest : public UiFixture {
protected:
  void SetUp() override {
    window = Open("dialog.xml");
    ASSERT_TRUE(window);
    // Answers w * 2 so each sender can check it got its own reply; for example, wParam 21 answers
    // 42. Workers send t * 1000 + i, so w / 1000 gives the sending thread and indexes lastValue.
    window->onMessage = [this](std::uint32_t msg, WParam w, LParam l, bool& handled) -> LResult {
      if (msg != kMsgWork) {
        return 0;
      }
      handled = true;
      // UI-thread state only: the counters are plain integers on purpose.
      ++handledCount;
      sum += static_cast<long long>(w);
      // One thread's messages arrive in the order it sent and posted them.
      const auto thread = static_cast<std::size_t>(w / 1000);
      // Only the eight slots of lastValue are order-checked. Small values from the single-message
      // tests, such as 1 or 50, fall in slot 0 and pass as long as they rise.
      if (thread < lastValue.size()) {
        EXPECT_GT(static_cast<long long>(w), lastValue[thread]);
        lastValue[thread] = static_cast<long long>(w);
      }
      // Workers pass lParam 1 only with SendMessage, so sentCount counts the sends apart from the
      // posts.
      if (l == 1) {
        ++sentCount;
      }
      return static_cast<LResult>(w * 2);
    };
  }
  // Waits (briefly sleeping) until `n` entries are queued.
  void WaitQueued(std::size_t n) {
    // The polling is needed because a worker blocked inside SendMessage gives no other sign that
    // its entry is queued. There is no upper bound, so the test hangs if the entry never arrives.
    while (loop.QueuedCount() < n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::unique_ptr<TestWindow> window;
  // One slot for each possible worker index, starting below any wParam, so each thread's first
  // message passes the order check.
  std::vector<long long> lastValue = std::vector<long long>(8, -1);
  int handledCount = 0;
  int sentCount = 0;
  long long sum = 0;
};

TEST_F(MessageLoopThreadTest, WorkersPostAndSendWhileTheUiThreadRuns) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  const WindowHandle h = window->GetHWND();
  std::atomic<int> finished{0};
  std::atomic<int> wrongAnswers{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const WParam value = static_cast<WParam>(t * 1000 + i);
        // Even i posts and odd i sends, so each of the four threads makes 100 of each, interleaved
        // in one order that the handler checks.
        if (i % 2 == 0) {
          EXPECT_TRUE(loop.PostMessage(h, kMsgWork, value, 0));
        } else {
          const SendResult r = loop.SendMessage(h, kMsgWork, value, 1);
          // A send counts as right only if it was delivered and returned exactly the handler's
          // answer, twice its value.
          if (!r.delivered || r.result != static_cast<LResult>(value * 2)) {
            ++wrongAnswers;
          }
        }
      }
      ++finished;
      // Wake the UI thread so that it sees the count.
      loop.PostTask([] {});
    });
  }
  // Stops only when every worker has counted itself finished and nothing is left queued; finished
  // is atomic because this predicate reads it on the UI thread.
  loop.RunUntil([&] { return finished == kThreads && loop.QueuedCount() == 0; });
  for (auto& w : workers) {
    w.join();
  }
  // Handles anything that arrived between the last check of the predicate and the joins, so the
  // counts below are final.
  loop.ProcessPending();
  EXPECT_EQ(wrongAnswers, 0);
  EXPECT_EQ(handledCount, kThreads * kEach);
  EXPECT_EQ(sentCount, kThreads * kEach / 2);
  // 200 messages per thread give 1,000 * 200 * (0+1+2+3) = 1,200,000 from the thousands plus 4 *
  // (0+…+199) = 79,600, for 1,279,600 in all.
  long long expected = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      expected += t * 1000 + i;
    }
  }
  EXPECT_EQ(sum, expected);
}

TEST_F(MessageLoopThreadTest, SendFromTheUiThreadIsHandledDirectly) {
  // Sent from the UI thread itself, the message is handled at once instead of waiting in the queue
  // for a pass, so the answer comes back without running the loop.
  const SendResult r = loop.SendMessage(window->GetHWND(), kMsgWork, 21, 1);
  EXPECT_TRUE(r.delivered);
  EXPECT_EQ(r.result, 42);
  EXPECT_EQ(window->SendMessage(kMsgWork, 50, 0), 100);
}

TEST_F(MessageLoopThreadTest, APendingSendReturnsWhenTheWindowIsDestroyed) {
  // Starts as delivered with a value, so the checks prove the worker's result replaced it.
  SendResult result{true, 7};
  std::thread worker([&] { result = loop.SendMessage(window->GetHWND(), kMsgWork, 1, 1); });
  // Destroying the window before the send is queued would test a refusal instead of the release of
  // a pending send.
  WaitQueued(1);
  window->DestroyWindow();
  worker.join();
  EXPECT_FALSE(result.delivered);
  EXPECT_EQ(handledCount, 0);
}

TEST_F(MessageLoopThreadTest, AWindowThatRefusesSendsReleasesItsSendersAndStillGetsPosts) {
  SendResult result{true, 7};
  std::thread worker([&] { result = loop.SendMessage(window->GetHWND(), kMsgWork, 1, 1); });
  WaitQueued(1);
  // Refusing releases the send already queued. The later send is refused at once, yet posts still
  // reach the handler.
  loop.RefuseSends(window->GetHWND());
  worker.join();
  EXPECT_FALSE(result.delivered);
  std::thread late([&] { result = loop.SendMessage(window->GetHWND(), kMsgWork, 1, 1); });
  late.join();
  EXPECT_FALSE(result.delivered);
  EXPECT_TRUE(loop.PostMessage(window->GetHWND(), kMsgWork, 1, 0));
  loop.ProcessPending();
  EXPECT_EQ(handledCount, 1);
}

TEST_F(MessageLoopThreadTest, APendingSendReturnsWhenTheLoopShutsDown) {
  SendResult result{true, 7};
  std::thread worker([&] { result = loop.SendMessage(window->GetHWND(), kMsgWork, 1, 1); });
  WaitQueued(1);
  // After Shutdown every entry point fails: posting, sending and posting a task.
  loop.Shutdown();
  worker.join();
  EXPECT_FALSE(result.delivered);
  EXPECT_FALSE(loop.PostMessage(window->GetHWND(), kMsgWork, 1, 0));
  EXPECT_FALSE(loop.SendMessage(window->GetHWND(), kMsgWork, 1, 0).delivered);
  EXPECT_FALSE(loop.PostTask([] {}));
}

// Builds its own loop on a virtual clock so that it can destroy the loop while four workers are
// still blocked in SendMessage.
TEST(MessageLoopLifetime, DestroyingTheLoopWaitsForReleasedSenders) {
  platform::VirtualClock clock;
  auto loop = std::make_unique<CMessageLoop>(clock);
  CResourceManager resources;
  resources.SetResourcePath(quorvex::test::SourceDir() + "/tests/ui/skins");
  auto window = std::make_unique<TestWindow>("dialog.xml");
  ASSERT_NE(window->Create({loop.get(), &resources}, kNoWindow, "w", 0, 0), kNoWindow);
  const WindowHandle h = window->GetHWND();
  std::vector<std::thread> workers;
  std::atomic<int> undelivered{0};
  for (int i = 0; i < 4; ++i) {
    // Each worker holds a raw pointer because the unique_ptr itself is reset on the main thread
    // before the joins.
    workers.emplace_back([&, ptr = loop.get()] {
      if (!ptr->SendMessage(h, kMsgUser, 0, 0).delivered) {
        ++undelivered;
      }
    });
  }
  while (loop->QueuedCount() < 5) { // four sends and the window's own init message
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Shutdown releases the senders, then the window and the loop are destroyed while workers may
  // still be returning from SendMessage; all four must see delivered as false.
  loop->Shutdown();
  window.reset();
  loop.reset();
  for (auto& w : workers) {
    w.join();
  }
  EXPECT_EQ(undelivered, 4);
}

TEST(MessageLoopRealClock, RunWaitsForTimersAndMessagesAndQuits) {
  // Runs on the real clock: a 5 ms timer ticks and a worker posts after about 20 ms. Quit(5) is
  // called only once both have happened, and Run returns that code.
  CMessageLoop loop(platform::RealClock::Instance());
  CResourceManager resources;
  resources.SetResourcePath(quorvex::test::SourceDir() + "/tests/ui/skins");
  TestWindow window("dialog.xml");
  ASSERT_NE(window.Create({&loop, &resources}, kNoWindow, "w", 0, 0), kNoWindow);
  int ticks = 0;
  bool workerMessage = false;
  window.onMessage = [&](std::uint32_t msg, WParam, LParam, bool& handled) -> LResult {
    if (msg == kMsgTimer) {
      ++ticks;
    } else if (msg == kMsgWork) {
      workerMessage = true;
    }
    if (ticks >= 3 && workerMessage) {
      loop.Quit(5);
    }
    // Only the two messages the test drives are marked handled; all others go on to default
    // handling.
    handled = msg == kMsgTimer || msg == kMsgWork;
    return 0;
  };
  window.SetTimer(1, 5);
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loop.PostMessage(window.GetHWND(), kMsgWork, 0, 0);
  });
  EXPECT_EQ(loop.Run(), 5);
  worker.join();
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(workerMessage);
}

} // namespace
} // namespace quorvex::ui::test
