#pragma once

// CMagicControlUI ("MagicControl", named "MagicControlItem" on the headset page): the
// voice changer panel, a switch and four effect options. Built from
// XML/CustomControlXML/MagicControl.xml; as thin as the sound panel (CVoice6533ControlUI).
//
// UI thread only.

#include "ui/BoxLayout.h"

#include <string_view>

namespace quorvex::headset {

inline constexpr int kVoiceEffectCount = 4;

class CMagicControlUI : public ui::CHorizontalLayoutUI {
public:
  std::string_view GetClass() const override;

  void SetDeviceType(int type) { deviceType_ = type; }
  int GetDeviceType() const { return deviceType_; }

  // Sets "magic_enable_option" and enables the effect options with it.
  void ShowVoiceChanger(bool on);
  // "magic_option_layout".
  void EnableEffectOptions(bool enabled);
  // The switch's state; false without it.
  bool VoiceChangerSelected() const;
  // Selects "magic_option_<effect>" (1-4) and clears the others; 0 selects none, a
  // value above 4 selects none and is remembered as 0.
  void ShowVoiceEffect(int effect);
  int GetVoiceEffect() const { return effect_; }

private:
  ui::CControlUI* Find(std::string_view name) const;

  int deviceType_ = 0;
  int effect_ = 0;
};

} // namespace quorvex::headset
