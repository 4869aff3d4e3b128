/*
 * Pairs a keyboard or mouse page's key list with a function storing a changed list back into that
 * page; any other page, or null, yields nullopt.
 */
#include "app/PageKeyList.h"

#include "devices/CQuorvexKeyboardDevice.h"
#include "devices/CQuorvexMouseDevice.h"

namespace quorvex::app {

std::optional<PageKeyList> KeyListOf(devices::CQuorvexUSBDevice* page) {
  if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
    // The store function holds the raw page pointer, so it must not outlive the page.
    return PageKeyList{keyboard->GetKeyList(),
                       [keyboard](auto keys) { keyboard->SetKeyList(std::move(keys)); }};
  }
  if (auto* mouse = dynamic_cast<devices::CQuorvexMouseDevice*>(page)) {
    return PageKeyList{mouse->GetKeyList(),
                       [mouse](auto keys) { mouse->SetKeyList(std::move(keys)); }};
  }
  return std::nullopt;
}

} // namespace quorvex::app
