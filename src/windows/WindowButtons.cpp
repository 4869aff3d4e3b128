/*
 * Maps caption-button names to CaptionButton values, runs show commands through the desktop
 * services and unpacks DPI-change messages into callbacks.
 */
#include "windows/WindowButtons.h"

#include "documents/TextHelpers.h"
#include "ui/DesktopServices.h"
#include "ui/PaintManager.h"

#include <cctype>

namespace quorvex::windows {

CaptionButton CaptionButtonOf(std::string_view name) {
  struct Entry {
    std::string_view name;
    CaptionButton button;
  };
  // Names are compared ASCII case-insensitively; any name not listed, including an empty one,
  // gives kNone.
  static constexpr Entry kButtons[] = {
      {"closebtn", CaptionButton::kClose},  {"minbtn", CaptionButton::kMinimize},
      {"maxbtn", CaptionButton::kMaximize}, {"restorebtn", CaptionButton::kRestore},
      {"menubtn", CaptionButton::kMenu},
  };
  for (const Entry& e : kButtons) {
    if (documents::EqualsNoCaseAscii(name, e.name)) {
      return e.button;
    }
  }
  return CaptionButton::kNone;
}

std::optional<bool> RunShowCommand(CaptionButton button, ui::WindowHandle window) {
  const bool zoom = button == CaptionButton::kMaximize || button == CaptionButton::kRestore;
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  if (desktop == nullptr) {
    // With no desktop services, maximise reports true and restore false without touching any
    // window.
    return zoom ? std::optional<bool>(button == CaptionButton::kMaximize) : std::nullopt;
  }
  switch (button) {
  case CaptionButton::kMinimize:
    desktop->MinimizeWindow(window);
    break;
  case CaptionButton::kMaximize:
    desktop->MaximizeWindow(window);
    break;
  case CaptionButton::kRestore:
    desktop->RestoreWindow(window);
    break;
  default:
    break;
  }
  // The state is read back after the command, so the caller gets the state the desktop reached.
  return zoom ? std::optional<bool>(desktop->IsMaximized(window)) : std::nullopt;
}

void FollowDpiChange(ui::WParam wParam, ui::LParam lParam, const std::function<void(int)>& setDpi,
                     const std::function<void(const ui::UiRect&)>& move) {
  // Only the low 16 bits hold the DPI; for example, wParam 0x00900090 gives 144.
  const int dpi = static_cast<int>(wParam & 0xFFFFu);
  if (!ui::CPaintManagerUI::IsAcceptedDPI(dpi)) {
    return;
  }
  setDpi(dpi);
  // An lParam of 0 means no rectangle: the DPI is applied but the window is not moved.
  if (lParam != 0) {
    move(*reinterpret_cast<const ui::UiRect*>(lParam));
  }
}

} // namespace quorvex::windows
