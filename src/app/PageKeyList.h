#pragma once

// The key list of a keyboard or mouse page, and a way to store it back into the page's
// profile document. For the main window's key and macro handlers.

#include "documents/Records.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::devices {
class CQuorvexUSBDevice;
}

namespace quorvex::app {

struct PageKeyList {
  std::vector<documents::KeyRecord> keys;
  std::function<void(std::vector<documents::KeyRecord>)> store;
};

// Nullopt for pages without a key list.
std::optional<PageKeyList> KeyListOf(devices::CQuorvexUSBDevice* page);

} // namespace quorvex::app
