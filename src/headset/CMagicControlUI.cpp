/*
 * Drives the voice changer panel by looking up its child controls by name on each call: the switch
 * option, the layout holding the effect options, and the numbered effect options. A child that is
 * missing or of another type is skipped.
 */
#include "headset/CMagicControlUI.h"

#include "ui/Option.h"
#include "ui/PaintManager.h"

#include <string>

namespace quorvex::headset {

std::string_view CMagicControlUI::GetClass() const {
  return "MagicControl";
}

ui::CControlUI* CMagicControlUI::Find(std::string_view name) const {
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CMagicControlUI*>(this), name);
}

void CMagicControlUI::ShowVoiceChanger(bool on) {
  if (auto* option = dynamic_cast<ui::COptionUI*>(Find("magic_enable_option"))) {
    option->Selected(on, false);
  }
  EnableEffectOptions(on);
}

void CMagicControlUI::EnableEffectOptions(bool enabled) {
  if (ui::CControlUI* layout = Find("magic_option_layout")) {
    layout->SetEnabled(enabled);
  }
}

bool CMagicControlUI::VoiceChangerSelected() const {
  // A missing switch reads as off, so the voice changer is then treated as disabled.
  const auto* option = dynamic_cast<const ui::COptionUI*>(Find("magic_enable_option"));
  return option != nullptr && option->IsSelected();
}

void CMagicControlUI::ShowVoiceEffect(int effect) {
  // All effect options are cleared before the range check. So for effect 5, options 1 to 4 end up
  // unselected and effect_ is stored as 0.
  for (int e = 1; e <= kVoiceEffectCount; ++e) {
    if (auto* option = dynamic_cast<ui::COptionUI*>(Find("magic_option_" + std::to_string(e)))) {
      option->Selected(false, false);
    }
  }
  if (effect < 1 || effect > kVoiceEffectCount) {
    effect_ = 0;
    return;
  }
  effect_ = effect;
  if (auto* option = dynamic_cast<ui::COptionUI*>(Find("magic_option_" + std::to_string(effect)))) {
    option->Selected(true, false);
  }
}

} // namespace quorvex::headset
