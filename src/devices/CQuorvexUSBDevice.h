#pragma once

// CQuorvexUSBDevice: the base of every device page.
//
// A page is a horizontal layout that holds the device picture and the feature panels,
// and at the same time the owner of what the application knows about one device: its
// command channel, the device information block, the per-LED colours and effects, the
// lighting state and the file locations of its model. The main window calls the
// setters once (in the order they are declared below), then BindPage. The selector
// item (CDeviceOptionUI) drives the life cycle with its timers, on the UI thread.
//
// Every overridable operation has a default here, most of them empty or returning 0;
// the keyboard, mouse, mouse pad and headset pages override them.
//
// Threads: the UI thread runs everything except what is marked otherwise, and it never
// waits on the device: command groups are jobs on the page's device worker
// (PostDeviceJob, CDeviceWorker.h) whose follow-ups come back to the UI thread, and LED
// frames go out on the page's stream worker. The lighting worker writes the LED colours
// under LedLock() and the per-LED effects under EffectLock(); the command channel
// serialises its own use.

#include "devices/CDeviceSyncWorker.h"
#include "devices/CDeviceWorker.h"
#include "devices/DeviceInfo.h"
#include "devices/PageWidgets.h"
#include "documents/CBasicProfiledata.h"
#include "documents/JsonFileCache.h"
#include "documents/Records.h"
#include "documents/TextHelpers.h"
#include "link/CDeviceChannel.h"
#include "platform/clock/Clock.h"
#include "ui/BoxLayout.h"
#include "ui/Notify.h"
#include "ui/UiTypes.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex::ui {
class CMessageLoop;
class CTabLayoutUI;
class CPaintManagerUI;
} // namespace quorvex::ui

namespace quorvex::devices {

// One LED's colour: red, green, blue, alpha and the custom flag of the keyboard's
// custom-colour mode. The same five bytes as a custom colour group entry.
using LedColour = documents::LightColourEntry;

// The LED stream sent with command 0x12: three bytes per LED.
inline constexpr std::size_t kLedStreamBytes = 512;
// LED index 170 is the "no LED" mark of the key grids; it never reaches the stream.
inline constexpr int kNoLedIndex = 170;
// Pages refuse absurd counts; the largest device has 170 keys and LEDs.
inline constexpr int kMaxListEntries = 1024;
// After a failed LED stream the page waits this long before it streams again.
inline constexpr platform::Clock::Duration kStreamBackOff{200};
// An unchanged LED frame is streamed again after this long.
inline constexpr platform::Clock::Duration kStreamRefresh{1000};

// Window message a page sends to the main window when a wireless link goes online
// (lParam 1) or offline (lParam 0); wParam is the page's catalogue index.
inline constexpr std::uint32_t kMsgLinkState = 0x0D03;
// Window message a page posts to the main window when finished device jobs wait for
// their follow-up; wParam is the page's catalogue index. The main window answers with
// DeliverDeviceJobs on that page.
inline constexpr std::uint32_t kMsgDeviceJobsDone = 0x0D10;
// Replace keys of the page's jobs: a queued job is replaced by a newer one of its key.
enum DeviceJobKey : int {
  kJobUnique = 0, // never replaced
  kJobLightControl = 1,
  kJobLedStream = 2,
  kJobOnlineQuery = 3,
  kJobLinkQuery = 4,
  kJobStatusPoll = 5,
};
// Window message a page posts to the main window when it starts device work; wParam
// is the page's catalogue index. The main window shows the current page's progress.
inline constexpr std::uint32_t kMsgDeviceBusy = 0x0D11;
// Window message a page's sync listener posts to the main window for each device event
// code; wParam is the page's catalogue index, lParam the lane (bits 16-23, SyncLane) and
// the code (bits 0-15). The main window answers with HandleSyncCode on that page.
inline constexpr std::uint32_t kMsgDeviceSyncCode = 0x0D12;
// The selector item's timer that runs OnDeviceSyncRequest.
inline constexpr std::uint32_t kTimerDeviceSync = 1002;
// Device event codes.
inline constexpr std::uint16_t kSyncCodeRequest = 0x0401;
inline constexpr std::uint16_t kSyncCodeProfileReset = 0x0402;
inline constexpr std::uint16_t kSyncCodeClick = 0x0403;
// A page listens on up to two secondary collections: the device's own (catalogue kinds
// 1, 2, 3, and 7, the headset's only collection) and the one its receiver offers (kinds
// 6, 9).
enum class SyncLane : int { kDirect = 0, kReceiver = 1 };
inline constexpr int kSyncLaneCount = 2;
// The lane of a secondary collection's catalogue kind; nothing for other kinds.
std::optional<SyncLane> SyncLaneOfKind(std::uint16_t kind);
// How long closing a channel waits for each of the page's workers.
inline constexpr std::chrono::milliseconds kWorkerStopBound{1000};

// Splits "prefix_123" at the last '_' into the prefix (with the '_') and the number.
// Nothing for a text without '_' or whose tail is not a plain decimal number.
std::optional<std::pair<std::string_view, int>> SplitIndexedName(std::string_view text);
// LightInfo's 14 bytes as the four words of SetLightInfo / GetLightInfo (low byte
// first) and back.
std::array<std::uint32_t, 4> LightInfoWords(const documents::LightInfo& info);
documents::LightInfo LightInfoOfWords(const std::array<std::uint32_t, 4>& words);
// ASCII case-insensitive equality (control names and prefixes of the skins).
using documents::EqualsNoCaseAscii;

class CQuorvexUSBDevice;

// While one lives, the page's PostDeviceJob collects the jobs instead of posting them;
// when it ends they go to the device worker as one job: their command groups run back
// to back, nothing of the page's comes between them, and their follow-ups run in order
// with their own results. A batch opened while another one collects joins it. UI thread.
class DeviceJobBatch {
public:
  DeviceJobBatch(CQuorvexUSBDevice& page, std::string name);
  ~DeviceJobBatch();
  DeviceJobBatch(const DeviceJobBatch&) = delete;
  DeviceJobBatch& operator=(const DeviceJobBatch&) = delete;

private:
  CQuorvexUSBDevice& page_;
  std::string name_;
  std::vector<DeviceJob> jobs_;
  bool owner_ = false;
};

class CQuorvexUSBDevice : public ui::CHorizontalLayoutUI, public ui::INotifyUI {
public:
  CQuorvexUSBDevice();
  ~CQuorvexUSBDevice() override;

  void SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) override;

  std::string_view GetClass() const override;

  // --- setters, in the order the main window calls them ---
  void SetPageLayout(std::string file) { pageLayout_ = std::move(file); }
  const std::string& GetPageLayout() const { return pageLayout_; }
  void SetMainWindow(ui::WindowHandle window) { mainWindow_ = window; }
  ui::WindowHandle GetMainWindow() const { return mainWindow_; }
  // Resizes the key button list; a no-op when the count is unchanged.
  void SetKeyCount(int count);
  int GetKeyCount() const { return keyCount_; }
  // Resizes the light button, colour and effect lists and zeroes every colour and
  // effect, also when the count is unchanged.
  void SetLedCount(int count);
  int GetLedCount() const { return ledCount_; }
  void SetCatalogIndex(int index) { catalogIndex_ = index; }
  int GetCatalogIndex() const { return catalogIndex_; }
  // Non-zero when the device reports battery and charge; passed on to the power
  // indicator.
  void SetPowerReporting(int flag);
  int GetPowerReporting() const { return powerReporting_; }
  void SetLogoLed(int index) { logoLed_ = index; }
  int GetLogoLed() const { return logoLed_; }
  void SetProfileBaseName(std::string name) { profileBaseName_ = std::move(name); }
  const std::string& GetProfileBaseName() const { return profileBaseName_; }
  void SetModelFolder(std::string name) { modelFolder_ = std::move(name); }
  const std::string& GetModelFolder() const { return modelFolder_; }
  void SetPowerIndicator(IDevicePowerIndicator* indicator);
  IDevicePowerIndicator* GetPowerIndicator() const { return powerIndicator_; }
  // Also sets the device type (from the kind) and the sub-type.
  void SetCatalogEntry(const DeviceCatalogEntry& record, int subType = 0);
  const DeviceCatalogEntry& GetCatalogEntry() const { return record_; }
  void SetConfigBaseName(std::string name) { configBaseName_ = std::move(name); }
  const std::string& GetConfigBaseName() const { return configBaseName_; }

  void SetDeviceType(int type, int subType);
  int GetDeviceType() const { return deviceType_; }
  int GetDeviceSubType() const { return deviceSubType_; }
  // The selector item, told by CDeviceOptionUI::AttachPage.
  void SetSelectorItem(ui::CControlUI* item) { selectorItem_ = item; }
  ui::CControlUI* GetSelectorItem() const { return selectorItem_; }
  // Expires when the page is destroyed; holders of a page pointer check it first.
  std::weak_ptr<const bool> GetAliveToken() const { return alive_; }

  // --- connection ---
  link::CDeviceChannel& GetChannel() { return channel_; }
  bool IsChannelOpen() const { return channel_.isOpen(); }
  // True when the device is reached through a 2.4 GHz receiver. Any thread may read it.
  void SetWireless(bool wireless) { wireless_.store(wireless); }
  bool IsWireless() const { return wireless_.load(); }
  // Opens the transport of `mode` (link::MODE_DIRECT or MODE_RECEIVER). False when the
  // path cannot be opened.
  bool OpenChannel(const std::string& path, int mode);
  // Closes both transports, which ends a transfer that waits at once, then stops the
  // page's workers within kWorkerStopBound each. Queued jobs are dropped with their
  // follow-ups. Nothing here waits on the device. True when both workers ended within
  // their bound.
  bool CloseChannel();

  // --- device work ---
  // Queues a command group on the page's device worker (CDeviceWorker.h); its
  // follow-up runs later on the UI thread. False, and nothing runs, while the channel
  // is closed. `run` may call the channel and the page's operations marked "device
  // worker" below; it touches no control.
  bool PostDeviceJob(DeviceJob job);
  // UI thread: runs the follow-ups of finished jobs.
  void DeliverDeviceJobs();
  // Blocks until neither of the page's workers has a job waiting or running, at most
  // `bound` each. For tests, benchmarks and tools; the application never calls it.
  bool WaitForDeviceWork(std::chrono::milliseconds bound) const {
    return deviceWorker_.WaitIdle(bound) && streamWorker_.WaitIdle(bound);
  }
  // True from a job's post until its follow-up has run.
  bool IsDeviceBusy() const { return deviceWorker_.IsBusy(); }
  // While busy: the share of the jobs posted since the page was last idle whose
  // follow-up has run, 0 to 100, the job in hand counted half.
  int DeviceWorkProgress() const;
  const DeviceInfo& GetDeviceInfo() const { return deviceInfo_; }

  // --- the device's second collection (its input reports) ---
  // The main window hands over the path and kind of the collection the page listens
  // on; the page's sync listener of that kind starts on it, or switches to it when it
  // runs on another path (a listener already on that path is left alone). Empty path:
  // the listener of that kind stops.
  virtual void AttachSecondaryCollection(std::string path, std::uint16_t kind);
  // The collection of `kind` is gone: its listener stops.
  virtual void DetachSecondaryCollection(std::uint16_t kind);
  // Every listener stops.
  virtual void DetachSecondaryCollection();
  // The path and kind of the last collection attached (empty, 0 once it is detached).
  const std::string& GetSecondaryPath() const { return secondaryPath_; }
  std::uint16_t GetSecondaryKind() const { return secondaryKind_; }

  // --- sync listeners (CDeviceSyncWorker), UI thread ---
  // Lanes this page listens on: both for keyboards and mice, the device's own for the
  // mouse pad, none for other pages.
  virtual bool SupportsSyncLane(SyncLane lane) const;
  // Opens `path` and starts the listener of `kind`'s lane on it (a running one is
  // stopped first). False for a kind the page does not listen on, a page outside a
  // window, or a path that cannot be opened; no listener runs then.
  bool OpenSyncInterface(const std::string& path, std::uint16_t kind);
  // Stops the listener of `kind`'s lane if it runs, then OpenSyncInterface.
  bool ReopenSyncInterface(const std::string& path, std::uint16_t kind);
  // Stops the listener of `kind`'s lane within kSyncStopBound. True when it ended in
  // time (or none ran).
  bool StopSyncWorker(std::uint16_t kind);
  // Stops every listener; true when each ended in time.
  bool StopSyncWorkers();
  bool IsSyncWorkerRunning(SyncLane lane) const;
  // The path the lane's listener was started on; empty when it was stopped.
  const std::string& GetSyncPath(SyncLane lane) const;
  // UI thread: a device event code from the listener of `lane` (through the main
  // window's kMsgDeviceSyncCode). Pages dispatch in OnDeviceSyncCode.
  void HandleSyncCode(SyncLane lane, std::uint16_t code);
  // The base: the read-again request arms timer 1002 (50 ms, the mouse pad 500 ms);
  // other codes are ignored.
  virtual void OnDeviceSyncCode(SyncLane lane, std::uint16_t code);

  // --- flags the main window sets on every page ---
  // More than one device is shown in the selector.
  virtual void SetMultiDevice(bool on) { multiDevice_ = on; }
  bool IsMultiDevice() const { return multiDevice_; }
  // Host lighting: the application drives the LEDs. Switching it on for a keyboard
  // sends command 0x1C at once.
  void SetHostLighting(bool on);
  bool IsHostLighting() const { return hostLighting_.load(); }
  void SetWindowActive(bool on) { windowActive_ = on; }
  bool IsWindowActive() const { return windowActive_; }
  // Whether the window shows this page's picture (active, the page in front). Only then
  // does PushLedFrame paint the light buttons; becoming shown brings the next frame
  // forward, so the picture is current at once. Shown until told otherwise. Both flags
  // are set on the UI thread and may be read on any.
  void SetPictureShown(bool shown);
  bool IsPictureShown() const { return pictureShown_.load(); }

  // UI thread: what runs after the page refreshed its panels (RefreshPanels), for the
  // panels the main window keeps above the page (key tips, lighting panel ...).
  void SetRefreshPanelsHook(std::function<void()> hook) { refreshHook_ = std::move(hook); }

  // --- overridable operations ---
  // Binds the picture buttons of the picture container.
  virtual void BindPage();
  // 1 on success.
  virtual int ApplyProfile() { return 0; }
  // Preview steps of the lighting engine; each returns the number of LEDs.
  virtual int StepBreathing() { return ledCount_; }
  virtual int StepBreathingFourColour() { return ledCount_; }
  virtual int StepStatic() { return ledCount_; }
  virtual int StepSpectrum() { return ledCount_; }
  virtual int StepFlash() { return ledCount_; }
  virtual int StepFlashFourColour() { return ledCount_; }
  virtual int StepOff();
  // Paints the picture from the LED colours and streams them to a cable device (an
  // unchanged frame at most every kStreamRefresh).
  virtual void PushLedFrame();
  // True when the last PushLedFrame built a frame that differs from the one before.
  bool LedFrameChanged() const { return frameChanged_; }
  // Called (from any thread) when the LED colours or the host-lighting flag change
  // while no earlier change waits for a frame, so that an idle page need not look for
  // changes on a timer. The selector item installs it (UI thread, before the page's
  // workers run); ConsumeLedChange (UI thread, at each frame) re-arms it.
  void SetLedChangeHook(std::function<void()> hook) { ledChangeHook_ = std::move(hook); }
  void ConsumeLedChange() { ledChangePending_.store(false); }
  // `rgba` holds red, green, blue and alpha in bits 0-7, 8-15, 16-23, 24-31; the low
  // byte of `flags` is the custom flag. An index outside the list is ignored.
  virtual void SetLedColour(int index, std::uint32_t rgba, std::uint32_t flags);
  // Any thread: the LED list takes `frame` in one go under the LED lock, so a reader
  // never sees half a frame (LEDs beyond `frame` keep their colours). The preview
  // engine's frames come in here.
  void StoreLedFrame(std::span<const LedColour> frame);
  // Any thread: every LED takes `rgba` (as SetLedColour) with the custom flag cleared,
  // under one hold of the LED lock.
  void FillLedColour(std::uint32_t rgba);
  // The two words of SetLedColour, or zeros for an index outside the list.
  virtual std::pair<std::uint32_t, std::uint32_t> GetLedColour(int index) const;
  virtual void OnDeviceReady() {}
  virtual void OnDeviceSyncRequest() {}
  virtual void OnTimer1003() {}
  virtual void OnTimer1004() {}
  virtual void PollStatus() {}
  // 1 online, 0 not. Device worker: may exchange commands on the channel.
  virtual int IsDeviceOnline() { return 1; }
  virtual void LoadProfile() {}
  virtual void RefreshPanels() {}
  virtual void ValidateMacroKeys() {}
  // The shipped default profile of the model replaces the page's profile (key list,
  // lighting, settings): ReadProfileFiles, the default into the profile document,
  // TakeProfile, SaveProfile, RefreshPanels. A default that cannot be read changes
  // nothing. Pages without a profile document do nothing.
  void LoadDefaultProfile();
  virtual std::vector<int> GetUsedMacros() { return {}; }
  virtual int WriteKeyList(int /*page*/, const std::vector<documents::KeyRecord>& /*keys*/) {
    return 0;
  }
  virtual int WriteKeys(int /*page*/) { return 0; }
  virtual int WriteMacros(const std::vector<int>& /*macros*/) { return 0; }
  virtual int WriteSettings(int /*page*/, int /*value*/, int /*a*/, int /*b*/, int /*c*/) {
    return 0;
  }
  virtual void LoadLightModeLists() {}
  virtual void SetKeyLedMap(std::unordered_map<int, int> map) { keyLedMapExtra_ = std::move(map); }
  // Reactive keys: lowers one key's level toward 0 by the rule of `mode`.
  virtual void DecayKeyLevel(int led, int mode);
  virtual void TriggerBandKeys() {}
  // Rotates the band bytes by one position (direction 0 left, else right).
  virtual void RotateBand(int direction);
  virtual void ClearReactiveBuffers();
  virtual void SetFunctionSwitch(int type);
  virtual int GetFunctionSwitch() const { return functionSwitch_; }
  // Gives the function area the page's full height (macro editing) or its usual place.
  void ShowTallFunctionArea(bool tall);
  virtual void ReadProfileFiles() {}
  virtual std::string GetProfileName() { return {}; }
  // Writes the page's profile document to its file.
  virtual void SaveProfile() {
    if (documents::CBasicProfiledata* profile = ProfileDocument()) {
      profile->SaveCurrent();
    }
  }
  // The page's profile document; null for pages without one.
  virtual documents::CBasicProfiledata* ProfileDocument() { return nullptr; }
  // The loaded profile entry into the page (key list, lighting, settings).
  virtual void TakeProfile() {}
  virtual void SetLightListIndex(int index) { lightListIndex_ = index; }
  virtual int GetLightListIndex() const { return lightListIndex_; }
  // Four words holding the 14 bytes of LightInfo, low byte first.
  virtual void SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3);
  virtual std::array<std::uint32_t, 4> GetLightInfo() const;
  virtual void SetLightColours(int a, int b, int c);
  virtual std::array<int, 3> GetLightColours(int flag);
  virtual void SelectKey(int keyIndex) { currentKey_ = keyIndex; }
  virtual void OnAudioLevels(const std::uint8_t* /*buffer*/, int /*count*/) {}
  virtual void OnAudioBands(const std::uint8_t* /*buffer*/, int /*count*/) {}

  // --- notification pump ---
  // Forwards notifications whose sender lies inside this page to OnPageNotify.
  void Notify(ui::TNotifyUI& msg) override;
  // Registers the page as a notification receiver of its window (pages that handle
  // their panels' notifications call it from BindPage).
  void RegisterNotifier();

  // --- state the panels and the lighting engine read ---
  const documents::LightInfo& GetLightInfoRecord() const { return lightInfo_; }
  int GetCurrentKey() const { return currentKey_; }
  int GetSelectedKey() const { return selectedKey_; }
  void SetSelectedKey(int index) { selectedKey_ = index; }
  ui::CControlUI* GetKeyButton(int index) const;
  ui::CControlUI* GetLightButton(int index) const;
  ui::CControlUI* GetPictureContainer() const { return picture_; }
  // The LED list's copy under the LED lock (for tests and the previews).
  std::vector<LedColour> SnapshotLeds() const;
  std::vector<documents::LedEffect> SnapshotEffects() const;
  std::mutex& LedLock() const { return ledLock_; }
  std::mutex& EffectLock() const { return effectLock_; }
  std::uint8_t KeyLevel(int led) const;
  void SetKeyLevel(int led, std::uint8_t level);
  const std::array<std::uint8_t, 23>& Band() const { return band_; }
  std::unordered_map<int, int>& KeyMatrixMap() { return keyMatrixMap_; }
  std::unordered_map<int, int>& KeyLedMap() { return keyLedMap_; }
  const std::unordered_map<int, int>& KeyLedMapExtra() const { return keyLedMapExtra_; }
  // The last LED stream buffer built by PushLedFrame.
  const std::array<std::uint8_t, kLedStreamBytes>& LastLedStream() const { return stream_; }

  // --- file locations ---
  // <shipped data>/DefaultData/<model>.Json; empty when the model name is unusable.
  std::string GetDefaultProfilePath() const;
  // <shipped data>/DefaultData/
  std::string GetDefaultDataFolder() const;
  // <XDG data>/TORVA QX-418W Device/<model>/, each level created when missing; empty
  // when the model name is unusable or the folder cannot be created.
  std::string GetUserDataFolder() const;
  // Points `profile` at <user data folder>/<profile base name>.Json (started from the
  // shipped default) and loads it. False when the folder or the name is unusable.
  bool OpenModelProfile(documents::CBasicProfiledata& profile) const;
  // The user's macro library ("macro.config" in the user data folder; null when there
  // is none). The mouse pad keeps its names in a library of another name. UI thread.
  const Json::Value& MacroLibrary(std::string_view fileName = "macro.config") const;
  // The number of macros in the user's macro library; 0 without a readable library.
  int ReadMacroCount() const;
  // The names of the library's macros in order; nullopt without a readable library.
  std::optional<std::vector<std::string>>
  ReadMacroNames(std::string_view fileName = "macro.config") const;

  // The preview engine's phase counter: with `up` the result is v+s, or 0 when that
  // is not below n; otherwise v−s when that (8-bit) is below n, else n−s.
  static std::uint8_t StepTriangle(bool up, std::uint8_t n, std::uint8_t v, std::uint8_t s);

  // Sends a window message to the main window (synchronously) when it has one.
  bool SendToMainWindow(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam);

protected:
  // Runs the refresh hook, if any (the end of a page's RefreshPanels).
  void RunRefreshPanelsHook() {
    if (refreshHook_) {
      refreshHook_();
    }
  }
  // Arms the selector item's timer 1002 (OnDeviceSyncRequest) after `ms`; a request
  // that arrives while one waits moves it. Nothing without a selector item in a window.
  void RequestDeviceSync(std::uint32_t ms);
  // Called for notifications from controls inside the page; pages dispatch here.
  virtual void OnPageNotify(ui::TNotifyUI& /*msg*/) {}
  // True when `control` is this page or lies inside it.
  bool Contains(const ui::CControlUI* control) const;
  // Binds the "key_"/"light_" buttons among the direct children of `container`.
  void BindPictureButtons(ui::CControlUI* container);
  // Paints every bound light button white (the bound state).
  static void PaintWhite(ui::CControlUI* button);
  ui::CControlUI* FindInPage(std::string_view name) const;
  // Sends LED stream bytes with command 0x12 unless the stream is pausing after a
  // failed send; a failure starts a pause of kStreamBackOff. True when sent.
  // The frame is handed to the stream worker; a newer frame replaces one that still
  // waits. A failed send is seen by the next call, which then starts the pause.
  bool SendLedStream(const std::uint8_t* data, std::size_t bytes);
  // The stream buffer PushLedFrame builds (UI thread).
  std::array<std::uint8_t, kLedStreamBytes>& LedStreamBuffer() { return stream_; }
  // Ends a frame built in LedStreamBuffer(): notes whether it differs from the last one
  // (LedFrameChanged) and, with `send`, streams its first `bytes` bytes (a frame the
  // device already shows again only after kStreamRefresh, and after a failed send not
  // before kStreamBackOff).
  void FinishLedFrame(std::size_t bytes, bool send);
  // Writes the macro memory: the image of `macros` (library numbers in the order of
  // the compact numbers the key table uses) is built on the UI thread and posted as one
  // command group. `guard` runs first on the worker; false ends the group before any
  // command (the wireless guard). The device's macro memory size is checked against the
  // information block read at connection (when it was read) and again on the worker.
  // Returns the number of events too many (> 0, nothing posted), or 0.
  int PostMacroImageWrite(const std::vector<int>& macros, std::string_view jobName,
                          std::function<bool(link::CDeviceChannel&)> guard,
                          std::function<void(int)> done);
  ILightingPanel* LightingPanel();
  // The clock of the page's window (the real clock before it has one). Any thread may
  // ask: the lighting thread times frames by it while the window may be tearing its
  // control tree down.
  const platform::Clock* PageClock() const { return pageClock_.load(); }
  void SetPictureContainer(ui::CControlUI* picture) { picture_ = picture; }
  DeviceInfo& MutableDeviceInfo() { return deviceInfo_; }
  documents::LightInfo& MutableLightInfo() { return lightInfo_; }
  // The LED list itself; hold LedLock() while touching it.
  std::vector<LedColour>& Leds() { return leds_; }
  std::vector<documents::LedEffect>& Effects() { return effects_; }

  std::vector<ui::CControlUI*> keyButtons_;
  std::vector<ui::CControlUI*> lightButtons_;

private:
  // Worker thread: asks the UI thread for DeliverDeviceJobs.
  void WakeForJobs();
  // Any thread: the LEDs changed.
  void NotifyLedChange();

  link::CDeviceChannel channel_;
  // Declared after the channel, so they stop before it goes.
  CDeviceWorker deviceWorker_;
  CDeviceWorker streamWorker_;
  std::function<void()> ledChangeHook_;
  std::atomic<bool> ledChangePending_{false};
  // Jobs posted and delivered since the page was last idle (UI thread).
  int jobsPosted_ = 0;
  int jobsDelivered_ = 0;
  // Where WakeForJobs posts, fixed on the UI thread at each post.
  std::mutex wakeLock_;
  ui::CMessageLoop* wakeLoop_ = nullptr;
  ui::WindowHandle wakeWindow_ = ui::kNoWindow;
  // When the stream worker's last send failed, by the page clock (0: it did not).
  std::shared_ptr<std::atomic<platform::Clock::Duration::rep>> streamFailedAt_ =
      std::make_shared<std::atomic<platform::Clock::Duration::rep>>(0);
  DeviceInfo deviceInfo_;
  DeviceCatalogEntry record_;
  std::string pageLayout_;
  std::string profileBaseName_;
  std::string configBaseName_;
  std::string modelFolder_;
  std::string secondaryPath_;
  std::string groupMark_; // appended to the option groups inside the page
  friend class DeviceJobBatch;
  std::vector<DeviceJob>* batch_ = nullptr; // the open batch's jobs (UI thread)
  std::uint16_t secondaryKind_ = 0;
  // One listener per lane; they only post to the message loop, never touch the page.
  std::array<std::unique_ptr<CDeviceSyncWorker>, kSyncLaneCount> syncWorkers_;
  bool multiDevice_ = false;
  ui::WindowHandle mainWindow_ = ui::kNoWindow;
  ui::CControlUI* picture_ = nullptr;
  ui::CControlUI* selectorItem_ = nullptr;
  IDevicePowerIndicator* powerIndicator_ = nullptr;
  ui::CControlUI* lightingPanel_ = nullptr;
  ui::CTabLayoutUI* functionTabs_ = nullptr;
  ui::CTabLayoutUI* keyFunctionTabs_ = nullptr;
  ui::CPaintManagerUI* notifierManager_ = nullptr;
  mutable documents::CJsonFileCache macroLibrary_;

  int deviceType_ = 0;
  int deviceSubType_ = 0;
  int keyCount_ = 0;
  int ledCount_ = 0;
  int catalogIndex_ = 0;
  int powerReporting_ = 0;
  int logoLed_ = -1;
  int functionSwitch_ = 1;
  std::optional<ui::UiRect> normalPadding_; // the function area's own padding
  int selectedKey_ = -1;
  int currentKey_ = -1;
  int lightListIndex_ = 0;
  std::atomic<bool> wireless_{false};
  std::atomic<bool> hostLighting_{false};
  std::function<void()> refreshHook_;
  bool windowActive_ = false;
  std::atomic<bool> pictureShown_{true};
  std::atomic<const platform::Clock*> pageClock_;

  std::unordered_map<int, int> keyMatrixMap_;
  std::unordered_map<int, int> keyLedMap_;
  std::unordered_map<int, int> keyLedMapExtra_;

  mutable std::mutex ledLock_;
  mutable std::mutex effectLock_;
  std::vector<LedColour> leds_;
  std::vector<documents::LedEffect> effects_;
  documents::LightInfo lightInfo_;
  std::array<int, 3> lightColours_{};

  std::array<std::uint8_t, kNoLedIndex> keyLevels_{};
  std::array<std::uint8_t, 23> band_{};

  std::array<std::uint8_t, kLedStreamBytes> stream_{};
  std::array<std::uint8_t, kLedStreamBytes> lastFrame_{};
  bool framePushed_ = false;
  bool frameChanged_ = false;
  bool streamSent_ = false;
  platform::Clock::TimePoint lastStreamAt_{};
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  bool streamBackingOff_ = false;
  platform::Clock::TimePoint streamRetryAt_{};
};

} // namespace quorvex::devices
