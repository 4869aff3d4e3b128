/*
 * Implements the per-window manager: it owns the root control, keeps a name index with reference
 * counts, forwards changes to the loop's observer and arms timers in the loop. Handlers run inside
 * DispatchScope objects, which count nesting depth. Controls removed meanwhile wait in reap_, and
 * notifiers removed meanwhile become nulls. Both are cleaned up when the outermost scope closes.
 * Layout is lazy: NeedUpdate sets a flag and asks the loop for a pass, and UpdateLayout sizes the
 * root to the client area. Asynchronous notifications go through the loop's task queue and check a
 * shared alive flag before they run.
 */
#include "ui/PaintManager.h"

#include "platform/DebugOutput.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/ResourceManager.h"
#include "ui/UiObserver.h"

#include <algorithm>
#include <array>

namespace quorvex::ui {

CPaintManagerUI::CPaintManagerUI(CMessageLoop& loop, CResourceManager& resources)
    : loop_(loop), resources_(resources) {
  loop_.RegisterManager(this);
  resources_.AddManager(this);
}

CPaintManagerUI::~CPaintManagerUI() {
  // destroying_ stops UpdateLayout during teardown. Clearing the shared alive flag makes
  // asynchronous notifications still queued in the loop return without touching this object.
  destroying_ = true;
  *aliveToken_ = false;
  // The root is detached from this manager before it is destroyed, so its controls leave while the
  // manager is still whole.
  if (root_) {
    root_->SetManager(nullptr, nullptr, false);
  }
  root_.reset();
  // Controls waiting in reap_ die here, before the manager's timers and its registrations with the
  // loop and the resources go.
  reap_.clear();
  loop_.KillTimersOf(this);
  loop_.UnregisterManager(this);
  resources_.RemoveManager(this);
}

IUiObserver* CPaintManagerUI::GetObserver() const {
  return loop_.GetObserver();
}

const std::string& CPaintManagerUI::GetResourcePath() const {
  return resources_.GetResourcePath();
}

void CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  // The old root is detached before it is destroyed. The new one is attached with this manager,
  // and a layout is requested.
  if (root_) {
    root_->SetManager(nullptr, nullptr, false);
    root_.reset();
  }
  root_ = std::move(root);
  if (root_) {
    root_->SetManager(this, nullptr, true);
  }
  NeedUpdate();
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
  // A string_view lookup uses the transparent hash, so no string is built. The entry holds the
  // first registered control of that name.
  const auto it = names_.find(name);
  return it != names_.end() ? it->second.control : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(UiPoint point) {
  // Any pending layout runs first, so the hit test sees current rectangles.
  UpdateLayout();
  return root_ ? root_->FindControlAt(point) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) {
  if (parent == nullptr) {
    return nullptr;
  }
  // Pre-order depth-first: each child is compared before its own subtree is searched, then the
  // next sibling follows.
  for (int i = 0; i < parent->GetCount(); ++i) {
    CControlUI* child = parent->GetItemAt(i);
    if (child->GetName() == name) {
      return child;
    }
    if (CControlUI* found = FindSubControlByName(child, name)) {
      return found;
    }
  }
  return nullptr;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // Null and duplicate notifiers are refused, so each notifier is called at most once per
  // notification.
  if (notifier == nullptr ||
      std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
    return false;
  }
  notifiers_.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  const auto it = std::find(notifiers_.begin(), notifiers_.end(), notifier);
  if (it == notifiers_.end()) {
    return false;
  }
  // Replace with null during a dispatch so the running loop's positions stay valid.
  *it = nullptr;
  // Outside a dispatch the null is compacted at once. Inside one, Reap compacts it when the
  // outermost scope closes.
  if (dispatchDepth_ == 0) {
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), nullptr), notifiers_.end());
  }
  return true;
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string_view type, WParam wParam,
                                 LParam lParam, bool async) {
  TNotifyUI msg;
  msg.type = std::string(type);
  msg.sender = control;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, async);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
  if (async) {
    // The sender may leave the tree before the pass; deliver only while it is still
    // this window's control under the same name.
    CControlUI* sender = msg.sender;
    // The name is captured now and compared later with the current owner of that name. A sender
    // renamed from "ok" to "save" no longer comes back from FindControl("ok"), so its notification
    // is dropped.
    std::string name = sender != nullptr ? sender->GetName() : std::string();
    // The alive token is a shared_ptr copy, so it outlives the manager and tells the task whether
    // this object still exists.
    loop_.PostTask([this, msg, name = std::move(name), alive = aliveToken_]() mutable {
      if (!*alive) {
        return;
      }
      if (msg.sender != nullptr && FindControl(name) != msg.sender) {
        return;
      }
      // The replay is synchronous, so the notifiers run under their own DispatchScope at the time
      // of the pass.
      SendNotify(msg, false);
    });
    return;
  }
  // The scope turns notifier removals during the loop into nulls and defers control destruction
  // until the loop ends.
  DispatchScope scope(this);
  // Notifiers added during the dispatch wait for the next notification.
  const std::size_t count = notifiers_.size();
  // The second bound keeps the index within the vector, whatever its size has become.
  for (std::size_t i = 0; i < count && i < notifiers_.size(); ++i) {
    if (INotifyUI* n = notifiers_[i]) {
      n->Notify(msg);
    }
  }
}

bool CPaintManagerUI::SetTimer(CControlUI* control, std::uint32_t id, std::uint32_t elapseMs) {
  // Timers of controls in another window's tree are refused. kNoWindow marks the loop entry as a
  // control timer rather than a window timer.
  if (control == nullptr || control->GetManager() != this) {
    return false;
  }
  loop_.SetTimer(this, control, kNoWindow, id, elapseMs);
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, std::uint32_t id) {
  return loop_.KillTimer(this, control, kNoWindow, id);
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
  // Removes every timer of the control, whatever its id.
  loop_.KillTimersOf(control);
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == focus_) {
    return;
  }
  // Controls of other windows, and hidden, disabled or non-focusable ones, are refused, and focus_
  // stays unchanged.
  if (control != nullptr && (control->GetManager() != this || !control->IsFocusable() ||
                             !control->IsShown() || !control->IsEnabledInTree())) {
    return;
  }
  // Held so that controls removed by the focus handlers are destroyed only after both events have
  // run.
  DispatchScope scope(this);
  CControlUI* old = focus_;
  // focus_ is switched before kKillFocus is sent, so the old control's handler already sees the
  // new focus.
  focus_ = control;
  if (old != nullptr) {
    TEventUI ev;
    ev.type = UiEvent::kKillFocus;
    ev.sender = old;
    old->Invalidate();
    old->DoEvent(ev);
  }
  // A killfocus handler may have moved the focus again; that choice stands.
  if (focus_ != control) {
    return;
  }
  if (control != nullptr) {
    TEventUI ev;
    ev.type = UiEvent::kSetFocus;
    ev.sender = control;
    control->Invalidate();
    control->DoEvent(ev);
  }
  // Also reached for null, which clears the focus.
  if (IUiObserver* o = GetObserver()) {
    o->OnFocusChanged(*this, focus_);
  }
}

void CPaintManagerUI::SetInputCapture(const void* owner, InputCaptureHandler handler) {
  // An empty handler clears the owner too, so the capture fully ends. A capture held by any
  // previous owner is simply replaced.
  captureOwner_ = handler ? owner : nullptr;
  capture_ = std::move(handler);
}

void CPaintManagerUI::ReleaseInputCapture(const void* owner) {
  // A null owner never matches, so it cannot release a capture.
  if (owner != nullptr && owner == captureOwner_) {
    captureOwner_ = nullptr;
    capture_ = nullptr;
  }
}

bool CPaintManagerUI::DeliverCapturedInput(const CapturedInput& input) {
  if (!capture_) {
    return false;
  }
  DispatchScope scope(this);
  // The handler may end the capture (and with it itself) while it runs.
  const InputCaptureHandler handler = capture_;
  return handler(input);
}

bool CPaintManagerUI::IsAcceptedDPI(int dpi) {
  constexpr std::array<int, 7> kAccepted{48, 72, 96, 120, 144, 168, 192};
  return std::find(kAccepted.begin(), kAccepted.end(), dpi) != kAccepted.end();
}

bool CPaintManagerUI::SetDPI(int dpi) {
  bool ok = true;
  // Example: SetDPI(100) logs, uses 96 and returns false, even when 96 was already in use.
  if (!IsAcceptedDPI(dpi)) {
    platform::DebugPrintf("window DPI %d not accepted, 96 used", dpi);
    dpi = 96;
    ok = false;
  }
  // Relayout and redraw happen only on a real change.
  if (dpi != dpi_) {
    dpi_ = dpi;
    NeedUpdate();
    ResetDPIAssets();
  }
  return ok;
}

int CPaintManagerUI::Scale(int value) const {
  if (dpi_ == 96) {
    return value;
  }
  // Multiplies in 64 bits, then divides by 96 with halves rounded away from zero. For 2 at 120
  // DPI, 240/96 = 2.5 and (240 + 48) / 96 = 3, while -2 gives -3.
  const long long scaled = static_cast<long long>(value) * dpi_;
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

UiRect CPaintManagerUI::Scale(const UiRect& r) const {
  return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
}

void CPaintManagerUI::ResetDPIAssets() {
  InvalidateAll();
}

void CPaintManagerUI::SetClientSize(UiSize pixels) {
  // Equal sizes return early, so no layout is requested.
  if (pixels == clientSize_) {
    return;
  }
  clientSize_ = pixels;
  NeedUpdate();
}

void CPaintManagerUI::NeedUpdate() {
  // Only the change from false to true asks the loop for a pass, so many calls between two layouts
  // make one request. needUpdate_ starts true.
  if (!needUpdate_) {
    needUpdate_ = true;
    loop_.RequestPass();
  }
}

void CPaintManagerUI::UpdateLayout() {
  if (!needUpdate_ || destroying_) {
    return;
  }
  // Cleared before SetPos, so a NeedUpdate raised during the layout sets the flag again and
  // requests another pass.
  needUpdate_ = false;
  if (root_) {
    // Containers lay out their children on every SetPos, so this is a full pass even
    // when the root's rectangle stays the same.
    root_->SetPos(UiRect{0, 0, clientSize_.cx, clientSize_.cy});
  }
  if (IUiObserver* o = GetObserver()) {
    o->OnLayoutDone(*this);
  }
}

void CPaintManagerUI::AddFont(const FontInfo& font, bool isDefault) {
  // A font with an existing id is replaced in place; otherwise it is appended.
  auto it = std::find_if(fonts_.begin(), fonts_.end(),
                         [&](const FontInfo& f) { return f.id == font.id; });
  if (it != fonts_.end()) {
    *it = font;
  } else {
    fonts_.push_back(font);
  }
  // Only the id is recorded; GetDefaultFont resolves it on each call.
  if (isDefault) {
    defaultFont_ = font.id;
  }
  InvalidateAll();
}

const FontInfo* CPaintManagerUI::GetFont(int id) const {
  for (const auto& f : fonts_) {
    if (f.id == id) {
      return &f;
    }
  }
  // Window fonts shadow shared fonts that have the same id.
  return resources_.GetSharedFont(id);
}

const FontInfo* CPaintManagerUI::GetDefaultFont() const {
  // A default id that neither the window nor the shared fonts have falls through to the shared
  // default.
  if (defaultFont_ >= 0) {
    if (const FontInfo* f = GetFont(defaultFont_)) {
      return f;
    }
  }
  return resources_.GetSharedDefaultFont();
}

void CPaintManagerUI::RemoveAllFonts() {
  fonts_.clear();
  defaultFont_ = -1;
  InvalidateAll();
}

void CPaintManagerUI::AddStyle(std::string name, std::string attributeList) {
  styles_[std::move(name)] = std::move(attributeList);
}

const std::string* CPaintManagerUI::GetStyle(std::string_view name) const {
  const auto it = styles_.find(name);
  // Window styles shadow shared styles of the same name. Default attribute lists below have no
  // shared fallback.
  return it != styles_.end() ? &it->second : resources_.GetSharedStyle(name);
}

void CPaintManagerUI::AddDefaultAttributeList(std::string className, std::string attributeList) {
  defaults_[std::move(className)] = std::move(attributeList);
}

const std::string* CPaintManagerUI::GetDefaultAttributeList(std::string_view className) const {
  const auto it = defaults_.find(className);
  return it != defaults_.end() ? &it->second : nullptr;
}

void CPaintManagerUI::SetWindowAttribute(std::string name, std::string value) {
  windowAttributes_[std::move(name)] = std::move(value);
}

const std::string* CPaintManagerUI::GetWindowAttribute(std::string_view name) const {
  const auto it = windowAttributes_.find(name);
  return it != windowAttributes_.end() ? &it->second : nullptr;
}

void CPaintManagerUI::RegisterName(CControlUI* control, const std::string& name) {
  // Unnamed controls are not indexed.
  if (name.empty()) {
    return;
  }
  NameEntry& e = names_[name];
  // The first control registered under a name keeps the entry. Later ones only raise count, so
  // count is how many registered controls share the name.
  if (e.control == nullptr) {
    e.control = control;
  }
  ++e.count;
}

void CPaintManagerUI::UnregisterName(CControlUI* control, const std::string& name) {
  if (name.empty()) {
    return;
  }
  const auto it = names_.find(name);
  if (it == names_.end()) {
    return;
  }
  // Example: two controls named "ok" give count 2. Unregistering either leaves count 1 and keeps
  // the entry.
  if (--it->second.count <= 0) {
    names_.erase(it);
    return;
  }
  // If the removed control was the indexed one, the tree is searched from the root, skipping it,
  // for the first other control of that name.
  if (it->second.control == control) {
    // Another control has the same name; the first of the tree takes over.
    it->second.control = nullptr;
    struct Walk {
      static CControlUI* Find(CControlUI* c, const std::string& n, CControlUI* skip) {
        if (c == nullptr) {
          return nullptr;
        }
        if (c != skip && c->GetName() == n) {
          return c;
        }
        for (int i = 0; i < c->GetCount(); ++i) {
          if (CControlUI* f = Find(c->GetItemAt(i), n, skip)) {
            return f;
          }
        }
        return nullptr;
      }
    };
    CControlUI* next = Walk::Find(root_.get(), name, control);
    // The control found must belong to this manager. If none qualifies, the entry is erased even
    // though count was above zero.
    if (next != nullptr && next->GetManager() == this) {
      it->second.control = next;
    } else {
      names_.erase(it);
    }
  }
}

void CPaintManagerUI::OnControlAttached(CControlUI* control) {
  RegisterName(control, control->GetName());
  if (IUiObserver* o = GetObserver()) {
    o->OnControlCreated(*control);
  }
}

void CPaintManagerUI::OnControlDetached(CControlUI* control) {
  UnregisterName(control, control->GetName());
  // Killing its timers keeps the loop from firing at a control that has left the tree.
  loop_.KillTimersOf(control);
  // The focus is cleared without a kKillFocus event.
  if (focus_ == control) {
    focus_ = nullptr;
  }
  if (IUiObserver* o = GetObserver()) {
    o->OnControlDestroyed(*control);
  }
  // The tree changed, so a layout is requested.
  NeedUpdate();
}

void CPaintManagerUI::OnControlRenamed(CControlUI* control, const std::string& oldName) {
  // The control is unregistered under the old name first. It becomes the indexed control under the
  // new name only if no earlier control holds that name.
  UnregisterName(control, oldName);
  RegisterName(control, control->GetName());
}

void CPaintManagerUI::OnControlInvalidated(CControlUI* control) {
  if (IUiObserver* o = GetObserver()) {
    o->OnControlInvalidated(*control);
  }
}

void CPaintManagerUI::OnControlRepaint(CControlUI* control) {
  if (IUiObserver* o = GetObserver()) {
    o->OnControlRepaint(*control);
  }
}

void CPaintManagerUI::OnControlGeometry(CControlUI* control) {
  if (IUiObserver* o = GetObserver()) {
    o->OnControlGeometryChanged(*control);
  }
}

void CPaintManagerUI::AddOptionToGroup(std::string_view group, COptionUI* option) {
  // operator[] creates the group on first use, and a second add of the same option is ignored.
  auto& members = optionGroups_[std::string(group)];
  if (std::find(members.begin(), members.end(), option) == members.end()) {
    members.push_back(option);
  }
}

void CPaintManagerUI::RemoveOptionFromGroup(std::string_view group, COptionUI* option) {
  const auto it = optionGroups_.find(group);
  if (it == optionGroups_.end()) {
    return;
  }
  auto& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), option), members.end());
  // Empty groups are erased, so GetOptionGroup returns null rather than an empty list.
  if (members.empty()) {
    optionGroups_.erase(it);
  }
}

const std::vector<COptionUI*>* CPaintManagerUI::GetOptionGroup(std::string_view group) const {
  const auto it = optionGroups_.find(group);
  return it != optionGroups_.end() ? &it->second : nullptr;
}

void CPaintManagerUI::ReapLater(std::unique_ptr<CControlUI> control) {
  // Kept until Reap runs at the close of the outermost DispatchScope, or until the destructor.
  reap_.push_back(std::move(control));
}

void CPaintManagerUI::Reap() {
  // Destroying a control may queue more controls. Moving the vector out first lets those land in
  // the fresh reap_, and the loop repeats until none remain.
  while (!reap_.empty()) {
    auto doomed = std::move(reap_);
    reap_.clear();
    doomed.clear();
  }
  // Also compacts the nulls that RemoveNotifier left during dispatches.
  notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), nullptr), notifiers_.end());
}

CPaintManagerUI::DispatchScope::DispatchScope(CPaintManagerUI* manager) : manager_(manager) {
  if (manager_ != nullptr) {
    ++manager_->dispatchDepth_;
  }
}

CPaintManagerUI::DispatchScope::~DispatchScope() {
  // Only the outermost scope reaps; nested scopes just count down.
  if (manager_ != nullptr && --manager_->dispatchDepth_ == 0) {
    manager_->Reap();
  }
}

void CPaintManagerUI::InvalidateAll() {
  IUiObserver* o = GetObserver();
  // Without an observer or a root there is nothing to report.
  if (o == nullptr || !root_) {
    return;
  }
  struct Walk {
    // Pre-order: each control is reported before its children.
    static void Run(CControlUI* c, IUiObserver* obs) {
      obs->OnControlInvalidated(*c);
      for (int i = 0; i < c->GetCount(); ++i) {
        Run(c->GetItemAt(i), obs);
      }
    }
  };
  Walk::Run(root_.get(), o);
}

} // namespace quorvex::ui
