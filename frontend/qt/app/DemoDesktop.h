#pragma once

// DemoDesktop: the demo's desktop services. Everything goes to the real desktop, except
// that a file dialog takes an answer a script gave beforehand ("file PATH" or "file
// cancel") instead of opening, so flows that ask the user for a file can be scripted.
// With no answer waiting the real dialog opens, as in the application.
//
// UI thread only.

#include "ui/DesktopServices.h"

#include <deque>
#include <optional>
#include <string>

namespace quorvex::frontend {

class DemoDesktop final : public ui::IDesktopServices {
public:
  // Puts itself in front of the current desktop services; the destructor puts them back.
  DemoDesktop();
  ~DemoDesktop() override;
  DemoDesktop(const DemoDesktop&) = delete;
  DemoDesktop& operator=(const DemoDesktop&) = delete;

  // The answer for the next file dialog (nullopt: the user cancels).
  void QueueFileAnswer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
  std::size_t QueuedAnswers() const { return answers_.size(); }
  // "open|save title=..." of the last file dialog asked for, or empty.
  const std::string& LastFileDialog() const { return lastDialog_; }

  bool ShowTrayIcon(ui::WindowHandle owner, std::uint32_t callbackMessage, std::string_view image,
                    std::string_view toolTip) override;
  void RemoveTrayIcon(ui::WindowHandle owner) override;
  std::optional<std::string> OpenFileDialog(ui::WindowHandle owner, std::string_view title,
                                            const std::vector<ui::FileFilter>& filters,
                                            std::string_view folder) override;
  std::optional<std::string> SaveFileDialog(ui::WindowHandle owner, std::string_view title,
                                            const std::vector<ui::FileFilter>& filters,
                                            std::string_view suggestedPath) override;
  int AddPrivateFont(const std::string& path) override;
  void RemovePrivateFont(int id) override;
  ui::UiSize GetScreenSize() const override;
  ui::UiRect GetMonitorRect(ui::WindowHandle window) const override;
  ui::UiRect GetMonitorWorkArea(ui::WindowHandle window) const override;
  int GetMonitorDpi(ui::WindowHandle window) const override;
  ui::UiPoint GetCursorPos() const override;
  void MinimizeWindow(ui::WindowHandle window) override;
  void MaximizeWindow(ui::WindowHandle window) override;
  void RestoreWindow(ui::WindowHandle window) override;
  void BringToFront(ui::WindowHandle window) override;
  bool IsMinimized(ui::WindowHandle window) const override;
  bool IsMaximized(ui::WindowHandle window) const override;

private:
  std::optional<std::optional<std::string>> TakeAnswer(std::string kind, std::string_view title);

  ui::IDesktopServices* inner_ = nullptr;
  std::deque<std::optional<std::string>> answers_;
  std::string lastDialog_;
};

} // namespace quorvex::frontend
