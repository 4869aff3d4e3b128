#include "lighting/SharedLighting.h"

#include "lighting/LightingTables.h"
#include "platform/DebugOutput.h"

#include <pthread.h>

#include <algorithm>

namespace quorvex::lighting {

namespace {

// The table's column of a device type; -1 for none.
int ColumnOf(int deviceType) {
  switch (deviceType) {
  case 1:
    return 0;
  case 2:
    return 1;
  case 3:
    return 2;
  case 4:
  case 7:
    return 3;
  default:
    return -1;
  }
}

std::uint8_t Cell(const SharedEffectRow& row, int column) {
  switch (column) {
  case 0:
    return row.keyboard;
  case 1:
    return row.mouse;
  case 2:
    return row.mousePad;
  default:
    return row.headset;
  }
}

// Pages in the order the shared colour reaches them.
constexpr std::array<int, 4> kPushOrder = {1, 2, 3, 0};

} // namespace

std::optional<std::uint8_t> FamilyModeFor(int deviceType, SharedEffect effect) {
  const int column = ColumnOf(deviceType);
  const auto index = static_cast<std::size_t>(effect);
  if (column < 0 || index >= kSharedEffectTable.size()) {
    return std::nullopt;
  }
  return Cell(kSharedEffectTable[index], column);
}

std::optional<SharedEffect> SharedEffectFor(int deviceType, int mode) {
  const int column = ColumnOf(deviceType);
  if (column < 0) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kSharedEffectTable.size(); ++i) {
    if (Cell(kSharedEffectTable[i], column) == mode) {
      return static_cast<SharedEffect>(i);
    }
  }
  return std::nullopt;
}

std::optional<documents::LightInfo> SameModeCopy(const documents::LightInfo& source, int deviceType,
                                                 SharedEffect effect) {
  const auto mode = FamilyModeFor(deviceType, effect);
  if (!mode) {
    return std::nullopt;
  }
  documents::LightInfo copy = source;
  copy.selectItem = *mode;
  return copy;
}

std::chrono::milliseconds SharedStepInterval(int speed) {
  return std::chrono::milliseconds(SharedInterval(speed));
}

std::optional<std::uint32_t> SharedStep(const SharedSettings& s, SharedPhases& p, TimePoint now) {
  const std::uint8_t level = BrightnessLevel(s.light);
  const Rgb fixed{s.red, s.green, s.blue};
  switch (s.effect) {
  case SharedEffect::kBreathing: {
    p.breathingPhase = StepTriangle(s.fx != 0, kBreathingSize, p.breathingPhase, 1);
    Rgb colour = fixed;
    if (s.multiColor != 0) {
      if (p.breathingPhase <= 1) {
        p.breathingColour = StepTriangle(true, kWheelSize, p.breathingColour, 16);
      }
      colour = WheelAt(p.breathingColour);
    }
    const std::uint8_t alpha = CurveAlpha(kBreathingCurve[p.breathingPhase], level);
    return ColourWord(colour.red, colour.green, colour.blue, alpha);
  }
  case SharedEffect::kStatic:
    return ColourWord(s.red, s.green, s.blue, level);
  case SharedEffect::kFlash: {
    const auto period = SharedStepInterval(s.speed) * 200;
    if (p.flashStamp == TimePoint{} || now - p.flashStamp >= period) {
      p.flashOn = !p.flashOn;
      p.flashStamp = now;
      p.flashColour =
          static_cast<std::uint8_t>(p.flashColour + 14 >= kWheelSize ? 0 : p.flashColour + 14);
    }
    if (!p.flashOn) {
      return ColourWord(0, 0, 0, 0);
    }
    const Rgb colour = s.multiColor != 0 ? WheelAt(p.flashColour) : fixed;
    return ColourWord(colour.red, colour.green, colour.blue, level);
  }
  case SharedEffect::kSpectrum: {
    p.spectrumIndex = StepTriangle(true, kWheelSize, p.spectrumIndex, 1);
    const Rgb colour = WheelAt(p.spectrumIndex);
    return ColourWord(colour.red, colour.green, colour.blue, level);
  }
  case SharedEffect::kOff:
    return ColourWord(0, 0, 0, 0);
  }
  return std::nullopt;
}

// --- shared settings ---

namespace {
std::uint64_t Pack(const SharedSettings& s) {
  const std::array<std::uint8_t, 8> bytes = {static_cast<std::uint8_t>(s.effect),
                                             s.light,
                                             s.speed,
                                             s.fx,
                                             s.multiColor,
                                             s.red,
                                             s.green,
                                             s.blue};
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  return word;
}
SharedSettings Unpack(std::uint64_t word) {
  const auto byte = [word](int i) { return static_cast<std::uint8_t>((word >> (8 * i)) & 0xFF); };
  return {static_cast<SharedEffect>(byte(0)),
          byte(1),
          byte(2),
          byte(3),
          byte(4),
          byte(5),
          byte(6),
          byte(7)};
}
} // namespace

void CSharedLighting::Store(const SharedSettings& settings) {
  word_.store(Pack(settings));
}

SharedSettings CSharedLighting::Load() const {
  return Unpack(word_.load());
}

std::optional<SharedEffect> CSharedLighting::PrepareSameMode(int deviceType,
                                                             const documents::LightInfo& source) {
  SharedSettings settings = Load();
  if (ColumnOf(deviceType) >= 0) {
    const auto effect = SharedEffectFor(deviceType, source.selectItem);
    if (!effect) {
      return std::nullopt;
    }
    settings.effect = *effect;
  }
  settings.light = source.light;
  settings.speed = source.speed;
  settings.fx = source.fx;
  settings.multiColor = source.multiColor;
  settings.red = source.red;
  settings.green = source.green;
  settings.blue = source.blue;
  Store(settings);
  return settings.effect;
}

// --- pages ---

int PushSharedColour(std::span<ISharedLightTarget* const> targets, std::uint32_t colourWord) {
  int pushed = 0;
  for (const int column : kPushOrder) {
    for (ISharedLightTarget* target : targets) {
      if (target != nullptr && ColumnOf(target->DeviceType()) == column &&
          target->IsSynchronised()) {
        target->FillLeds(colourWord);
        ++pushed;
      }
    }
  }
  return pushed;
}

bool AnySynchronised(std::span<ISharedLightTarget* const> targets) {
  return std::any_of(targets.begin(), targets.end(), [](ISharedLightTarget* target) {
    return target != nullptr && ColumnOf(target->DeviceType()) >= 0 && target->IsOpen() &&
           target->IsSynchronised();
  });
}

bool ControlClearsSync(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kClearing = {"light_combo_modeSelect",
                                                                 "deng_light_slider",
                                                                 "deng_speed_slider",
                                                                 "deng_FXL_check",
                                                                 "deng_FXR_check",
                                                                 "deng_7color_check",
                                                                 "deng_edit_R",
                                                                 "deng_edit_G",
                                                                 "deng_edit_B",
                                                                 "deng_Color_Pallet"};
  return std::find(kClearing.begin(), kClearing.end(), name) != kClearing.end();
}

std::optional<documents::LightInfo> ApplyGameEvent(const documents::LightInfo& info, long kind,
                                                   long mode) {
  if (mode < 0 || mode > 255 || kind < 0 || kind > 2) {
    return std::nullopt;
  }
  documents::LightInfo changed = info;
  if (kind == 0) {
    changed.oldLedMode =
        info.selectItem == 0 || info.selectItem > 20 ? std::uint8_t{1} : info.selectItem;
  }
  changed.selectItem = static_cast<std::uint8_t>(mode);
  return changed;
}

documents::LightInfo RestoreAfterGameEvent(const documents::LightInfo& info) {
  documents::LightInfo restored = info;
  restored.selectItem = info.oldLedMode;
  return restored;
}

// --- the synchronisation thread ---

CLightingSyncWorker::CLightingSyncWorker(CSharedLighting& shared, const platform::Clock& clock)
    : shared_(shared), clock_(clock) {}

CLightingSyncWorker::~CLightingSyncWorker() {
  Stop();
}

bool CLightingSyncWorker::Start() {
  std::lock_guard lock(lock_);
  if (thread_.joinable()) {
    return false;
  }
  stop_ = false;
  kicked_ = false;
  ended_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool CLightingSyncWorker::Stop(std::chrono::milliseconds bound) {
  std::unique_lock lock(lock_);
  if (!thread_.joinable()) {
    return true;
  }
  stop_ = true;
  wake_.notify_all();
  const bool inTime = passed_.wait_for(lock, bound, [this] { return ended_; });
  std::thread thread = std::move(thread_);
  lock.unlock();
  thread.join();
  return inTime;
}

void CLightingSyncWorker::AddTarget(ISharedLightTarget* target) {
  {
    std::lock_guard registry(registryLock_);
    if (target != nullptr &&
        std::find(targets_.begin(), targets_.end(), target) == targets_.end()) {
      targets_.push_back(target);
    }
  }
  Kick();
}

void CLightingSyncWorker::RemoveTarget(ISharedLightTarget* target) {
  std::lock_guard registry(registryLock_);
  targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

void CLightingSyncWorker::Kick() {
  std::lock_guard lock(lock_);
  kicked_ = true;
  wake_.notify_all();
}

std::optional<TimePoint> CLightingSyncWorker::NextDue() const {
  if (!hasDue_.load()) {
    return std::nullopt;
  }
  return TimePoint(platform::Clock::Duration(nextDue_.load()));
}

bool CLightingSyncWorker::WaitForPasses(std::uint64_t count,
                                        std::chrono::milliseconds bound) const {
  std::unique_lock lock(lock_);
  return passed_.wait_for(lock, bound, [this, count] {
    return passes_.load() >= count || ended_;
  }) && passes_.load() >= count;
}

TimePoint CLightingSyncWorker::Pass() {
  const TimePoint now = clock_.Now();
  std::lock_guard registry(registryLock_);
  if (!AnySynchronised(targets_)) {
    active_ = false;
    return now + kIdleLook;
  }
  const SharedSettings settings = shared_.Load();
  const auto interval = SharedStepInterval(settings.speed);
  if (!active_) {
    // Becoming active: the first shared step runs at once.
    active_ = true;
    due_ = now;
  }
  if (now >= due_) {
    if (const auto colour = SharedStep(settings, phases_, now)) {
      lastColour_.store(*colour);
      PushSharedColour(targets_, *colour);
    }
    steps_.fetch_add(1);
    due_ += interval;
    if (due_ <= now) {
      due_ = now + interval;
    }
  }
  return due_;
}

void CLightingSyncWorker::Run() {
  ::pthread_setname_np(::pthread_self(), "qx-lightsync");
  std::unique_lock lock(lock_);
  while (!stop_) {
    kicked_ = false;
    lock.unlock();
    const TimePoint next = Pass();
    lock.lock();
    nextDue_.store(next.time_since_epoch().count());
    hasDue_.store(true);
    passes_.fetch_add(1);
    passed_.notify_all();
    const auto wake = [this] { return stop_ || kicked_; };
    if (const auto steady = clock_.ToSteady(next)) {
      wake_.wait_until(lock, *steady, wake);
    } else {
      wake_.wait(lock, wake);
    }
  }
  ended_ = true;
  passed_.notify_all();
  lock.unlock();
  platform::DebugOutput("同步灯光线程设定退出");
}

} // namespace quorvex::lighting
