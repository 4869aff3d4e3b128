/*
 * Builds and shows the skin drop-down, turns each click in it into a SkinChangedParam broadcast,
 * and keeps image choices in the ini file through WriteIniString. ShowUnder creates the window
 * only when none exists, so the window can be destroyed when it loses activation and rebuilt on
 * the next call. A custom background must pass LooksLikePng. It is then copied into the user's
 * data folder, and the copy's path is what gets announced.
 */
#include "windows/CSkinFrame.h"

#include "documents/TextHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "ui/DesktopServices.h"
#include "ui/MessageLoop.h"
#include "ui/TabLayout.h"
#include "windows/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::windows {
namespace {

constexpr std::uint32_t kStylePopup = 0x80000000u;
constexpr std::string_view kIniSection = "SKINIMAGE";

// Null-safe, ASCII case-insensitive match of a control's name.
bool Is(const ui::CControlUI* c, std::string_view name) {
  return c != nullptr && documents::EqualsNoCaseAscii(c->GetName(), name);
}

} // namespace

bool LooksLikePng(const std::string& path) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // O_NONBLOCK keeps open from waiting when the path names a FIFO; the S_ISREG check below then
  // turns such files, directories and devices away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  unsigned char head[8] = {};
  // A file shorter than eight bytes fails the read-size test, so only a full signature match
  // returns true.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                  std::equal(std::begin(head), std::end(head), std::begin(kSignature));
  ::close(fd);
  return ok;
}

CSkinFrame::CSkinFrame() = default;

CSkinFrame::~CSkinFrame() {
  DestroyNow();
}

std::string CSkinFrame::GetIniPath() const {
  // An empty override falls back to the user's config root, so SetIniPath("") restores the
  // default.
  return iniPath_.empty() ? platform::UserConfigRoot() + "/main.ini" : iniPath_;
}

bool CSkinFrame::ShowUnder(const ui::UiContext& context, ui::WindowHandle mainWindow,
                           const ui::CControlUI* skinButton, int dpi) {
  mainWindow_ = mainWindow;
  // Create runs again only after the frame was destroyed, for example when HandleCustomMessage
  // closed it on deactivation.
  if (!IsCreated()) {
    // No parent: the frame floats above the main window and takes no task-bar entry.
    if (Create(context, ui::kNoWindow, "skinframe", kStylePopup, ui::kStyleToolWindow) ==
        ui::kNoWindow) {
      platform::DebugOutput("SKIN_FRAME could not be created");
      return false;
    }
  }
  ui::CPaintManagerUI* pm = GetPaintManager();
  // Any DPI the paint manager does not accept is scaled as 96.
  if (!ui::CPaintManagerUI::IsAcceptedDPI(dpi)) {
    dpi = 96;
  }
  pm->SetDPI(dpi);
  // The skin's initial size is given at 96 DPI and is scaled here, so the frame's width and height
  // follow the chosen DPI.
  const ui::UiSize init = pm->GetInitSize();
  const int width = pm->Scale(init.cx);
  const int height = pm->Scale(init.cy);
  ui::UiRect anchor{0, 0, width, 0};
  // Without a button the frame keeps the anchor's zero left and top and only takes its size.
  if (skinButton != nullptr) {
    ui::UiRect origin;
    if (ui::CWindowWnd* main = context.loop->FindWindow(mainWindow)) {
      origin = main->GetWindowRect();
    }
    const ui::UiRect& b = skinButton->GetPos();
    // Button positions are relative to the main window, so the window origin is added. For
    // example, with the window at (100, 50), the button's right edge at 400, its bottom at 40 and
    // a width of 200, the anchor's left is 100 + 400 - 200 = 300 and its top is 90, so the frame's
    // right edge falls at 500, under the button's.
    anchor = {origin.left + b.right - width, origin.top + b.bottom, origin.left + b.right,
              origin.top + b.bottom};
  }
  MoveWindow({anchor.left, anchor.top, anchor.left + width, anchor.top + height});
  ShowWindow(true, false);
  return true;
}

void CSkinFrame::Announce(const SkinChangedParam& param) {
  GetSkinChangeObserver().Broadcast(param);
}

void CSkinFrame::RememberImage(const char* flags, const std::string& image) {
  const std::string path = GetIniPath();
  // The IMAGE key is not written when FLAGS fails, because the || stops at the first failure;
  // either failure only leads to a debug message.
  if (!WriteIniString(path, kIniSection, "FLAGS", flags) ||
      !WriteIniString(path, kIniSection, "IMAGE", image)) {
    platform::DebugPrintf("SKIN_FRAME could not write %s", path.c_str());
  }
}

void CSkinFrame::ChooseCustomImage() {
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  if (desktop == nullptr) {
    return;
  }
  const std::vector<ui::FileFilter> filters = {{"(*.png)", "*.png"}, {"(*.*)", "*.*"}};
  const auto chosen = desktop->OpenFileDialog(GetHWND(), "", filters, "");
  if (!chosen) {
    // The dialog offers PNG files first and all files second, so the signature test below still
    // matters.
    return; // cancelled: the background stays
  }
  // The path comes from the user's file system: only a real PNG file becomes the
  // background, so the front end is never asked to decode something else.
  if (!LooksLikePng(*chosen)) {
    platform::DebugPrintf("SKIN_FRAME %s is not a PNG image", chosen->c_str());
    return;
  }
  // The window draws a copy kept in the user's data folder: pictures are only ever read
  // from the skin and the user's own folders, and moving the original changes nothing.
  const platform::FileReadResult picture = platform::ReadWholeFile(*chosen);
  const std::string folder = platform::UserDataRoot() + "/background";
  const std::string copy = folder + "/custom_background.png";
  // The copy always has the same name, so each new custom choice replaces the last one. The write
  // is atomic, so a failed write leaves the previous copy whole.
  if (!picture.ok() || !platform::EnsureFolder(folder) ||
      platform::WriteFileAtomic(copy, picture.bytes) != 0) {
    platform::DebugPrintf("SKIN_FRAME %s could not be kept", chosen->c_str());
    return;
  }
  // Custom images are announced but not written to the ini file, unlike skin images and the reset
  // choice.
  Announce({false, 0, copy});
}

void CSkinFrame::Notify(ui::TNotifyUI& msg) {
  if (msg.type != ui::notify::kClick || msg.sender == nullptr) {
    return;
  }
  ui::CControlUI* sender = msg.sender;
  if (Is(sender, "skin_image_btn")) {
    // A skin image button carries its image path in its user data; a button without one is
    // ignored.
    const std::string image = sender->GetUserData();
    if (image.empty()) {
      return;
    }
    Announce({false, 0, image});
    RememberImage("1", image);
  } else if (Is(sender, "skin_color_btn")) {
    Announce({true, sender->GetBkColor(), {}});
  } else if (Is(sender, "skin_color") || Is(sender, "skin_image")) {
    if (auto* tab = FindControlAs<ui::CTabLayoutUI>("skin_tab")) {
      // The colour tab is page 1 and the image tab is page 0.
      tab->SelectItem(Is(sender, "skin_color") ? 1 : 0);
    }
  } else if (Is(sender, "skin_reset")) {
    const std::string image(kDefaultBackground);
    Announce({false, 0, image});
    // Reset writes FLAGS "0" where a skin image writes "1", and both write the default image's
    // path as IMAGE.
    RememberImage("0", image);
  } else if (Is(sender, "skin_Custom")) {
    ChooseCustomImage();
  }
}

ui::LResult CSkinFrame::HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam,
                                            bool& handled) {
  handled = false;
  // Only deactivation of a visible frame closes it; every other message is left unhandled.
  if (msg == ui::kMsgActivate && wParam == 0 && IsWindowVisible()) {
    // A drop-down: it goes away as soon as the user works elsewhere.
    DestroyWindow();
    handled = true;
  }
  return 0;
}

} // namespace quorvex::windows
