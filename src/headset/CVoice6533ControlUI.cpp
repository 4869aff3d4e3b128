/*
 * Gives the headset page access to the sound panel's child controls by name. Each operation finds
 * its control by a fixed name from the skin, casts it to the expected type, and acts only if both
 * steps succeed. Equaliser options and band sliders are found by a prefix plus an index, and the
 * curve combo and name edit by fixed names. The only state kept outside the controls is the device
 * type and the last equaliser type shown.
 */
#include "headset/CVoice6533ControlUI.h"

#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"

#include <string>

namespace quorvex::headset {
namespace {

constexpr std::string_view kEqOptionPrefix = "6533_eq_option_";
constexpr std::string_view kBandSliderPrefix = "6533_eq_hz_slider_";
constexpr int kBandCount = 10;
// Height of a custom-curve row in the drop-down.
constexpr int kCurveRowHeight = 30;

// Builds child names, for example Indexed(kBandSliderPrefix, 3) gives "6533_eq_hz_slider_3".
std::string Indexed(std::string_view prefix, int index) {
  return std::string(prefix) + std::to_string(index);
}

} // namespace

std::string_view CVoice6533ControlUI::GetClass() const {
  return "Voice6533Control";
}

ui::CControlUI* CVoice6533ControlUI::Find(std::string_view name) const {
  // The lookup helper takes a non-const control, so the const_cast lets const getters search with
  // it.
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CVoice6533ControlUI*>(this), name);
}

ui::CComboUI* CVoice6533ControlUI::Combo() const {
  return dynamic_cast<ui::CComboUI*>(Find("custom_eq_name_combo"));
}

void CVoice6533ControlUI::ShowEqType(int type) {
  // All thirteen options are cleared first, so an out-of-range type still leaves none selected.
  // For example, type 14 clears every option and stores 0.
  for (int t = 1; t <= kEqTypeCount; ++t) {
    if (auto* option = dynamic_cast<ui::COptionUI*>(Find(Indexed(kEqOptionPrefix, t)))) {
      option->Selected(false, false);
    }
  }
  if (type < 1 || type > kEqTypeCount) {
    eqType_ = 0;
    return;
  }
  eqType_ = type;
  if (auto* option = dynamic_cast<ui::COptionUI*>(Find(Indexed(kEqOptionPrefix, type)))) {
    option->Selected(true, false);
  }
}

void CVoice6533ControlUI::SetSlider(std::string_view name, int value) {
  if (auto* slider = dynamic_cast<ui::CSliderUI*>(Find(name))) {
    slider->SetValue(value);
  }
}

int CVoice6533ControlUI::SliderValue(std::string_view name) const {
  const auto* slider = dynamic_cast<const ui::CSliderUI*>(Find(name));
  // A missing slider reads as -1. HasBand checks presence directly when a caller must tell that
  // case apart.
  return slider != nullptr ? slider->GetValue() : -1;
}

void CVoice6533ControlUI::SetBand(int band, int value) {
  // Bands outside 0-9 are ignored. Band 10, for example, changes nothing.
  if (band >= 0 && band < kBandCount) {
    SetSlider(Indexed(kBandSliderPrefix, band), value);
  }
}

int CVoice6533ControlUI::GetBand(int band) const {
  return band >= 0 && band < kBandCount ? SliderValue(Indexed(kBandSliderPrefix, band)) : -1;
}

bool CVoice6533ControlUI::HasBand(int band) const {
  return band >= 0 && band < kBandCount &&
         dynamic_cast<const ui::CSliderUI*>(Find(Indexed(kBandSliderPrefix, band))) != nullptr;
}

void CVoice6533ControlUI::EnableCustomArea(bool enabled) {
  if (ui::CControlUI* area = Find("custom_eq_option_layout")) {
    area->SetEnabled(enabled);
  }
}

void CVoice6533ControlUI::SetSwitch(std::string_view name, bool on) {
  if (auto* option = dynamic_cast<ui::COptionUI*>(Find(name))) {
    option->Selected(on, false);
  }
}

void CVoice6533ControlUI::SetMicSwitch(bool on) {
  SetSwitch("6533_MicIn_option", on);
}

void CVoice6533ControlUI::SetMonitorSwitch(bool on) {
  SetSwitch("6533_MicMoniter_option", on);
}

void CVoice6533ControlUI::SetMicLevel(int percent) {
  SetSlider("6533_MicIn_slider", percent);
}

int CVoice6533ControlUI::GetMicLevel() const {
  return SliderValue("6533_MicIn_slider");
}

void CVoice6533ControlUI::SetMonitorLevel(int percent) {
  SetSlider("6533_MicMoniter_slider", percent);
}

int CVoice6533ControlUI::GetMonitorLevel() const {
  return SliderValue("6533_MicMoniter_slider");
}

void CVoice6533ControlUI::AddCurveName(const std::string& name) {
  if (ui::CComboUI* combo = Combo()) {
    // The name is passed as both the shown text and the user data, and CurveText later reads it
    // back from the user data.
    if (ui::CListLabelElementUI* row = combo->AddItem(name, name)) {
      row->SetFixedHeight(kCurveRowHeight);
    }
  }
}

int CVoice6533ControlUI::CurveSelection() const {
  const ui::CComboUI* combo = Combo();
  return combo != nullptr ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::CurveCount() const {
  const ui::CComboUI* combo = Combo();
  return combo != nullptr ? combo->GetRowCount() : 0;
}

void CVoice6533ControlUI::SelectCurve(int index) {
  if (ui::CComboUI* combo = Combo()) {
    combo->SelectItem(index, false, false);
  }
  // The name edit is emptied even when the skin has no combo.
  SetNameText({});
}

void CVoice6533ControlUI::RemoveCurve(int index) {
  ui::CComboUI* combo = Combo();
  // The range is checked before GetRow, so index -1 or one past the end does nothing.
  if (combo == nullptr || index < 0 || index >= combo->GetRowCount()) {
    return;
  }
  if (ui::IListItemUI* row = combo->GetRow(index)) {
    combo->Remove(row->GetControl());
  }
}

void CVoice6533ControlUI::RemoveAllCurves() {
  if (ui::CComboUI* combo = Combo()) {
    // The selection is cleared before the rows are removed, so no selected index is left pointing
    // at a removed row.
    combo->SelectItem(-1, false, false);
    combo->RemoveAll();
  }
}

std::string CVoice6533ControlUI::CurveText(int index) const {
  const ui::CComboUI* combo = Combo();
  // An out-of-range index and a missing combo both give an empty string, which looks the same as
  // an empty name.
  if (combo == nullptr || index < 0 || index >= combo->GetRowCount()) {
    return {};
  }
  ui::IListItemUI* row = combo->GetRow(index);
  // The user data holds the name as typed; the text may show a translation.
  return row != nullptr ? row->GetControl()->GetUserData() : std::string();
}

std::string CVoice6533ControlUI::GetNameText() const {
  const ui::CControlUI* edit = Find("custom_eq_name_edit");
  return edit != nullptr ? edit->GetText() : std::string();
}

void CVoice6533ControlUI::SetNameText(std::string text) {
  if (ui::CControlUI* edit = Find("custom_eq_name_edit")) {
    edit->SetText(std::move(text));
  }
}

} // namespace quorvex::headset
