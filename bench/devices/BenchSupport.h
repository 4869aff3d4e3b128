#pragma once

// What the device-page benchmarks share: a debug sink that drops every line, a skin
// builder that makes the page class a benchmark wants, and the command collection of
// the emulated keyboard.

#include "devices/CQuorvexUSBDevice.h"
#include "link/CHidDevice.h"
#include "link/HidPath.h"
#include "platform/DebugOutput.h"
#include "ui/DialogBuilder.h"

#include <memory>
#include <string>
#include <string_view>

namespace quorvex::bench {

class NullSink final : public platform::DebugSink {
public:
  void Write(std::string_view) override {}
};

// Builds the keyboard page skin with `Page` as its page class.
template <class Page> class PageBuilder final : public ui::IDialogBuilderCallback {
public:
  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view cls) override {
    if (cls == "QuorvexKeyboardDevice") {
      return std::make_unique<Page>();
    }
    return nullptr;
  }
};

inline std::string KeyboardCommandPath() {
  link::CHidDevice list;
  list.enumerate();
  while (const char* path = list.nextPath()) {
    if (link::ParseHidPathField(path, "&col") == 4 &&
        link::ParseHidPathField(path, "vid_") == 0x320F) {
      return path;
    }
  }
  return {};
}

} // namespace quorvex::bench
