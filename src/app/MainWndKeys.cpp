// The main window's part in key assignment: connecting each keyboard and mouse page to
// its key assignment panel, the key picture clicks, and the panel's buttons (store the
// record at the current key, write macros and key table, the busy state).

#include "app/MainWnd.h"
#include "app/PageKeyList.h"

#include "devices/CQuorvexKeyboardDevice.h"
#include "devices/CQuorvexMouseDevice.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "panels/CKeySetControlUI.h"
#include "panels/KeyAssignmentModel.h"
#include "platform/DebugOutput.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "windows/CMsgWnd.h"

#include <cstdio>
#include <functional>
#include <optional>

namespace quorvex::app {
namespace {

// The function switch value of the key tab.
constexpr int kKeyFunction = 2;
// The function switch value under which a click on a keyboard's key picture paints lighting
// instead of selecting the key.
constexpr int kLightingFunction = 1;

// Null when the page has no control named "KeySetControlItem", or when that control is not a key
// panel.
panels::CKeySetControlUI* KeyPanelOf(devices::CQuorvexUSBDevice* page) {
  return dynamic_cast<panels::CKeySetControlUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "KeySetControlItem"));
}

// Only type, p1 and p2 are compared. Any other fields of the assignment do not matter here.
bool SameAssignment(const documents::KeyAssignment& a, const documents::KeyAssignment& b) {
  return a.type == b.type && a.p1 == b.p1 && a.p2 == b.p2;
}

} // namespace

// When ReadMacroNames returns nothing, the panel gets an empty macro list. Pages that are neither
// keyboard nor mouse return before the apply and save handlers are set, and their function switch
// stays unchanged.
void CMainWnd::ConnectKeyPanel(devices::CQuorvexUSBDevice* page) {
  panels::CKeySetControlUI* panel = KeyPanelOf(page);
  if (panel == nullptr) {
    return;
  }
  panel->SetDeviceType(page->GetDeviceType());
  panel->SetMacroNames(page->ReadMacroNames().value_or(std::vector<std::string>{}));
  if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
    // The keyboard passes the record itself, so the key index is ignored.
    keyboard->SetKeySelectHook(
        [panel](int, const documents::KeyRecord& record) { panel->SetKey(record); });
    keyboard->SetRefreshPanelsHook([this, page] {
      RefreshKeyTips(page);
      RefreshPerformance(page);
      RefreshLightPanel(page);
    });
  } else if (auto* mouse = dynamic_cast<devices::CQuorvexMouseDevice*>(page)) {
    mouse->SetPanelsHook([this, page](const devices::MousePanelData&) {
      RefreshKeyTips(page);
      RefreshPerformance(page);
      RefreshLightPanel(page);
    });
    // The mouse passes only an index. It is checked against the mouse's own key list, and indices
    // outside it are ignored.
    mouse->SetKeySelectedHook([panel, mouse](int key) {
      const auto& keys = mouse->GetKeyList();
      if (key >= 0 && static_cast<std::size_t>(key) < keys.size()) {
        panel->SetKey(keys[static_cast<std::size_t>(key)]);
      }
    });
  } else {
    return;
  }
  // The panel's handlers may outlive the page they capture. Once the alive token has expired,
  // apply does nothing and save returns false without touching the page.
  std::weak_ptr<const bool> alive = page->GetAliveToken();
  panel->onApply = [this, page, alive](const documents::KeyRecord& record) {
    if (!alive.expired()) {
      StoreKeyRecord(page, record);
    }
  };
  panel->onSaveToDevice = [this, page, alive] {
    return !alive.expired() && SaveKeysToDevice(page);
  };
  // Until the lighting and profile tabs exist the key tab is the page's function.
  page->SetFunctionSwitch(kKeyFunction);
}

// On a keyboard in the lighting function, a click paints the key and reseeds the preview, and no
// key is selected. In any function other than the key function, the click is ignored.
void CMainWnd::OnKeyPictureClick(int key) {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  if (page == nullptr) {
    return;
  }
  const int function = page->GetFunctionSwitch();
  if (function == kLightingFunction && page->GetDeviceType() == devices::kTypeKeyboard) {
    if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
      keyboard->PaintCustomKey(key);
      SeedLightingPreview(keyboard);
    }
    return;
  }
  if (function != kKeyFunction) {
    return;
  }
  if (page->GetDeviceType() == devices::kTypeMouse) {
    // A mouse always keeps one left button.
    if (const auto list = KeyListOf(page);
        list && key >= 0 && static_cast<std::size_t>(key) < list->keys.size()) {
      documents::KeyAssignment left;
      left.type = 0x10;
      left.p1 = 0x01;
      auto isLeft = [&](const documents::KeyRecord& r) { return SameAssignment(r.current, left); };
      int lefts = 0;
      for (const auto& r : list->keys) {
        lefts += isLeft(r) ? 1 : 0;
      }
      if (isLeft(list->keys[static_cast<std::size_t>(key)]) && lefts <= 1) {
        windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_6", windowDpi_, true, 0);
        return;
      }
    }
  }
  page->SelectKey(key);
}

// Replaces the record at the page's current key. Nothing happens when there is no key list or the
// current key is outside it. After the store, the profile is saved and the tips are refreshed. The
// busy state is then set with (true, false); SaveKeysToDevice later sets it with (false, false).
void CMainWnd::StoreKeyRecord(devices::CQuorvexUSBDevice* page,
                              const documents::KeyRecord& record) {
  auto list = KeyListOf(page);
  const int key = page->GetCurrentKey();
  if (!list || key < 0 || static_cast<std::size_t>(key) >= list->keys.size()) {
    return;
  }
  list->keys[static_cast<std::size_t>(key)] = record;
  // The keys are moved into store and are not read again after this line.
  list->store(std::move(list->keys));
  page->SaveProfile();
  RefreshKeyTips(page);
  SetBusyState(true, false);
}

// Each tooltip is the factory assignment's name, then the "Key_Set" text, then the current
// assignment's name. The macro names are read again on each call and also passed to the panel, so
// macro assignments show current names.
void CMainWnd::RefreshKeyTips(devices::CQuorvexUSBDevice* page) {
  const std::optional<PageKeyList> list = KeyListOf(page);
  if (!list) {
    return;
  }
  const std::vector<std::string> macros =
      page->ReadMacroNames().value_or(std::vector<std::string>{});
  if (panels::CKeySetControlUI* panel = KeyPanelOf(page)) {
    panel->SetMacroNames(macros);
  }
  const auto translate = [this](std::string_view key) { return TextOf(key); };
  const std::string joiner = TextOf("Key_Set");
  for (std::size_t k = 0; k < list->keys.size(); ++k) {
    // Keys without a button control are skipped.
    ui::CControlUI* button = page->GetKeyButton(static_cast<int>(k));
    if (button == nullptr) {
      continue;
    }
    const documents::KeyRecord& record = list->keys[k];
    const std::string own = panels::AssignmentName(record.factory, translate, macros);
    const std::string now = panels::AssignmentName(record.current, translate, macros);
    button->SetToolTip(own + joiner + now);
    if (auto* key = dynamic_cast<panels::CDeviceKeyButtonUI*>(button)) {
      // The changed mark compares the two names, not the assignments themselves.
      key->SetChangedMark(now != own);
    }
  }
}

// Anything other than a confirmed answer, or having no page in front, leaves the page unchanged.
void CMainWnd::OnRestoreDefaults() {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  if (page == nullptr ||
      windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_22", windowDpi_, true,
                           windows::kButtonsConfirmCancel) != windows::kMessageConfirmed) {
    return;
  }
  // The dialog ran its own loop: the page may have gone meanwhile.
  if (CurrentPage() != page) {
    return;
  }
  // The default profile is loaded first, so the key and settings writes that follow send the
  // defaults. The settings carry the screen size.
  page->LoadDefaultProfile();
  page->WriteKeys(0);
  page->WriteSettings(0, 0, 1, screenSize_.cx, screenSize_.cy);
}

// Without a resource manager, the key itself is returned as the text.
std::string CMainWnd::TextOf(std::string_view key) const {
  const ui::CResourceManager* resources = GetContext().resources;
  return resources != nullptr ? resources->TextOf(key) : std::string(key);
}

// WriteMacros' result decides the path. A positive count shows message_text_16 with that count,
// writes no keys and returns false. -1 shows message_text_7 but still writes the keys and returns
// true. Any other value just writes the keys. For a count of 3 and the text "... %d ...", only the
// first "%d" becomes "3". A text without "%d" gets " 3" appended.
bool CMainWnd::WriteMacrosAndKeys(devices::CQuorvexUSBDevice* page) {
  const int tooMany = page->WriteMacros(page->GetUsedMacros());
  if (tooMany > 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", tooMany);
    // The language text carries the number where the message asks for it.
    std::string shown = TextOf("message_text_16");
    if (const auto at = shown.find("%d"); at != std::string::npos) {
      shown.replace(at, 2, text);
    } else {
      shown += " " + std::string(text);
    }
    windows::ShowMessage(GetContext(), GetHWND(), "", shown, windowDpi_, false, 0);
    return false;
  }
  if (tooMany == -1) {
    windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_7", windowDpi_, true, 0);
  }
  page->WriteKeys(0);
  return true;
}

// The profile is saved and the busy state cleared only after the macros and keys were written.
bool CMainWnd::SaveKeysToDevice(devices::CQuorvexUSBDevice* page) {
  if (!WriteMacrosAndKeys(page)) {
    return false;
  }
  page->SaveProfile();
  SetBusyState(false, false);
  return true;
}

} // namespace quorvex::app
