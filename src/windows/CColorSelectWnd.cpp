/*
 * Runs the modal colour picker. A palette control, three RGB edit boxes, a row of fixed colour
 * options, a row of collected slots and a seven-colour toggle all feed one current colour,
 * current_. At InitWindow the palette file is read from the user folder. If that file is unusable,
 * the shipped default takes its place and is written back as the user's copy. Changes to the fixed
 * selection or to a collected slot are saved at once. Notify sends each control event to a handler
 * that updates current_ and mirrors it to the palette, the preview and the edits. ShowColorSelect
 * applies the request, runs the window modally and reports the result to the caller and to
 * onClosed.
 */
#include "windows/CColorSelectWnd.h"

#include "documents/JsonHelpers.h"
#include "documents/TextHelpers.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "ui/ColorPalette.h"
#include "ui/Option.h"
#include "windows/WindowButtons.h"

#include <algorithm>

namespace quorvex::windows {
namespace {

constexpr std::uint32_t kStylePopup = 0x80000000u;
constexpr int kPickerWidth = 800;
constexpr int kPickerHeight = 572;
constexpr std::string_view kSevenColorImage = "common/base1.png";

constexpr const char* kRoot = "coloroptioninfo";
constexpr const char* kFixed = "palletDialogcoloroption";
constexpr const char* kFixedSelect = "palletDialogcoloroption_selectitem";
constexpr const char* kCollect = "palletDialogcollectcoloroption";
constexpr const char* kCollectSelect = "palletDialogcollectcoloroption_selectitem";

// The slot number of "<prefix><n>" (n from 0 to 19, compared without case), or -1.
int SlotOf(std::string_view name, std::string_view prefix) {
  // The size test rejects a bare prefix. The n > kColorSlots test stops long digit runs before
  // they can overflow, and a trailing non-digit, as in "color_option_7x", gives -1.
  if (name.size() <= prefix.size() ||
      !documents::EqualsNoCaseAscii(name.substr(0, prefix.size()), prefix)) {
    return -1;
  }
  int n = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9' || n > kColorSlots) {
      return -1;
    }
    n = n * 10 + (c - '0');
  }
  return n < kColorSlots ? n : -1;
}

// Control names are compared without case, matching SlotOf.
bool Is(const ui::CControlUI* c, std::string_view name) {
  return c != nullptr && documents::EqualsNoCaseAscii(c->GetName(), name);
}

// A slot index read from the file, when it names one of the twenty.
std::optional<int> SlotIndexMember(const Json::Value& info, std::string_view key) {
  const Json::Value* v = documents::JsonMember(info, key);
  if (v == nullptr || !v->isIntegral()) {
    return std::nullopt;
  }
  const std::int32_t n = documents::JsonToInt(v);
  return n >= 0 && n < kColorSlots ? std::optional<int>(n) : std::nullopt;
}

} // namespace

std::optional<ui::Argb> ParsePaletteColor(std::string_view text) {
  // Up to eight hex digits, with no '#' or sign, are read as ARGB. "FF00FF00" gives 0xFF00FF00,
  // and six digits such as "00FF00" give 0x0000FF00 with zero alpha.
  if (text.empty() || text.size() > 8) {
    return std::nullopt;
  }
  ui::Argb value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = (value << 4) | static_cast<ui::Argb>(digit);
  }
  return value;
}

CColorSelectWnd::CColorSelectWnd(ColorSelectRequest request) : request_(std::move(request)) {}

CColorSelectWnd::~CColorSelectWnd() {
  DestroyNow();
  Closed();
}

void CColorSelectWnd::OnDestroyed() {
  Closed();
  WindowImplBase::OnDestroyed();
}

std::string CColorSelectWnd::GetUserPalettePath() const {
  // An empty folder in the request means the platform's user data root.
  const std::string folder =
      request_.userFolder.empty() ? platform::UserDataRoot() : request_.userFolder;
  return folder + "/" + std::string(kPaletteFileName);
}

std::string CColorSelectWnd::GetDefaultPalettePath() const {
  const std::string folder = request_.defaultFolder.empty()
                                 ? platform::ShippedDataDir() + "/DefaultData"
                                 : request_.defaultFolder;
  return folder + "/" + std::string(kPaletteFileName);
}

void CColorSelectWnd::InitWindow() {
  Opened(this);
  LoadPalette();
}

bool CColorSelectWnd::SetDpi(int dpi) {
  const bool accepted = ui::CPaintManagerUI::IsAcceptedDPI(dpi);
  if (!accepted) {
    platform::DebugOutput("SET_WND DPI SET ERROR");
    dpi = 96;
  }
  dpi_ = dpi;
  if (ui::CPaintManagerUI* pm = GetPaintManager()) {
    pm->SetDPI(dpi);
    ResizeClient(pm->Scale(kPickerWidth), pm->Scale(kPickerHeight));
  }
  return accepted;
}

void CColorSelectWnd::LoadPalette() {
  const std::string userPath = GetUserPalettePath();
  documents::JsonReadResult user = documents::ReadJsonDocumentStatus(userPath);
  // The user file counts only when it reads, is an object and is not empty. Otherwise the shipped
  // palette, or an empty object, becomes the document and is written out as the new user file.
  if (user.status == documents::JsonReadStatus::kOk && user.value.isObject() &&
      !user.value.empty()) {
    document_ = std::move(user.value);
  } else {
    // A missing file is the normal first run and logs nothing.
    if (user.status != documents::JsonReadStatus::kMissing) {
      platform::DebugPrintf("PALLET %s is damaged; the shipped palette replaces it",
                            userPath.c_str());
    }
    Json::Value shipped = documents::ReadJsonDocument(GetDefaultPalettePath());
    document_ = shipped.isObject() ? std::move(shipped) : Json::Value(Json::objectValue);
    WritePalette();
  }

  ShowCurrent();
  SetSevenColor(sevenColor_);
  const Json::Value* info = documents::JsonMember(document_, kRoot);
  if (info == nullptr) {
    return;
  }
  // The fixed options keep the skin's colours; only the selection is read back.
  if (const auto n = SlotIndexMember(*info, kFixedSelect)) {
    selectedFixed_ = *n;
    if (auto* option = FindControlAs<ui::COptionUI>("color_option_" + std::to_string(*n))) {
      option->Selected(true, false);
    }
  }
  const Json::Value* slots = documents::JsonMember(*info, kCollect);
  // A missing collected list skips the loop. A slot is filled only when both its JSON element and
  // its option exist, so a shorter list leaves the later options as the skin drew them.
  for (int i = 0; i < kColorSlots && slots != nullptr; ++i) {
    const Json::Value* slot = documents::JsonElement(*slots, i);
    ui::CControlUI* option = FindControl("collect_color_option_" + std::to_string(i));
    if (slot == nullptr || option == nullptr) {
      continue;
    }
    if (const auto color =
            ParsePaletteColor(documents::JsonToText(documents::JsonMember(*slot, "color")))) {
      option->SetBkColor(*color);
      // selectedbkcolor gets the same colour, so a slot keeps its fill while selected.
      option->SetAttribute("selectedbkcolor", "#" + documents::ToHex8(*color));
    }
    // UserData "1" marks a filled slot, which is drawn without a border.
    if (documents::JsonToText(documents::JsonMember(*slot, "UserData")) == "1") {
      option->SetUserData("1");
      option->SetAttribute("bordersize", "0");
    }
  }
  if (const auto n = SlotIndexMember(*info, kCollectSelect)) {
    selectedCollect_ = *n;
  }
}

void CColorSelectWnd::WritePalette() {
  if (!platform::EnsureFolder(documents::FolderOfPath(GetUserPalettePath())) ||
      !documents::WriteJsonDocumentChecked(GetUserPalettePath(), document_)) {
    platform::DebugPrintf("PALLET could not write %s", GetUserPalettePath().c_str());
  }
}

void CColorSelectWnd::SaveFixed() {
  Json::Value& info = documents::JsonObjectMember(document_, kRoot);
  Json::Value& list = documents::JsonObjectMember(info, kFixed);
  // Fixed options that the skin lacks are skipped. LoadPalette reads back only the selection
  // index, not these colours.
  for (int i = 0; i < kColorSlots; ++i) {
    if (ui::CControlUI* option = FindControl("color_option_" + std::to_string(i))) {
      Json::Value& slot = documents::JsonArrayElement(list, static_cast<Json::ArrayIndex>(i));
      documents::JsonObjectMember(slot, "color") = documents::ToHex8(option->GetBkColor());
    }
  }
  documents::JsonObjectMember(info, kFixedSelect) = selectedFixed_;
  WritePalette();
}

void CColorSelectWnd::SaveCollected() {
  Json::Value& info = documents::JsonObjectMember(document_, kRoot);
  Json::Value& list = documents::JsonObjectMember(info, kCollect);
  for (int i = 0; i < kColorSlots; ++i) {
    if (ui::CControlUI* option = FindControl("collect_color_option_" + std::to_string(i))) {
      Json::Value& slot = documents::JsonArrayElement(list, static_cast<Json::ArrayIndex>(i));
      documents::JsonObjectMember(slot, "color") = documents::ToHex8(option->GetBkColor());
      documents::JsonObjectMember(slot, "UserData") = option->GetUserData();
    }
  }
  documents::JsonObjectMember(info, kCollectSelect) = selectedCollect_;
  WritePalette();
}

void CColorSelectWnd::ShowCurrent() {
  if (ui::CControlUI* show = FindControl("color_show_btn")) {
    // The image is cleared first so the plain colour shows. SetSevenColor puts the image back when
    // the option is on.
    show->SetBkImage({});
    show->SetBkColor(current_);
  }
}

void CColorSelectWnd::ShowComponents() {
  const auto put = [this](std::string_view name, int shift) {
    if (ui::CControlUI* edit = FindControl(name)) {
      // Each channel comes from current_ in ARGB order: 0xFF336699 shows r 51, g 102 and b 153.
      edit->SetText(std::to_string((current_ >> shift) & 0xFFu));
    }
  };
  put("color_edit_r", 16);
  put("color_edit_g", 8);
  put("color_edit_b", 0);
}

void CColorSelectWnd::SetSevenColor(bool on) {
  sevenColor_ = on;
  if (auto* option = FindControlAs<ui::COptionUI>("7color")) {
    option->Selected(on, false);
  }
  if (ui::CControlUI* show = FindControl("color_show_btn")) {
    show->SetBkImage(on ? std::string(kSevenColorImage) : std::string());
  }
}

void CColorSelectWnd::SetInitialColor(ui::Argb color) {
  current_ = color;
  ShowCurrent();
  if (auto* palette = FindControlAs<ui::CColorPaletteUI>("Pallet")) {
    palette->SetSelectColor(color);
  }
  ShowComponents();
}

void CColorSelectWnd::EnableSevenColor(bool enable) {
  if (ui::CControlUI* option = FindControl("7color")) {
    option->SetEnabled(enable);
  }
  if (ui::CControlUI* layout = FindControl("7color_layout")) {
    layout->SetVisible(enable);
  }
  if (!enable) {
    SetSevenColor(false);
  }
}

void CColorSelectWnd::UpdateCollectedSlot() {
  auto* slot =
      FindControlAs<ui::COptionUI>("collect_color_option_" + std::to_string(selectedCollect_));
  // The slot is filled only while it is the selected option. Either way the preview refreshes and
  // seven-colour turns off, since a concrete colour was chosen.
  if (slot != nullptr && slot->IsSelected()) {
    slot->SetBkColor(current_);
    slot->SetAttribute("selectedbkcolor", "#" + documents::ToHex8(current_));
    slot->Selected(true);
    slot->SetUserData("1");
    slot->SetAttribute("bordersize", "0");
    SaveCollected();
  }
  ShowCurrent();
  SetSevenColor(false);
}

int CColorSelectWnd::ReadEdit(std::string_view name) {
  ui::CControlUI* edit = FindControl(name);
  if (edit == nullptr) {
    return 0;
  }
  long long value = 0;
  // Only leading digits are read, so "12a" gives 12 and an empty box gives 0. The cap at 1000
  // keeps long input from overflowing. Anything above 255 is written back, so "300" becomes 255 in
  // the box too.
  for (char c : edit->GetText()) {
    if (c < '0' || c > '9') {
      break;
    }
    value = std::min<long long>(value * 10 + (c - '0'), 1000);
  }
  if (value > 255) {
    edit->SetText("255");
    value = 255;
  }
  return static_cast<int>(value);
}

void CColorSelectWnd::ReadEdits() {
  const int r = ReadEdit("color_edit_r");
  const int g = ReadEdit("color_edit_g");
  const int b = ReadEdit("color_edit_b");
  // Alpha is always opaque: r 51, g 102 and b 153 give 0xFF336699.
  current_ = 0xFF000000u + static_cast<ui::Argb>(r) * 65536u + static_cast<ui::Argb>(g) * 256u +
             static_cast<ui::Argb>(b);
  if (auto* palette = FindControlAs<ui::CColorPaletteUI>("Pallet")) {
    palette->SetSelectColor(current_);
  }
  UpdateCollectedSlot();
}

void CColorSelectWnd::OnFixedSelected(int index) {
  auto* option = FindControlAs<ui::COptionUI>("color_option_" + std::to_string(index));
  // The option that loses its selection also sends an event; only the newly selected one changes
  // the colour.
  if (option == nullptr || !option->IsSelected()) {
    return;
  }
  selectedFixed_ = index;
  // The fixed choice is saved first. UpdateCollectedSlot may then copy the colour into the
  // selected collected slot.
  SaveFixed();
  current_ = option->GetBkColor();
  if (auto* palette = FindControlAs<ui::CColorPaletteUI>("Pallet")) {
    palette->SetSelectColor(current_);
  }
  UpdateCollectedSlot();
  ShowComponents();
}

void CColorSelectWnd::OnCollectSelected(int index) {
  auto* slot = FindControlAs<ui::COptionUI>("collect_color_option_" + std::to_string(index));
  if (slot == nullptr || !slot->IsSelected()) {
    return;
  }
  selectedCollect_ = index;
  // The index is recorded even for an empty slot, so UpdateCollectedSlot fills that slot with the
  // next colour chosen.
  if (slot->GetUserData() != "1") {
    return; // an empty slot: the next colour chosen goes into it
  }
  SaveCollected();
  current_ = slot->GetBkColor();
  ShowCurrent();
  SetSevenColor(false);
  if (auto* palette = FindControlAs<ui::CColorPaletteUI>("Pallet")) {
    palette->SetSelectColor(current_);
  }
  ShowComponents();
}

void CColorSelectWnd::Notify(ui::TNotifyUI& msg) {
  ui::CControlUI* sender = msg.sender;
  if (sender == nullptr) {
    return;
  }
  const std::string& name = sender->GetName();
  if (msg.type == ui::notify::kClick) {
    if (Is(sender, "okbtn")) {
      // The close code tells the caller whether a palette control existed.
      Close(FindControl("Pallet") != nullptr ? kColorConfirmed : kColorConfirmedNoPalette);
    } else if (Is(sender, "laterbtn")) {
      Close(kColorCancelled);
    } else {
      const CaptionButton button = CaptionButtonOf(name);
      if (button == CaptionButton::kClose) {
        Close(kColorCancelled);
      } else {
        // The zoom state RunShowCommand returns is not used; this window has no max/restore swap.
        RunShowCommand(button, GetHWND());
      }
    }
  } else if (msg.type == ui::notify::kColorChanged && Is(sender, "Pallet")) {
    if (auto* palette = dynamic_cast<ui::CColorPaletteUI*>(sender)) {
      current_ = palette->GetSelectColor();
      UpdateCollectedSlot();
      ShowComponents();
    }
  } else if (msg.type == ui::notify::kSelectChanged || msg.type == ui::notify::kCheckClick) {
    if (Is(sender, "7color")) {
      if (auto* option = dynamic_cast<ui::COptionUI*>(sender)) {
        SetSevenColor(option->IsSelected());
      }
    } else if (const int fixed = SlotOf(name, "color_option_"); fixed >= 0) {
      OnFixedSelected(fixed);
    } else if (const int collect = SlotOf(name, "collect_color_option_"); collect >= 0) {
      OnCollectSelected(collect);
    }
  } else if (msg.type == ui::notify::kKillFocus &&
             (Is(sender, "color_edit_r") || Is(sender, "color_edit_g") ||
              Is(sender, "color_edit_b"))) {
    ReadEdits();
  }
}

ColorSelectResult ShowColorSelect(const ui::UiContext& context, ui::WindowHandle parent,
                                  ColorSelectRequest request) {
  ColorSelectResult result;
  // -1 refuses a second picker, and onClosed is not called then.
  if (CColorSelectWnd::Current() != nullptr) {
    result.code = -1;
    return result;
  }
  // These values are copied out because the request is moved into the window next.
  auto onClosed = std::move(request.onClosed);
  const int dpi = request.dpi;
  const ui::Argb initial = request.initialColor;
  const bool seven = request.allowSevenColor;
  CColorSelectWnd picker(std::move(request));
  if (picker.Create(context, parent, "PalletDialog", kStylePopup, ui::kStyleToolWindow) ==
      ui::kNoWindow) {
    platform::DebugOutput("PALLET_WND could not be created");
  } else {
    picker.SetDpi(dpi);
    picker.SetInitialColor(initial);
    picker.EnableSevenColor(seven);
    picker.CenterWindow();
    const int code = picker.ShowModal();
    // Any other close code becomes kColorCancelled. The colour and seven-colour state are returned
    // even on cancel.
    result.code =
        code == kColorConfirmed || code == kColorConfirmedNoPalette ? code : kColorCancelled;
    result.color = picker.GetCurrentColor();
    result.sevenColor = picker.IsSevenColor();
  }
  // onClosed also runs when creation failed, with the result's defaults.
  if (onClosed) {
    onClosed(result);
  }
  return result;
}

} // namespace quorvex::windows
