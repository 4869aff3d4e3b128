#pragma once

// The headset's control classes for the skin builder: the page "QuorvexHS6533Device",
// the sound panel "Voice6533Control" and the voice changer panel "MagicControl".

#include <memory>
#include <string_view>

namespace quorvex::ui {
class CControlFactory;
class CControlUI;
} // namespace quorvex::ui

namespace quorvex::headset {

// The control of a headset class name (compared without regard to case), or null.
std::unique_ptr<ui::CControlUI> CreateHeadsetControl(std::string_view className);
void RegisterHeadsetControls(ui::CControlFactory& factory);

} // namespace quorvex::headset
