#pragma once

// CColorSelectWnd: the modal colour picker. A colour palette, twenty fixed colours
// from the skin, twenty collected colours the user keeps between runs, red/green/blue
// fields and, where the caller allows it, a seven-colour (cycling) choice.
//
// The fixed options' selection and the collected colours live in the palette file
// "color_option_info.config" in the user's data folder; a missing, empty or damaged
// file is replaced by the shipped default from DefaultData. UI thread only.

#include "ui/WindowImplBase.h"
#include "windows/OneOpen.h"

#include <functional>
#include <string>

#include <json/value.h>

namespace quorvex::windows {

inline constexpr int kColorSlots = 20;
inline constexpr std::string_view kPaletteFileName = "color_option_info.config";

// ShowColorSelect's close codes.
inline constexpr int kColorCancelled = 0;
inline constexpr int kColorConfirmed = 1;
inline constexpr int kColorConfirmedNoPalette = 2; // "okbtn" in a skin without "Pallet"

struct ColorSelectResult {
  int code = kColorCancelled;
  ui::Argb color = 0;      // the chosen colour, 0xFFRRGGBB (valid when confirmed)
  bool sevenColor = false; // the seven-colour choice was on
  bool confirmed() const { return code == kColorConfirmed || code == kColorConfirmedNoPalette; }
};

struct ColorSelectRequest {
  ui::Argb initialColor = 0xFFFFFFFFu;
  int dpi = 96;
  // Resolution-stage swatches take one colour: false disables and hides "7color".
  bool allowSevenColor = false;
  // Called once when the picker closed, with what ShowColorSelect returns.
  std::function<void(const ColorSelectResult&)> onClosed;
  // Empty: the user's data folder and the shipped DefaultData folder.
  std::string userFolder;
  std::string defaultFolder;
};

class CColorSelectWnd : public ui::WindowImplBase, public OneOpen<CColorSelectWnd> {
public:
  explicit CColorSelectWnd(ColorSelectRequest request);
  ~CColorSelectWnd() override;

  std::string GetSkinFile() override { return "XML/PalletDialog.xml"; }
  std::string_view GetWindowClassName() const override { return "ColorSelectWnd"; }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;

  // "color_show_btn" shows `color`, the palette selects it, the fields show its parts.
  void SetInitialColor(ui::Argb color);
  // Off: "7color" disabled and unselected, "7color_layout" hidden.
  void EnableSevenColor(bool enable);
  // 48, 72, 96, 120, 144, 168 or 192; other values: "SET_WND DPI SET ERROR", 96.
  bool SetDpi(int dpi);

  ui::Argb GetCurrentColor() const { return current_; }
  bool IsSevenColor() const { return sevenColor_; }
  int GetSelectedFixed() const { return selectedFixed_; }
  int GetSelectedCollect() const { return selectedCollect_; }
  std::string GetUserPalettePath() const;
  std::string GetDefaultPalettePath() const;

protected:
  void OnDestroyed() override;

private:
  void LoadPalette();
  void SaveFixed();
  void SaveCollected();
  void WritePalette();
  void ShowComponents();
  void ShowCurrent();
  void SetSevenColor(bool on);
  void UpdateCollectedSlot();
  void ReadEdits();
  int ReadEdit(std::string_view name);
  void OnFixedSelected(int index);
  void OnCollectSelected(int index);

  ColorSelectRequest request_;
  Json::Value document_;
  ui::Argb current_ = 0xFFFFFFFFu;
  int selectedFixed_ = -1;
  int selectedCollect_ = -1;
  bool sevenColor_ = false;
  int dpi_ = 96;
};

// Opens the picker over `parent` (only one at a time: -1 code when one is open),
// centred and modal, and returns the user's choice.
ColorSelectResult ShowColorSelect(const ui::UiContext& context, ui::WindowHandle parent,
                                  ColorSelectRequest request);

// A colour text of the palette file ("FF0099FF", 1 to 8 hexadecimal digits) or nullopt.
std::optional<ui::Argb> ParsePaletteColor(std::string_view text);

} // namespace quorvex::windows
