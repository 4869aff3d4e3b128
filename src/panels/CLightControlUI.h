#pragma once

// CLightControlUI ("LightControl", named "LightControlItem" on the pages): the lighting
// panel. The user picks the lighting mode of the device in front and its brightness,
// speed, direction, single colour or colour cycling, the colour, the keyboard's custom
// colour group and zone mode. The panel holds no model: the page's LightInfo is the
// model, and the main window turns each change into LightInfo, profile and device
// (app/MainWndLighting.cpp). The panel shows a LightInfo, reads its controls back and
// enables or hides its layouts by the mode control table (LightModeTable.h).
//
// Built from XML/CustomControlXML/LightControl.xml (the keyboard's wide area) or
// LightControlNarrow.xml (the mouse's column); both carry the same control names.
// A missing control is skipped.
//
// UI thread only.

#include "devices/PageWidgets.h"
#include "documents/Records.h"
#include "ui/BoxLayout.h"
#include "ui/UiTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {
class CComboUI;
class CEditUI;
} // namespace quorvex::ui

namespace quorvex::panels {

// The colour swatches are "color_option_0" to "color_option_<kLightSwatches - 1>".
inline constexpr int kLightSwatches = 8;
// The combos' rows.
inline constexpr int kLightModeRowHeight = 30;
// The largest colour component; a colour edit above it shows and stores this.
inline constexpr int kColourMax = 255;

// A colour edit's text as a component: decimal digits read as a number (a text that
// does not start with digits reads as 0), above 255 clamped to 255.
int ColourComponentOf(std::string_view text);

class CLightControlUI : public ui::CVerticalLayoutUI, public devices::ILightingPanel {
public:
  CLightControlUI() = default;
  ~CLightControlUI() override = default;
  CLightControlUI(const CLightControlUI&) = delete;
  CLightControlUI& operator=(const CLightControlUI&) = delete;

  std::string_view GetClass() const override;

  // The device type the mode control tables are chosen by.
  void SetDeviceType(int type) { deviceType_ = type; }
  int GetDeviceType() const { return deviceType_; }

  // Fills "light_combo_modeSelect" with one item per name (text and user data the name,
  // a language key; the item hidden when its flag is false, missing flags count as
  // visible) and sets the brightness and speed sliders' maximum.
  void SetModeList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                   int brightnessMax, int speedMax);
  // The zone modes ("light_combo_ZZCCmodeSelect") and the custom colour groups
  // ("light_combo_custommodeSelect"); each keeps its selection where it still exists.
  void SetZoneNames(const std::vector<std::string>& names);
  void SetCustomNames(const std::vector<std::string>& names);
  // The music lighting's styles ("light_combo_audiomodeSelect"), with `selected` chosen
  // (no notification); the chosen one, or -1.
  void SetAudioStyles(const std::vector<std::string>& names, int selected);
  int GetAudioStyle() const;

  // Shows `info`: mode, sliders, colour edits, palette and colour button, multi-colour,
  // zone mode and direction; then the mode control table for the device type and mode.
  void SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3);
  void SetLightInfo(const documents::LightInfo& info);
  // Enables, disables, shows and hides the layouts as the table row of (device type,
  // mode) says, after resetting them.
  void ApplyModeTable(int mode);

  // --- what the controls show ---
  int GetSelectedMode() const;
  int GetBrightness() const;
  int GetSpeed() const;
  // 1 when "deng_FXL_check" is selected, else 0.
  int GetDirection() const;
  int GetMultiColor() const;
  // The texts of "deng_edit_R", "deng_edit_G", "deng_edit_B".
  std::string GetRedText() const;
  std::string GetGreenText() const;
  std::string GetBlueText() const;
  // The palette's colour (0xAARRGGBB); 0xFF000000 without a palette.
  ui::Argb GetPaletteColor() const;
  // The background colour of "color_option_<n>"; 0 without that swatch.
  ui::Argb GetSwatchColor(int n) const;
  int GetZoneMode() const;
  int GetCustomGroup() const;
  bool HasCustomGroupSelection() const { return GetCustomGroup() >= 0; }

  // --- small changes the main window makes after a user's choice ---
  void SetCustomGroup(int index);
  // The colour edits show the three components; the palette and the colour button
  // follow with the opaque colour.
  void ShowColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void SetMultiColorCheck(bool on);

  // "deng_same_mode" is offered only where the panel is allowed to (set by its page's
  // main window) and more than one device is shown.
  void SetSameModePermission(bool allowed) { sameModeAllowed_ = allowed; }
  void ShowSameModeButton(bool show);
  bool IsSameModeShown() const;

  // devices::ILightingPanel: the three light colour values of the page.
  void SetLightColours(int a, int b, int c) override;
  void GetLightColours(int flag, int& a, int& b, int& c) override;

private:
  ui::CControlUI* Find(std::string_view name) const;
  template <class T> T* FindAs(std::string_view name) const { return dynamic_cast<T*>(Find(name)); }
  void FillCombo(std::string_view name, const std::vector<std::string>& names,
                 const std::vector<bool>* visible);
  std::string TextOf(std::string_view name) const;

  int deviceType_ = 0;
  bool sameModeAllowed_ = true;
  bool multiDevice_ = false;
  bool sameModeInTable_ = false;
  std::array<int, 3> lightColours_{};
};

} // namespace quorvex::panels
