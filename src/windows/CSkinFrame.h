#pragma once

// CSkinFrame: the small drop-down under the main window's skin button. The user gives
// the main window a background colour, one of the skin's background images, a PNG file
// of their own, or goes back to the default image. Each choice is broadcast to the
// skin-change observer (SkinChange.h); image choices from the skin are also written to
// "main.ini" in the user's config folder. UI thread only.
//
// The main window owns one CSkinFrame and calls ShowUnder on every click of
// "skinbtn"; the frame is built the first time and again after it closed. It closes as
// soon as it is no longer the active window.

#include "ui/WindowImplBase.h"
#include "windows/SkinChange.h"

#include <string>

namespace quorvex::windows {

// The image the reset choice restores.
inline constexpr std::string_view kDefaultBackground = "common/background.png";

class CSkinFrame : public ui::WindowImplBase {
public:
  CSkinFrame();
  ~CSkinFrame() override;

  std::string GetSkinFile() override { return "XML/skin.xml"; }
  std::string_view GetWindowClassName() const override { return "UISkinFrame"; }
  void Notify(ui::TNotifyUI& msg) override;
  ui::LResult HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                  bool& handled) override;

  // Builds the frame when it is not open, scales it to `dpi`, places its top-left
  // corner under `skinButton` (a control of `mainWindow`) so that its right edge lines
  // up with the button's, and shows it. False when the skin cannot be built.
  bool ShowUnder(const ui::UiContext& context, ui::WindowHandle mainWindow,
                 const ui::CControlUI* skinButton, int dpi = 96);

  // Where the choices are written; the user's config folder + "/main.ini" unless set.
  void SetIniPath(std::string path) { iniPath_ = std::move(path); }
  std::string GetIniPath() const;

private:
  void Announce(const SkinChangedParam& param);
  void RememberImage(const char* flags, const std::string& image);
  void ChooseCustomImage();

  ui::WindowHandle mainWindow_ = ui::kNoWindow;
  std::string iniPath_;
};

// True when `path` names a regular file that starts like a PNG image.
bool LooksLikePng(const std::string& path);

} // namespace quorvex::windows
