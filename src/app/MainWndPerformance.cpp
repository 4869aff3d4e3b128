// The main window's part in the performance controls of the page in front: the mouse's
// resolution stages, report rate and pointer options, the keyboard's report rate, lock
// flags and key repeat. Each change goes into the profile document and is saved; the
// ones the device keeps are written with the settings block. The pages' refreshes set
// the controls back from the profile.

#include "app/MainWnd.h"

#include "devices/CQuorvexKeyboardDevice.h"
#include "devices/CQuorvexMouseDevice.h"
#include "panels/PointerPerformance.h"
#include "platform/DebugOutput.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"
#include "windows/CColorSelectWnd.h"

#include <string>

namespace quorvex::app {
namespace {

// Counts of the stage rows and of the option groups named prefix + 0 up to count - 1; the option
// handlers clamp an out-of-range index to 0 with these counts.
constexpr int kStages = devices::kMouseStageCount;
constexpr int kMouseRates = 5;
constexpr int kKeyboardRates = 4;
constexpr int kRepeatDelays = 4;

// Looks a control up by name inside one page only, because every page holds its own copy of the
// same control names.
ui::CControlUI* InPage(devices::CQuorvexUSBDevice* page, const std::string& name) {
  return ui::CPaintManagerUI::FindSubControlByName(page, name);
}

ui::COptionUI* OptionIn(devices::CQuorvexUSBDevice* page, const std::string& name) {
  return dynamic_cast<ui::COptionUI*>(InPage(page, name));
}

ui::CSliderUI* SliderIn(devices::CQuorvexUSBDevice* page, const std::string& name) {
  return dynamic_cast<ui::CSliderUI*>(InPage(page, name));
}

// Touches the option only when its state differs, so a refresh that finds the option already right
// does nothing to it.
void Select(ui::COptionUI* option, bool on) {
  if (option != nullptr && option->IsSelected() != on) {
    option->Selected(on, false);
  }
}

// Exactly option `index` of a group of `count` named prefix + k (others cleared; an index
// outside the group selects the first).
void SelectOfGroup(devices::CQuorvexUSBDevice* page, const std::string& prefix, int count,
                   int index) {
  // An out-of-range index, such as a rate a device reported that has no button, falls back to the
  // first option, so one option of the group is always left selected.
  if (index < 0 || index >= count) {
    index = 0;
  }
  for (int k = 0; k < count; ++k) {
    Select(OptionIn(page, prefix + std::to_string(k)), k == index);
  }
}

void SetSlider(devices::CQuorvexUSBDevice* page, const std::string& name, int value) {
  if (ui::CSliderUI* slider = SliderIn(page, name)) {
    slider->SetValue(value);
  }
}

// Replaces the low 16 bits and keeps the high ones. For example, WithLow(0x12345678, 0x9) gives
// 0x12340009, and WithHigh(0x12345678, 0x9) gives 0x00095678.
std::uint32_t WithLow(std::uint32_t word, std::uint16_t low) {
  return (word & 0xFFFF0000U) | low;
}
std::uint32_t WithHigh(std::uint32_t word, std::uint16_t high) {
  return (word & 0x0000FFFFU) | (static_cast<std::uint32_t>(high) << 16);
}

} // namespace

void CMainWnd::RefreshPerformance(devices::CQuorvexUSBDevice* page) {
  if (auto* mouse = dynamic_cast<devices::CQuorvexMouseDevice*>(page)) {
    // Converts between slider steps and the resolution shown in the edit boxes for this device's
    // range.
    const panels::ResolutionScale scale = panels::ResolutionScale::Of(mouse->GetDeviceInfo());
    const std::vector<documents::DpiStage>& stages = mouse->GetStages();
    const int active = mouse->GetActiveStage();
    // Counts the stages that are on, counting the stage in use even when its flag is 0, so the
    // last enabled stage can be found below.
    int enabled = 0;
    for (int i = 0; i < kStages && i < static_cast<int>(stages.size()); ++i) {
      enabled += stages[static_cast<std::size_t>(i)].active != 0 || i == active ? 1 : 0;
    }
    for (int i = 0; i < kStages; ++i) {
      const std::string n = std::to_string(i);
      const bool known = i < static_cast<int>(stages.size());
      const documents::DpiStage stage =
          known ? stages[static_cast<std::size_t>(i)] : documents::DpiStage{};
      // The stage in use is always shown enabled, whatever a device reported.
      const bool on = stage.active != 0 || i == active;
      if (ui::CSliderUI* slider = SliderIn(page, "DPI_slider_" + n)) {
        slider->SetMinValue(0);
        // A scale that reports no steps still gets a working slider range of 0 to 100.
        slider->SetMaxValue(scale.steps > 0 ? scale.steps : 100);
        slider->SetValue(stage.DpiX());
      }
      if (ui::CControlUI* edit = InPage(page, "DPI_edit_" + n)) {
        edit->SetText(std::to_string(panels::ShownResolution(stage.DpiX(), scale)));
      }
      if (ui::CControlUI* swatch = InPage(page, "DPI_color_option_" + n)) {
        swatch->SetBkColor(mouse->GetStageSwatch(i));
      }
      if (ui::CControlUI* row = InPage(page, "DPI_layout_" + n)) {
        row->SetEnabled(on);
      }
      ui::COptionUI* enable = OptionIn(page, "DPI_enable_check_" + n);
      Select(enable, on);
      // The active stage and the last enabled one cannot be switched off.
      if (enable != nullptr) {
        // Suppose stages 0 and 3 are on and stage 0 is in use: enabled is 2, so stage 3's box
        // stays clickable. Once stage 3 is turned off, enabled drops to 1 and stage 0 is locked.
        enable->SetEnabled(i != active && !(on && enabled <= 1));
      }
      Select(OptionIn(page, "DPI_select_check_" + n), i == active);
    }
    SelectOfGroup(page, "polling_rate_option_", kMouseRates, mouse->GetReportRate());
    // Layout of the three words as this page reads and writes them: words[0] is double-click time
    // (low) and pointer speed (high); words[1] is precision (low) and page scrolling (high);
    // words[2] is scroll speed (low), and the handler also writes the report rate into its high
    // half.
    const documents::SystemWords& words = mouse->GetSystemSettings();
    SetSlider(page, "double_click_slider", documents::LowHalf(words[0]));
    SetSlider(page, "pointer_speed_slider", documents::HighHalf(words[0]));
    Select(OptionIn(page, "pointer_precision_check"), documents::LowHalf(words[1]) != 0);
    Select(OptionIn(page, "scrolls_page_check"), documents::HighHalf(words[1]) != 0);
    SetSlider(page, "scroll_speed_slider", documents::LowHalf(words[2]));
  } else if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
    const devices::KeyboardSystem& system = keyboard->GetSystemSettings();
    SelectOfGroup(page, "polling_rate_option_", kKeyboardRates, system.pollingRate);
    Select(OptionIn(page, "winlockflag_option"), system.winFlag != 0);
    Select(OptionIn(page, "wflag_option"), system.wFlag != 0);
    Select(OptionIn(page, "6flag_option"), system.key6Flag != 0);
    SetSlider(page, "repeat_rate_slider", system.repeat);
    SelectOfGroup(page, "repeat_delay_check_", kRepeatDelays, system.repeatDelay);
    ShowRepeatDelay(page, system.repeatDelay);
    // The repeat test box is emptied on each refresh, so text typed under the old settings does
    // not stay.
    if (ui::CControlUI* box = InPage(page, "repeat_input_richedit")) {
      box->SetText({});
    }
  }
}

void CMainWnd::ShowRepeatDelay(devices::CQuorvexUSBDevice* page, int option) {
  if (ui::CControlUI* label = InPage(page, "repeat_delay_time_label1")) {
    label->SetText(panels::RepeatDelayText(TextOf("Repeat_Delay_Time"), option));
  }
}

bool CMainWnd::OnPerformanceNotify(ui::TNotifyUI& msg) {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  if (page == nullptr || msg.sender == nullptr) {
    return false;
  }
  const std::string& name = msg.sender->GetName();
  // Only the page in front's own controls (every page has its copy of the names).
  if (name.empty() || InPage(page, name) != msg.sender) {
    return false;
  }
  // Names with no split give an empty prefix and index -1, so only the whole-name tests below can
  // match them.
  const auto split = devices::SplitIndexedName(name);
  const std::string prefix = split ? std::string(split->first) : std::string();
  const int index = split ? split->second : -1;
  const std::string_view type = msg.type;
  const auto* option = dynamic_cast<const ui::COptionUI*>(msg.sender);
  const bool selected = option != nullptr && option->IsSelected();
  // Saves the profile, then writes the device's settings block. It is used only for values the
  // device keeps; the pointer options and key repeat are saved to the profile alone.
  const auto writeSettings = [&] {
    page->SaveProfile();
    page->WriteSettings(0, 0, 1, screenSize_.cx, screenSize_.cy);
  };

  if (auto* mouse = dynamic_cast<devices::CQuorvexMouseDevice*>(page)) {
    // Only the option being selected switches the tab. Deselect notifications are consumed without
    // doing anything.
    if (type == ui::notify::kSelectChanged && prefix == "mouse_device_seting_option_") {
      if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(InPage(page, "mouse_device_seting_layout"));
          tabs != nullptr && selected) {
        tabs->SelectItem(index);
      }
      return true;
    }
    const panels::ResolutionScale scale = panels::ResolutionScale::Of(mouse->GetDeviceInfo());
    std::vector<documents::DpiStage> stages = mouse->GetStages();
    // Edits go to a local copy. A stage past the reported ones is added as a default stage, and
    // the whole list is then handed back through SetStages.
    const auto stageAt = [&stages](int i) -> documents::DpiStage& {
      if (static_cast<int>(stages.size()) <= i) {
        stages.resize(static_cast<std::size_t>(i) + 1);
      }
      return stages[static_cast<std::size_t>(i)];
    };
    const auto setResolution = [&](int i, int step) {
      stageAt(i).SetDpiX(static_cast<std::uint16_t>(step));
      mouse->SetStages(stages);
      if (ui::CControlUI* edit = InPage(page, "DPI_edit_" + std::to_string(i))) {
        edit->SetText(std::to_string(panels::ShownResolution(step, scale)));
      }
      writeSettings();
    };
    documents::SystemWords words = mouse->GetSystemSettings();
    const auto storeWords = [&] {
      mouse->SetSystemSettings(words);
      page->SaveProfile();
    };
    // Stage controls with an index outside the stage count fall through to the handlers for
    // non-stage controls.
    if (index >= 0 && index < kStages) {
      if (type == ui::notify::kValueChanged && prefix == "DPI_slider_") {
        if (const auto* slider = dynamic_cast<const ui::CSliderUI*>(msg.sender)) {
          setResolution(index, slider->GetValue());
        }
        return true;
      }
      if ((type == ui::notify::kReturn || type == ui::notify::kKillFocus) &&
          prefix == "DPI_edit_") {
        // The typed text becomes a step. The slider is moved to that step, and setResolution
        // rewrites the edit box from the step, so a typed value is replaced by the resolution the
        // step really gives.
        const int step = panels::StepOfTypedResolution(msg.sender->GetText(), scale);
        SetSlider(page, "DPI_slider_" + std::to_string(index), step);
        setResolution(index, step);
        return true;
      }
      if (type == ui::notify::kSelectChanged && prefix == "DPI_enable_check_") {
        // Enabling or disabling a stage changes which boxes may be clicked, so the refresh
        // recomputes the locks set at the enable checkboxes above.
        stageAt(index).active = selected ? 1 : 0;
        mouse->SetStages(stages);
        RefreshPerformance(page);
        writeSettings();
        return true;
      }
      if (type == ui::notify::kSelectChanged && prefix == "DPI_select_check_") {
        // Only an enabled stage can become the one in use. Choosing a disabled stage changes
        // nothing and saves nothing.
        if (selected && index < static_cast<int>(stages.size()) &&
            stages[static_cast<std::size_t>(index)].active != 0) {
          mouse->SetActiveStage(index);
          RefreshPerformance(page);
          writeSettings();
        }
        return true;
      }
      if (type == ui::notify::kClick && prefix == "DPI_color_option_") {
        windows::ColorSelectRequest request;
        request.initialColor = mouse->GetStageSwatch(index);
        request.dpi = windowDpi_;
        const windows::ColorSelectResult chosen =
            windows::ShowColorSelect(GetContext(), GetHWND(), std::move(request));
        // The picker ran its own loop: the page may have gone or changed meanwhile.
        if (!chosen.confirmed() || CurrentPage() != page) {
          return true;
        }
        // Reads the stages again instead of using the copy taken before the picker opened, because
        // the picker's loop may have let them change.
        std::vector<documents::DpiStage> now = mouse->GetStages();
        if (index < static_cast<int>(now.size())) {
          documents::DpiStage& stage = now[static_cast<std::size_t>(index)];
          // The colour is unpacked as 0xRRGGBB. For example, 0x12AB34 gives red 0x12, green 0xAB
          // and blue 0x34.
          stage.red = static_cast<std::uint8_t>((chosen.color >> 16) & 0xFF);
          stage.green = static_cast<std::uint8_t>((chosen.color >> 8) & 0xFF);
          stage.blue = static_cast<std::uint8_t>(chosen.color & 0xFF);
          mouse->SetStages(std::move(now));
          RefreshPerformance(page);
          writeSettings();
        }
        return true;
      }
    }
    if (type == ui::notify::kSelectChanged && prefix == "polling_rate_option_") {
      if (selected) {
        // The mouse report rate goes into the high half of words[2]. With words[2] = 0x00030005
        // and option 2 selected, it becomes 0x00020005.
        words[2] = WithHigh(
            words[2], static_cast<std::uint16_t>(index >= 0 && index < kMouseRates ? index : 0));
        mouse->SetSystemSettings(words);
        writeSettings();
      }
      return true;
    }
    const auto* slider = dynamic_cast<const ui::CSliderUI*>(msg.sender);
    // Sliders other than these three, such as a stage slider whose index was out of range, are
    // left unhandled.
    if (type == ui::notify::kValueChanged && slider != nullptr) {
      const auto value = static_cast<std::uint16_t>(slider->GetValue());
      if (name == "pointer_speed_slider") {
        words[0] = WithHigh(words[0], value);
      } else if (name == "double_click_slider") {
        words[0] = WithLow(words[0], value);
      } else if (name == "scroll_speed_slider") {
        words[2] = WithLow(words[2], value);
        // Setting a scroll speed switches scrolling back to lines. The page checkbox is cleared to
        // match the word.
        words[1] = WithHigh(words[1], 0); // lines per notch, not pages
        Select(OptionIn(page, "scrolls_page_check"), false);
      } else {
        return false;
      }
      storeWords();
      return true;
    }
    if (type == ui::notify::kSelectChanged && name == "pointer_precision_check") {
      words[1] = WithLow(words[1], selected ? 1 : 0);
      storeWords();
      return true;
    }
    if (type == ui::notify::kSelectChanged && name == "scrolls_page_check") {
      words[1] = WithHigh(words[1], selected ? 1 : 0);
      storeWords();
      return true;
    }
    return false;
  }

  // A page that is neither a mouse nor a keyboard has none of these controls.
  auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page);
  if (keyboard == nullptr) {
    return false;
  }
  devices::KeyboardSystem system = keyboard->GetSystemSettings();
  if (type == ui::notify::kSelectChanged && prefix == "polling_rate_option_") {
    if (selected) {
      system.pollingRate =
          static_cast<std::uint16_t>(index >= 0 && index < kKeyboardRates ? index : 0);
      keyboard->SetSystemSettings(system);
      writeSettings();
    }
    return true;
  }
  if (type == ui::notify::kSelectChanged &&
      (name == "winlockflag_option" || name == "wflag_option" || name == "6flag_option")) {
    // Binds to the field of the local copy that matches the clicked option, so the one assignment
    // below serves all three flags.
    std::uint16_t& flag = name == "winlockflag_option" ? system.winFlag
                          : name == "wflag_option"     ? system.wFlag
                                                       : system.key6Flag;
    flag = selected ? 1 : 0;
    keyboard->SetSystemSettings(system);
    writeSettings();
    return true;
  }
  // Repeat rate and repeat delay are stored in the profile only and are not written with the
  // settings block.
  if (type == ui::notify::kValueChanged && name == "repeat_rate_slider") {
    if (const auto* slider = dynamic_cast<const ui::CSliderUI*>(msg.sender)) {
      system.repeat = static_cast<std::uint16_t>(slider->GetValue());
      keyboard->SetSystemSettings(system);
      page->SaveProfile();
    }
    return true;
  }
  if (type == ui::notify::kSelectChanged && prefix == "repeat_delay_check_") {
    if (selected) {
      system.repeatDelay =
          static_cast<std::uint16_t>(index >= 0 && index < kRepeatDelays ? index : 0);
      keyboard->SetSystemSettings(system);
      page->SaveProfile();
      // Updates the delay label at once, since no refresh follows this change.
      ShowRepeatDelay(page, system.repeatDelay);
    }
    return true;
  }
  // Reset only empties the test box. No setting is changed.
  if (type == ui::notify::kClick && name == "reset_repeat_btn") {
    if (ui::CControlUI* box = InPage(page, "repeat_input_richedit")) {
      box->SetText({});
    }
    return true;
  }
  return false;
}

} // namespace quorvex::app
