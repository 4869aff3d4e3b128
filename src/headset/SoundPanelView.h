#pragma once

// What the headset's sound logic shows. The integrator binds these to the sound panel
// (CVoice6533ControlUI), the voice changer panel (CMagicControlUI) and the message box;
// every call comes on the thread that owns CHeadsetSound (the UI thread). The default
// implementations do nothing, so a page without a panel still works.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::headset {

class SoundPanelView {
public:
  virtual ~SoundPanelView() = default;

  // ---- sound panel ----
  // Equaliser option 1-13 selected without raising events.
  virtual void ShowEqType(int /*type*/) {}
  // Slider of band 0-9.
  virtual void SetBand(int /*band*/, std::int32_t /*value*/) {}
  // "custom_eq_option_layout" enabled (type 13) or not.
  virtual void EnableCustomArea(bool /*enabled*/) {}
  // The custom-curve combo emptied and refilled in list order.
  virtual void SetCustomNames(const std::vector<std::string>& /*names*/) {}
  // Combo selection by program, without an event; -1 selects nothing. Selecting an
  // item also empties the name edit.
  virtual void SelectCustomCurve(int /*index*/) {}
  virtual void SetMicSwitch(bool /*on*/) {}
  virtual void SetMicLevel(std::int32_t /*percent*/) {}
  virtual void SetMonitorSwitch(bool /*on*/) {}
  virtual void SetMonitorLevel(std::int32_t /*percent*/) {}

  // ---- voice changer panel ----
  // Switch shown without an event; the effect options enabled when on.
  virtual void ShowVoiceChanger(bool /*on*/) {}
  virtual void EnableEffectOptions(bool /*enabled*/) {}
  // Effect option 1-4 selected without an event; 0 selects none.
  virtual void ShowVoiceEffect(int /*effect*/) {}

  // ---- modal message (OK button) with a plain text ----
  virtual void ShowMessage(std::string_view /*text*/) {}
};

} // namespace quorvex::headset
