/*
 * Runs the about window. ShowAboutWindow creates it, scales it to the requested DPI and runs it
 * modally. OneOpen's Opened and Closed record the single instance, so a second call brings the
 * open window forward instead of building another. Caption clicks close, maximise or restore the
 * window. Size and language messages keep the max/restore buttons and the version label current.
 */
#include "windows/CAboutWnd.h"

#include "platform/DebugOutput.h"
#include "ui/DesktopServices.h"
#include "windows/WindowButtons.h"

namespace quorvex::windows {
namespace {

constexpr int kAboutWidth = 800;
constexpr int kAboutHeight = 572;
constexpr std::uint32_t kStylePopup = 0x80000000u;
// A timer the window may be given to redraw once; it is not a repeating job.
constexpr ui::WParam kRedrawTimer = 1;

} // namespace

CAboutWnd::CAboutWnd(std::string version) : version_(std::move(version)) {}

CAboutWnd::~CAboutWnd() {
  // Closed runs both here and in OnDestroyed, so the instance record is cleared whether the object
  // or the native window goes first.
  DestroyNow();
  Closed();
}

void CAboutWnd::InitWindow() {
  Opened(this);
  FillTexts();
}

void CAboutWnd::OnDestroyed() {
  Closed();
  WindowImplBase::OnDestroyed();
}

void CAboutWnd::FillTexts() {
  ui::CControlUI* probe = FindControl("text_test");
  ui::CControlUI* label = FindControl("software_ver_label");
  if (probe == nullptr || label == nullptr) {
    return;
  }
  // The label gets the probe's text as read back after setting the key, followed by the version.
  // Both controls must exist, or nothing changes.
  probe->SetText("software_rev_text");
  label->SetText(probe->GetText() + version_);
}

void CAboutWnd::ShowZoomed(bool zoomed) {
  if (ui::CControlUI* max = FindControl("maxbtn")) {
    max->SetVisible(!zoomed);
  }
  if (ui::CControlUI* restore = FindControl("restorebtn")) {
    restore->SetVisible(zoomed);
  }
}

void CAboutWnd::Notify(ui::TNotifyUI& msg) {
  if (msg.type != ui::notify::kClick || msg.sender == nullptr) {
    return;
  }
  const CaptionButton button = CaptionButtonOf(msg.sender->GetName());
  if (button == CaptionButton::kClose) {
    Close(0);
  } else if (const std::optional<bool> zoomed = RunShowCommand(button, GetHWND())) {
    ShowZoomed(*zoomed); // "menubtn" and "homepage_btn" have no action
  }
}

ui::LResult CAboutWnd::HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam,
                                           bool& handled) {
  handled = false;
  switch (msg) {
  case kMsgLanguageChanged:
    FillTexts();
    if (ui::CPaintManagerUI* pm = GetPaintManager()) {
      pm->InvalidateAll();
    }
    handled = true;
    break;
  case ui::kMsgTimer:
    // Only the redraw timer is consumed and stopped; other timers stay unhandled.
    if (wParam == kRedrawTimer) {
      KillTimer(static_cast<std::uint32_t>(kRedrawTimer));
      handled = true;
    }
    break;
  case ui::kMsgSize:
    // Other size reports leave the buttons as they are. handled stays false, so normal handling
    // still runs.
    if (wParam == kSizeMaximized || wParam == kSizeRestored) {
      ShowZoomed(wParam == kSizeMaximized);
    }
    break;
  default:
    break;
  }
  return 0;
}

int ShowAboutWindow(const ui::UiContext& context, ui::WindowHandle parent, std::string_view version,
                    int dpi) {
  if (CAboutWnd* open = CAboutWnd::Current()) {
    if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
      desktop->BringToFront(open->GetHWND());
    } else {
      open->ShowWindow(true);
    }
    return -1;
  }
  // The window object lives in this stack frame. ShowModal returns only after the window closes,
  // so the object outlives the modal loop.
  CAboutWnd about{std::string(version)};
  if (about.Create(context, parent, "  ", kStylePopup, ui::kStyleToolWindow) == ui::kNoWindow) {
    platform::DebugOutput("ABOUT_WND could not be created");
    return -1;
  }
  ui::CPaintManagerUI* pm = about.GetPaintManager();
  if (!ui::CPaintManagerUI::IsAcceptedDPI(dpi)) {
    platform::DebugOutput("ABOUT_WND DPI SET ERROR");
    // A refused DPI falls back to 96, and the size is still scaled from it.
    dpi = 96;
  }
  pm->SetDPI(dpi);
  about.ResizeClient(pm->Scale(kAboutWidth), pm->Scale(kAboutHeight));
  about.CenterWindow();
  return about.ShowModal();
}

} // namespace quorvex::windows
