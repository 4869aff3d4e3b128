/*
 * Forwards each sound-logic view call to the panel that Bind attached. Equaliser, curve,
 * microphone and monitor calls go to the sound panel, and voice changer calls go to the voice
 * changer panel. A call whose panel is null does nothing. Bind must run before calls have any
 * effect, and it can be called again to swap or detach panels.
 */
#include "headset/CSoundPanelBinding.h"

#include "headset/CMagicControlUI.h"
#include "headset/CVoice6533ControlUI.h"
#include "platform/DebugOutput.h"

namespace quorvex::headset {

void CSoundPanelBinding::ShowEqType(int type) {
  if (sound_ != nullptr) {
    sound_->ShowEqType(type);
  }
}

void CSoundPanelBinding::SetBand(int band, std::int32_t value) {
  if (sound_ != nullptr) {
    sound_->SetBand(band, value);
  }
}

void CSoundPanelBinding::EnableCustomArea(bool enabled) {
  if (sound_ != nullptr) {
    sound_->EnableCustomArea(enabled);
  }
}

void CSoundPanelBinding::SetCustomNames(const std::vector<std::string>& names) {
  if (sound_ == nullptr) {
    return;
  }
  // Emptying the combo first makes it hold exactly the given names in list order. RemoveAllCurves
  // also clears the selection, so any wanted selection must be set again through
  // SelectCustomCurve.
  sound_->RemoveAllCurves();
  for (const std::string& name : names) {
    sound_->AddCurveName(name);
  }
}

void CSoundPanelBinding::SelectCustomCurve(int index) {
  if (sound_ != nullptr) {
    sound_->SelectCurve(index);
  }
}

void CSoundPanelBinding::SetMicSwitch(bool on) {
  if (sound_ != nullptr) {
    sound_->SetMicSwitch(on);
  }
}

void CSoundPanelBinding::SetMicLevel(std::int32_t percent) {
  if (sound_ != nullptr) {
    sound_->SetMicLevel(percent);
  }
}

void CSoundPanelBinding::SetMonitorSwitch(bool on) {
  if (sound_ != nullptr) {
    sound_->SetMonitorSwitch(on);
  }
}

void CSoundPanelBinding::SetMonitorLevel(std::int32_t percent) {
  if (sound_ != nullptr) {
    sound_->SetMonitorLevel(percent);
  }
}

void CSoundPanelBinding::ShowVoiceChanger(bool on) {
  if (voice_ != nullptr) {
    voice_->ShowVoiceChanger(on);
  }
}

void CSoundPanelBinding::EnableEffectOptions(bool enabled) {
  if (voice_ != nullptr) {
    voice_->EnableEffectOptions(enabled);
  }
}

void CSoundPanelBinding::ShowVoiceEffect(int effect) {
  if (voice_ != nullptr) {
    voice_->ShowVoiceEffect(effect);
  }
}

void CSoundPanelBinding::ShowMessage(std::string_view text) {
  // The text is logged before the hook runs, so it is recorded even when no hook is installed.
  platform::DebugOutput(text);
  if (message_) {
    message_(text);
  }
}

} // namespace quorvex::headset
