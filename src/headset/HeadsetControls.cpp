/*
 * Maps the three headset class names to factories through one table. CreateHeadsetControl walks
 * the table, comparing names without regard to ASCII case, and builds the first match.
 * RegisterHeadsetControls hands every entry to the skin's control factory.
 */
#include "headset/HeadsetControls.h"

#include "documents/TextHelpers.h"
#include "headset/CMagicControlUI.h"
#include "headset/CQuorvexHS6533Device.h"
#include "headset/CVoice6533ControlUI.h"
#include "ui/ControlFactory.h"

#include <array>
#include <functional>

namespace quorvex::headset {
namespace {

struct HeadsetClass {
  std::string_view name;
  std::unique_ptr<ui::CControlUI> (*make)();
};

// One instantiation per class gives a plain function pointer, which both the constexpr table and
// the factory can hold.
template <class T> std::unique_ptr<ui::CControlUI> Make() {
  return std::make_unique<T>();
}

constexpr std::array<HeadsetClass, 3> kClasses = {{
    {"QuorvexHS6533Device", &Make<CQuorvexHS6533Device>},
    {"Voice6533Control", &Make<CVoice6533ControlUI>},
    {"MagicControl", &Make<CMagicControlUI>},
}};

} // namespace

std::unique_ptr<ui::CControlUI> CreateHeadsetControl(std::string_view className) {
  for (const HeadsetClass& c : kClasses) {
    if (documents::EqualsNoCaseAscii(className, c.name)) {
      return c.make();
    }
  }
  // Unknown names give null.
  return nullptr;
}

void RegisterHeadsetControls(ui::CControlFactory& factory) {
  for (const HeadsetClass& c : kClasses) {
    factory.RegisterControl(std::string(c.name), c.make);
  }
}

} // namespace quorvex::headset
