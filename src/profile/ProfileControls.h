#pragma once

// Registers this layer's control classes (the profile selector, "DeviceProfile") with a
// control factory. Whatever builds a device page skin registers them along with the
// panels' (panels/PanelControls.h).

namespace quorvex::ui {
class CControlFactory;
}

namespace quorvex::profile {

void RegisterProfileControls(ui::CControlFactory& factory);

} // namespace quorvex::profile
