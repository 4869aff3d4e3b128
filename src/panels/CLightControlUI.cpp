/*
 * Moves a device's light setting between the caller and the lighting panel's controls, each found
 * by name. SetLightInfo fills the mode combo, sliders, colour edits, palette, multi-colour check,
 * zone combo and direction options, then calls ApplyModeTable. ApplyModeTable resets the optional
 * controls and applies the mode-table row for the device type and mode. That row decides what is
 * enabled and shown, the colour tab, the direction texts and whether the same-mode button may
 * show. FillCombo rebuilds the combos, and the Get methods read the controls back with fallbacks
 * for missing controls.
 */
#include "panels/CLightControlUI.h"

#include "devices/CQuorvexUSBDevice.h"
#include "lighting/SharedLighting.h"
#include "panels/LightModeTable.h"
#include "ui/ColorPalette.h"
#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/ListElements.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"

#include <algorithm>

namespace quorvex::panels {
namespace {

// Alpha is always FF and red sits in bits 16 to 23, so (255, 128, 0) gives 0xFFFF8000.
ui::Argb Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0xFF000000u | (static_cast<ui::Argb>(red) << 16) | (static_cast<ui::Argb>(green) << 8) |
         blue;
}

int SelectionOf(const ui::CComboUI* combo) {
  return combo != nullptr ? combo->GetCurSel() : -1;
}

// A field of -1 leaves that property alone; 0 sets it false and any other value true. For example,
// {1, 0} enables and hides, while {-1, 1} only shows.
void Apply(ui::CControlUI* control, LayoutState state) {
  if (control == nullptr) {
    return;
  }
  if (state.enabled >= 0) {
    control->SetEnabled(state.enabled != 0);
  }
  if (state.visible >= 0) {
    control->SetVisible(state.visible != 0);
  }
}

} // namespace

// Reads the leading decimal digits and stops at the first other character, so "12a" gives 12,
// while "-5" gives 0. The result is clamped to kColourMax.
int ColourComponentOf(std::string_view text) {
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    // Only the first digits beyond the maximum matter: anything larger clamps anyway.
    value = std::min<long>(value * 10 + (c - '0'), 100000);
  }
  return static_cast<int>(std::min<long>(value, kColourMax));
}

std::string_view CLightControlUI::GetClass() const {
  return "LightControl";
}

ui::CControlUI* CLightControlUI::Find(std::string_view name) const {
  // The lookup takes a non-const control, hence the const_cast.
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CLightControlUI*>(this), name);
}

std::string CLightControlUI::TextOf(std::string_view name) const {
  const ui::CControlUI* control = Find(name);
  return control != nullptr ? control->GetRawText() : std::string();
}

void CLightControlUI::FillCombo(std::string_view name, const std::vector<std::string>& names,
                                const std::vector<bool>* visible) {
  auto* combo = FindAs<ui::CComboUI>(name);
  if (combo == nullptr) {
    return;
  }
  // The selection is kept by index. It is restored only if the new list still has that row; old
  // row 4 is not restored in a list of three names.
  const int selected = combo->GetCurSel();
  combo->RemoveAll();
  for (std::size_t i = 0; i < names.size(); ++i) {
    ui::CListLabelElementUI* item = combo->AddItem(names[i], names[i]);
    if (item == nullptr) {
      continue;
    }
    item->SetFixedHeight(kLightModeRowHeight);
    // A visibility list shorter than names leaves the remaining rows shown.
    if (visible != nullptr && i < visible->size() && !(*visible)[i]) {
      item->SetVisible(false);
    }
  }
  if (selected >= 0 && selected < combo->GetRowCount()) {
    combo->SelectItem(selected, false, false);
  }
}

void CLightControlUI::SetModeList(const std::vector<std::string>& names,
                                  const std::vector<bool>& visible, int brightnessMax,
                                  int speedMax) {
  FillCombo("light_combo_modeSelect", names, &visible);
  if (auto* slider = FindAs<ui::CSliderUI>("deng_light_slider")) {
    slider->SetMaxValue(brightnessMax);
  }
  if (auto* slider = FindAs<ui::CSliderUI>("deng_speed_slider")) {
    slider->SetMaxValue(speedMax);
  }
}

void CLightControlUI::SetZoneNames(const std::vector<std::string>& names) {
  FillCombo("light_combo_ZZCCmodeSelect", names, nullptr);
}

void CLightControlUI::SetCustomNames(const std::vector<std::string>& names) {
  FillCombo("light_combo_custommodeSelect", names, nullptr);
}

void CLightControlUI::SetLightInfo(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                                   std::uint32_t w3) {
  // The four words are decoded into the same info the other overload takes.
  SetLightInfo(devices::LightInfoOfWords({w0, w1, w2, w3}));
}

void CLightControlUI::SetLightInfo(const documents::LightInfo& info) {
  if (auto* combo = FindAs<ui::CComboUI>("light_combo_modeSelect")) {
    // A mode the combo lacks clears the selection, yet ApplyModeTable still runs with that mode.
    if (!combo->SelectItem(info.selectItem, false, false)) {
      combo->SelectItem(-1, false, false);
    }
  }
  if (auto* slider = FindAs<ui::CSliderUI>("deng_light_slider")) {
    slider->SetValue(info.light);
  }
  if (auto* slider = FindAs<ui::CSliderUI>("deng_speed_slider")) {
    slider->SetValue(info.speed);
  }
  ShowColour(info.red, info.green, info.blue);
  SetMultiColorCheck(info.multiColor != 0);
  if (auto* combo = FindAs<ui::CComboUI>("light_combo_ZZCCmodeSelect")) {
    if (!combo->SelectItem(info.zzccLedMode, false, false)) {
      combo->SelectItem(-1, false, false);
    }
  }
  // The two options are set as opposites: a nonzero fx selects the left one and zero the right.
  // GetDirection reads 1 only from the left.
  if (auto* left = FindAs<ui::COptionUI>("deng_FXL_check")) {
    left->Selected(info.fx != 0, false);
  }
  if (auto* right = FindAs<ui::COptionUI>("deng_FXR_check")) {
    right->Selected(info.fx == 0, false);
  }
  ApplyModeTable(info.selectItem);
}

void CLightControlUI::ApplyModeTable(int mode) {
  // The reset every row starts from.
  if (ui::CControlUI* custom = Find("lightcustom_layout")) {
    custom->SetVisible(false);
  }
  if (ui::CControlUI* same = Find("deng_same_mode")) {
    same->SetVisible(false);
  }
  // A row's -1 fields leave a control alone, so these reset values are what such a row keeps. A
  // row whose speed state is {-1, -1} leaves the speed layout shown.
  Apply(Find("deng_fx_layout"), {1, 0});
  Apply(Find("deng_speed_layout"), {-1, 1});
  Apply(Find("light_combo_ZZCCmodeSelectLayout"), {-1, 0});
  Apply(Find("light_color_layout"), {1, -1});
  Apply(Find("light_combo_AudiomodeSelectLayout"), {-1, 0});
  Apply(Find("audio_record_label"), {-1, 0});
  Apply(Find("audio_record_view"), {-1, 0});
  if (auto* tabs = FindAs<ui::CTabLayoutUI>("light_color_tablayout")) {
    tabs->SelectItem(0);
  }

  const ModeControls row = ModeControlsFor(deviceType_, mode);
  Apply(Find("lighteffect_layout"), row.effect);
  Apply(Find("deng_7color_check"), row.multi);
  Apply(Find("deng_color_layout"), row.colour);
  Apply(Find("colorpallet_layout"), row.palette);
  Apply(Find("deng_light_layout"), row.bright);
  Apply(Find("deng_speed_layout"), row.speed);
  Apply(Find("deng_fx_layout"), row.direction);
  // Only the enabled state comes from the row; the colour group's visibility is untouched.
  Apply(Find("light_color_layout"), {static_cast<std::int8_t>(row.colourGroupEnabled ? 1 : 0), -1});
  Apply(Find("lightcustom_layout"), {-1, static_cast<std::int8_t>(row.customShown ? 1 : 0)});
  Apply(Find("light_combo_ZZCCmodeSelectLayout"),
        {-1, static_cast<std::int8_t>(row.zoneShown ? 1 : 0)});
  Apply(Find("light_combo_AudiomodeSelectLayout"),
        {-1, static_cast<std::int8_t>(row.audioShown ? 1 : 0)});
  // The sound levels show with the audio mode row (the skin may leave them out).
  Apply(Find("audio_record_label"), {-1, static_cast<std::int8_t>(row.audioShown ? 1 : 0)});
  Apply(Find("audio_record_view"), {-1, static_cast<std::int8_t>(row.audioShown ? 1 : 0)});
  if (auto* tabs = FindAs<ui::CTabLayoutUI>("light_color_tablayout")) {
    tabs->SelectItem(row.colourTab);
  }
  const DirectionTextKeys texts = TextKeysOf(row.texts);
  if (ui::CControlUI* left = Find("deng_FXL_check")) {
    left->SetText(std::string(texts.first));
  }
  if (ui::CControlUI* right = Find("deng_FXR_check")) {
    right->SetText(std::string(texts.second));
  }
  // The button is offered for a mode that has a shared effect in the family (the only
  // modes the operation can act on) or where the table offers it.
  sameModeInTable_ = row.sameMode || lighting::SharedEffectFor(deviceType_, mode).has_value();
  // The stored multi-device flag is reapplied, because sameModeInTable_ may have just changed.
  ShowSameModeButton(multiDevice_);
}

void CLightControlUI::ShowSameModeButton(bool show) {
  // The flag is kept so that ApplyModeTable can reapply it. The button shows only when
  // sameModeAllowed_, this flag and the mode's row all allow it.
  multiDevice_ = show;
  if (ui::CControlUI* same = Find("deng_same_mode")) {
    same->SetVisible(sameModeAllowed_ && show && sameModeInTable_);
  }
}

bool CLightControlUI::IsSameModeShown() const {
  const ui::CControlUI* same = Find("deng_same_mode");
  // Reads the control's real visibility, false when it is missing.
  return same != nullptr && same->IsVisible();
}

int CLightControlUI::GetSelectedMode() const {
  return SelectionOf(FindAs<ui::CComboUI>("light_combo_modeSelect"));
}

int CLightControlUI::GetBrightness() const {
  const auto* slider = FindAs<ui::CSliderUI>("deng_light_slider");
  return slider != nullptr ? slider->GetValue() : 0;
}

int CLightControlUI::GetSpeed() const {
  const auto* slider = FindAs<ui::CSliderUI>("deng_speed_slider");
  return slider != nullptr ? slider->GetValue() : 0;
}

int CLightControlUI::GetDirection() const {
  const auto* left = FindAs<ui::COptionUI>("deng_FXL_check");
  return left != nullptr && left->IsSelected() ? 1 : 0;
}

int CLightControlUI::GetMultiColor() const {
  const auto* check = FindAs<ui::COptionUI>("deng_7color_check");
  return check != nullptr && check->IsSelected() ? 1 : 0;
}

std::string CLightControlUI::GetRedText() const {
  return TextOf("deng_edit_R");
}
std::string CLightControlUI::GetGreenText() const {
  return TextOf("deng_edit_G");
}
std::string CLightControlUI::GetBlueText() const {
  return TextOf("deng_edit_B");
}

ui::Argb CLightControlUI::GetPaletteColor() const {
  const auto* palette = FindAs<ui::CColorPaletteUI>("deng_Color_Pallet");
  // A missing palette reads as opaque black.
  return palette != nullptr ? palette->GetSelectColor() : 0xFF000000u;
}

ui::Argb CLightControlUI::GetSwatchColor(int n) const {
  const ui::CControlUI* swatch = Find("color_option_" + std::to_string(n));
  // Swatches are named "color_option_" plus n. A missing swatch reads as 0.
  return swatch != nullptr ? swatch->GetBkColor() : 0;
}

int CLightControlUI::GetZoneMode() const {
  return SelectionOf(FindAs<ui::CComboUI>("light_combo_ZZCCmodeSelect"));
}

void CLightControlUI::SetAudioStyles(const std::vector<std::string>& names, int selected) {
  FillCombo("light_combo_audiomodeSelect", names, nullptr);
  if (auto* combo = FindAs<ui::CComboUI>("light_combo_audiomodeSelect")) {
    // The given selection replaces the index that FillCombo kept.
    combo->SelectItem(selected, false, false);
  }
}

int CLightControlUI::GetAudioStyle() const {
  return SelectionOf(FindAs<ui::CComboUI>("light_combo_audiomodeSelect"));
}

int CLightControlUI::GetCustomGroup() const {
  return SelectionOf(FindAs<ui::CComboUI>("light_combo_custommodeSelect"));
}

void CLightControlUI::SetCustomGroup(int index) {
  if (auto* combo = FindAs<ui::CComboUI>("light_combo_custommodeSelect")) {
    // An index the combo lacks clears the selection.
    if (!combo->SelectItem(index, false, false)) {
      combo->SelectItem(-1, false, false);
    }
  }
}

void CLightControlUI::ShowColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::array<std::pair<std::string_view, std::uint8_t>, 3> edits = {
      {{"deng_edit_R", red}, {"deng_edit_G", green}, {"deng_edit_B", blue}}};
  for (const auto& [name, value] : edits) {
    if (ui::CControlUI* edit = Find(name)) {
      edit->SetText(std::to_string(value));
    }
  }
  // The edits show decimal values, and the palette and colour button show the same colour made
  // opaque.
  const ui::Argb colour = Opaque(red, green, blue);
  if (auto* palette = FindAs<ui::CColorPaletteUI>("deng_Color_Pallet")) {
    palette->SetSelectColor(colour);
  }
  if (ui::CControlUI* button = Find("deng_colordp_btn")) {
    button->SetBkColor(colour);
  }
}

void CLightControlUI::SetMultiColorCheck(bool on) {
  if (auto* check = FindAs<ui::COptionUI>("deng_7color_check")) {
    check->Selected(on, false);
  }
}

void CLightControlUI::SetLightColours(int a, int b, int c) {
  // Only the third value is masked, so 0x1FF is stored as 0xFF while a and b are stored whole.
  lightColours_ = {a, b, c & 0xFF};
}

// The flag is ignored, and the values last given to SetLightColours come back.
void CLightControlUI::GetLightColours(int /*flag*/, int& a, int& b, int& c) {
  a = lightColours_[0];
  b = lightColours_[1];
  c = lightColours_[2];
}

} // namespace quorvex::panels
