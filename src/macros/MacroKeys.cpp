/*
 * Keeps key assignments in step with the macro library's numbering after a deletion. A key counts
 * only when its current assignment is one of the two macro types, and it is matched by its first
 * parameter. Matching keys are reset or shifted down in memory. For a stored profile, the
 * renumbered list is written back through the document's staged entry only when some key changed.
 */
#include "macros/MacroKeys.h"

#include "documents/CBasicProfiledata.h"
#include "panels/KeyTables.h"
#include "platform/DebugOutput.h"

#include <filesystem>
#include <system_error>

namespace quorvex::macros {

bool IsMacroKey(const documents::KeyRecord& key) {
  return key.current.type == panels::kTypeMacro || key.current.type == panels::kTypeMacroRepeat;
}

bool UsesMacro(const std::vector<documents::KeyRecord>& keys, int number) {
  for (const documents::KeyRecord& key : keys) {
    if (IsMacroKey(key) && key.current.p1 == number) {
      return true;
    }
  }
  return false;
}

bool RenumberMacroKeys(std::vector<documents::KeyRecord>& keys, int deleted) {
  if (deleted < 0) {
    return false;
  }
  bool changed = false;
  for (documents::KeyRecord& key : keys) {
    if (!IsMacroKey(key)) {
      continue;
    }
    if (key.current.p1 == deleted) {
      // A key on the deleted macro falls back to its factory assignment instead of pointing at
      // whichever macro moves into its slot.
      key.current = key.factory;
      changed = true;
    } else if (key.current.p1 > deleted) {
      --key.current.p1;
      changed = true;
    }
  }
  return changed;
}

ProfileRewrite RenumberMacroKeysInProfile(documents::CBasicProfiledata& document,
                                          const std::string& profilePath, int deleted) {
  std::error_code error;
  // An empty path, a missing file or a failed status check all count as unchanged; the error_code
  // overload keeps is_regular_file from throwing.
  if (profilePath.empty() || !std::filesystem::is_regular_file(profilePath, error)) {
    return ProfileRewrite::kUnchanged;
  }
  document.LoadStaged(profilePath);
  std::vector<documents::KeyRecord> keys = document.ReadStagedKeyList();
  if (!RenumberMacroKeys(keys, deleted)) {
    return ProfileRewrite::kUnchanged;
  }
  document.WriteStagedKeyList(keys);
  if (!document.SaveStagedTo(profilePath)) {
    platform::DebugPrintf("macro keys of %s not renumbered: the file cannot be written",
                          profilePath.c_str());
    return ProfileRewrite::kFailed;
  }
  return ProfileRewrite::kRewritten;
}

} // namespace quorvex::macros
