#pragma once

// MusicWnd: the audio light style window. Four styles, each a name and a red, green
// and blue level from 0 to 9; the user picks one, moves its sliders and renames it.
// It works on a copy of the style record and hands it back when closed with "okbtn".
// Modal over the main window, one at a time. UI thread only.

#include "headset/AudioSettings.h"
#include "ui/WindowImplBase.h"
#include "windows/OneOpen.h"

#include <string>
#include <string_view>

namespace quorvex::windows {

inline constexpr int kMusicWndWidth = 369;
inline constexpr int kMusicWndHeight = 276;
// Close codes.
inline constexpr int kMusicCancelled = 0;
inline constexpr int kMusicConfirmed = 1;

class MusicWnd : public ui::WindowImplBase, public OneOpen<MusicWnd> {
public:
  explicit MusicWnd(headset::AudioStyleRecord record);
  ~MusicWnd() override;

  std::string GetSkinFile() override { return "XML/music.xml"; }
  std::string_view GetWindowClassName() const override { return "MusicWnd"; }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  ui::LResult HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                  bool& handled) override;

  // 48, 72, 96, 120, 144, 168 or 192; other values: "SET_WND DPI SET ERROR", 96.
  bool SetDpi(int dpi);
  const headset::AudioStyleRecord& GetRecord() const { return record_; }

  // The name an emptied style name becomes ("第一组" ... in Chinese).
  std::string DefaultName(int style) const;

protected:
  void OnDestroyed() override;

private:
  void ShowRecord();
  void ShowLevels();
  void ShowZoomed(bool zoomed);

  headset::AudioStyleRecord record_;
};

struct MusicWndResult {
  int code = kMusicCancelled; // -1: not shown (one is open already, or no window)
  headset::AudioStyleRecord record;
};

// Shows the style window centred and modally at `dpi` with a copy of `record`. On OK
// the result carries the edited record; otherwise the record given.
MusicWndResult ShowMusicWindow(const ui::UiContext& context, ui::WindowHandle parent,
                               const headset::AudioStyleRecord& record, int dpi);

} // namespace quorvex::windows
