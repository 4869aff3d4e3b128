/*
 * Base page for one USB device. It owns the device channel, a command worker, an LED stream worker
 * and one sync listener per lane. Device jobs run on the command worker, and their follow-ups run
 * on the UI thread once the worker has woken the window loop; batches join several command groups
 * into one job. The page binds picture buttons to key and LED slots by their indexed names. It
 * keeps LED colours and per-LED effects under their own locks and turns the colours into a stream
 * frame that is re-sent only when it changed, at a refresh interval, or after a failure back-off.
 * It also handles reactive key levels, function tab switching, light record packing, page-scoped
 * notifications, data folders and macro image writes.
 */
#include "devices/CQuorvexUSBDevice.h"

#include "ui/AttributeParse.h"

#include "devices/MacroImage.h"
#include "documents/JsonHelpers.h"
#include "link/Commands.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/clock/RealClock.h"
#include "ui/AttributeParse.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/TabLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace quorvex::devices {
namespace {

// Counts from outside are held to 0..kMaxListEntries, so a negative count gives empty lists and no
// list grows past the maximum.
int ClampCount(int count) {
  return std::clamp(count, 0, kMaxListEntries);
}

} // namespace

// Splits at the last underscore and returns the prefix with its underscore and the non-negative
// decimal after it: "key_12" gives ("key_", 12) and "a_b_3" gives ("a_b_", 3). "key_", "key_1a",
// "key_-2" and "light" (no underscore) give nothing.
std::optional<std::pair<std::string_view, int>> SplitIndexedName(std::string_view text) {
  const auto cut = text.rfind('_');
  if (cut == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(cut + 1);
  int number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || number < 0) {
    return std::nullopt;
  }
  return std::make_pair(text.substr(0, cut + 1), number);
}

// The command worker calls WakeForJobs when it has finished work. The stream worker has no wake
// callback. The page clock is the real clock until SetManager takes the window loop's clock.
CQuorvexUSBDevice::CQuorvexUSBDevice()
    : deviceWorker_("qx-device", [this] { WakeForJobs(); }), streamWorker_("qx-ledstream", nullptr),
      pageClock_(&platform::RealClock::Instance()) {}

CQuorvexUSBDevice::~CQuorvexUSBDevice() {
  // The workers may be inside the page's operations: they end before any member goes.
  StopSyncWorkers();
  // Closing the channel also stops the command and stream workers, so no job touches the page
  // after this.
  CloseChannel();
  // The page is removed from the manager it registered with in RegisterNotifier, if it registered
  // with any.
  if (notifierManager_ != nullptr) {
    notifierManager_->RemoveNotifier(this);
  }
}

// --- device work ---

bool CQuorvexUSBDevice::OpenChannel(const std::string& path, int mode) {
  // The transport is swapped under the channel's command lock, so the swap and any other holder of
  // that lock never overlap.
  std::lock_guard lock(channel_.commandLock());
  return channel_.openTransport(path, mode);
}

bool CQuorvexUSBDevice::CloseChannel() {
  // Closing first cancels a transfer that waits, so the job in hand returns at once.
  channel_.closeTransports();
  // Both workers are asked to stop, each within kWorkerStopBound. The result is true only when
  // both ended within their bound.
  const bool commands = deviceWorker_.Stop(kWorkerStopBound);
  const bool stream = streamWorker_.Stop(kWorkerStopBound);
  return commands && stream;
}

// Only the outermost batch of a page takes ownership. A nested batch leaves batch_ pointing at the
// outer list, so its jobs join the outer batch and are posted when that batch ends.
DeviceJobBatch::DeviceJobBatch(CQuorvexUSBDevice& page, std::string name)
    : page_(page), name_(std::move(name)) {
  if (page_.batch_ == nullptr) {
    page_.batch_ = &jobs_;
    owner_ = true;
  }
}

// A batch that did not take ownership posts nothing; its jobs already sit in the owner's list.
DeviceJobBatch::~DeviceJobBatch() {
  if (!owner_) {
    return;
  }
  // batch_ is cleared before posting; otherwise PostDeviceJob would push the combined job back
  // into the list being moved out.
  page_.batch_ = nullptr;
  if (jobs_.empty()) {
    return;
  }
  // One job: the groups run back to back on the worker, and their follow-ups run on
  // the UI thread in the same order, each with its own result.
  auto jobs = std::make_shared<std::vector<DeviceJob>>(std::move(jobs_));
  // The worker lambda and the follow-up share the results vector, one slot per group, all starting
  // at 0.
  auto results = std::make_shared<std::vector<int>>(jobs->size(), 0);
  page_.PostDeviceJob({kJobUnique, name_,
                       [jobs, results] {
                         // Every group runs even after one fails; the combined result is the first
                         // result that is not success. Example: success, 5, 7 gives 5, and all
                         // three follow-ups still get their own codes. A group without a run
                         // function counts as 0.
                         int first = link::kResultSuccess;
                         for (std::size_t i = 0; i < jobs->size(); ++i) {
                           (*results)[i] = (*jobs)[i].run ? (*jobs)[i].run() : 0;
                           if (first == link::kResultSuccess) {
                             first = (*results)[i];
                           }
                         }
                         return first;
                       },
                       [jobs, results](int) {
                         for (std::size_t i = 0; i < jobs->size(); ++i) {
                           if ((*jobs)[i].done) {
                             (*jobs)[i].done((*results)[i]);
                           }
                         }
                       }});
}

// With the channel closed, the job is dropped and false is returned, so its follow-up never runs.
// Inside a batch, the job is only appended and true is returned; it runs when the batch ends.
bool CQuorvexUSBDevice::PostDeviceJob(DeviceJob job) {
  if (!channel_.isOpen()) {
    return false;
  }
  if (batch_ != nullptr) {
    batch_->push_back(std::move(job));
    return true;
  }
  {
    // The loop and window that WakeForJobs will use from the worker thread are captured under
    // wakeLock_.
    std::lock_guard lock(wakeLock_);
    wakeLoop_ = GetManager() != nullptr ? &GetManager()->GetLoop() : nullptr;
    wakeWindow_ = mainWindow_;
  }
  if (!job.done) {
    job.done = [](int) {}; // the page stays busy until the UI thread has heard of it
  }
  std::function<void(int)> done = std::move(job.done);
  // Each follow-up is wrapped so that it counts its own delivery for DeviceWorkProgress before
  // running.
  job.done = [this, done = std::move(done)](int result) {
    ++jobsDelivered_;
    done(result);
  };
  // The counters restart when the worker is idle, so progress is measured over the current burst
  // of jobs only.
  if (!deviceWorker_.IsBusy()) {
    jobsPosted_ = 0;
    jobsDelivered_ = 0;
  }
  // A job the worker refuses is not counted, and its follow-up is lost with it.
  if (!deviceWorker_.Post(std::move(job))) {
    return false;
  }
  ++jobsPosted_;
  // The main window is told that this page, identified by its catalog index, is busy.
  if (mainWindow_ != ui::kNoWindow && GetManager() != nullptr) {
    GetManager()->GetLoop().PostMessage(mainWindow_, kMsgDeviceBusy,
                                        static_cast<ui::WParam>(catalogIndex_), 1);
  }
  return true;
}

void CQuorvexUSBDevice::DeliverDeviceJobs() {
  deviceWorker_.DeliverFinished();
}

// Progress is the share of delivered jobs, with the job in hand counted as half done, clamped to
// 0..100. Example with 2 posted: 0 delivered gives 100·1/4 = 25, 1 gives 75, 2 gives 125 and is
// clamped to 100.
int CQuorvexUSBDevice::DeviceWorkProgress() const {
  if (jobsPosted_ <= 0) {
    return 0;
  }
  // The job in hand counts half done, so a single slow command shows as under way.
  return std::clamp(100 * (2 * jobsDelivered_ + 1) / (2 * jobsPosted_), 0, 100);
}

// Called from the device worker when jobs have finished. It first tries to post kMsgDeviceJobsDone
// to the main window; without a window, or when that post fails, it posts a task that delivers
// only while the page's alive token has not expired.
void CQuorvexUSBDevice::WakeForJobs() {
  std::lock_guard lock(wakeLock_);
  if (wakeLoop_ == nullptr) {
    return; // a page outside any window: its owner delivers by hand
  }
  if (wakeWindow_ != ui::kNoWindow &&
      wakeLoop_->PostMessage(wakeWindow_, kMsgDeviceJobsDone,
                             static_cast<ui::WParam>(catalogIndex_), 0)) {
    return;
  }
  wakeLoop_->PostTask([alive = GetAliveToken(), this] {
    if (!alive.expired()) {
      DeliverDeviceJobs();
    }
  });
}

// --- sync listeners ---

std::optional<SyncLane> SyncLaneOfKind(std::uint16_t kind) {
  // The keyboard, mouse, mouse pad and headset kinds share the direct lane, and the two receiver
  // kinds share the receiver lane. Any other kind has no lane: StopSyncWorker treats it as nothing
  // to stop and OpenSyncInterface refuses it.
  switch (kind) {
  case KIND_KEYBOARD:
  case KIND_MOUSE:
  case KIND_MOUSEPAD:
  case KIND_HEADSET: // the headset reports on its only collection
    return SyncLane::kDirect;
  case KIND_KEYBOARD_RECEIVER:
  case KIND_MOUSE_RECEIVER:
    return SyncLane::kReceiver;
  default:
    return std::nullopt;
  }
}

// An empty path means detach. The path and kind are recorded even when the lane is unsupported. A
// worker already listening on the same lane and path is left running rather than restarted.
void CQuorvexUSBDevice::AttachSecondaryCollection(std::string path, std::uint16_t kind) {
  if (path.empty()) {
    DetachSecondaryCollection(kind);
    return;
  }
  secondaryPath_ = path;
  secondaryKind_ = kind;
  const std::optional<SyncLane> lane = SyncLaneOfKind(kind);
  if (lane && IsSyncWorkerRunning(*lane) && GetSyncPath(*lane) == path) {
    return; // already listening there
  }
  ReopenSyncInterface(path, kind);
}

void CQuorvexUSBDevice::DetachSecondaryCollection(std::uint16_t kind) {
  // Kinds that share a lane share its worker, so detaching one kind stops the listener of any
  // other kind on that lane. The recorded path is cleared only when the kind matches the recorded
  // one.
  StopSyncWorker(kind);
  if (kind == secondaryKind_) {
    secondaryPath_.clear();
    secondaryKind_ = 0;
  }
}

void CQuorvexUSBDevice::DetachSecondaryCollection() {
  StopSyncWorkers();
  secondaryPath_.clear();
  secondaryKind_ = 0;
}

// Keyboards and mice listen on both lanes, mouse pads on the direct lane only, and every other
// device type on none.
bool CQuorvexUSBDevice::SupportsSyncLane(SyncLane lane) const {
  switch (deviceType_) {
  case kTypeKeyboard:
  case kTypeMouse:
    return true;
  case kTypeMousePad:
    return lane == SyncLane::kDirect;
  default:
    return false;
  }
}

bool CQuorvexUSBDevice::OpenSyncInterface(const std::string& path, std::uint16_t kind) {
  const std::optional<SyncLane> lane = SyncLaneOfKind(kind);
  if (!lane || !SupportsSyncLane(*lane) || GetManager() == nullptr) {
    return false;
  }
  // Workers are created lazily, one per lane, and reused across reopenings.
  auto& worker = syncWorkers_[static_cast<std::size_t>(*lane)];
  if (worker == nullptr) {
    worker = std::make_unique<CDeviceSyncWorker>("qx-sync");
  }
  // Fixed here, on the UI thread: the listener only posts, to the main window when
  // there is one, else as a task that finds the page only while it lives.
  ui::CMessageLoop* loop = &GetManager()->GetLoop();
  const ui::WindowHandle window = mainWindow_;
  const auto index = static_cast<ui::WParam>(catalogIndex_);
  const SyncLane from = *lane;
  return worker->Start(path, [loop, window, index, from, alive = GetAliveToken(),
                              this](std::uint16_t code) {
    // The lane goes in bit 16 and up and the code in the low 16 bits. Example: a lane whose value
    // is 1 with code 5 packs to 0x10005.
    const ui::LParam packed = (static_cast<ui::LParam>(from) << 16) | code;
    if (window != ui::kNoWindow && loop->PostMessage(window, kMsgDeviceSyncCode, index, packed)) {
      return;
    }
    // When there is no window, or posting to it fails, the code reaches HandleSyncCode through a
    // task that is dropped once the page is gone.
    loop->PostTask([alive, this, from, code] {
      if (!alive.expired()) {
        HandleSyncCode(from, code);
      }
    });
  });
}

bool CQuorvexUSBDevice::ReopenSyncInterface(const std::string& path, std::uint16_t kind) {
  // The lane's worker stops before it starts again on the new path, so one lane never has two
  // listeners.
  StopSyncWorker(kind);
  return OpenSyncInterface(path, kind);
}

bool CQuorvexUSBDevice::StopSyncWorker(std::uint16_t kind) {
  const std::optional<SyncLane> lane = SyncLaneOfKind(kind);
  if (!lane) {
    return true;
  }
  auto& worker = syncWorkers_[static_cast<std::size_t>(*lane)];
  // A lane that never had a worker counts as stopped.
  return worker == nullptr || worker->Stop(kSyncStopBound);
}

bool CQuorvexUSBDevice::StopSyncWorkers() {
  // Every worker is asked to stop even after one fails to end within kSyncStopBound; the result is
  // false if any failed.
  bool ended = true;
  for (auto& worker : syncWorkers_) {
    if (worker != nullptr && !worker->Stop(kSyncStopBound)) {
      ended = false;
    }
  }
  return ended;
}

bool CQuorvexUSBDevice::IsSyncWorkerRunning(SyncLane lane) const {
  const auto& worker = syncWorkers_[static_cast<std::size_t>(lane)];
  return worker != nullptr && worker->IsRunning();
}

const std::string& CQuorvexUSBDevice::GetSyncPath(SyncLane lane) const {
  // A lane without a worker returns a static empty string, so a reference can always be returned.
  static const std::string none;
  const auto& worker = syncWorkers_[static_cast<std::size_t>(lane)];
  return worker != nullptr ? worker->Path() : none;
}

void CQuorvexUSBDevice::HandleSyncCode(SyncLane lane, std::uint16_t code) {
  // Codes are checked against the lane support of the current device type, which may have changed
  // since the listener started.
  if (SupportsSyncLane(lane)) {
    OnDeviceSyncCode(lane, code);
  }
}

void CQuorvexUSBDevice::OnDeviceSyncCode(SyncLane /*lane*/, std::uint16_t code) {
  // Only the request code acts here. Mouse pads wait 500 ms before the sync timer fires; other
  // devices wait 50 ms.
  if (code == kSyncCodeRequest) {
    RequestDeviceSync(deviceType_ == kTypeMousePad ? 500 : 50);
  }
}

void CQuorvexUSBDevice::RequestDeviceSync(std::uint32_t ms) {
  platform::DebugOutput("接收到自动添加设备的同步信息要求");
  // The delay runs as a timer on the selector item, so nothing happens for a page without a
  // selector item or whose selector has no manager.
  if (selectorItem_ != nullptr && selectorItem_->GetManager() != nullptr) {
    selectorItem_->GetManager()->SetTimer(selectorItem_, kTimerDeviceSync, ms);
  }
}

std::string_view CQuorvexUSBDevice::GetClass() const {
  return "QuorvexUSBDevice";
}

void CQuorvexUSBDevice::SetKeyCount(int count) {
  count = ClampCount(count);
  // An unchanged count keeps the bound key buttons. A changed count resets every slot to null, and
  // BindPictureButtons must bind them again.
  if (count == keyCount_) {
    return;
  }
  keyCount_ = count;
  keyButtons_.assign(static_cast<std::size_t>(count), nullptr);
}

// Unlike SetKeyCount, this always rebuilds the light buttons, colours and effects, even for the
// same count. Each list is reset under its own lock, and effectLock_ is still held when
// NotifyLedChange runs.
void CQuorvexUSBDevice::SetLedCount(int count) {
  count = ClampCount(count);
  ledCount_ = count;
  lightButtons_.assign(static_cast<std::size_t>(count), nullptr);
  {
    std::lock_guard lock(ledLock_);
    leds_.assign(static_cast<std::size_t>(count), LedColour{});
  }
  std::lock_guard lock(effectLock_);
  effects_.assign(static_cast<std::size_t>(count), documents::LedEffect{});
  NotifyLedChange();
}

// Any nonzero flag shows the power layout on the indicator, if one is attached.
void CQuorvexUSBDevice::SetPowerReporting(int flag) {
  powerReporting_ = flag;
  if (powerIndicator_ != nullptr) {
    powerIndicator_->ShowPowerLayout(flag != 0);
  }
}

void CQuorvexUSBDevice::SetPowerIndicator(IDevicePowerIndicator* indicator) {
  // A newly attached indicator is shown the current reporting state at once.
  powerIndicator_ = indicator;
  if (indicator != nullptr) {
    indicator->ShowPowerLayout(powerReporting_ != 0);
  }
}

void CQuorvexUSBDevice::SetCatalogEntry(const DeviceCatalogEntry& record, int subType) {
  record_ = record;
  // The device type comes from the catalog record's kind; the sub-type is taken as given.
  SetDeviceType(DeviceTypeForKind(record.kind), subType);
}

void CQuorvexUSBDevice::SetDeviceType(int type, int subType) {
  deviceType_ = type;
  deviceSubType_ = subType;
}

void CQuorvexUSBDevice::NotifyLedChange() {
  // Only the call that raises the pending flag runs the hook. Later changes coalesce until the
  // flag is cleared again. With no hook set, the flag is still raised.
  if (!ledChangePending_.exchange(true) && ledChangeHook_) {
    ledChangeHook_();
  }
}

void CQuorvexUSBDevice::SetHostLighting(bool on) {
  hostLighting_ = on;
  NotifyLedChange();
  // Only keyboards get a light control command, and only when host lighting turns on. Turning it
  // off just notifies, and a closed channel drops the command.
  if (on && deviceType_ == kTypeKeyboard) {
    PostDeviceJob({kJobLightControl, "light control",
                   [this] { return link::CMD_LIGHT_CONTROL(channel_); }, nullptr});
  }
}

// --- binding ---

namespace {

// Option groups belong to the window, and every page carries the same panels: each
// page's groups take a mark of their own, so that a choice on one page never clears
// an option of another.
void ScopeOptionGroups(ui::CControlUI* control, const std::string& mark) {
  if (auto* option = dynamic_cast<ui::COptionUI*>(control);
      option != nullptr && !option->GetGroup().empty() && !option->GetGroup().ends_with(mark)) {
    // A group already ending with the mark is left alone, so binding twice does not append twice.
    // Example: group "mode" on the page marked "@page2" becomes "mode@page2".
    option->SetGroup(option->GetGroup() + mark);
  }
  if (auto* container = dynamic_cast<ui::CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) {
      ScopeOptionGroups(container->GetItemAt(i), mark);
    }
  }
}

} // namespace

void CQuorvexUSBDevice::BindPage() {
  static int pagesBound = 0; // UI thread
  if (groupMark_.empty()) {
    // The mark is assigned once per page from a counter kept on the UI thread; the third page
    // bound becomes "@page3".
    groupMark_ = "@page" + std::to_string(++pagesBound);
  }
  ScopeOptionGroups(this, groupMark_);
  // A page without a layout has no picture, so its key and LED lists are emptied.
  if (pageLayout_.empty()) {
    keyCount_ = 0;
    keyButtons_.clear();
    SetLedCount(0);
    return;
  }
  // A picture set earlier, for instance by a derived page, is kept. Otherwise the first direct
  // child of class SelectPanel is used.
  if (picture_ == nullptr) {
    for (int i = 0; i < GetCount(); ++i) {
      if (GetItemAt(i)->GetClass() == "SelectPanel") {
        picture_ = GetItemAt(i);
        break;
      }
    }
  }
  BindPictureButtons(picture_);
}

// Only direct children of class DeviceKeyButton are bound. A name "key_N" fills key slot N and
// user data "light_N" fills light slot N; the prefixes compare without case, so "KEY_3" binds too.
// Indices at or beyond the current counts are ignored, so the counts must be set before binding.
void CQuorvexUSBDevice::BindPictureButtons(ui::CControlUI* container) {
  if (container == nullptr) {
    return;
  }
  for (int i = 0; i < container->GetCount(); ++i) {
    ui::CControlUI* child = container->GetItemAt(i);
    if (child->GetClass() != "DeviceKeyButton") {
      continue;
    }
    if (const auto name = SplitIndexedName(child->GetName())) {
      if (EqualsNoCaseAscii(name->first, "key_") && name->second < keyCount_) {
        keyButtons_[static_cast<std::size_t>(name->second)] = child;
      }
    }
    if (const auto data = SplitIndexedName(child->GetUserData())) {
      if (EqualsNoCaseAscii(data->first, "light_") && data->second < ledCount_) {
        lightButtons_[static_cast<std::size_t>(data->second)] = child;
        // A freshly bound light button starts white until the next frame paints it.
        PaintWhite(child);
      }
    }
  }
}

void CQuorvexUSBDevice::PaintWhite(ui::CControlUI* button) {
  if (auto* light = dynamic_cast<IDeviceLightButton*>(button)) {
    // White at full alpha, with the bright flag set.
    light->SetLight(PackPictureColour(255, 255, 255), 255, true);
  }
}

ui::CControlUI* CQuorvexUSBDevice::GetKeyButton(int index) const {
  // Out-of-range indices give null, as does a slot no button was bound to.
  return index >= 0 && index < static_cast<int>(keyButtons_.size())
             ? keyButtons_[static_cast<std::size_t>(index)]
             : nullptr;
}

ui::CControlUI* CQuorvexUSBDevice::GetLightButton(int index) const {
  return index >= 0 && index < static_cast<int>(lightButtons_.size())
             ? lightButtons_[static_cast<std::size_t>(index)]
             : nullptr;
}

// --- LED colours ---

void CQuorvexUSBDevice::SetLedColour(int index, std::uint32_t rgba, std::uint32_t flags) {
  {
    std::lock_guard lock(ledLock_);
    // The bounds check sits under ledLock_, like every access to leds_ in this file, because
    // SetLedCount can resize the list.
    if (index < 0 || index >= static_cast<int>(leds_.size())) {
      return;
    }
    LedColour& led = leds_[static_cast<std::size_t>(index)];
    // Red is the low byte and alpha the high byte. Example: 0x80FF0000 gives red 0, green 0, blue
    // 0xFF, alpha 0x80.
    led.red = static_cast<std::uint8_t>(rgba & 0xFF);
    led.green = static_cast<std::uint8_t>((rgba >> 8) & 0xFF);
    led.blue = static_cast<std::uint8_t>((rgba >> 16) & 0xFF);
    led.alpha = static_cast<std::uint8_t>((rgba >> 24) & 0xFF);
    led.isBright = static_cast<std::uint8_t>(flags & 0xFF);
  }
  NotifyLedChange();
}

void CQuorvexUSBDevice::StoreLedFrame(std::span<const LedColour> frame) {
  {
    std::lock_guard lock(ledLock_);
    // A shorter frame leaves the remaining LEDs unchanged, and a longer frame's extra entries are
    // dropped.
    std::copy_n(frame.begin(), std::min(frame.size(), leds_.size()), leds_.begin());
  }
  NotifyLedChange();
}

void CQuorvexUSBDevice::FillLedColour(std::uint32_t rgba) {
  {
    std::lock_guard lock(ledLock_);
    for (LedColour& led : leds_) {
      led.red = static_cast<std::uint8_t>(rgba & 0xFF);
      led.green = static_cast<std::uint8_t>((rgba >> 8) & 0xFF);
      led.blue = static_cast<std::uint8_t>((rgba >> 16) & 0xFF);
      led.alpha = static_cast<std::uint8_t>((rgba >> 24) & 0xFF);
      // A fill also clears every LED's bright flag.
      led.isBright = 0;
    }
  }
  NotifyLedChange();
}

std::pair<std::uint32_t, std::uint32_t> CQuorvexUSBDevice::GetLedColour(int index) const {
  std::lock_guard lock(ledLock_);
  if (index < 0 || index >= static_cast<int>(leds_.size())) {
    return {0, 0};
  }
  const LedColour& led = leds_[static_cast<std::size_t>(index)];
  // Packs the same byte order SetLedColour unpacks, so a colour read back equals the one set. An
  // index out of range gives {0, 0}.
  const std::uint32_t rgba =
      static_cast<std::uint32_t>(led.red) | (static_cast<std::uint32_t>(led.green) << 8) |
      (static_cast<std::uint32_t>(led.blue) << 16) | (static_cast<std::uint32_t>(led.alpha) << 24);
  return {rgba, led.isBright};
}

std::vector<LedColour> CQuorvexUSBDevice::SnapshotLeds() const {
  std::lock_guard lock(ledLock_);
  // Callers get a copy and read it without holding the lock.
  return leds_;
}

std::vector<documents::LedEffect> CQuorvexUSBDevice::SnapshotEffects() const {
  std::lock_guard lock(effectLock_);
  return effects_;
}

int CQuorvexUSBDevice::StepOff() {
  {
    std::lock_guard lock(ledLock_);
    std::fill(leds_.begin(), leds_.end(), LedColour{});
  }
  NotifyLedChange();
  // Blacks out every LED and returns the LED count.
  return ledCount_;
}

void CQuorvexUSBDevice::SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent,
                                   bool init) {
  // The window's loop outlives the page: its clock stays valid once taken.
  if (manager != nullptr) {
    // A null manager keeps the clock already held.
    pageClock_.store(&manager->GetLoop().GetClock());
  }
  CHorizontalLayoutUI::SetManager(manager, parent, init);
}

void CQuorvexUSBDevice::SetPictureShown(bool shown) {
  const bool wasShown = pictureShown_.exchange(shown);
  // Only the hidden-to-shown transition notifies, so the picture is repainted when it appears
  // again.
  if (shown && !wasShown) {
    NotifyLedChange();
  }
}

void CQuorvexUSBDevice::PushLedFrame() {
  // Without host lighting, nothing is built or sent, and the frame counts as unchanged.
  frameChanged_ = false;
  if (!hostLighting_) {
    return;
  }
  // The stream starts zeroed, so bytes beyond the LED list stay dark.
  stream_.fill(0);
  std::size_t ledsInList = 0;
  {
    std::lock_guard lock(ledLock_);
    ledsInList = leds_.size();
    for (std::size_t i = 0; i < ledsInList; ++i) {
      const LedColour& led = leds_[i];
      if (pictureShown_ && i < lightButtons_.size()) {
        ui::CControlUI* button = lightButtons_[i];
        if (button != nullptr && button->IsVisible()) {
          if (auto* light = dynamic_cast<IDeviceLightButton*>(button)) {
            light->SetLight(PackPictureColour(led.red, led.green, led.blue), led.alpha, true);
          }
        }
      }
      // Index 170 is the grids' "no LED" mark, and a larger index would not fit the
      // 512-byte stream: neither is written.
      if (i >= static_cast<std::size_t>(kNoLedIndex)) {
        continue;
      }
      // The picture gets the raw colour with alpha, while the stream gets each channel scaled by
      // alpha. Example: red 200 at alpha 128 gives 25600 >> 8 = 100; 255 at alpha 255 gives 254.
      stream_[3 * i] = static_cast<std::uint8_t>((led.red * led.alpha) >> 8);
      stream_[3 * i + 1] = static_cast<std::uint8_t>((led.green * led.alpha) >> 8);
      stream_[3 * i + 2] = static_cast<std::uint8_t>((led.blue * led.alpha) >> 8);
    }
  }
  // Three bytes per LED, capped at kLedStreamBytes. Wireless pages build and compare the frame but
  // never send it.
  FinishLedFrame(std::min(3 * ledsInList, kLedStreamBytes), !wireless_);
}

void CQuorvexUSBDevice::FinishLedFrame(std::size_t bytes, bool send) {
  // The first frame always counts as changed; after that, only a byte difference does. lastFrame_
  // is updated whether or not the frame is sent.
  frameChanged_ = !framePushed_ || stream_ != lastFrame_;
  lastFrame_ = stream_;
  framePushed_ = true;
  if (!send) {
    return;
  }
  // A frame the stream worker could not deliver is not on the device: it goes out
  // again once the pause after the failure is over.
  if (const auto failedAt = streamFailedAt_->exchange(0); failedAt != 0) {
    // A failure time of 0 means no failure. After one, streamSent_ is cleared so that even an
    // unchanged frame goes out once the retry time, failure time plus kStreamBackOff, has passed.
    streamSent_ = false;
    streamBackingOff_ = true;
    streamRetryAt_ =
        platform::Clock::TimePoint(platform::Clock::Duration(failedAt)) + kStreamBackOff;
  }
  // A frame the device already shows goes out again only now and then, to keep the
  // device in host lighting; a new frame goes out at once.
  const platform::Clock::TimePoint now = PageClock()->Now();
  if (!frameChanged_ && streamSent_ && now - lastStreamAt_ < kStreamRefresh) {
    return;
  }
  // The sent state changes only when the job was posted. A refused post leaves the next frame to
  // try again.
  if (SendLedStream(stream_.data(), std::min(bytes, kLedStreamBytes))) {
    streamSent_ = true;
    lastStreamAt_ = now;
  }
}

// True means the job was posted, not that the device took it. The worker records a failure time in
// streamFailedAt_, which the next FinishLedFrame reads.
bool CQuorvexUSBDevice::SendLedStream(const std::uint8_t* data, std::size_t bytes) {
  // A failing device is not flooded: after a failed send the stream pauses for
  // kStreamBackOff. Neither the UI thread nor the stream worker sleeps for it.
  const platform::Clock* clock = PageClock();
  if (streamBackingOff_ && clock->Now() < streamRetryAt_) {
    return false;
  }
  streamBackingOff_ = false;
  if (!channel_.isOpen()) {
    return false;
  }
  // The job gets its own copy of the bytes, so stream_ can be rebuilt while the job waits.
  std::vector<std::uint8_t> frame(data, data + bytes);
  return streamWorker_.Post({kJobLedStream, "led stream",
                             [this, clock, frame = std::move(frame), failedAt = streamFailedAt_] {
                               const int result =
                                   link::CMD_STREAM_LEDS(channel_, frame.data(), frame.size());
                               if (result != link::kResultSuccess) {
                                 // The time is stored as a clock count; FinishLedFrame treats any
                                 // nonzero value as a failure.
                                 failedAt->store(clock->Now().time_since_epoch().count());
                               }
                               return result;
                             },
                             nullptr});
}

// --- reactive buffers ---

std::uint8_t CQuorvexUSBDevice::KeyLevel(int led) const {
  // Valid indices run from 0 to kNoLedIndex − 1; any other index reads 0.
  return led >= 0 && led < kNoLedIndex ? keyLevels_[static_cast<std::size_t>(led)] : 0;
}

void CQuorvexUSBDevice::SetKeyLevel(int led, std::uint8_t level) {
  // Indices outside the buffer are ignored.
  if (led >= 0 && led < kNoLedIndex) {
    keyLevels_[static_cast<std::size_t>(led)] = level;
  }
}

// The drop is chosen by the highest matching test, and the level never goes below 0. Example
// outside mode 29: 0x85 has 0x80 set and drops 40 to 93 (0x5D); 0x5D has 0x40 set and drops 30 to
// 63 (0x3F); 0x3F has 0x20 set and drops 15 in mode 0, else 10.
void CQuorvexUSBDevice::DecayKeyLevel(int led, int mode) {
  if (led < 0 || led >= kNoLedIndex) {
    return;
  }
  std::uint8_t& level = keyLevels_[static_cast<std::size_t>(led)];
  int drop = 0;
  if (mode == 29) {
    if ((level & 0x90) != 0) {
      drop = 45;
    } else if ((level & 0x60) != 0) {
      drop = 35;
    } else if (level >= 1 && level <= 15) {
      drop = 1;
    }
  } else {
    if ((level & 0x80) != 0) {
      drop = 40;
    } else if ((level & 0x40) != 0) {
      drop = 30;
    } else if ((level & 0x20) != 0) {
      drop = mode == 0 ? 15 : 10;
    } else if (level >= 17 && level <= 31) {
      drop = 8;
    } else if (level >= 1 && level <= 16) {
      drop = 1;
    }
  }
  level = static_cast<std::uint8_t>(std::max(0, level - drop));
}

// Direction 0 moves each entry one place toward the front and the first to the end: {1, 2, 3}
// becomes {2, 3, 1}. Any other direction gives {3, 1, 2}.
void CQuorvexUSBDevice::RotateBand(int direction) {
  if (direction == 0) {
    std::rotate(band_.begin(), band_.begin() + 1, band_.end());
  } else {
    std::rotate(band_.rbegin(), band_.rbegin() + 1, band_.rend());
  }
}

void CQuorvexUSBDevice::ClearReactiveBuffers() {
  keyLevels_.fill(0);
  band_.fill(0);
}

// Going up, v + s is returned until it reaches n, then 0: n = 10, v = 8, s = 3 gives 0. Going
// down, v − s is taken as a byte; a result not below n gives n − s: n = 10, v = 2, s = 3 gives
// 255, so 7 is returned.
std::uint8_t CQuorvexUSBDevice::StepTriangle(bool up, std::uint8_t n, std::uint8_t v,
                                             std::uint8_t s) {
  if (up) {
    const int sum = v + s;
    return sum < n ? static_cast<std::uint8_t>(sum) : 0;
  }
  const auto diff = static_cast<std::uint8_t>(v - s);
  return diff < n ? diff : static_cast<std::uint8_t>(n - s);
}

// --- function switch, light state ---

void CQuorvexUSBDevice::SetFunctionSwitch(int type) {
  // The requested type is recorded even when the tabs cannot be found.
  functionSwitch_ = type;
  // Both tab layouts are looked up once and cached. If either is missing, nothing is switched.
  if (functionTabs_ == nullptr) {
    functionTabs_ = dynamic_cast<ui::CTabLayoutUI*>(FindInPage("device_function_switch"));
  }
  if (keyFunctionTabs_ == nullptr) {
    keyFunctionTabs_ = dynamic_cast<ui::CTabLayoutUI*>(FindInPage("device_key_function_switch"));
  }
  if (functionTabs_ == nullptr || keyFunctionTabs_ == nullptr) {
    return;
  }
  // Type 4 is for keyboards and mice only; other devices get type 7 instead.
  if (type == 4 && deviceType_ != kTypeKeyboard && deviceType_ != kTypeMouse) {
    type = 7;
  }
  switch (type) {
  case 2:
  case 6:
    functionTabs_->SelectItem(0);
    keyFunctionTabs_->SelectItem(1);
    break;
  // Types 3 and 8 change only the outer tab, leaving the key function tab as it was.
  case 3:
  case 8:
    functionTabs_->SelectItem(1);
    break;
  case 4:
    functionTabs_->SelectItem(3);
    break;
  case 7:
    functionTabs_->SelectItem(0);
    keyFunctionTabs_->SelectItem(2);
    break;
  case 5:
    functionTabs_->SelectItem(2);
    break;
  // Unknown types select the first tab of both layouts.
  default:
    functionTabs_->SelectItem(0);
    keyFunctionTabs_->SelectItem(0);
    break;
  }
  // Only type 3 uses the tall area. A type 4 that became 7 does not.
  ShowTallFunctionArea(type == 3);
}

void CQuorvexUSBDevice::ShowTallFunctionArea(bool tall) {
  // A page whose function area sits under the device picture may give it the whole
  // height for panels that need the room ("tallpadding": its padding then); the picture
  // is hidden meanwhile.
  ui::CControlUI* area = FindInPage("device_function_area");
  const std::string* tallPadding = area != nullptr ? area->GetAttribute("tallpadding") : nullptr;
  // A page whose function area has no "tallpadding" attribute is left untouched.
  if (tallPadding == nullptr) {
    return;
  }
  // The normal padding is captured on the first call only, so every later call restores that
  // value.
  if (!normalPadding_) {
    normalPadding_ = area->GetPadding();
  }
  // A tall padding that does not parse leaves the padding as it is, but the floating children are
  // still hidden.
  const std::optional<ui::UiRect> padding = tall ? ui::ParseRect(*tallPadding) : normalPadding_;
  if (padding) {
    area->SetPadding(*padding);
  }
  for (int i = 0; i < GetCount(); ++i) {
    ui::CControlUI* child = GetItemAt(i);
    // Only floating direct children other than the area itself are hidden; laid-out children stay.
    if (child != area && child->IsFloat()) {
      child->SetVisible(!tall);
    }
  }
}

// Bytes are packed little-endian: byte i goes to word i / 4 at shift 8 · (i % 4), so byte 5 lands
// in word 1, bits 8 to 15. Tail bytes past the record stay 0.
std::array<std::uint32_t, 4> LightInfoWords(const documents::LightInfo& info) {
  std::uint8_t bytes[16] = {};
  std::memcpy(bytes, &info, sizeof(documents::LightInfo));
  std::array<std::uint32_t, 4> words{};
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
  }
  return words;
}

// The inverse of LightInfoWords: each record byte is taken back from its word and shift.
documents::LightInfo LightInfoOfWords(const std::array<std::uint32_t, 4>& words) {
  std::uint8_t bytes[sizeof(documents::LightInfo)];
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    bytes[i] = static_cast<std::uint8_t>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
  }
  documents::LightInfo info;
  std::memcpy(&info, bytes, sizeof bytes);
  return info;
}

void CQuorvexUSBDevice::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                     std::uint32_t w3) {
  // The whole record is replaced from the four words; GetLightInfo packs it back the same way.
  lightInfo_ = LightInfoOfWords({w0, w1, w2, w3});
}

std::array<std::uint32_t, 4> CQuorvexUSBDevice::GetLightInfo() const {
  return LightInfoWords(lightInfo_);
}

ILightingPanel* CQuorvexUSBDevice::LightingPanel() {
  if (lightingPanel_ == nullptr) {
    lightingPanel_ = FindInPage("LightControlItem");
  }
  // The found control is cached. The result is null when no control has that name or when it is
  // not a lighting panel.
  return dynamic_cast<ILightingPanel*>(lightingPanel_);
}

void CQuorvexUSBDevice::SetLightColours(int a, int b, int c) {
  lightColours_ = {a, b, c};
  if (ILightingPanel* panel = LightingPanel()) {
    // The panel gets only the low byte of c, while the page keeps c whole: c = 0x1FF sends 0xFF
    // but stores 0x1FF.
    panel->SetLightColours(a, b, c & 0xFF);
  }
}

std::array<int, 3> CQuorvexUSBDevice::GetLightColours(int flag) {
  if (ILightingPanel* panel = LightingPanel()) {
    // The panel overwrites the stored values through the references. Without a panel, the last
    // stored values are returned.
    panel->GetLightColours(flag, lightColours_[0], lightColours_[1], lightColours_[2]);
  }
  return lightColours_;
}

// --- notifications ---

bool CQuorvexUSBDevice::Contains(const ui::CControlUI* control) const {
  // Walks up the parent chain, so the page itself and every control nested in it count.
  for (const ui::CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    if (c == this) {
      return true;
    }
  }
  return false;
}

void CQuorvexUSBDevice::Notify(ui::TNotifyUI& msg) {
  // The notifier is registered with the whole manager, so notifications from controls outside this
  // page are ignored.
  if (!Contains(msg.sender)) {
    return;
  }
  platform::DebugOutput("测试成功\n");
  OnPageNotify(msg);
}

void CQuorvexUSBDevice::RegisterNotifier() {
  ui::CPaintManagerUI* manager = GetManager();
  // Re-registration happens only when the manager changed, and the old manager drops the page
  // first.
  if (manager == nullptr || manager == notifierManager_) {
    return;
  }
  if (notifierManager_ != nullptr) {
    notifierManager_->RemoveNotifier(this);
  }
  manager->AddNotifier(this);
  notifierManager_ = manager;
}

ui::CControlUI* CQuorvexUSBDevice::FindInPage(std::string_view name) const {
  // The lookup needs a non-const root, hence the const_cast.
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CQuorvexUSBDevice*>(this), name);
}

bool CQuorvexUSBDevice::SendToMainWindow(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam) {
  ui::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr || mainWindow_ == ui::kNoWindow) {
    return false;
  }
  // The message is sent and waited for. The result is whether it was delivered; false without a
  // manager or main window.
  return manager->GetLoop().SendMessage(mainWindow_, msg, wParam, lParam).delivered;
}

// --- file locations ---

std::string CQuorvexUSBDevice::GetDefaultDataFolder() const {
  return platform::ShippedDataDir() + "/DefaultData/";
}

std::string CQuorvexUSBDevice::GetDefaultProfilePath() const {
  // A model folder name that IsSafeFileName refuses gives an empty path.
  if (!platform::IsSafeFileName(modelFolder_)) {
    return {};
  }
  return GetDefaultDataFolder() + modelFolder_ + ".Json";
}

// False when there is no user folder or the base name is refused. True means the paths were set
// and a load was attempted, whatever LoadCurrent found.
bool CQuorvexUSBDevice::OpenModelProfile(documents::CBasicProfiledata& profile) const {
  const std::string folder = GetUserDataFolder();
  if (folder.empty() || !platform::IsSafeFileName(profileBaseName_)) {
    return false;
  }
  const std::string path = folder + profileBaseName_ + ".Json";
  profile.SetDefaultPath(GetDefaultProfilePath());
  profile.SetProfilePath(path);
  profile.LoadCurrent(path);
  return true;
}

namespace {

// Macro capacity is memory units times this size; 16 units give 2048 bytes.
constexpr std::size_t kMacroMemoryUnitBytes = 128;

// The events of each macro number. A number the library does not hold still takes its
// place (empty), so that the compact numbers in the key table keep pointing at the
// right blocks. `readable` is false when there is no library at all.
std::vector<DeviceMacroEvents> ReadMacroEvents(const Json::Value& library,
                                               const std::string& folder,
                                               const std::vector<int>& macros, bool& readable) {
  std::vector<DeviceMacroEvents> out;
  readable = library.isObject();
  if (!readable) {
    return out;
  }
  const Json::Value* info = documents::JsonMember(library, "MacroInfo");
  for (const int number : macros) {
    DeviceMacroEvents events;
    const Json::Value* entry = info == nullptr ? nullptr : documents::JsonElement(*info, number);
    const std::string guid = entry == nullptr
                                 ? std::string()
                                 : documents::JsonToText(documents::JsonMember(*entry, "Guid"));
    if (platform::IsSafeFileName(guid)) {
      // Each event in the Events array of <folder><Guid>.mac is encoded in order; a file without
      // an Events array adds none.
      const Json::Value file = documents::ReadJsonDocument(folder + guid + ".mac");
      const Json::Value* list = documents::JsonMember(file, "Events");
      if (list != nullptr && list->isArray()) {
        for (const Json::Value& event : *list) {
          events.push_back(EncodeDeviceMacroEvent(event));
        }
      }
    }
    // Exactly one entry per requested number, empty or not, keeps the result aligned with the
    // macro list.
    out.push_back(std::move(events));
  }
  return out;
}

} // namespace

const Json::Value& CQuorvexUSBDevice::MacroLibrary(std::string_view fileName) const {
  static const Json::Value kNone;
  const std::string folder = GetUserDataFolder();
  // Read through macroLibrary_. Without a user folder, a static null value is returned, which
  // every JsonMember lookup here treats as having no MacroInfo.
  return folder.empty() ? kNone : macroLibrary_.Read(folder + std::string(fileName));
}

void CQuorvexUSBDevice::LoadDefaultProfile() {
  documents::CBasicProfiledata* profile = ProfileDocument();
  if (profile == nullptr) {
    return;
  }
  ReadProfileFiles();
  // ReadProfileFiles has just set the default path. If that file gives nothing, the current
  // profile stays and nothing is saved.
  if (profile->LoadCurrent(profile->GetDefaultPath()).isNull()) {
    platform::DebugOutput("the default profile cannot be read, the profile is kept");
    return;
  }
  // The profile is taken into the page before it is saved, and the panels refresh last.
  TakeProfile();
  SaveProfile();
  RefreshPanels();
}

int CQuorvexUSBDevice::ReadMacroCount() const {
  const Json::Value& library = MacroLibrary();
  const Json::Value* info = documents::JsonMember(library, "MacroInfo");
  // The number of entries in the MacroInfo array, or 0 when there is none.
  return info != nullptr && info->isArray() ? static_cast<int>(info->size()) : 0;
}

std::optional<std::vector<std::string>>
CQuorvexUSBDevice::ReadMacroNames(std::string_view fileName) const {
  const Json::Value* info = documents::JsonMember(MacroLibrary(fileName), "MacroInfo");
  // No MacroInfo array gives nullopt, so a caller can keep the names it already has.
  if (info == nullptr || !info->isArray()) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const Json::Value& macro : *info) {
    names.push_back(documents::JsonToText(documents::JsonMember(macro, "MacroName")));
  }
  return names;
}

// Returns 0 when there is no library or no macro, and when the job was queued or refused. A
// positive value measures the overflow: total 2100 bytes against capacity 2048 gives (2100 − 2048)
// / 4 + 1 = 14. On the early returns, done never runs.
int CQuorvexUSBDevice::PostMacroImageWrite(const std::vector<int>& macros, std::string_view jobName,
                                           std::function<bool(link::CDeviceChannel&)> guard,
                                           std::function<void(int)> done) {
  bool readable = false;
  const std::vector<DeviceMacroEvents> events =
      ReadMacroEvents(MacroLibrary(), GetUserDataFolder(), macros, readable);
  if (!readable || macros.empty()) {
    return 0;
  }
  const std::size_t total = DeviceMacroImageSize(events);
  const std::size_t capacity =
      static_cast<std::size_t>(GetDeviceInfo().MacroMemoryUnits()) * kMacroMemoryUnitBytes;
  // A block never read (a wireless device asleep at connection) says nothing about the
  // memory: the worker checks against the block it reads before writing.
  const auto& block = GetDeviceInfo().bytes;
  // An information block that is all zeros counts as never read, so the size check is left to the
  // worker.
  const bool infoKnown =
      std::any_of(block.begin(), block.end(), [](std::uint8_t b) { return b != 0; });
  if (infoKnown && total > capacity) {
    return static_cast<int>((total - capacity) / 4 + 1);
  }
  std::vector<std::uint8_t> image = BuildDeviceMacroImage(events);
  PostDeviceJob({kJobUnique, std::string(jobName),
                 [channel = &GetChannel(), image = std::move(image), guard = std::move(guard)] {
                   // A guard that refuses ends the job with 0, and nothing is written.
                   if (guard && !guard(*channel)) {
                     return 0;
                   }
                   DeviceInfo info;
                   // The worker reads the information block again and checks the image against the
                   // memory size it reports; an image that does not fit ends with kResultNoAnswer.
                   const int result = link::CMD_READ_INFO(*channel, info.bytes.data());
                   if (result != link::kResultSuccess) {
                     return result;
                   }
                   if (image.size() >
                       static_cast<std::size_t>(info.MacroMemoryUnits()) * kMacroMemoryUnitBytes) {
                     return static_cast<int>(link::kResultNoAnswer);
                   }
                   // The begin result is not checked. End always follows the write, and the
                   // write's own result is returned.
                   link::CMD_BEGIN(*channel);
                   const int written = link::CMD_WRITE_MACROS(*channel, image.data(), image.size());
                   link::CMD_END(*channel);
                   return written;
                 },
                 std::move(done)});
  return 0;
}

// Empty when the model folder name is refused or the folder cannot be created. Otherwise the path
// ends in a slash, so callers append file names directly: "<UserDataRoot>/<model>/".
std::string CQuorvexUSBDevice::GetUserDataFolder() const {
  if (!platform::IsSafeFileName(modelFolder_)) {
    platform::DebugPrintf("model folder name refused: %s", modelFolder_.c_str());
    return {};
  }
  const std::string folder = platform::UserDataRoot() + "/" + modelFolder_;
  if (!platform::EnsureFolder(folder)) {
    return {};
  }
  return folder + "/";
}

} // namespace quorvex::devices
