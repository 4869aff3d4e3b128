#pragma once

#include "lighting/SharedLighting.h"
#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvex::lighting {

// The lighting synchronisation thread. It idles (one look a second, or at once when
// kicked) while no open page is synchronised; otherwise it runs one shared step per
// shared interval and pushes the colour into the synchronised pages. It sleeps until
// its next step, and Stop ends it at once.
//
// Threads: AddTarget, RemoveTarget, Kick, Start and Stop from the UI thread. A target
// is used only under the registry lock, so RemoveTarget returning means the thread no
// longer touches it.
class CLightingSyncWorker {
public:
  CLightingSyncWorker(CSharedLighting& shared, const platform::Clock& clock);
  ~CLightingSyncWorker();
  CLightingSyncWorker(const CLightingSyncWorker&) = delete;
  CLightingSyncWorker& operator=(const CLightingSyncWorker&) = delete;

  bool Start();
  bool Stop(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
  void AddTarget(ISharedLightTarget* target);
  void RemoveTarget(ISharedLightTarget* target);
  // A page joined or the shared settings changed: look now.
  void Kick();

  std::optional<TimePoint> NextDue() const;
  std::uint64_t Passes() const { return passes_.load(); }
  std::uint64_t Steps() const { return steps_.load(); }
  // The last colour pushed, in one piece.
  std::uint32_t LastColour() const { return lastColour_.load(); }
  bool WaitForPasses(std::uint64_t count, std::chrono::milliseconds bound) const;

  // The idle look's period.
  static constexpr std::chrono::milliseconds kIdleLook{1000};

private:
  void Run();
  TimePoint Pass();

  CSharedLighting& shared_;
  const platform::Clock& clock_;
  SharedPhases phases_; // the thread's own
  TimePoint due_{};
  bool active_ = false;

  std::mutex registryLock_;
  std::vector<ISharedLightTarget*> targets_;

  mutable std::mutex lock_;
  mutable std::condition_variable wake_;
  mutable std::condition_variable passed_;
  bool stop_ = false;
  bool kicked_ = false;
  bool ended_ = true;
  std::thread thread_;

  std::atomic<std::uint64_t> passes_{0};
  std::atomic<std::uint64_t> steps_{0};
  std::atomic<std::uint32_t> lastColour_{0};
  std::atomic<bool> hasDue_{false};
  std::atomic<platform::Clock::Duration::rep> nextDue_{0};
};

} // namespace quorvex::lighting
