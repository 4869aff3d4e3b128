#pragma once

// Keys bound to macros (assignment types 0x70 and 0x71, parameter 1 = the macro's
// position in the library) after a macro is deleted: every key list of the model, the
// active profile's and every stored profile's, must follow the library's new numbering.
//
// UI thread.

#include "documents/Records.h"

#include <string>
#include <vector>

namespace quorvex::documents {
class CBasicProfiledata;
}

namespace quorvex::macros {

// True when the key's current assignment runs a macro.
bool IsMacroKey(const documents::KeyRecord& key);

// True when some key of `keys` runs macro `number`.
bool UsesMacro(const std::vector<documents::KeyRecord>& keys, int number);

// Rewrites `keys` for the deletion of macro `deleted`: a key on that macro gets its
// default assignment back (all six bytes of the default), a key on a later macro moves
// down by one. Other keys stay as they are. True when any key changed.
bool RenumberMacroKeys(std::vector<documents::KeyRecord>& keys, int deleted);

enum class ProfileRewrite {
  kUnchanged, // no key of the profile was on macro `deleted` or a later one (or no file)
  kRewritten, // the profile file now holds the renumbered keys
  kFailed,    // the file could not be written; it holds what it held before
};

// RenumberMacroKeys on the key list of one stored profile, through `document`'s staged
// entry (its device index and default profile apply; its current entry is untouched).
// A path that names no file is left alone, not created.
ProfileRewrite RenumberMacroKeysInProfile(documents::CBasicProfiledata& document,
                                          const std::string& profilePath, int deleted);

} // namespace quorvex::macros
