#include "lighting/CLightingSyncWorker.h"
#include "lighting/CLightingWorker.h"
#include "lighting/SharedLighting.h"
#include "platform/DebugOutput.h"
#include "platform/clock/RealClock.h"
#include "platform/clock/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace quorvex::lighting {
namespace {

using platform::Clock;
using std::chrono::milliseconds;

// Deadlock guard only: a pass that runs at all runs in microseconds.
constexpr milliseconds kPassBound{10000};

// Lets a worker on the virtual clock run exactly at the deadlines it publishes: at each
// one the test thread wakes the worker and waits for its pass.
template <typename Worker> class DeadlineDriver final : public platform::ClockAlarm {
public:
  DeadlineDriver(platform::VirtualClock& clock, Worker& worker) : clock_(clock), worker_(worker) {
    clock_.AddAlarm(this);
  }
  ~DeadlineDriver() override { clock_.RemoveAlarm(this); }
  std::optional<Clock::TimePoint> NextDeadline() const override { return worker_.NextDue(); }
  void OnDeadline(Clock::TimePoint) override {
    const auto before = worker_.Passes();
    worker_.Kick();
    EXPECT_TRUE(worker_.WaitForPasses(before + 1, kPassBound));
  }

private:
  platform::VirtualClock& clock_;
  Worker& worker_;
};

class FakeTarget final : public ILightTarget {
public:
  LightTargetState ReadLightState() override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void WriteFrame(std::span<const LedColour> frame) override {
    std::lock_guard lock(mutex_);
    frame_.assign(frame.begin(), frame.end());
  }
  void FrameReady() override { ready_.fetch_add(1); }

  void Set(const LightTargetState& state) {
    std::lock_guard lock(mutex_);
    state_ = state;
  }
  std::vector<LedColour> Frame() {
    std::lock_guard lock(mutex_);
    return frame_;
  }
  int ReadyCount() const { return ready_.load(); }

private:
  std::mutex mutex_;
  LightTargetState state_;
  std::vector<LedColour> frame_;
  std::atomic<int> ready_{0};
};

LightTargetState Ready(int mode, int speed) {
  LightTargetState s;
  s.ready = true;
  s.params.selectItem = static_cast<std::uint8_t>(mode);
  s.params.speed = static_cast<std::uint8_t>(speed);
  s.params.light = 4;
  s.params.multiColor = 1;
  s.params.fx = 1;
  return s;
}

class LightingWorkerTest : public ::testing::Test {
protected:
  void StartWith(const LightTargetState& state) {
    target_.Set(state);
    ASSERT_TRUE(worker_.Start());
    ASSERT_TRUE(worker_.WaitForPasses(1, kPassBound));
  }

  platform::VirtualClock clock_;
  FakeTarget target_;
  CLightingWorker worker_{target_, LightFamily::kKeyboard, 170, clock_};
};

TEST_F(LightingWorkerTest, WakesOnlyWhenAStepIsDue) {
  StartWith(Ready(1, 2)); // a step every 5 ms
  EXPECT_EQ(worker_.Steps(), 1u);
  EXPECT_EQ(target_.ReadyCount(), 1);
  {
    DeadlineDriver driver(clock_, worker_);
    clock_.Advance(milliseconds(100));
  }
  // 20 wakes for 20 steps in 100 ms; a millisecond tick would have woken 100 times.
  EXPECT_EQ(worker_.Passes(), 21u);
  EXPECT_EQ(worker_.Steps(), 21u);
  EXPECT_EQ(target_.ReadyCount(), 21);
  EXPECT_EQ(target_.Frame().size(), 170u);
}

TEST_F(LightingWorkerTest, WithAFrameGapItCatchesUpAndShowsTheSamePicture) {
  // The same wave with and without a frame gap: the gapped worker wakes once per gap,
  // runs the steps that fell due meanwhile, and arrives at the same frame.
  FakeTarget paced;
  CLightingWorker pacedWorker{paced, LightFamily::kKeyboard, 170, clock_};
  pacedWorker.SetFrameGap(milliseconds(16));
  paced.Set(Ready(1, 2)); // a step every 5 ms
  ASSERT_TRUE(pacedWorker.Start());
  ASSERT_TRUE(pacedWorker.WaitForPasses(1, kPassBound));
  StartWith(Ready(1, 2));
  {
    DeadlineDriver every(clock_, worker_);
    DeadlineDriver gapped(clock_, pacedWorker);
    clock_.Advance(milliseconds(160));
  }
  EXPECT_EQ(worker_.Steps(), 33u);
  EXPECT_EQ(pacedWorker.Steps(), 33u);
  EXPECT_EQ(pacedWorker.Passes(), 11u); // at 0, 16, 32 ... 160 ms
  EXPECT_EQ(paced.ReadyCount(), 11);
  const std::vector<LedColour> a = target_.Frame();
  const std::vector<LedColour> b = paced.Frame();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(LedColour)));
  pacedWorker.Stop();
}

TEST_F(LightingWorkerTest, FlashWakesAtItsTogglesOnly) {
  StartWith(Ready(23, 0));
  EXPECT_EQ(target_.Frame()[0].alpha, 255);
  {
    DeadlineDriver driver(clock_, worker_);
    clock_.Advance(milliseconds(3200));
  }
  EXPECT_EQ(worker_.Passes(), 3u); // start, 1600 ms, 3200 ms
  EXPECT_EQ(target_.ReadyCount(), 3);
  EXPECT_EQ(target_.Frame()[0].alpha, 255);
}

TEST_F(LightingWorkerTest, HeldModeLooksAgainRarelyAndAKickShowsAChangeAtOnce) {
  StartWith(Ready(5, 0));
  {
    DeadlineDriver driver(clock_, worker_);
    clock_.Advance(kHeldRecheck * 10);
  }
  EXPECT_EQ(worker_.Passes(), 11u); // one look per kHeldRecheck
  EXPECT_EQ(worker_.Steps(), 1u);
  LightTargetState changed = Ready(5, 0);
  changed.params.green = 77;
  target_.Set(changed);
  const auto before = worker_.Passes();
  worker_.Kick();
  ASSERT_TRUE(worker_.WaitForPasses(before + 1, kPassBound));
  EXPECT_EQ(target_.Frame()[3].green, 77);
  EXPECT_EQ(target_.ReadyCount(), 2);
}

TEST_F(LightingWorkerTest, ClosedOrSynchronisedPagesAreLeftAlone) {
  LightTargetState closed = Ready(1, 4);
  closed.ready = false;
  StartWith(closed);
  LightTargetState synced = Ready(1, 4);
  synced.synchronised = true;
  target_.Set(synced);
  {
    DeadlineDriver driver(clock_, worker_);
    clock_.Advance(kHeldRecheck * 5);
  }
  EXPECT_EQ(worker_.Steps(), 0u);
  EXPECT_EQ(target_.ReadyCount(), 0);
  EXPECT_EQ(worker_.Passes(), 6u);
  // Leaving synchronised lighting shows the page's own effect at the next look.
  target_.Set(Ready(1, 4));
  worker_.Kick();
  ASSERT_TRUE(worker_.WaitForPasses(7, kPassBound));
  EXPECT_EQ(target_.ReadyCount(), 1);
}

TEST_F(LightingWorkerTest, InboxReachesTheEngineOnItsThread) {
  StartWith(Ready(9, 0));
  worker_.PressKey(44);
  ASSERT_TRUE(worker_.WaitForPasses(2, kPassBound));
  {
    DeadlineDriver driver(clock_, worker_);
    clock_.Advance(milliseconds(10));
  }
  EXPECT_EQ(target_.Frame()[44].alpha, 215);
}

TEST_F(LightingWorkerTest, StopsAtOnceAndSaysSo) {
  StartWith(Ready(6, 0));
  platform::ScopedDebugCapture capture;
  // The virtual clock cannot be waited on: the worker sleeps until woken, so only the
  // stop itself can end it.
  EXPECT_TRUE(worker_.Stop());
  EXPECT_FALSE(worker_.IsRunning());
  EXPECT_TRUE(capture.Contains("KB灯光线程设定退出"));
  EXPECT_TRUE(worker_.Stop()); // a second stop is a no-op
}

TEST(LightingWorkerRealClockTest, StopsAtOnceWhileSleepingTowardADeadline) {
  FakeTarget target;
  LightTargetState state = Ready(23, 0); // next wake 1600 ms away
  target.Set(state);
  CLightingWorker worker(target, LightFamily::kMousePad, 8, platform::RealClock::Instance());
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForPasses(1, kPassBound));
  EXPECT_TRUE(worker.Stop(milliseconds(1000)));
}

class SyncedPage final : public ISharedLightTarget {
public:
  SyncedPage(int type, bool synchronised) : type_(type), synchronised_(synchronised) {}
  int DeviceType() const override { return type_; }
  bool IsOpen() const override { return true; }
  bool IsSynchronised() const override { return synchronised_.load(); }
  void FillLeds(std::uint32_t word) override {
    colour.store(word);
    fills.fetch_add(1);
  }
  void SetSynchronised(bool on) override { synchronised_.store(on); }
  void ApplyLightInfo(const documents::LightInfo&) override {}
  std::atomic<std::uint32_t> colour{0};
  std::atomic<int> fills{0};

private:
  int type_;
  std::atomic<bool> synchronised_;
};

// Full brightness at speed 4 (a shared step every 7 ms) in one colour.
SharedSettings FastShared(SharedEffect effect, std::uint8_t red, std::uint8_t green) {
  SharedSettings settings;
  settings.effect = effect;
  settings.light = 4;
  settings.speed = 4;
  settings.red = red;
  settings.green = green;
  return settings;
}

TEST(LightingSyncWorkerTest, SharedStepsRunOnTheSharedIntervalOnlyWhileAPageTakesPart) {
  platform::VirtualClock clock;
  CSharedLighting shared;
  shared.Store(FastShared(SharedEffect::kStatic, 255, 0));
  SyncedPage mouse(2, true);
  SyncedPage keyboard(1, false);
  CLightingSyncWorker worker(shared, clock);
  worker.AddTarget(&mouse);
  worker.AddTarget(&keyboard);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForPasses(1, kPassBound));
  EXPECT_EQ(worker.LastColour(), ColourWord(255, 0, 0, 255));
  {
    DeadlineDriver driver(clock, worker);
    clock.Advance(milliseconds(70));
  }
  EXPECT_EQ(worker.Steps(), 11u);
  EXPECT_EQ(worker.Passes(), 11u);
  EXPECT_EQ(mouse.fills.load(), 11);
  EXPECT_EQ(keyboard.fills.load(), 0);

  mouse.SetSynchronised(false);
  {
    DeadlineDriver driver(clock, worker);
    clock.Advance(milliseconds(3000));
  }
  // The last 7 ms step found no page and went idle: one look a second from then on.
  EXPECT_EQ(worker.Steps(), 11u);
  EXPECT_LE(worker.Passes(), 15u);
  worker.RemoveTarget(&mouse);
  worker.RemoveTarget(&keyboard);
  platform::ScopedDebugCapture capture;
  EXPECT_TRUE(worker.Stop());
  EXPECT_TRUE(capture.Contains("同步灯光线程设定退出"));
}

TEST(LightingSyncWorkerTest, WithAFrameGapItRunsTheDueStepsAndPushesOnce) {
  platform::VirtualClock clock;
  CSharedLighting shared;
  const SharedSettings settings = FastShared(SharedEffect::kBreathing, 0, 255);
  shared.Store(settings);
  SyncedPage pad(3, true);
  CLightingSyncWorker worker(shared, clock);
  worker.SetFrameGap(milliseconds(16));
  worker.AddTarget(&pad);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForPasses(1, kPassBound));
  {
    DeadlineDriver driver(clock, worker);
    clock.Advance(milliseconds(112));
  }
  EXPECT_EQ(worker.Steps(), 17u); // 0, 7 ... 112 ms: the animation's pace is kept
  EXPECT_EQ(worker.Passes(), 8u); // 0, 16 ... 112 ms
  EXPECT_EQ(pad.fills.load(), 8); // one colour per pass
  // The colour pushed is that of the 17th breathing step.
  SharedPhases phases;
  std::optional<std::uint32_t> expected;
  for (int i = 0; i < 17; ++i) {
    expected = SharedStep(settings, phases, TimePoint(milliseconds(7 * i)));
  }
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(pad.colour.load(), *expected);
  worker.RemoveTarget(&pad);
  EXPECT_TRUE(worker.Stop());
}

} // namespace
} // namespace quorvex::lighting
