/*
 * A key button on the device picture that holds a light colour, a changed mark and a
 * band-selection flag. It exposes its skin's image attributes and reports double clicks itself.
 */
#include "panels/CDeviceKeyButtonUI.h"

#include "ui/AttributeParse.h"
#include "ui/PaintManager.h"

namespace quorvex::panels {

std::string_view CDeviceKeyButtonUI::GetClass() const {
  return "DeviceKeyButton";
}

void CDeviceKeyButtonUI::SetLight(std::uint32_t colour, std::uint8_t alpha, bool lit) {
  // Returns early when nothing changed, so repeated preview frames cause no repaint.
  if (colour == lightColour_ && alpha == lightAlpha_ && lit == lit_) {
    return;
  }
  lightColour_ = colour;
  lightAlpha_ = alpha;
  lit_ = lit;
  Repaint(); // a preview sets every key's light many times a second
}

ui::Argb CDeviceKeyButtonUI::GetLightTint() const {
  if (!lit_) {
    // An unlit key gets 0, a fully transparent tint.
    return 0;
  }
  // The stored colour keeps red in the low byte, blue in the next and green in the third; the
  // result is ARGB with alpha on top. Example: colour 0x00FF0000 with alpha 0x80 gives 0x8000FF00.
  const std::uint32_t red = lightColour_ & 0xFF;
  const std::uint32_t blue = (lightColour_ >> 8) & 0xFF;
  const std::uint32_t green = (lightColour_ >> 16) & 0xFF;
  return (static_cast<std::uint32_t>(lightAlpha_) << 24) | (red << 16) | (green << 8) | blue;
}

void CDeviceKeyButtonUI::SetChangedMark(bool on) {
  if (on != changed_) {
    changed_ = on;
    Invalidate();
  }
}

void CDeviceKeyButtonUI::SetBandSelected(bool on) {
  if (on != bandSelected_) {
    bandSelected_ = on;
    Invalidate();
  }
}

const std::string& CDeviceKeyButtonUI::Kept(std::string_view name) const {
  // A missing attribute yields this static empty string, so the returned reference stays valid.
  static const std::string kEmpty;
  const std::string* v = GetAttribute(name);
  return v != nullptr ? *v : kEmpty;
}

const std::string& CDeviceKeyButtonUI::GetLightImage() const {
  return Kept("lightimage");
}
const std::string& CDeviceKeyButtonUI::GetKeySetImage() const {
  return Kept("keysetimage");
}
const std::string& CDeviceKeyButtonUI::GetKeyUnsetImage() const {
  return Kept("keyunsetimage");
}

bool CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "gmnametextcolor") {
    // Accepted for skins written for other pictures; it has no effect here.
    return true;
  }
  return CButtonUI::SetAttribute(name, value);
}

void CDeviceKeyButtonUI::DoEvent(ui::TEventUI& event) {
  ui::CPaintManagerUI::DispatchScope scope(GetManager());
  // Double clicks stop here and never reach the button's own handling. The notification goes out
  // only when the control is enabled and the point lies inside it.
  if (event.type == ui::UiEvent::kDoubleClick) {
    if (IsEnabledInTree() && GetPos().Contains(event.point)) {
      Notify(ui::notify::kDbClick);
    }
    return;
  }
  CButtonUI::DoEvent(event);
}

} // namespace quorvex::panels
