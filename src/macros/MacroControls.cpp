/*
 * Registers factory functions that build a new, separately owned macro editor panel or macro
 * action list each time a skin names "MacroControl" or "MacroActionList".
 */
#include "macros/MacroControls.h"

#include "macros/CMacroActionListUI.h"
#include "macros/CMacroControlUI.h"
#include "ui/ControlFactory.h"

#include <memory>

namespace quorvex::macros {

void RegisterMacroControls(ui::CControlFactory& factory) {
  factory.RegisterControl("MacroControl", [] { return std::make_unique<CMacroControlUI>(); });
  factory.RegisterControl("MacroActionList", [] { return std::make_unique<CMacroActionListUI>(); });
}

} // namespace quorvex::macros
