#pragma once

// CMainWnd: the application's only top-level window and its controller.
//
// It hosts the device selector ("device_select_layout") and one device page per device
// family ("device_switch"), routes every notification of its controls, receives the
// messages of the detection worker (3090 arrival, 3091 removal), of the pages and of
// cooperating programs, owns the tray icon and its menu, fits itself to the screen and
// applies the display language. Workers reach it only through window messages.
//
// UI thread only.

#include "app/AppMessages.h"
#include "app/DeviceCatalog.h"
#include "app/DeviceDetector.h"
#include "app/LanguageSettings.h"
#include "app/WorkerTable.h"
#include "documents/Records.h"
#include "platform/PeerLink.h"
#include "ui/InputCapture.h"
#include "ui/WindowImplBase.h"
#include "windows/CSkinFrame.h"
#include "windows/SkinChange.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvex::devices {
class CQuorvexUSBDevice;
class CQuorvexKeyboardDevice;
} // namespace quorvex::devices
namespace quorvex::lighting {
class CLightingWorker;
}
namespace quorvex::panels {
class CDeviceOptionUI;
class CMpDevicePowerUI;
} // namespace quorvex::panels
namespace quorvex::ui {
class CMenuWnd;
}
namespace quorvex::headset {
class IAudioBackend;
}

namespace quorvex::app {

class AudioLighting;

// Device families, in the order of the device-type table.
enum class Family { kMouse = 0, kKeyboard = 1, kMousePad = 2, kHeadset = 3 };
inline constexpr int kFamilyCount = 4;
// The family of a catalogue kind (1 and 9 keyboard, 2 and 6 mouse, 3 pad, 7 headset).
std::optional<Family> FamilyOfKind(std::uint16_t kind);
// The model folder and default-profile name of a family ("QX418W_Keyboard", ...).
std::string_view ModelNameOf(Family family);

struct MainWndOptions {
  // The shipped "DefaultData/" folder (with the trailing slash).
  std::string defaultDataFolder;
  // The user's settings file (display language).
  std::string settingsPath;
  // Number of the instance message (posted by the detector after its first pass).
  std::uint32_t instanceMessage = 0;
  // Messages to cooperating programs; null: none are sent.
  platform::IPeerLink* peers = nullptr;
  // The version the about window shows instead of the identity table's (tests).
  std::string version;
  // Tests may run the window without the detection worker.
  bool startDetector = true;
  // Where the slot table comes from instead of the detector (tests).
  std::function<std::vector<DeviceCatalogEntry>()> slotSource;
  // The system that holds the headset's sound settings; null: none (the headset page
  // then works on its profile's values).
  std::shared_ptr<headset::IAudioBackend> audioBackend;
};

// The audio layer and its thread, shared by the headset pages (MainWndHeadset.cpp).
struct HeadsetAudioHost;

// Where the tray menu opens and how it is aligned, from the monitor, its work area
// (the task bar is what lies between them) and the cursor.
struct MenuPlacement {
  ui::UiPoint point;
  std::uint32_t align = 0;
};
MenuPlacement PlaceTrayMenu(const ui::UiRect& monitor, const ui::UiRect& workArea,
                            ui::UiPoint cursor);

// The window DPI for a monitor of that full size: 144 above 1500 x 960, else 96.
int DpiForMonitor(const ui::UiRect& monitor);

// The main window's working size in skin units (pixels at 96 DPI); the DPI fit scales
// it. The skins lay the window and the device pages out for this size.
inline constexpr ui::UiSize kMainWindowSize{1000, 640};

// A window of `size` centred on a work area; one larger than the area keeps its top-left
// corner on it, so that the title bar stays within reach.
ui::UiRect PlaceOnWorkArea(ui::UiSize size, const ui::UiRect& work);

// Where a window goes on a screen that calls for another DPI: its size scaled from
// `oldDpi` to `newDpi`, its top-left corner kept unless that would leave some of it
// outside `work` (the new screen's work area).
ui::UiRect RectForDpi(const ui::UiRect& window, int oldDpi, int newDpi, const ui::UiRect& work);

class CMainWnd : public ui::WindowImplBase, public windows::SkinChangeReceiver {
public:
  explicit CMainWnd(MainWndOptions options);
  ~CMainWnd() override;

  std::string_view GetWindowClassName() const override { return "MainWnd"; }
  std::string GetSkinFile() override { return "XML_MAIN"; }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  ui::LResult HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                  bool& handled) override;
  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view className) override;

  // --- operations other parts call ---
  // Brings the window to the front (after an arrival and on the instance message).
  void PresentWindow();
  // Closes the secondary windows and hides the window; the tray icon stays.
  void HideToTray();
  // Shows or hides a selector item; with `select` also selects its page and power tab.
  void ShowItem(panels::CDeviceOptionUI* item, bool show, bool select);
  // Takes an item out of view as on a device removal, selecting the next shown one.
  void RemoveItemFromView(panels::CDeviceOptionUI* item);
  // The page of the selected, shown item, or null.
  devices::CQuorvexUSBDevice* CurrentPage() const;
  const std::vector<devices::CQuorvexUSBDevice*>& Pages(Family family) const;
  const std::vector<panels::CDeviceOptionUI*>& Items() const { return items_; }
  // Hands the light-control value to every page.
  void SetLightControlForPages(int on);
  void SetWindowActiveForPages(bool on);
  void SetBusyState(bool busy, bool includeSelector);
  std::vector<FirmwareIdentityEntry> BuildUpdateList() const;
  // Fits the window to the DPI its monitor calls for.
  void FitDpi();
  void ApplyLanguage(int index);
  // -1 the previous shown item, +1 the next one; nothing at either end.
  void StepSelector(int direction);
  // Closes the settings, about, colour picker and audio-style windows when open.
  void CloseSecondaryWindows();
  // The settings window, centred on the main window or beside its right edge.
  void OpenSettings(bool centred);
  // A background the skin frame chose.
  int Receive(windows::SkinChangedParam param) override;
  // A data block of the audio capture program (kind 1 levels, kind 2 bands).
  void OnCaptureData(std::uint32_t kind, std::span<const std::uint8_t> data);

  // The profile issue hooks its switch here (timer 1055 fires 400 ms after the last
  // choice in "device_profile_combo").
  std::function<void(devices::CQuorvexUSBDevice*)> onProfileSwitch;

  // --- state ---
  int GetLightControl() const { return lightControl_; }
  bool IsActive() const { return active_; }
  bool IsBusy() const { return busy_; }
  int GetLanguageIndex() const { return languageIndex_; }
  int GetWindowDpi() const { return windowDpi_; }
  ui::UiSize GetRecordedScreenSize() const { return screenSize_; }
  std::vector<DeviceCatalogEntry> SlotTable() const;
  CDeviceDetector* Detector() const { return detector_.get(); }
  // Tests: the slot table the arrival handlers read instead of the detector's.
  void SetSlotSourceForTest(std::function<std::vector<DeviceCatalogEntry>()> source) {
    options_.slotSource = std::move(source);
  }
  ui::CMenuWnd* TrayMenu() const { return trayMenu_.get(); }
  ui::CMenuWnd* MacroMenu() const { return macroMenu_.get(); }
  bool IsRecordingMacro() const { return recordingPage_ != nullptr; }
  // The preview worker of a keyboard or mouse page; null for other pages.
  lighting::CLightingWorker* LightingWorkerOf(const devices::CQuorvexUSBDevice* page) const;

private:
  void OnWindowInit();
  void OnClick(ui::TNotifyUI& msg);
  void OnSelectChanged(ui::TNotifyUI& msg);
  void OnTimer(std::uint32_t id);
  void OnMenuCommand(const std::string& name);
  void OnTrayIcon(ui::LParam mouse);
  // At the cursor as the tray icon's menu, or under `anchor` (the title bar's menu
  // button where the desktop has no notification area).
  void OpenTrayMenu(const ui::CControlUI* anchor = nullptr);
  void OnDeviceArrived(std::size_t slot);
  void OnDeviceRemoved(std::size_t slot);
  void OnItemOnline(ui::WParam index, ui::LParam online);
  void OnLightRequest(ui::WParam wParam, ui::LParam lParam);
  void OnPowerBroadcast(ui::WParam event);
  // kMsgDpiChanged: `suggested` is the platform's rectangle for the new DPI, or null.
  void OnDpiChanged(int dpi, const ui::UiRect* suggested);
  // The work area of the monitor the window is on.
  ui::UiRect MonitorWorkArea() const;
  void ToggleLightControl();
  void SetLightControlText();
  void SendDeviceReport();
  void ShowAbout();
  void Shutdown();
  // Sync listeners (MainWndSync.cpp): a device event code to its page; every listener
  // stops before the window goes.
  void OnDeviceSyncCode(ui::WParam index, ui::LParam packed);
  void StopSyncWorkers();

  // Pages and the selector.
  devices::CQuorvexUSBDevice* CreatePage(Family family, int catalogRow);
  devices::CQuorvexUSBDevice* PageOfEntry(const DeviceCatalogEntry& entry) const;
  bool PageExists(const std::vector<DeviceCatalogEntry>& slots, std::size_t slot) const;
  bool PartnerPresent(const std::vector<DeviceCatalogEntry>& slots, std::size_t slot) const;
  void FamilyArrival(const std::vector<DeviceCatalogEntry>& slots, std::size_t slot);
  void SwitchTransport(const std::vector<DeviceCatalogEntry>& slots, std::size_t slot);
  void AwaitReceiverLink(devices::CQuorvexUSBDevice* page, int triesLeft);
  void RunLinkChecks();
  // Every font of the window in `face`, sizes and styles kept.
  void ReplaceFonts(std::string_view face);
  void UpdateDeviceWorkBar();
  // Key assignment (MainWndKeys.cpp).
  void ConnectKeyPanel(devices::CQuorvexUSBDevice* page);
  void OnKeyPictureClick(int key);
  void StoreKeyRecord(devices::CQuorvexUSBDevice* page, const documents::KeyRecord& record);
  bool SaveKeysToDevice(devices::CQuorvexUSBDevice* page);
  // Each key picture's tooltip names the key and what it does now; a key that does
  // something else than its own function is marked. The panel gets the macro names.
  void RefreshKeyTips(devices::CQuorvexUSBDevice* page);
  // "default_btn": after confirmation the page in front takes its model's default
  // profile and writes its key table and settings block.
  void OnRestoreDefaults();
  // The page's macro image and key table to the device. False when the macros do not
  // fit (the user was told by how much) and nothing was written.
  bool WriteMacrosAndKeys(devices::CQuorvexUSBDevice* page);
  // The current language's text of a key (the key itself without one).
  std::string TextOf(std::string_view key) const;
  // Profiles (MainWndProfiles.cpp): the page's selector loads its list and names the
  // profile the page loads; the selector's commands; the switch after a choice.
  void ConnectProfile(devices::CQuorvexUSBDevice* page);
  // True when `name` is one of the profile commands (buttons and menu items).
  bool OnProfileCommand(const std::string& name);
  void OpenProfileMenu(const ui::CControlUI* anchor);
  void SwitchProfile(devices::CQuorvexUSBDevice* page);
  void RenameProfile();
  void ResetProfile();
  void OnFunctionTab(const std::string& name);
  // Performance controls (MainWndPerformance.cpp): true when the notification was one
  // of theirs; the refresh sets them from the page's profile.
  bool OnPerformanceNotify(ui::TNotifyUI& msg);
  void RefreshPerformance(devices::CQuorvexUSBDevice* page);
  void ShowRepeatDelay(devices::CQuorvexUSBDevice* page, int option);
  // Macros (MainWndMacros.cpp): each page's editor opens its library; the editor's
  // buttons that reach beyond it, recordings through the window's input capture, and
  // the action menu of a row.
  void ConnectMacroEditor(devices::CQuorvexUSBDevice* page);
  // True when the notification was one of the editor's that the window handles.
  bool OnMacroNotify(ui::TNotifyUI& msg);
  // True when `name` is an item of the action menu.
  bool OnMacroMenuCommand(const std::string& name);
  void StartMacroRecording(int mode, int hookMode);
  void StopMacroRecording();
  bool OnRecordingInput(const ui::CapturedInput& input);
  void DeleteSelectedMacro();
  // The key panel and the key tooltips follow the library's names.
  void MacroNamesChanged(devices::CQuorvexUSBDevice* page);
  // Recoil patterns (MainWndRecoil.cpp); true when `name` is one of its buttons.
  void ConnectRecoilPanel(devices::CQuorvexUSBDevice* page);
  bool OnRecoilCommand(const std::string& name);
  // Lighting (MainWndLighting.cpp): each keyboard and mouse page's lighting panel and
  // preview worker; the panel's changes; the custom colour buttons; same-mode lighting.
  void ConnectLightPanel(devices::CQuorvexUSBDevice* page);
  // The panel shows the page's mode lists and LightInfo; the preview starts (the device
  // is ready) or follows the page.
  void RefreshLightPanel(devices::CQuorvexUSBDevice* page);
  // True when the notification came from the current page's lighting panel.
  bool OnLightingNotify(ui::TNotifyUI& msg);
  // SetLightInfo, SaveProfile, ApplyProfile and the settings block write.
  void StoreLightInfo(devices::CQuorvexUSBDevice* page, const documents::LightInfo& info);
  void FillCustomColours(devices::CQuorvexKeyboardDevice* keyboard, bool bright);
  // The preview takes the page's LEDs as its frame (custom colours painted by hand).
  void SeedLightingPreview(devices::CQuorvexUSBDevice* page);
  void ApplySameModeToPages();
  // The previews run only while the window shows them (the pages' window-active flag).
  void UpdateLightingPreviews();
  // The selector shows `shown` devices: same-mode button and synchronised flags.
  void UpdateLightingSelector(int shown);
  void StopLighting();
  // Game events: the current page shows mode `mode` for a while (kind 0 remembers the
  // mode to return to; kinds 1 and 2 do not; others change nothing); timer 1066 then
  // brings back the remembered mode.
  void OnGameEvent(ui::WParam kind, ui::LParam mode);
  void OnGameEventEnd();
  void AttachWaitingSecondaries(const std::vector<DeviceCatalogEntry>& slots);
  // Headset pages (MainWndHeadset.cpp): each gets the process-wide audio layer and its
  // sound tabs; the sound panels' actions go to the page in front when it is a headset
  // page (true when the notification was one of theirs); the headset's collection
  // carries its device-side requests while it is connected.
  void ConnectHeadset(devices::CQuorvexUSBDevice* page);
  bool OnHeadsetNotify(ui::TNotifyUI& msg);
  void HeadsetArrived(const std::vector<DeviceCatalogEntry>& slots, std::size_t slot);
  void HeadsetRemoved(devices::CQuorvexUSBDevice* page);
  void StopHeadsetAudio();
  panels::CDeviceOptionUI* ItemOfPage(const devices::CQuorvexUSBDevice* page) const;
  // The page that listens on the secondary collection in `slot`.
  devices::CQuorvexUSBDevice* PageOfSecondary(const std::vector<DeviceCatalogEntry>& slots,
                                              std::size_t slot) const;
  panels::CDeviceOptionUI* SelectedItem() const;
  int ShownCount() const;
  std::vector<devices::CQuorvexUSBDevice*> AllPages() const;

  MainWndOptions options_;
  CSettingsStore settings_;
  std::unique_ptr<CDeviceDetector> detector_;
  CWorkerTable workers_;
  std::unique_ptr<ui::CMenuWnd> trayMenu_;
  std::unique_ptr<ui::CMenuWnd> profileMenu_;
  std::unique_ptr<ui::CMenuWnd> macroMenu_;
  windows::CSkinFrame skinFrame_;
  // Audio-reactive lighting (MainWndAudio.cpp): styles, levels, the capture program.
  std::unique_ptr<AudioLighting> audio_;
  // Audio-lighting controls and the capture program following music lighting.
  bool OnAudioNotify(ui::TNotifyUI& msg);
  void UpdateAudioCapture();
  // The music styles' names and the selected one in every keyboard's lighting panel.
  void ShowAudioStyles();
  // The recording in progress: its page, the hook mode its input goes to, whether Alt
  // is held (keys then arrive as system keys).
  devices::CQuorvexUSBDevice* recordingPage_ = nullptr;
  int hookMode_ = 0;
  bool altHeld_ = false;
  bool editing_ = false;
  // A key release held back while recording (see kTimerRecordedRelease).
  struct HeldRelease {
    std::uint16_t evdevCode = 0;
    std::uint64_t timestamp = 0;
    std::uint32_t time = 0; // on the editor's clock, when it arrived
  };
  std::optional<HeldRelease> heldRelease_;
  // Hands a captured key to the editor that records.
  void RecordKey(std::uint16_t evdevCode, bool down, std::uint32_t time);
  void FlushHeldRelease();
  std::array<std::vector<devices::CQuorvexUSBDevice*>, kFamilyCount> pages_;
  std::vector<panels::CDeviceOptionUI*> items_;
  std::vector<panels::CMpDevicePowerUI*> powerIndicators_;

  std::uint32_t msgSettingsRelay_ = 0;
  std::uint32_t msgLightAnnounce_ = 0;
  std::uint32_t msgLightRequest_ = 0;
  std::uint32_t msgDeviceReport_ = 0;
  std::array<std::uint32_t, 4> msgGame_{};

  int lightControl_ = 1;
  bool active_ = true;
  bool windowActive_ = false;
  bool busy_ = false;
  int languageIndex_ = -1;
  int windowDpi_ = 96;
  bool displayChanged_ = false;
  bool trayShown_ = false;
  bool shutDown_ = false;
  ui::UiSize screenSize_;
  // Receiver link checks in progress after a switch to the receiver.
  struct LinkCheck {
    devices::CQuorvexUSBDevice* page;
    std::weak_ptr<const bool> alive;
    int triesLeft;
  };
  std::vector<LinkCheck> linkChecks_;
  std::unique_ptr<HeadsetAudioHost> headsetAudio_;
  // The lighting previews and synchronised lighting (MainWndLighting.cpp).
  struct LightingState;
  std::shared_ptr<LightingState> lighting_;
};

} // namespace quorvex::app
