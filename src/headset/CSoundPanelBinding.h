#pragma once

// What the headset's sound logic shows, put on the page's two sound panels: the sound
// panel (CVoice6533ControlUI) and the voice changer panel (CMagicControlUI). Either may
// be missing from a skin; its part is then not shown. Messages go to a hook the main
// window installs (a modal box with an OK button); without one they are only logged.
//
// UI thread only.

#include "headset/SoundPanelView.h"

#include <functional>
#include <string_view>

namespace quorvex::headset {

class CMagicControlUI;
class CVoice6533ControlUI;

class CSoundPanelBinding final : public SoundPanelView {
public:
  using MessageHook = std::function<void(std::string_view text)>;

  void Bind(CVoice6533ControlUI* sound, CMagicControlUI* voice) {
    sound_ = sound;
    voice_ = voice;
  }
  void SetMessageHook(MessageHook hook) { message_ = std::move(hook); }

  void ShowEqType(int type) override;
  void SetBand(int band, std::int32_t value) override;
  void EnableCustomArea(bool enabled) override;
  void SetCustomNames(const std::vector<std::string>& names) override;
  void SelectCustomCurve(int index) override;
  void SetMicSwitch(bool on) override;
  void SetMicLevel(std::int32_t percent) override;
  void SetMonitorSwitch(bool on) override;
  void SetMonitorLevel(std::int32_t percent) override;
  void ShowVoiceChanger(bool on) override;
  void EnableEffectOptions(bool enabled) override;
  void ShowVoiceEffect(int effect) override;
  void ShowMessage(std::string_view text) override;

private:
  CVoice6533ControlUI* sound_ = nullptr;
  CMagicControlUI* voice_ = nullptr;
  MessageHook message_;
};

} // namespace quorvex::headset
