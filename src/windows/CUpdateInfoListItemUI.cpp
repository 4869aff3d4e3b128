/*
 * Builds one update-list row from its item skin and shows a row status through the kLooks table.
 * The status picks the text key, which of text, progress and done mark is visible, whether the
 * option can be clicked, and the option's colours. The hot frame, a one-pixel border, depends on
 * two things kept here: hot_ from mouse enter and leave, and the option's selection.
 * RefreshHotFrame recomputes it after either changes.
 */
#include "windows/CUpdateInfoListItemUI.h"

#include "documents/TextHelpers.h"
#include "ui/AttributeParse.h"
#include "ui/DialogBuilder.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"

#include <algorithm>

namespace quorvex::windows {
namespace {

// Look of one status: optionEnabled lets the user tick the row, progress shows the ring or bar,
// and done shows the done mark.
struct StatusLook {
  std::string_view key;
  bool optionEnabled;
  bool progress;
  bool done;
  ui::Argb text;     // text and selected text
  ui::Argb disabled; // disabled text
};

constexpr ui::Argb kWhite = 0xFFFFFFFFu;
constexpr ui::Argb kGrey = 0xFF666666u;
constexpr ui::Argb kLight = 0xFF0099FFu;
constexpr ui::Argb kDeep = 0xFF0078C8u;

// Indexed by the UpdateRowStatus value, so the entries must keep that enum's order; both
// need-update statuses share one look.
constexpr StatusLook kLooks[] = {
    {"LessUpdateText", false, false, false, kWhite, kGrey},
    {"NeedUpdateText", true, false, false, kLight, kDeep},
    {"NeedUpdateText", true, false, false, kLight, kDeep},
    {"DownloadWaitText", false, false, false, kLight, kDeep},
    {"DownloadIngText", false, true, false, kLight, kDeep},
    {"DownloadOkText", false, false, true, kLight, kDeep},
    {"UpdateIngText", false, true, false, kLight, kDeep},
    {"UpdateOkText", false, false, false, kWhite, kGrey},
    {"UpdateFailText", true, false, false, kLight, kDeep},
    {"UpdateNotCheckedText", false, false, false, kWhite, kGrey},
};

std::string ColorText(ui::Argb c) {
  return "#" + documents::ToHex8(c);
}

} // namespace

std::string_view UpdateStatusTextKey(int status) {
  // Out-of-range statuses give an empty key, which SetStatus uses as its refusal test.
  return status >= 0 && status < static_cast<int>(std::size(kLooks)) ? kLooks[status].key
                                                                     : std::string_view();
}

CUpdateInfoListItemUI::CUpdateInfoListItemUI() {
  SetFixedHeight(kUpdateItemHeight);
}

std::string_view CUpdateInfoListItemUI::GetClass() const {
  return "UpdateInfoListItem";
}

void CUpdateInfoListItemUI::DoInit() {
  CListContainerElementUI::DoInit();
  // built_ makes the item skin load only once if DoInit runs again, and it is not set until a
  // manager exists to build with.
  if (built_ || GetManager() == nullptr) {
    return;
  }
  built_ = true;
  ui::CDialogBuilder builder;
  builder.Create(kUpdateItemSkin, nullptr, GetManager(), this);
  // option_ stays null when the skin has no option of that name, and every option setter below
  // checks for that.
  option_ = dynamic_cast<ui::COptionUI*>(Child("check_name_select"));
}

ui::CControlUI* CUpdateInfoListItemUI::Child(std::string_view name) const {
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CUpdateInfoListItemUI*>(this), name);
}

void CUpdateInfoListItemUI::SetItemName(std::string name) {
  if (option_ != nullptr) {
    option_->SetText(std::move(name));
  }
}

void CUpdateInfoListItemUI::SetOldVersionText(std::string text) {
  if (ui::CControlUI* c = Child("OldRev")) {
    c->SetText(std::move(text));
  }
}

void CUpdateInfoListItemUI::SetNewVersionText(std::string text) {
  if (ui::CControlUI* c = Child("updateRev")) {
    c->SetVisible(!text.empty());
    c->SetText(std::move(text));
  }
}

bool CUpdateInfoListItemUI::SetStatus(int status) {
  // status_ starts at -1, so the first valid status is always applied.
  if (status == status_ || UpdateStatusTextKey(status).empty()) {
    return false;
  }
  status_ = status;
  const StatusLook& look = kLooks[status];
  if (ui::CControlUI* text = Child("update_status_text")) {
    text->SetText(std::string(look.key));
    // The text hides whenever progress or the done mark shows; for example, status 4 shows only
    // "update_status_ing" and status 5 only "update_status_ok".
    text->SetVisible(!look.progress && !look.done);
  }
  if (ui::CControlUI* ing = Child("update_status_ing")) {
    ing->SetVisible(look.progress);
  }
  if (ui::CControlUI* ok = Child("update_status_ok")) {
    ok->SetVisible(look.done);
  }
  if (option_ != nullptr) {
    option_->SetEnabled(look.optionEnabled);
    option_->SetTextColor(look.text);
    // The selected and disabled colours are set as attribute strings, so they go through
    // ColorText's "#" + ToHex8 form.
    option_->SetAttribute("selectedtextcolor", ColorText(look.text));
    option_->SetAttribute("disabledtextcolor", ColorText(look.disabled));
  }
  RefreshHotFrame();
  return true;
}

void CUpdateInfoListItemUI::SetProgress(int percent) {
  // Out-of-range values are clamped, so 130 shows a full bar and "100%", and -5 shows "0%".
  percent = std::clamp(percent, 0, 100);
  if (auto* bar = dynamic_cast<ui::CProgressUI*>(Child("update_progress"))) {
    bar->SetValue(percent);
  }
  if (ui::CControlUI* value = Child("update_progress_value")) {
    value->SetText(std::to_string(percent) + "%");
  }
}

bool CUpdateInfoListItemUI::IsOptionSelected() const {
  return option_ != nullptr && option_->IsSelected();
}

void CUpdateInfoListItemUI::SelectOption(bool selected, bool sendNotify) {
  if (option_ != nullptr) {
    option_->Selected(selected, sendNotify);
  }
  // Selection hides the hot frame, so the frame is recomputed even when there is no option.
  RefreshHotFrame();
}

void CUpdateInfoListItemUI::EnableOption(bool enable) {
  if (option_ != nullptr) {
    option_->SetEnabled(enable);
  }
}

bool CUpdateInfoListItemUI::ShowsHotFrame() const {
  return hot_ && !IsOptionSelected();
}

void CUpdateInfoListItemUI::RefreshHotFrame() {
  const ui::CControlUI* list = GetParent();
  // The border colour comes from the parent list's itemhotbordercolor, falling back to
  // itemhotbkcolor, and then to kLight when the list sets neither or the row has no parent.
  const std::string* hot = list != nullptr ? list->GetAttribute("itemhotbordercolor") : nullptr;
  if (hot == nullptr && list != nullptr) {
    hot = list->GetAttribute("itemhotbkcolor");
  }
  SetAttribute("bordercolor", hot != nullptr ? *hot : ColorText(kLight));
  SetAttribute("bordersize", ShowsHotFrame() ? "1" : "0");
}

void CUpdateInfoListItemUI::DoEvent(ui::TEventUI& event) {
  ui::CPaintManagerUI::DispatchScope scope(GetManager());
  switch (event.type) {
  case ui::UiEvent::kMouseEnter:
  case ui::UiEvent::kMouseLeave:
    // A disabled row never becomes hot, and leaving always clears hot_.
    hot_ = event.type == ui::UiEvent::kMouseEnter && IsEnabledInTree();
    RefreshHotFrame();
    return;
  default:
    CListContainerElementUI::DoEvent(event);
    return;
  }
}

} // namespace quorvex::windows
