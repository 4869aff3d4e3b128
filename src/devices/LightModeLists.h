#pragma once

// The lighting mode lists of a page: the modes of its family with their visibility and
// device mode codes, the zone modes ("default_light.json" in the shipped data) and the
// user's custom lighting names ("vimor_light.config" in the model's user data folder),
// each the entry at the page's light-list index. The keyboard and mouse pages read them
// through one reader, which keeps both files parsed until they change.
//
// UI thread (one owner).

#include "documents/JsonFileCache.h"

#include <string>
#include <vector>

namespace quorvex::devices {

struct LightModeLists {
  std::vector<std::string> names; // language keys
  std::vector<bool> visible;
  std::vector<int> codes; // device mode code of each mode index
  std::vector<std::string> areaNames;
  std::vector<std::string> customNames;
};

class CLightModeListReader {
public:
  // Updates `lists` from "<defaultFolder>default_light.json" and, with a user folder,
  // "<userFolder>vimor_light.config". A list whose key (or entry) is missing, or a
  // file that cannot be read, leaves that list as it was.
  void Load(const std::string& defaultFolder, const std::string& userFolder, int index,
            LightModeLists& lists);

private:
  documents::CJsonFileCache shipped_;
  documents::CJsonFileCache custom_;
};

} // namespace quorvex::devices
