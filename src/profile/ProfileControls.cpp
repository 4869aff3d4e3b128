/*
 * Registers a factory that builds CDeviceProfileUI under "DeviceProfile", the name its GetClass
 * returns.
 */
#include "profile/ProfileControls.h"

#include "profile/CDeviceProfileUI.h"
#include "ui/ControlFactory.h"

#include <memory>

namespace quorvex::profile {

void RegisterProfileControls(ui::CControlFactory& factory) {
  factory.RegisterControl("DeviceProfile", [] { return std::make_unique<CDeviceProfileUI>(); });
}

} // namespace quorvex::profile
