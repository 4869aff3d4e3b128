#pragma once

// The caption buttons every small window of the program shares: names compared
// without regard to case, and the show-state commands they stand for.

#include "ui/UiTypes.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quorvex::windows {

enum class CaptionButton { kNone, kClose, kMinimize, kMaximize, kRestore, kMenu };

// Which caption button a control name stands for ("closebtn", "MinBtn", ...).
CaptionButton CaptionButtonOf(std::string_view name);

// Minimises, maximises or restores `window` through the desktop services; nothing
// happens without them (headless) or for the other buttons. For maximise and restore,
// whether the window is now maximised: the state the desktop reports it reached, or
// headless the command taken as done; nothing for the other buttons.
std::optional<bool> RunShowCommand(CaptionButton button, ui::WindowHandle window);

// A window's answer to a DPI change message (wParam low word: the new DPI; lParam: the
// platform's rectangle for it, or 0): an accepted DPI goes to `setDpi`, then the window
// takes the rectangle through `move`.
void FollowDpiChange(ui::WParam wParam, ui::LParam lParam, const std::function<void(int)>& setDpi,
                     const std::function<void(const ui::UiRect&)>& move);

} // namespace quorvex::windows
