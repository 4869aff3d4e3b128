#pragma once

#include "lighting/PacedLoop.h"
#include "lighting/SharedLighting.h"
#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quorvex::lighting {

// The lighting synchronisation thread ("qx-lightsync", on the paced loop, PacedLoop.h).
// It idles (one look a second, or at once when kicked) while no open page is
// synchronised; otherwise it runs one shared step per shared interval and pushes the
// colour into the synchronised pages. With a frame gap it runs the steps that fell due
// since its last look and pushes only the last colour. Stop ends it at once.
//
// Threads: AddTarget, RemoveTarget, Kick, Start and Stop from the UI thread. A target
// is used only under the registry lock, so RemoveTarget returning means the thread no
// longer touches it.
class CLightingSyncWorker : public CPacedLoop {
public:
  CLightingSyncWorker(CSharedLighting& shared, const platform::Clock& clock);
  ~CLightingSyncWorker() override;

  bool Stop(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
  void AddTarget(ISharedLightTarget* target);
  void RemoveTarget(ISharedLightTarget* target);

  std::uint64_t Steps() const { return steps_.load(); }
  // The last colour pushed, in one piece.
  std::uint32_t LastColour() const { return lastColour_.load(); }

  // The idle look's period.
  static constexpr std::chrono::milliseconds kIdleLook{1000};

private:
  TimePoint Pass(TimePoint now) override;
  void OnEnded() override;

  CSharedLighting& shared_;
  SharedPhases phases_; // the thread's own
  TimePoint due_{};
  bool active_ = false;

  std::mutex registryLock_;
  std::vector<ISharedLightTarget*> targets_;

  std::atomic<std::uint64_t> steps_{0};
  std::atomic<std::uint32_t> lastColour_{0};
};

} // namespace quorvex::lighting
