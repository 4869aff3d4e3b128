/*
 * Edits the recoil pattern files one shot at a time. The panel keeps only the chosen gun and shot.
 * Each show reads the current gun's pattern from the folders set by SetFolders, and each save
 * reads the pattern, replaces one shot, writes it back and shows the stored values. Notify reacts
 * only to controls inside the panel: option clicks become SelectGun or SelectShot, and check
 * changes, or focus loss and Return in an edit, become SaveShot.
 */
#include "panels/CShootControlUI.h"

#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/TabLayout.h"

#include <algorithm>
#include <cctype>

namespace quorvex::panels {
namespace {

constexpr std::string_view kGunOption = "shoot_gun_op_";
constexpr std::string_view kShotOption = "bullet_op_";
constexpr std::string_view kXCheck = "bullet_x_check";
constexpr std::string_view kYCheck = "bullet_y_check";
constexpr std::string_view kXEdit = "bullet_x_eidt";
constexpr std::string_view kYEdit = "bullet_y_eidt";
constexpr std::string_view kDelayEdit = "bullet_delay_eidt";

// The number after `prefix` in `name`, or -1.
int IndexAfter(std::string_view name, std::string_view prefix) {
  // A name equal to the prefix has no number and gives -1, as does any non-digit after it:
  // "bullet_op_12" gives 12, "bullet_op_1a" gives -1.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
    return -1;
  }
  int value = 0;
  for (const char c : name.substr(prefix.size())) {
    // Stopping once the value passes 1000 keeps it below 10010, so the int never overflows;
    // SelectGun and SelectShot clamp whatever index comes out.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0 || value > 1000) {
      return -1;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Leading blanks skipped, digits up to the first other character, at most `limit`;
// text without digits gives 0.
unsigned ParseBounded(const std::string& text, unsigned limit) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
    ++i;
  }
  unsigned value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    // Held at the limit after each digit, so value * 10 + 9 stays small for limits up to 0xFFFF:
    // "300" with limit 255 reads 3, 30, then 255. A sign stops the read, so "-5" gives 0.
    value = std::min(limit, value * 10 + static_cast<unsigned>(text[i] - '0'));
  }
  return value;
}

// The X check names left when on and right when off; any other check is read as Y, up or down.
std::string_view DirectionText(std::string_view check, bool on) {
  if (check == kXCheck) {
    return on ? "mouse_move_to_left_text" : "mouse_move_to_right_text";
  }
  return on ? "mouse_move_to_up_text" : "mouse_move_to_down_text";
}

} // namespace

CShootControlUI::CShootControlUI() = default;
CShootControlUI::~CShootControlUI() = default;

std::string_view CShootControlUI::GetClass() const {
  return "ShootControl";
}

void CShootControlUI::SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) {
  notifier_.Follow(manager);
  CVerticalLayoutUI::SetManager(manager, parent, init);
}

void CShootControlUI::SetFolders(const std::string& user, const std::string& defaults) {
  folders_ = {user, defaults};
  devices::EnsureRecoilPatterns(folders_);
}

void CShootControlUI::SelectGun(int gun) {
  // Out-of-range numbers are held at the ends, so a gun past the last one selects the last one.
  gun_ = std::clamp(gun, 0, devices::kRecoilGunCount - 1);
  for (int g = 0; g < devices::kRecoilGunCount; ++g) {
    const std::string name = std::string(kGunOption) + std::to_string(g);
    if (auto* option =
            dynamic_cast<ui::COptionUI*>(ui::CPaintManagerUI::FindSubControlByName(this, name))) {
      option->Selected(g == gun_, false);
    }
  }
  if (auto* pictures = dynamic_cast<ui::CTabLayoutUI*>(
          ui::CPaintManagerUI::FindSubControlByName(this, "shoot_image_display_switch"))) {
    // The picture tab switches to the page with the gun's index.
    pictures->SelectItem(gun_);
  }
  ShowShot();
}

void CShootControlUI::SelectShot(int shot) {
  shot_ = std::clamp(shot, 0, devices::kRecoilShotCount - 1);
  for (int b = 0; b < devices::kRecoilShotCount; ++b) {
    const std::string name = std::string(kShotOption) + std::to_string(b);
    if (auto* option =
            dynamic_cast<ui::COptionUI*>(ui::CPaintManagerUI::FindSubControlByName(this, name))) {
      option->Selected(b == shot_, false);
    }
  }
  // Shown counting from 1: shot_ 0 shows "1".
  SetNamedText("bullet_select_index", std::to_string(shot_ + 1));
  ShowShot();
}

void CShootControlUI::ShowShot() {
  // The file is read again on each show, so the controls show what is stored, not what was last
  // typed.
  const devices::RecoilShot shot =
      devices::GetRecoilShot(devices::ReadRecoilPattern(folders_, gun_), shot_);
  ShowDirection(kXCheck, shot.left);
  ShowDirection(kYCheck, shot.up);
  SetNamedText(kXEdit, std::to_string(shot.x));
  SetNamedText(kYEdit, std::to_string(shot.y));
  SetNamedText(kDelayEdit, std::to_string(shot.delay));
}

bool CShootControlUI::SaveShot() {
  devices::RecoilShot shot;
  const auto checked = [this](std::string_view name) {
    const auto* check =
        dynamic_cast<ui::COptionUI*>(ui::CPaintManagerUI::FindSubControlByName(this, name));
    // A missing check counts as unchecked.
    return check != nullptr && check->IsSelected();
  };
  shot.left = checked(kXCheck);
  shot.up = checked(kYCheck);
  // ParseBounded's limits keep these casts from wrapping: "300" is stored as 255.
  shot.x = static_cast<std::uint8_t>(ParseBounded(EditText(kXEdit), 0xFF));
  shot.y = static_cast<std::uint8_t>(ParseBounded(EditText(kYEdit), 0xFF));
  shot.delay = static_cast<std::uint16_t>(ParseBounded(EditText(kDelayEdit), 0xFFFF));
  Json::Value pattern = devices::ReadRecoilPattern(folders_, gun_);
  // The file is written only when PutRecoilShot succeeds; either failure returns false.
  const bool saved = devices::PutRecoilShot(pattern, shot_, shot) &&
                     devices::SaveRecoilPattern(folders_, gun_, pattern);
  // Showing again replaces typed text with the stored values, so "300" turns into "255"; after a
  // failed save the file's old values come back.
  ShowShot();
  return saved;
}

bool CShootControlUI::ResetGun() {
  const bool reset = devices::ResetRecoilPattern(folders_, gun_);
  ShowShot();
  return reset;
}

bool CShootControlUI::ImportGun(const std::string& path) {
  const bool imported = devices::ImportRecoilPattern(folders_, gun_, path);
  ShowShot();
  return imported;
}

bool CShootControlUI::ExportGun(const std::string& path) const {
  return devices::ExportRecoilPattern(folders_, gun_, path);
}

void CShootControlUI::ShowDirection(std::string_view check, bool on) {
  if (auto* option =
          dynamic_cast<ui::COptionUI*>(ui::CPaintManagerUI::FindSubControlByName(this, check))) {
    option->Selected(on, false);
    option->SetText(std::string(DirectionText(check, on)));
  }
}

std::string CShootControlUI::EditText(std::string_view name) const {
  const ui::CControlUI* edit =
      ui::CPaintManagerUI::FindSubControlByName(const_cast<CShootControlUI*>(this), name);
  return edit != nullptr ? edit->GetText() : std::string();
}

void CShootControlUI::SetNamedText(std::string_view name, const std::string& text) {
  if (ui::CControlUI* control = ui::CPaintManagerUI::FindSubControlByName(this, name)) {
    control->SetText(text);
  }
}

void CShootControlUI::Notify(ui::TNotifyUI& msg) {
  bool mine = false;
  // Walks up from the sender, so notifications from other panels' controls with the same names are
  // ignored.
  for (const ui::CControlUI* c = msg.sender; c != nullptr && !mine; c = c->GetParent()) {
    mine = c == this;
  }
  if (!mine) {
    return;
  }
  const std::string& name = msg.sender->GetName();
  const std::string_view type = msg.type;
  if (type == ui::notify::kClick) {
    if (const int gun = IndexAfter(name, kGunOption); gun >= 0) {
      SelectGun(gun);
    } else if (const int shot = IndexAfter(name, kShotOption); shot >= 0) {
      SelectShot(shot);
    } else if (name == "bullet_selected_prev") {
      // Prev and next rely on SelectShot's clamp: prev at the first shot stays there.
      SelectShot(shot_ - 1);
    } else if (name == "bullet_selected_next") {
      SelectShot(shot_ + 1);
    } else if (name == "shootdate_reset_btn") {
      ResetGun();
    }
  } else if (type == ui::notify::kSelectChanged && (name == kXCheck || name == kYCheck)) {
    SaveShot();
  } else if ((type == ui::notify::kKillFocus || type == ui::notify::kReturn) &&
             (name == kXEdit || name == kYEdit || name == kDelayEdit)) {
    SaveShot();
  }
}

} // namespace quorvex::panels
