// The main window's part in lighting: each keyboard, mouse, mouse pad and headset page's
// lighting panel and its preview worker (the headset runs its own), the panel's changes (each: read
// the control, take the page's LightInfo, change one field, SetLightInfo, SaveProfile,
// ApplyProfile, then the settings block as a device job), the keyboard's custom colour buttons, and
// the same-mode operation with the synchronisation thread.

#include "app/MainWnd.h"

#include "devices/CQuorvexKeyboardDevice.h"
#include "devices/CQuorvexMouseDevice.h"
#include "devices/CQuorvexMousePadDevice.h"
#include "documents/CBasicProfiledata.h"
#include "headset/CQuorvexHS6533Device.h"
#include "lighting/CLightingSyncWorker.h"
#include "lighting/CLightingWorker.h"
#include "lighting/PageLightTarget.h"
#include "lighting/SharedLighting.h"
#include "panels/CLightControlUI.h"
#include "platform/DebugOutput.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "windows/CColorSelectWnd.h"

#include <charconv>
#include <functional>

namespace quorvex::app {

// Created on the first lighting page and kept in lighting_. It owns one preview per connected
// page, the shared lighting state, and the one synchronisation worker that all previews' targets
// are added to.
struct CMainWnd::LightingState {
  struct Preview {
    // The page the preview belongs to. Of looks a preview up by this pointer.
    devices::CQuorvexUSBDevice* page = nullptr;
    std::unique_ptr<lighting::CPageLightTarget> target;
    // Null for a page that runs its lighting worker itself (the headset, whose lights
    // are streamed frame by frame): it only takes part in the same-mode operation.
    std::unique_ptr<lighting::CLightingWorker> worker;

    // Does nothing for a preview without a worker, so callers may kick any preview.
    void Kick() const {
      if (worker) {
        worker->Kick();
      }
    }
  };
  std::vector<std::unique_ptr<Preview>> previews;
  lighting::CSharedLighting shared;
  std::unique_ptr<lighting::CLightingSyncWorker> sync;

  // Linear search that returns the first preview of the page, or null if the page was never
  // connected.
  Preview* Of(const devices::CQuorvexUSBDevice* page) const {
    for (const auto& p : previews) {
      if (p->page == page) {
        return p.get();
      }
    }
    return nullptr;
  }
  // Includes every preview's target, also those without a worker, so the headset takes part in the
  // same-mode and selector updates.
  std::vector<lighting::ISharedLightTarget*> Targets() const {
    std::vector<lighting::ISharedLightTarget*> targets;
    for (const auto& p : previews) {
      targets.push_back(p->target.get());
    }
    return targets;
  }
};

namespace {

// Null for a null page, a page without "LightControlItem", or a control of another type.
panels::CLightControlUI* LightPanelOf(devices::CQuorvexUSBDevice* page) {
  return page == nullptr ? nullptr
                         : dynamic_cast<panels::CLightControlUI*>(
                               ui::CPaintManagerUI::FindSubControlByName(page, "LightControlItem"));
}

// Walks up the parent chain. The container itself counts as inside.
bool Inside(const ui::CControlUI* control, const ui::CControlUI* container) {
  for (const ui::CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    if (c == container) {
      return true;
    }
  }
  return false;
}

// The swatch number of "color_option_<n>", or nothing.
std::optional<int> SwatchOf(std::string_view name) {
  constexpr std::string_view kPrefix = "color_option_";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) {
    return std::nullopt;
  }
  int n = 0;
  const char* first = name.data() + kPrefix.size();
  const char* last = name.data() + name.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last || n < 0 || n >= panels::kLightSwatches) {
    return std::nullopt;
  }
  return n;
}

// The effect sequence of the page's mode (the preview plays it in modes without a step of
// their own): the pad keeps its own copy, the other pages read their profile's.
void LoadPreviewSequence(devices::CQuorvexUSBDevice* page, lighting::CLightingWorker& worker) {
  // A non-pad page without a profile document keeps its previous sequence.
  if (auto* pad = dynamic_cast<devices::CQuorvexMousePadDevice*>(page)) {
    worker.LoadSequence(pad->GetEffectSequence());
  } else if (documents::CBasicProfiledata* profile = page->ProfileDocument()) {
    worker.LoadSequence(profile->ReadEffectSequence());
  }
}

// Bits 16-23 become red, bits 8-15 green and bits 0-7 blue; alpha is dropped. For example,
// 0xFF102030 gives red 0x10, green 0x20 and blue 0x30.
void SetColour(documents::LightInfo& info, ui::Argb colour) {
  info.red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
  info.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
  info.blue = static_cast<std::uint8_t>(colour & 0xFF);
}

} // namespace

// A page needs a lighting panel and either a lighting family or the headset type; otherwise
// nothing is connected. The sync worker is created and started only with the first connected page.
void CMainWnd::ConnectLightPanel(devices::CQuorvexUSBDevice* page) {
  panels::CLightControlUI* panel = LightPanelOf(page);
  const std::optional<lighting::LightFamily> family = lighting::FamilyOfType(page->GetDeviceType());
  auto* headset = dynamic_cast<headset::CQuorvexHS6533Device*>(page);
  if (panel == nullptr || (!family && headset == nullptr)) {
    return;
  }
  if (!lighting_) {
    lighting_ = std::make_shared<LightingState>();
    lighting_->sync =
        std::make_unique<lighting::CLightingSyncWorker>(lighting_->shared, GetLoop()->GetClock());
    lighting_->sync->SetFrameGap(lighting::kPreviewFrameGap);
    lighting_->sync->Start();
  }
  panel->SetDeviceType(page->GetDeviceType());
  auto preview = std::make_unique<LightingState::Preview>();
  preview->page = page;
  preview->target = std::make_unique<lighting::CPageLightTarget>(*page);
  // A worker exists only when the device type has a family. A non-headset page reaches this point
  // only with a family, so the hooks below always have a worker.
  if (family) {
    preview->worker = std::make_unique<lighting::CLightingWorker>(
        *preview->target, *family, page->GetLedCount(), GetLoop()->GetClock());
    preview->worker->SetFrameGap(lighting::kPreviewFrameGap);
  }
  preview->target->SetShown(page->IsWindowActive());
  // The target calls this with a LightInfo. The panel is looked up again because it may be gone;
  // if found it shows the values, which are then stored like a panel change.
  preview->target->SetApplyHandler([this, page](const documents::LightInfo& info) {
    if (panels::CLightControlUI* shown = LightPanelOf(page)) {
      shown->SetLightInfo(info);
    }
    StoreLightInfo(page, info);
  });
  // Taken before the preview is moved into the vector. The worker is owned through the preview's
  // unique_ptr, so this pointer stays valid after the move.
  lighting::CLightingWorker* worker = preview->worker.get();
  lighting_->sync->AddTarget(preview->target.get());
  lighting_->previews.push_back(std::move(preview));
  if (headset != nullptr) {
    headset->SetRefreshPanelsHook([this, page] { RefreshLightPanel(page); });
    return;
  }

  if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
    // Every restart restarts the mode. Only the custom mode also switches the keyboard to its
    // custom colours and seeds the worker with them.
    keyboard->SetPreviewRestartHook([keyboard, worker](int mode) {
      worker->RestartMode();
      if (mode == devices::kKeyboardModeCustom) {
        // The custom group's colours are the frame the custom mode shows.
        keyboard->EnterCustomColourMode();
        worker->SeedFrame(keyboard->SnapshotLeds());
      }
    });
    keyboard->SetLightingSelectionHook([panel] { return panel->HasCustomGroupSelection(); });
    keyboard->SetRippleHook([worker](int led) { worker->StartRipple(led); });
  } else if (auto* pad = dynamic_cast<devices::CQuorvexMousePadDevice*>(page)) {
    // The pad has no other panel: its refresh is the lighting panel's.
    pad->SetRefreshPanelsHook([this, page] { RefreshLightPanel(page); });
    // Effects and sequence are reloaded on every call. The mode restarts only when it has changed.
    pad->SetPreviewHook([pad, worker](bool modeChanged) {
      worker->LoadEffects(pad->SnapshotEffects());
      worker->LoadSequence(pad->GetEffectSequence());
      if (modeChanged) {
        worker->RestartMode();
      }
    });
  }
}

// Does nothing until ConnectLightPanel has made a preview for the page. The same-mode button is
// shown only when more than one page is shown.
void CMainWnd::RefreshLightPanel(devices::CQuorvexUSBDevice* page) {
  panels::CLightControlUI* panel = LightPanelOf(page);
  LightingState::Preview* preview = lighting_ ? lighting_->Of(page) : nullptr;
  if (panel == nullptr || preview == nullptr) {
    return;
  }
  if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
    panel->SetModeList(keyboard->GetModeNames(), keyboard->GetModeVisible(), 4, 4);
    panel->SetZoneNames(keyboard->GetAreaModeNames());
    panel->SetCustomNames(keyboard->GetCustomModeNames());
    ShowAudioStyles();
  } else if (auto* mouse = dynamic_cast<devices::CQuorvexMouseDevice*>(page)) {
    panel->SetModeList(mouse->GetModeLists().names, mouse->GetModeLists().visible, 4, 4);
  } else if (auto* pad = dynamic_cast<devices::CQuorvexMousePadDevice*>(page)) {
    panel->SetModeList(pad->GetModeLists().names, pad->GetModeLists().visible, 4, 4);
  } else if (auto* headset = dynamic_cast<headset::CQuorvexHS6533Device*>(page)) {
    panel->SetModeList(headset->GetModeLists().names, headset->GetModeLists().visible, 4, 4);
  }
  const documents::LightInfo& info = page->GetLightInfoRecord();
  panel->SetLightInfo(info);
  panel->SetCustomGroup(info.customGroup);
  panel->ShowSameModeButton(ShownCount() > 1);
  const std::array<int, 3> colours = page->GetLightColours(0);
  panel->SetLightColours(colours[0], colours[1], colours[2]);

  // The device is ready (the first read ends here): the preview starts, or follows.
  preview->target->Publish();
  // The headset has no preview worker: after Publish there is nothing more to feed.
  if (!preview->worker) {
    return;
  }
  LoadPreviewSequence(page, *preview->worker);
  preview->worker->LoadEffects(page->SnapshotEffects());
  // The worker starts only once, and only while the channel is open. In every other case it is
  // kicked instead.
  if (page->IsChannelOpen() && !preview->worker->IsRunning()) {
    preview->worker->Start();
  } else {
    preview->worker->Kick();
  }
}

// modeChanged is read before SetLightInfo, because afterwards the record already equals info. The
// order is: store the words, save the profile, apply it, then send the settings with the screen
// size.
void CMainWnd::StoreLightInfo(devices::CQuorvexUSBDevice* page, const documents::LightInfo& info) {
  const bool modeChanged = page->GetLightInfoRecord().selectItem != info.selectItem;
  const std::array<std::uint32_t, 4> words = devices::LightInfoWords(info);
  page->SetLightInfo(words[0], words[1], words[2], words[3]);
  page->SaveProfile();
  page->ApplyProfile();
  page->WriteSettings(0, 0, 1, screenSize_.cx, screenSize_.cy);
  if (LightingState::Preview* preview = lighting_ ? lighting_->Of(page) : nullptr) {
    preview->target->Publish();
    if (modeChanged && preview->worker) {
      LoadPreviewSequence(page, *preview->worker); // each mode has its own sequence
    }
    preview->Kick();
  }
}

// Only senders inside the front page's own light panel are handled; everything else returns false
// for other handlers. The page is not null here, because a light panel was found for it.
bool CMainWnd::OnLightingNotify(ui::TNotifyUI& msg) {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  panels::CLightControlUI* panel = LightPanelOf(page);
  if (panel == nullptr || msg.sender == nullptr || !Inside(msg.sender, panel)) {
    return false;
  }
  const std::string& name = msg.sender->GetName();
  const std::string_view type = msg.type;
  const bool keyboard = page->GetDeviceType() == devices::kTypeKeyboard;

  // One field of the page's LightInfo changes; the rest of the sequence is common.
  const auto change = [&](const std::function<void(documents::LightInfo&)>& edit) {
    if (lighting::ControlClearsSync(name)) {
      page->GetChannel().setLightingSync(false);
    }
    documents::LightInfo info = devices::LightInfoOfWords(page->GetLightInfo());
    edit(info);
    StoreLightInfo(page, info);
    return true;
  };

  if (type == ui::notify::kItemSelect) {
    // A negative mode is taken as handled without any change. The mode table is applied to the
    // panel before the change is stored.
    if (name == "light_combo_modeSelect") {
      const int mode = panel->GetSelectedMode();
      if (mode < 0) {
        return true;
      }
      panel->ApplyModeTable(mode);
      return change([mode](documents::LightInfo& info) {
        info.selectItem = static_cast<std::uint8_t>(mode);
      });
    }
    // On a page other than a keyboard, or with no zone selected, the zone combo falls through to
    // the final return true and changes nothing.
    if (name == "light_combo_ZZCCmodeSelect" && keyboard && panel->GetZoneMode() >= 0) {
      const int zone = panel->GetZoneMode();
      return change([zone](documents::LightInfo& info) {
        info.zzccLedMode = static_cast<std::uint8_t>(zone);
      });
    }
    if (name == "light_combo_custommodeSelect" && keyboard && panel->GetCustomGroup() >= 0) {
      const int group = panel->GetCustomGroup();
      return change([group](documents::LightInfo& info) {
        info.customGroup = static_cast<std::uint8_t>(group);
      });
    }
    return true;
  }
  if (type == ui::notify::kValueChanged) {
    if (name == "deng_light_slider") {
      const int value = panel->GetBrightness();
      return change(
          [value](documents::LightInfo& info) { info.light = static_cast<std::uint8_t>(value); });
    }
    if (name == "deng_speed_slider") {
      const int value = panel->GetSpeed();
      return change(
          [value](documents::LightInfo& info) { info.speed = static_cast<std::uint8_t>(value); });
    }
    return true;
  }
  if (type == ui::notify::kSelectChanged) {
    const auto* option = dynamic_cast<const ui::COptionUI*>(msg.sender);
    // Both direction checks share one handler. Only the newly selected one acts, so the
    // deselection of the other changes nothing.
    if ((name == "deng_FXL_check" || name == "deng_FXR_check") && option != nullptr &&
        option->IsSelected()) {
      const int fx = panel->GetDirection();
      return change([fx](documents::LightInfo& info) { info.fx = static_cast<std::uint8_t>(fx); });
    }
    // Acts on both selection and deselection, taking the state from the panel.
    if (name == "deng_7color_check") {
      const int multi = panel->GetMultiColor();
      return change([multi](documents::LightInfo& info) {
        info.multiColor = static_cast<std::uint8_t>(multi);
      });
    }
    return true;
  }
  // Only text change, focus loss and Return are handled. Other notifications from these edits
  // count as handled and do nothing.
  if (name == "deng_edit_R" || name == "deng_edit_G" || name == "deng_edit_B") {
    if (type != ui::notify::kTextChanged && type != ui::notify::kKillFocus &&
        type != ui::notify::kReturn) {
      return true;
    }
    const std::string text = msg.sender->GetRawText();
    const int value = panels::ColourComponentOf(text);
    const bool done = type != ui::notify::kTextChanged;
    // A value above the range shows its clamp at once; an emptied edit shows 0 once the
    // user has finished with it, so that it can be typed into meanwhile.
    if (text != std::to_string(value) && (!text.empty() || done)) {
      msg.sender->SetText(std::to_string(value));
    }
    // The last letter of "deng_edit_R", "deng_edit_G" or "deng_edit_B" picks the component to set.
    const char component = name.back();
    change([value, component](documents::LightInfo& info) {
      const auto v = static_cast<std::uint8_t>(value);
      (component == 'R' ? info.red : component == 'G' ? info.green : info.blue) = v;
      // Typing a component turns the colour cycle off, and the check box is cleared to match.
      info.multiColor = 0;
    });
    panel->SetMultiColorCheck(false);
    const documents::LightInfo& now = page->GetLightInfoRecord();
    // The edit's text is kept before ShowColour and put back after it, so that half-typed text
    // such as an emptied edit survives.
    const std::string shown = msg.sender->GetRawText();
    panel->ShowColour(now.red, now.green, now.blue);
    msg.sender->SetText(shown); // the edit being typed in keeps what the user sees
    return true;
  }
  if (type == ui::notify::kColorChanged && name == "deng_Color_Pallet") {
    // The palette sends the chosen colour in wParam, and SetColour takes its RGB bytes.
    const auto colour = static_cast<ui::Argb>(msg.wParam);
    change([colour](documents::LightInfo& info) { SetColour(info, colour); });
    const documents::LightInfo& now = page->GetLightInfoRecord();
    panel->ShowColour(now.red, now.green, now.blue);
    return true;
  }
  if (type != ui::notify::kClick) {
    return false;
  }
  if (name == "deng_colordp_btn") {
    // The colour button opens the colour picker; seven colours mean the colour cycle.
    const documents::LightInfo& before = page->GetLightInfoRecord();
    windows::ColorSelectRequest request;
    request.initialColor = 0xFF000000u | (static_cast<ui::Argb>(before.red) << 16) |
                           (static_cast<ui::Argb>(before.green) << 8) | before.blue;
    request.dpi = windowDpi_;
    request.allowSevenColor = true;
    const windows::ColorSelectResult chosen =
        windows::ShowColorSelect(GetContext(), GetHWND(), std::move(request));
    // The picker ran its own loop: the page may have gone meanwhile.
    if (!chosen.confirmed() || CurrentPage() != page || LightPanelOf(page) != panel) {
      return true;
    }
    // Choosing the seven-colour entry sets the colour cycle on; any single colour sets it off.
    change([&chosen](documents::LightInfo& info) {
      SetColour(info, chosen.color);
      info.multiColor = chosen.sevenColor ? 1 : 0;
    });
    const documents::LightInfo& now = page->GetLightInfoRecord();
    panel->ShowColour(now.red, now.green, now.blue);
    panel->SetMultiColorCheck(now.multiColor != 0);
    return true;
  }
  if (const std::optional<int> swatch = SwatchOf(name)) {
    const ui::Argb colour = panel->GetSwatchColor(*swatch);
    change([colour](documents::LightInfo& info) { SetColour(info, colour); });
    const documents::LightInfo& now = page->GetLightInfoRecord();
    panel->ShowColour(now.red, now.green, now.blue);
    return true;
  }
  // On pages other than a keyboard, these buttons count as handled and do nothing.
  if (name == "custom_bright_color_btn" || name == "custom_off_color_btn") {
    if (auto* board = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
      FillCustomColours(board, name == "custom_bright_color_btn");
    }
    return true;
  }
  if (name == "deng_same_mode") {
    ApplySameModeToPages();
    return true;
  }
  return false;
}

// Every one of the kKeyboardKeys LEDs keeps its alpha byte and gets the LightInfo colour, or 0
// when bright is false. Here red goes to the low byte and blue to bits 16-23, the reverse of
// SetColour: red 0x12, green 0x34 and blue 0x56 give 0x563412. The last argument is 1 for bright
// and 0 for off.
void CMainWnd::FillCustomColours(devices::CQuorvexKeyboardDevice* keyboard, bool bright) {
  const documents::LightInfo& info = keyboard->GetLightInfoRecord();
  for (int led = 0; led < devices::kKeyboardKeys; ++led) {
    const std::uint32_t alpha = keyboard->GetLedColour(led).first & 0xFF000000u;
    const std::uint32_t rgb = bright ? static_cast<std::uint32_t>(info.red) |
                                           (static_cast<std::uint32_t>(info.green) << 8) |
                                           (static_cast<std::uint32_t>(info.blue) << 16)
                                     : 0;
    keyboard->SetLedColour(led, rgb | alpha, bright ? 1 : 0);
  }
  // Only the custom mode sends the key mask.
  if (info.selectItem == devices::kKeyboardModeCustom) {
    // The key mask follows the painted keys; the keyboard builds and sends it.
    keyboard->SendCustomKeyMask();
  }
  panels::CLightControlUI* panel = LightPanelOf(keyboard);
  // The colours reach the profile only while the panel has a custom group selected. Otherwise they
  // stay in the keyboard only.
  if (panel != nullptr && panel->HasCustomGroupSelection()) {
    keyboard->Profile().WriteLightColours(keyboard->SnapshotLeds(), info.customGroup);
    keyboard->SaveProfile();
  }
  if (LightingState::Preview* preview = lighting_ ? lighting_->Of(keyboard) : nullptr;
      preview != nullptr && preview->worker) {
    preview->worker->SeedFrame(keyboard->SnapshotLeds());
  }
}

// Does nothing for pages that are not connected or have no worker.
void CMainWnd::SeedLightingPreview(devices::CQuorvexUSBDevice* page) {
  if (LightingState::Preview* preview = lighting_ ? lighting_->Of(page) : nullptr;
      preview != nullptr && preview->worker) {
    preview->worker->SeedFrame(page->SnapshotLeds());
  }
}

// The front page is the source, and every connected target is passed, the source included. The
// sync worker is kicked only when ApplySameMode reports true.
void CMainWnd::ApplySameModeToPages() {
  devices::CQuorvexUSBDevice* source = CurrentPage();
  if (source == nullptr || !lighting_) {
    return;
  }
  const std::vector<lighting::ISharedLightTarget*> targets = lighting_->Targets();
  if (lighting::ApplySameMode(lighting_->shared, source->GetDeviceType(),
                              source->GetLightInfoRecord(), targets)) {
    lighting_->sync->Kick();
  }
}

// A preview is kicked only when its shown state actually changes, so repeated calls cost nothing.
void CMainWnd::UpdateLightingPreviews() {
  // Only the page in front shows its picture; the others paint nothing, and their
  // previews compute nothing (a mode whose frames go to the device keeps running
  // whatever is shown, see PageLightTarget).
  const devices::CQuorvexUSBDevice* front = CurrentPage();
  for (devices::CQuorvexUSBDevice* page : AllPages()) {
    page->SetPictureShown(page->IsWindowActive() && page == front);
  }
  if (!lighting_) {
    return;
  }
  for (const auto& preview : lighting_->previews) {
    const bool shown = preview->page->IsWindowActive() && preview->page == front;
    if (shown != preview->target->IsShown()) {
      preview->target->SetShown(shown);
      preview->Kick();
    }
  }
}

// shown is the number of shown pages. The same-mode button appears only for more than one,
// matching RefreshLightPanel.
void CMainWnd::UpdateLightingSelector(int shown) {
  if (!lighting_) {
    return;
  }
  const std::vector<lighting::ISharedLightTarget*> targets = lighting_->Targets();
  lighting::UpdateSyncAfterSelector(shown, targets);
  for (const auto& preview : lighting_->previews) {
    preview->Kick(); // a page that left synchronised lighting shows its own effect again
    if (panels::CLightControlUI* panel = LightPanelOf(preview->page)) {
      panel->ShowSameModeButton(shown > 1);
    }
  }
}

// The hold timer is set again on every event, even with no page in front or no change. The
// lighting synchronisation is turned off before the changed LightInfo is shown and stored.
void CMainWnd::OnGameEvent(ui::WParam kind, ui::LParam mode) {
  if (devices::CQuorvexUSBDevice* page = CurrentPage()) {
    const std::optional<documents::LightInfo> changed = lighting::ApplyGameEvent(
        page->GetLightInfoRecord(), static_cast<long>(kind), static_cast<long>(mode));
    if (changed) {
      page->GetChannel().setLightingSync(false);
      if (panels::CLightControlUI* panel = LightPanelOf(page)) {
        panel->SetLightInfo(*changed);
      }
      StoreLightInfo(page, *changed);
    }
  }
  SetTimer(kTimerGameLighting, static_cast<std::uint32_t>(lighting::kGameEventHold.count()));
}

// Called when the game event ends. The restored LightInfo is computed from the page's current
// record and goes through the same store sequence as a panel change.
void CMainWnd::OnGameEventEnd() {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  if (page == nullptr) {
    return;
  }
  page->GetChannel().setLightingSync(false);
  const documents::LightInfo restored = lighting::RestoreAfterGameEvent(page->GetLightInfoRecord());
  if (panels::CLightControlUI* panel = LightPanelOf(page)) {
    panel->SetLightInfo(restored);
  }
  StoreLightInfo(page, restored);
}

// All targets are removed before the sync worker stops. Each preview worker is stopped afterwards,
// and a late end is only logged. lighting_ itself stays allocated.
void CMainWnd::StopLighting() {
  if (!lighting_) {
    return;
  }
  if (lighting_->sync) {
    for (const auto& preview : lighting_->previews) {
      lighting_->sync->RemoveTarget(preview->target.get());
    }
    lighting_->sync->Stop();
  }
  for (const auto& preview : lighting_->previews) {
    if (preview->worker && !preview->worker->Stop()) {
      platform::DebugOutput("lighting preview worker ended late");
    }
  }
}

// Null when there is no lighting state, no preview for the page, or a page such as the headset
// that runs without a preview worker.
lighting::CLightingWorker*
CMainWnd::LightingWorkerOf(const devices::CQuorvexUSBDevice* page) const {
  LightingState::Preview* preview = lighting_ ? lighting_->Of(page) : nullptr;
  return preview != nullptr ? preview->worker.get() : nullptr;
}

} // namespace quorvex::app
