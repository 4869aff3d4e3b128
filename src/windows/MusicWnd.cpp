/*
 * Runs the audio light style window. A MusicWnd edits its own copy of the style record. InitWindow
 * sets the slider ranges and fills the name edits, the tab selection and the levels from that
 * copy, and Notify writes each edit back into it. ShowMusicWindow brings an already open window
 * forward instead of opening a second one. Otherwise it creates the window, applies the DPI,
 * centres it and runs it modally, and it returns the edited copy only if the window closed with
 * kMusicConfirmed.
 */
#include "windows/MusicWnd.h"

#include "platform/DebugOutput.h"
#include "ui/DesktopServices.h"
#include "ui/Edit.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/ResourceManager.h"
#include "windows/CAboutWnd.h"
#include "windows/CMsgWnd.h"
#include "windows/WindowButtons.h"

#include <algorithm>
#include <array>

namespace quorvex::windows {
namespace {

constexpr std::uint32_t kStylePopup = 0x80000000u;
// The only timer HandleCustomMessage claims; it is killed the first time it fires.
constexpr ui::WParam kRedrawTimer = 1;
// The position of a name here is its index into a style's levels array, so ShowLevels and Notify
// both map slider to colour by this order.
constexpr std::array<std::string_view, 3> kSliders = {"audio_r_slider", "audio_g_slider",
                                                      "audio_b_slider"};
// Tabs and edits end in a digit 1 to 4; IndexAfter and Indexed convert between that digit and the
// style index 0 to 3.
constexpr std::string_view kTabPrefix = "audio_select_tab";
constexpr std::string_view kEditPrefix = "audio_edit_name";
// Used when the language file has no text for a default name.
constexpr std::array<std::string_view, 4> kChineseNames = {"第一组", "第二组", "第三组", "第四组"};

// The style index 0 to 3 of "<prefix>1" to "<prefix>4", or -1.
int IndexAfter(std::string_view name, std::string_view prefix) {
  // Exactly one character may follow the prefix, so "audio_select_tab10" is rejected here.
  if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) {
    return -1;
  }
  const char digit = name.back();
  // '3' gives 2; '0' or '5' gives -1.
  return digit >= '1' && digit <= '4' ? digit - '1' : -1;
}

std::string Indexed(std::string_view prefix, int style) {
  // Inverse of IndexAfter: style 2 appends '3'.
  return std::string(prefix) + static_cast<char>('1' + style);
}

} // namespace

MusicWnd::MusicWnd(headset::AudioStyleRecord record) : record_(std::move(record)) {
  // Style is clamped so that it can index names and levels; a stored 7 becomes 3.
  record_.style = static_cast<std::uint8_t>(std::min<int>(record_.style, 3));
}

MusicWnd::~MusicWnd() {
  // Closed only clears the one-open slot if it still points at this window, so calling it here and
  // in OnDestroyed is harmless.
  DestroyNow();
  Closed();
}

void MusicWnd::OnDestroyed() {
  // Unregisters as soon as the platform window goes, so ShowMusicWindow can open a new window
  // before this object is destroyed.
  Closed();
  WindowImplBase::OnDestroyed();
}

std::string MusicWnd::DefaultName(int style) const {
  // Style 0 looks up "audio_style_default_name1".
  const std::string key = "audio_style_default_name" + std::to_string(style + 1);
  if (const ui::CPaintManagerUI* pm = GetPaintManager()) {
    if (const std::string* text = pm->GetResources().FindText(key)) {
      return *text;
    }
  }
  return std::string(kChineseNames[static_cast<std::size_t>(std::clamp(style, 0, 3))]);
}

void MusicWnd::InitWindow() {
  Opened(this);
  for (const std::string_view name : kSliders) {
    // Controls that are missing from the skin, or are not progress controls, are skipped.
    if (auto* slider = dynamic_cast<ui::CProgressUI*>(FindControl(name))) {
      slider->SetMinValue(0);
      slider->SetMaxValue(headset::kAudioStyleLevelMax);
    }
  }
  ShowRecord();
}

void MusicWnd::ShowRecord() {
  for (int k = 0; k < headset::kAudioStyleCount; ++k) {
    if (ui::CControlUI* edit = FindControl(Indexed(kEditPrefix, k))) {
      edit->SetText(record_.names[static_cast<std::size_t>(k)]);
    }
    if (auto* option = dynamic_cast<ui::COptionUI*>(FindControl(Indexed(kTabPrefix, k)))) {
      // Only the tab of the record's current style is selected; the others are cleared.
      option->Selected(k == record_.style, false);
    }
  }
  ShowLevels();
}

void MusicWnd::ShowLevels() {
  // Shows the levels of the current style only, so this is called again whenever the style
  // changes.
  const auto& levels = record_.levels[record_.style];
  for (std::size_t c = 0; c < kSliders.size(); ++c) {
    if (auto* slider = dynamic_cast<ui::CProgressUI*>(FindControl(kSliders[c]))) {
      slider->SetValue(levels[c]);
    }
  }
}

bool MusicWnd::SetDpi(int dpi) {
  const bool accepted = ui::CPaintManagerUI::IsAcceptedDPI(dpi);
  if (!accepted) {
    platform::DebugOutput("SET_WND DPI SET ERROR");
    // An unaccepted DPI is still applied, as 96; the return value tells the caller whether its own
    // value was used.
    dpi = 96;
  }
  if (ui::CPaintManagerUI* pm = GetPaintManager()) {
    pm->SetDPI(dpi);
    pm->ResetDPIAssets();
    ResizeClient(pm->Scale(kMusicWndWidth), pm->Scale(kMusicWndHeight));
  }
  return accepted;
}

void MusicWnd::ShowZoomed(bool zoomed) {
  if (ui::CControlUI* max = FindControl("maxbtn")) {
    max->SetVisible(!zoomed);
  }
  if (ui::CControlUI* restore = FindControl("restorebtn")) {
    restore->SetVisible(zoomed);
  }
}

void MusicWnd::Notify(ui::TNotifyUI& msg) {
  // Notifications with no sender are ignored.
  if (msg.sender == nullptr) {
    return;
  }
  const std::string& name = msg.sender->GetName();
  if (msg.type == ui::notify::kSelectChanged) {
    const int style = IndexAfter(name, kTabPrefix);
    auto* option = dynamic_cast<ui::COptionUI*>(msg.sender);
    // A tab change also notifies the tab that lost selection; only the newly selected tab changes
    // the style.
    if (style >= 0 && option != nullptr && option->IsSelected()) {
      record_.style = static_cast<std::uint8_t>(style);
      ShowLevels();
    }
    return;
  }
  if (msg.type == ui::notify::kValueChanged) {
    const auto it = std::find(kSliders.begin(), kSliders.end(), name);
    auto* slider = dynamic_cast<ui::CProgressUI*>(msg.sender);
    if (it != kSliders.end() && slider != nullptr) {
      // The value is clamped before narrowing to uint8, so a slider out of range cannot wrap.
      const int value = std::clamp(slider->GetValue(), 0, headset::kAudioStyleLevelMax);
      record_.levels[record_.style][static_cast<std::size_t>(it - kSliders.begin())] =
          static_cast<std::uint8_t>(value);
    }
    return;
  }
  // Names are committed on focus loss; an emptied name becomes the default and is written back
  // into the edit.
  if (msg.type == ui::notify::kKillFocus) {
    const int style = IndexAfter(name, kEditPrefix);
    if (style >= 0) {
      std::string text = msg.sender->GetText();
      if (text.empty()) {
        text = DefaultName(style);
        msg.sender->SetText(text);
      }
      record_.names[static_cast<std::size_t>(style)] = std::move(text);
    }
    return;
  }
  if (msg.type != ui::notify::kClick) {
    return;
  }
  if (name == "okbtn") {
    Close(kMusicConfirmed);
    return;
  }
  const CaptionButton button = CaptionButtonOf(name);
  if (button == CaptionButton::kClose) {
    Close(kMusicCancelled);
  } else if (const std::optional<bool> zoomed = RunShowCommand(button, GetHWND())) {
    ShowZoomed(*zoomed);
  }
}

ui::LResult MusicWnd::HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                          bool& handled) {
  handled = false;
  switch (msg) {
  case kMsgLanguageChanged:
    if (ui::CPaintManagerUI* pm = GetPaintManager()) {
      pm->InvalidateAll();
    }
    handled = true;
    break;
  case ui::kMsgTimer:
    // Other timer ids stay unhandled for the base class.
    if (wParam == kRedrawTimer) {
      KillTimer(static_cast<std::uint32_t>(kRedrawTimer));
      handled = true;
    }
    break;
  case kMsgDpiChanged:
    handled = true;
    FollowDpiChange(
        wParam, lParam, [this](int dpi) { SetDpi(dpi); },
        [this](const ui::UiRect& rect) { MoveWindow(rect); });
    break;
  case ui::kMsgSize:
    // Size messages keep the maximise and restore buttons in step when the state changes outside
    // the caption buttons.
    if (wParam == kSizeMaximized || wParam == kSizeRestored) {
      ShowZoomed(wParam == kSizeMaximized);
    }
    break;
  default:
    break;
  }
  return 0;
}

MusicWndResult ShowMusicWindow(const ui::UiContext& context, ui::WindowHandle parent,
                               const headset::AudioStyleRecord& record, int dpi) {
  // Code -1 with the record as given is returned whenever no window is shown.
  MusicWndResult result{-1, record};
  if (MusicWnd* open = MusicWnd::Current()) {
    if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
      desktop->BringToFront(open->GetHWND());
    } else {
      open->ShowWindow(true);
    }
    return result;
  }
  // The window lives on the stack: ShowModal returns after it closes, and the destructor runs when
  // this function returns.
  MusicWnd window(record);
  if (window.Create(context, parent, "MusicWnd", kStylePopup, ui::kStyleToolWindow) ==
      ui::kNoWindow) {
    platform::DebugOutput("MUSIC_WND could not be created");
    return result;
  }
  // The DPI is set before centring, so the window is centred at its scaled size.
  window.SetDpi(dpi);
  window.CenterWindow();
  result.code = window.ShowModal();
  if (result.code == kMusicConfirmed) {
    result.record = window.GetRecord();
  }
  return result;
}

} // namespace quorvex::windows
