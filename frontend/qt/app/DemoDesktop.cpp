/*
 * Wraps the desktop services that were installed before it and passes every call on to them,
 * except that the open and save file dialogs first take a queued scripted answer. Construction
 * installs it as the current services, and destruction puts the previous ones back. With no inner
 * services, actions do nothing and queries return fixed defaults.
 */
#include "frontend/qt/app/DemoDesktop.h"

namespace quorvex::frontend {

// inner_ is read before SetDesktopServices installs this object, so it holds the previous services
// (possibly null), never itself.
DemoDesktop::DemoDesktop() : inner_(ui::GetDesktopServices()) {
  ui::SetDesktopServices(this);
}

DemoDesktop::~DemoDesktop() {
  // Restores only if nothing else was installed since; otherwise it would overwrite a later
  // installer's services.
  if (ui::GetDesktopServices() == this) {
    ui::SetDesktopServices(inner_);
  }
}

// Records the dialog, e.g. `open title="Load"`, even when nothing is queued. An empty outer
// optional means no answer is queued. A set outer optional holds the queued answer, where an inner
// nullopt stands for a cancel.
std::optional<std::optional<std::string>> DemoDesktop::TakeAnswer(std::string kind,
                                                                  std::string_view title) {
  lastDialog_ = std::move(kind) + " title=\"" + std::string(title) + "\"";
  if (answers_.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

bool DemoDesktop::ShowTrayIcon(ui::WindowHandle owner, std::uint32_t callbackMessage,
                               std::string_view image, std::string_view toolTip) {
  return inner_ != nullptr && inner_->ShowTrayIcon(owner, callbackMessage, image, toolTip);
}

void DemoDesktop::RemoveTrayIcon(ui::WindowHandle owner) {
  if (inner_ != nullptr) {
    inner_->RemoveTrayIcon(owner);
  }
}

std::optional<std::string> DemoDesktop::OpenFileDialog(ui::WindowHandle owner,
                                                       std::string_view title,
                                                       const std::vector<ui::FileFilter>& filters,
                                                       std::string_view folder) {
  // A queued cancel yields an engaged outer optional holding nullopt, so the method returns
  // nullopt without opening the real dialog.
  if (auto scripted = TakeAnswer("open", title)) {
    return *scripted;
  }
  return inner_ != nullptr ? inner_->OpenFileDialog(owner, title, filters, folder) : std::nullopt;
}

std::optional<std::string> DemoDesktop::SaveFileDialog(ui::WindowHandle owner,
                                                       std::string_view title,
                                                       const std::vector<ui::FileFilter>& filters,
                                                       std::string_view suggestedPath) {
  if (auto scripted = TakeAnswer("save", title)) {
    return *scripted;
  }
  return inner_ != nullptr ? inner_->SaveFileDialog(owner, title, filters, suggestedPath)
                           : std::nullopt;
}

// Returns -1 as the font id when there are no inner services.
int DemoDesktop::AddPrivateFont(const std::string& path) {
  return inner_ != nullptr ? inner_->AddPrivateFont(path) : -1;
}

void DemoDesktop::RemovePrivateFont(int id) {
  if (inner_ != nullptr) {
    inner_->RemovePrivateFont(id);
  }
}

// Without inner services, the screen and monitor queries that follow report a 1920x1080 desktop at
// the origin, and the DPI query below reports 96.
ui::UiSize DemoDesktop::GetScreenSize() const {
  return inner_ != nullptr ? inner_->GetScreenSize() : ui::UiSize{1920, 1080};
}

ui::UiRect DemoDesktop::GetMonitorRect(ui::WindowHandle window) const {
  return inner_ != nullptr ? inner_->GetMonitorRect(window) : ui::UiRect{0, 0, 1920, 1080};
}

ui::UiRect DemoDesktop::GetMonitorWorkArea(ui::WindowHandle window) const {
  return inner_ != nullptr ? inner_->GetMonitorWorkArea(window) : ui::UiRect{0, 0, 1920, 1080};
}

int DemoDesktop::GetMonitorDpi(ui::WindowHandle window) const {
  return inner_ != nullptr ? inner_->GetMonitorDpi(window) : 96;
}

ui::UiPoint DemoDesktop::GetCursorPos() const {
  return inner_ != nullptr ? inner_->GetCursorPos() : ui::UiPoint{};
}

void DemoDesktop::MinimizeWindow(ui::WindowHandle window) {
  if (inner_ != nullptr) {
    inner_->MinimizeWindow(window);
  }
}

void DemoDesktop::MaximizeWindow(ui::WindowHandle window) {
  if (inner_ != nullptr) {
    inner_->MaximizeWindow(window);
  }
}

void DemoDesktop::RestoreWindow(ui::WindowHandle window) {
  if (inner_ != nullptr) {
    inner_->RestoreWindow(window);
  }
}

void DemoDesktop::BringToFront(ui::WindowHandle window) {
  if (inner_ != nullptr) {
    inner_->BringToFront(window);
  }
}

// Reports false when there are no inner services to ask.
bool DemoDesktop::IsMinimized(ui::WindowHandle window) const {
  return inner_ != nullptr && inner_->IsMinimized(window);
}

bool DemoDesktop::IsMaximized(ui::WindowHandle window) const {
  return inner_ != nullptr && inner_->IsMaximized(window);
}

} // namespace quorvex::frontend
