#pragma once

// The recoil pattern files of a mouse model and the write of all four patterns into
// the mouse.
//
// Each gun has its file "ShootData_<gun>.Shoot" in the model's user data folder; the
// shipped copy of the same name lies in the default data folder. The files are
// untrusted: one that is missing, damaged or not shaped like a pattern (RecoilImage.h)
// reads as the shipped copy, and when that is unusable too, as a pattern that does not
// move. Nothing read from a file ever becomes a path.
//
// UI thread (the files); the write runs as one job on the page's device worker.

#include "devices/RecoilImage.h"

#include <functional>
#include <string>

#include <json/value.h>

namespace quorvex::devices {

class CQuorvexUSBDevice;

struct RecoilFolders {
  std::string user;     // the model's user data folder
  std::string defaults; // the shipped default data folder
};

// <folder>/ShootData_<gun>.Shoot; empty for an empty folder or a gun outside 0 to 3.
std::string RecoilPatternPath(const std::string& folder, int gun);
// The pattern used when neither file is usable: 30 shots that do not move, 100 ms apart.
Json::Value NeutralRecoilPattern();

// Creates each missing user file from its shipped copy (or the neutral pattern when the
// shipped copy is not a pattern). Files that exist are left alone.
void EnsureRecoilPatterns(const RecoilFolders& folders);
// The gun's pattern: the user's file when it is a pattern, else the shipped copy, else
// the neutral pattern. Always a pattern (IsRecoilPattern).
Json::Value ReadRecoilPattern(const RecoilFolders& folders, int gun);
// Writes the document as the gun's file (atomically). False when it is not a pattern or
// the file cannot be written.
bool SaveRecoilPattern(const RecoilFolders& folders, int gun, const Json::Value& pattern);
// Copies the shipped copy byte for byte over the user's file. False, and the user's
// file stays, when the shipped copy is not a pattern.
bool ResetRecoilPattern(const RecoilFolders& folders, int gun);
// Copies `source` byte for byte over the gun's file. False, and the gun's file stays,
// when `source` cannot be read or is not a pattern.
bool ImportRecoilPattern(const RecoilFolders& folders, int gun, const std::string& source);
// Copies the gun's file to `target`; a user file that is not a pattern is exported as
// the pattern ReadRecoilPattern gives. False when `target` cannot be written.
bool ExportRecoilPattern(const RecoilFolders& folders, int gun, const std::string& target);

// Builds the image of the four patterns on the calling (UI) thread and queues its write
// on the page's device worker as one job: the device information block, then the
// begin command, the recoil image in 56-byte chunks and the end command, on a wireless
// page each behind a link query (a mouse that does not answer ends the job with 0).
// `done` receives the result on the UI thread. False, and nothing is queued, when the
// channel is closed.
bool WriteRecoilPatterns(CQuorvexUSBDevice& page, const RecoilFolders& folders,
                         std::function<void(int)> done);

} // namespace quorvex::devices
