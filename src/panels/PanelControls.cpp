/*
 * Registers the panel's own control classes with the UI control factory under the names that
 * layouts use for them. Each call stores a creator keyed by that name. The factory later runs the
 * creator to build a new, default-constructed instance, which it gets back as a unique_ptr and so
 * owns. The USB device class is registered the same way as the widgets.
 */
#include "panels/PanelControls.h"

#include "devices/CQuorvexUSBDevice.h"
#include "panels/CAudioRecordUI.h"
#include "panels/CChartViewUI.h"
#include "panels/CCircleProgressUI.h"
#include "panels/CComboEditContainerElementUI.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "panels/CDeviceOptionUI.h"
#include "panels/CHandImgButtonUI.h"
#include "panels/CKeySetControlUI.h"
#include "panels/CLightControlUI.h"
#include "panels/CMpDevicePowerUI.h"
#include "panels/CRedioMacroButtonUI.h"
#include "panels/CSelectPanelUI.h"
#include "panels/CShootControlUI.h"
#include "panels/CWndUI.h"
#include "ui/ControlFactory.h"

#include <memory>

namespace quorvex::panels {
namespace {

// The lambda captures nothing, so the factory can keep it and call it any number of times. Each
// call makes a fresh T.
template <class T> void Register(ui::CControlFactory& factory, const char* name) {
  factory.RegisterControl(name, [] { return std::make_unique<T>(); });
}

} // namespace

void RegisterPanelControls(ui::CControlFactory& factory) {
  Register<CCircleProgressUI>(factory, "CircleProgress");
  Register<CChartViewUI>(factory, "ChartView");
  Register<CWndUI>(factory, "Wnd");
  Register<CSelectPanelUI>(factory, "SelectPanel");
  Register<CDeviceKeyButtonUI>(factory, "DeviceKeyButton");
  Register<CCloudShareListItemUI>(factory, "CloudShareListItem");
  Register<CDeviceOptionUI>(factory, "DeviceOption");
  Register<CMpDevicePowerUI>(factory, "MpDevicePower");
  Register<CComboEditContainerElementUI>(factory, "ComboEditContainerElement");
  Register<CHandImgButtonUI>(factory, "HandImgButton");
  Register<CHandImgSelectButtonUI>(factory, "HandImgSelectButton");
  Register<CRedioMacroButtonUI>(factory, "RedioMacroButton");
  Register<CKeySetControlUI>(factory, "KeySetControl");
  Register<CShootControlUI>(factory, "ShootControl");
  Register<CLightControlUI>(factory, "LightControl");
  Register<CAudioRecordUI>(factory, "AudioRecord");
  Register<devices::CQuorvexUSBDevice>(factory, "QuorvexUSBDevice");
}

} // namespace quorvex::panels
