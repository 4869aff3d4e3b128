/*
 * Tests the hooks a front end uses: an IUiObserver set on the loop and told about windows and
 * controls, and an IUiLoopDriver that runs processing passes and wake-ups in place of the loop's
 * own waiting. RecordingObserver logs each callback as a string, keeps the set of live controls,
 * and checks that each parent is reported before its children. The fixture installs the observer
 * when it is built and removes it before it is destroyed. FakeDriver plays the front end's event
 * loop on the virtual clock. The last test checks that queued notifications whose sender has been
 * removed are dropped.
 */
#include "UiFixture.h"

#include "ui/Toolkit.h"

#include "ui/Label.h"
#include "ui/List.h"
#include "ui/UiDriver.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace quorvex::ui::test {
namespace {

// What a front end would see.
class RecordingObserver : public IUiObserver {
public:
  void OnWindowCreated(CWindowWnd&) override { log.push_back("window+"); }
  void OnWindowShown(CWindowWnd&, bool shown) override {
    log.push_back(shown ? "shown" : "hidden");
  }
  void OnWindowDestroyed(CWindowWnd&) override { log.push_back("window-"); }
  void OnModalBegin(CWindowWnd&) override { log.push_back("modal+"); }
  void OnModalEnd(CWindowWnd&, int code) override {
    log.push_back("modal-" + std::to_string(code));
  }
  // known holds every control reported and not yet destroyed, so a child reported before its
  // parent fails here.
  void OnControlCreated(CControlUI& c) override {
    // A parent always exists for the front end before its children.
    if (c.GetParent() != nullptr) {
      EXPECT_TRUE(known.count(c.GetParent()) == 1) << c.GetName();
    }
    known.insert(&c);
  }
  void OnControlDestroyed(CControlUI& c) override {
    known.erase(&c);
    destroyed.push_back(c.GetName());
  }
  void OnControlInvalidated(CControlUI& c) override { invalidated.push_back(c.GetName()); }
  void OnControlRepaint(CControlUI& c) override { repainted.push_back(c.GetName()); }
  void OnControlGeometryChanged(CControlUI& c) override { moved.push_back(c.GetName()); }

  std::vector<std::string> log;
  std::set<CControlUI*> known;
  std::vector<std::string> destroyed;
  std::vector<std::string> invalidated;
  std::vector<std::string> repainted;
  std::vector<std::string> moved;
};

class SeamTest : public UiFixture {
protected:
  SeamTest() { loop.SetObserver(&observer); }
  ~SeamTest() override { loop.SetObserver(nullptr); }
  RecordingObserver observer;
};

TEST_F(SeamTest, TheObserverMirrorsWindowsAndControls) {
  {
    auto window = Open("sample.xml");
    ASSERT_TRUE(window);
    // One creation callback per control of the layout, with geometry reported for laid-out rows.
    EXPECT_EQ(observer.known.size(), 30u); // every control of sample.xml
    EXPECT_NE(std::find(observer.moved.begin(), observer.moved.end(), "row2"),
              observer.moved.end());
    window->ShowWindow(true);

    observer.invalidated.clear();
    // A text change invalidates that one control only.
    window->GetPaintManager()->FindControl("note")->SetText("changed");
    EXPECT_EQ(observer.invalidated, std::vector<std::string>{"note"});
    // A change of the drawing alone is told apart; an observer that does not tell the
    // two apart takes it as an invalidation.
    observer.invalidated.clear();
    window->GetPaintManager()->FindControl("note")->Repaint();
    EXPECT_EQ(observer.repainted, std::vector<std::string>{"note"});
    EXPECT_TRUE(observer.invalidated.empty());
    // PlainObserver overrides only OnControlInvalidated; calling OnControlRepaint on it shows that
    // the base class's default passes a repaint on as an invalidation.
    struct PlainObserver : IUiObserver {
      void OnControlInvalidated(CControlUI& c) override { invalidated.push_back(c.GetName()); }
      std::vector<std::string> invalidated;
    } plain;
    plain.OnControlRepaint(*window->GetPaintManager()->FindControl("note"));
    EXPECT_EQ(plain.invalidated, std::vector<std::string>{"note"});

    // Removing a row reports its label as destroyed before the row itself.
    window->GetPaintManager()->FindControlAs<CListUI>("list")->RemoveAt(2);
    EXPECT_EQ(observer.destroyed, (std::vector<std::string>{"row2_label", "row2"}));
  }
  // Leaving the scope destroyed the window, so every known control has been reported destroyed.
  // The log holds no modal entries because none was run.
  EXPECT_TRUE(observer.known.empty());
  EXPECT_EQ(observer.log, (std::vector<std::string>{"window+", "shown", "window-"}));
}

// A front end's event loop, played by the test: it runs passes when asked and
// advances the virtual clock to the wake-up the loop asked for.
class FakeDriver : public IUiLoopDriver {
public:
  FakeDriver(CMessageLoop& loop, platform::VirtualClock& clock) : loop_(loop), clock_(clock) {}
  // Atomic because a post from a worker thread asks for a pass from that thread.
  void RequestProcessing() override { ++requests; }
  // nullopt means no wake-up is scheduled, as after the last timer is killed.
  void ScheduleWakeUp(std::optional<platform::Clock::TimePoint> due) override { wakeUp = due; }
  // Between passes the clock jumps straight to the requested wake-up, so timers fire without real
  // waiting. With no wake-up scheduled it just keeps running passes until done returns true.
  void RunUntil(const std::function<bool()>& done) override {
    ++runs;
    while (!done()) {
      loop_.ProcessPending();
      if (!done() && wakeUp) {
        clock_.Advance(*wakeUp - clock_.Now());
      }
    }
  }
  std::atomic<int> requests{0};
  std::optional<platform::Clock::TimePoint> wakeUp;
  int runs = 0;

private:
  CMessageLoop& loop_;
  platform::VirtualClock& clock_;
};

TEST_F(SeamTest, AFrontEndLoopIsAskedForPassesAndWakeUps) {
  FakeDriver driver(loop, clock);
  loop.SetDriver(&driver);
  auto window = Open("dialog.xml");
  ASSERT_TRUE(window);

  // A 250 ms timer schedules the wake-up exactly 250 ms past the virtual now; killing the only
  // timer clears it again.
  window->SetTimer(1, 250);
  ASSERT_TRUE(driver.wakeUp.has_value());
  EXPECT_EQ(*driver.wakeUp, clock.Now() + std::chrono::milliseconds(250));
  window->KillTimer(1);
  EXPECT_FALSE(driver.wakeUp.has_value());

  const int before = driver.requests;
  // A post from another thread must ask the front end for a pass.
  std::thread worker([&] { loop.PostMessage(window->GetHWND(), kMsgUser, 0, 0); });
  worker.join();
  EXPECT_GT(driver.requests, before);

  // A modal run goes through the front end's loop; the window closes from a timer.
  window->onMessage = [&](std::uint32_t msg, WParam, LParam, bool& handled) -> LResult {
    if (msg == kMsgTimer) {
      window->Close(3);
      handled = true;
    }
    return 0;
  };
  // ShowModal runs through driver.RunUntil once: the fake advances 100 ms, the timer handler
  // closes the window with 3, and ShowModal returns it.
  window->SetTimer(2, 100);
  EXPECT_EQ(window->ShowModal(), 3);
  EXPECT_EQ(driver.runs, 1);
  EXPECT_EQ(observer.log.back(), "window-");
  EXPECT_NE(std::find(observer.log.begin(), observer.log.end(), "modal-3"), observer.log.end());
  // Detached before the stack-allocated driver goes out of scope.
  loop.SetDriver(nullptr);
}

TEST_F(SeamTest, AsynchronousNotificationsSkipSendersThatLeftTheTree) {
  auto window = Open("sample.xml");
  ASSERT_TRUE(window);
  CPaintManagerUI* pm = window->GetPaintManager();
  NotifyRecorder recorder(*pm);
  // The final true queues each notification, so nothing reaches the recorder until a pass runs.
  pm->SendNotify(pm->FindControl("row0"), "custom", 1, 2, true);
  pm->SendNotify(pm->FindControl("row1"), "custom", 3, 4, true);
  EXPECT_TRUE(recorder.Entries().empty());
  // row0 leaves the tree while its notification is still queued, so only row1's is delivered, with
  // its own lParam of 4.
  pm->FindControlAs<CListUI>("list")->RemoveAt(0);
  loop.ProcessPending();
  EXPECT_EQ(recorder.Summary(), std::vector<std::string>{"custom:row1"});
  EXPECT_EQ(recorder.Entries()[0].lParam, 4);
}

} // namespace
} // namespace quorvex::ui::test
