#pragma once

// Window-local input capture: while a window's paint manager has a capture handler, the
// front end hands it every key and mouse button that reaches that window, before any
// control sees it. Nothing outside the window is grabbed and no privilege is needed;
// key recording and key capture use it in place of a system-wide hook.

#include "ui/UiTypes.h"

#include <cstdint>
#include <functional>

namespace quorvex::ui {

struct CapturedInput {
  enum class Kind : std::uint8_t { kKey, kMouseButton };
  Kind kind = Kind::kKey;
  bool down = true;
  // A key held down repeats its "down" with this set.
  bool autoRepeat = false;
  // The platform's time of the event in milliseconds (0: unknown). Some platforms repeat
  // a held key as a release and a press with the same time, neither marked as a repeat.
  std::uint64_t timestamp = 0;
  // Keys: the Linux input event code (KEY_*); 0 when the platform gave none.
  std::uint16_t evdevCode = 0;
  // Mouse buttons: 1 left, 2 right, 3 middle, 4 back, 5 forward.
  int button = 0;
  // Mouse buttons: the pointer's desktop position in pixels.
  UiPoint screen;
};

// Returns true when the input was taken: it then reaches no control.
using InputCaptureHandler = std::function<bool(const CapturedInput&)>;

} // namespace quorvex::ui
