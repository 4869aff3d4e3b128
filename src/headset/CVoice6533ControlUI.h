#pragma once

// CVoice6533ControlUI ("Voice6533Control", named "Voice6533ControlItem" on the headset
// page): the sound panel with the equaliser (thirteen type options, ten band sliders,
// the custom-curve combo, name edit and buttons) and the microphone and monitoring
// switches and levels. Built from XML/CustomControlXML/Voice6533Control.xml.
//
// The panel is thin: it finds its controls by name and sets or reads them for the
// headset page; user input reaches the page through the main window. Every setter
// works without raising a notification. A control the skin lacks makes its operation
// do nothing (getters then return the value documented below).
//
// UI thread only.

#include "ui/BoxLayout.h"

#include <string>
#include <string_view>

namespace quorvex::ui {
class CComboUI;
}

namespace quorvex::headset {

inline constexpr int kEqTypeCount = 13;

class CVoice6533ControlUI : public ui::CHorizontalLayoutUI {
public:
  std::string_view GetClass() const override;

  void SetDeviceType(int type) { deviceType_ = type; }
  int GetDeviceType() const { return deviceType_; }

  // Selects option "6533_eq_option_<type>" and clears the others; a type outside 1-13
  // selects none and is remembered as 0.
  void ShowEqType(int type);
  int GetEqType() const { return eqType_; }
  // Band slider "6533_eq_hz_slider_<band>", band 0-9; GetBand is -1 without it.
  void SetBand(int band, int value);
  int GetBand(int band) const;
  bool HasBand(int band) const;
  // "custom_eq_option_layout".
  void EnableCustomArea(bool enabled);

  void SetMicSwitch(bool on);
  void SetMonitorSwitch(bool on);
  // Slider positions 0-100; -1 without the slider.
  void SetMicLevel(int percent);
  int GetMicLevel() const;
  void SetMonitorLevel(int percent);
  int GetMonitorLevel() const;

  // ---- the custom-curve combo ----
  void AddCurveName(const std::string& name);
  // -1 when nothing is selected or there is no combo.
  int CurveSelection() const;
  int CurveCount() const;
  // Selects item `index` (-1: none) and empties the name edit.
  void SelectCurve(int index);
  void RemoveCurve(int index);
  void RemoveAllCurves();
  std::string CurveText(int index) const;

  // ---- the name edit ----
  std::string GetNameText() const;
  void SetNameText(std::string text);

private:
  ui::CControlUI* Find(std::string_view name) const;
  ui::CComboUI* Combo() const;
  void SetSwitch(std::string_view name, bool on);
  void SetSlider(std::string_view name, int value);
  int SliderValue(std::string_view name) const;

  int deviceType_ = 0;
  int eqType_ = 0;
};

} // namespace quorvex::headset
