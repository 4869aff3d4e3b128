/*
 * Fills a LightModeLists from two cached JSON documents. When a user folder is given, the custom
 * file supplies customNames, and the shipped file supplies names, visible, codes and areaNames.
 * Each list comes from the array at `index` under its key. EntryOf turns any missing part into
 * null, and the list it would fill is then kept as it was.
 */
#include "devices/LightModeLists.h"

#include "documents/JsonHelpers.h"

namespace quorvex::devices {
namespace {

// The entry at `index` of the array under `key`; null when any part is missing.
const Json::Value* EntryOf(const Json::Value& document, const char* key, int index) {
  const Json::Value* rows = documents::JsonMember(document, key);
  const Json::Value* entry = rows == nullptr ? nullptr : documents::JsonElement(*rows, index);
  // An entry that exists but is not an array is treated as missing.
  return entry != nullptr && entry->isArray() ? entry : nullptr;
}

void NamesOf(const Json::Value* list, std::vector<std::string>& out) {
  if (list == nullptr) {
    return;
  }
  // Clearing only after the null check is what keeps the old names when the entry is missing.
  out.clear();
  for (const Json::Value& element : *list) {
    out.push_back(documents::JsonToText(documents::JsonMember(element, "LightName")));
  }
}

} // namespace

void CLightModeListReader::Load(const std::string& defaultFolder, const std::string& userFolder,
                                int index, LightModeLists& lists) {
  if (!userFolder.empty()) {
    NamesOf(EntryOf(custom_.Read(userFolder + "vimor_light.config"), "LightInfo", index),
            lists.customNames);
  }
  const Json::Value& modes = shipped_.Read(defaultFolder + "default_light.json");
  if (const Json::Value* list = EntryOf(modes, "DefaultLightName", index)) {
    // The three vectors are rebuilt together, so position i in each describes the same mode.
    lists.names.clear();
    lists.visible.clear();
    lists.codes.clear();
    for (const Json::Value& mode : *list) {
      lists.names.push_back(documents::JsonToText(documents::JsonMember(mode, "LightName")));
      lists.visible.push_back(documents::JsonToBool(documents::JsonMember(mode, "visible")));
      lists.codes.push_back(documents::JsonIntMember(mode, "value"));
    }
  }
  NamesOf(EntryOf(modes, "AreaLightName", index), lists.areaNames);
}

} // namespace quorvex::devices
