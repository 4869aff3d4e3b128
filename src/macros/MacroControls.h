#pragma once

// Registers the macro editor's controls with a control factory, so skins can place
// them by class name ("MacroControl", "MacroActionList").

namespace quorvex::ui {
class CControlFactory;
}

namespace quorvex::macros {

void RegisterMacroControls(ui::CControlFactory& factory);

} // namespace quorvex::macros
