/*
 * Serves a line-based control protocol for the demo: a local socket server receives request lines,
 * and DemoControl::Execute parses each one and sends it to the device, window, file-dialog or
 * loop-gap handler. The answer is written back and the connection is closed. DemoControl owns the
 * emulated devices and tracks whether each is plugged into the DeviceServer. It reaches the UI
 * through the main window pointer given by SetMainWindow, which must be set before any window
 * request can succeed. Window actions are posted to the event loop and run after the answer is
 * sent. Each one first looks its window up again by handle, so a window that closed in the
 * meantime is skipped. The same class also provides the client side, SendRequest, which another
 * process uses to deliver one line and print the reply.
 */
#include "frontend/qt/app/DemoControl.h"

#include "app/MainWnd.h"
#include "devices/CQuorvexUSBDevice.h"
#include "devsim/DeviceServer.h"
#include "devsim/Emulators.h"
#include "frontend/qt/ControlWidget.h"
#include "frontend/qt/QtFrontend.h"
#include "frontend/qt/app/DemoDesktop.h"
#include "panels/CDeviceOptionUI.h"
#include "platform/Paths.h"
#include "ui/MenuWnd.h"
#include "ui/MessageLoop.h"
#include "ui/TabLayout.h"
#include "ui/UiDriver.h"
#include "ui/WindowImplBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace quorvex::frontend {
namespace {

// Upper bound in bytes for one buffered request line; a client that sends more without a newline
// is dropped.
constexpr int kLineLimit = 4096;

// Two lowercase digits per byte, high nibble first, with no separators; for example {0x0A, 0xFF}
// gives "0aff".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// Spaces and colons are ignored, so "0a:ff" and "0a ff" both give {0x0A, 0xFF}; each remaining
// pair of characters must be a base-16 byte.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c != ' ' && c != ':') {
      digits += c;
    }
  }
  // Rejects empty input, an odd digit count, and anything over 2048 digits, so a report holds at
  // most 1024 bytes.
  if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 2 * 1024) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned value = 0;
    // The parse is limited to exactly two characters, and the end check rejects a pair that is not
    // fully hex, such as "0g".
    const auto [end, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
    if (ec != std::errc() || end != digits.data() + i + 2) {
      return std::nullopt;
    }
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return out;
}

// Whole-string decimal parse: "12" gives 12, while "12x", "" and out-of-range values give nullopt.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Wraps text in double quotes and backslash-escapes quotes and backslashes, so a"b becomes "a\"b".
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    // Newlines become spaces so that a quoted value cannot break the single-line answer.
    out += c == '\n' ? ' ' : c;
  }
  return out + "\"";
}

// The memory areas of an emulated device, by the names the requests use.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
MemoryAreas(const devsim::DeviceMemory& m) {
  // The first element of each pair is the area name that "memory NAME AREA" matches exactly; the
  // list order is also the order "ok areas=" reports.
  return {{"info", {m.info.begin(), m.info.end()}},
          {"keytable", m.keymap},
          {"keyextra", m.keyExtra},
          {"leds", m.leds},
          {"settings", m.settings},
          {"macros", m.macros},
          {"recoil", m.recoil},
          {"keymask", m.keyMask},
          {"status", m.status}};
}

std::string FamilyName(app::Family family) {
  switch (family) {
  case app::Family::kMouse:
    return "mouse";
  case app::Family::kKeyboard:
    return "keyboard";
  case app::Family::kMousePad:
    return "mousepad";
  case app::Family::kHeadset:
    return "headset";
  }
  // Reached only for a value outside the four listed enumerators.
  return "unknown";
}

} // namespace

// Every device starts unplugged; PlugAll or a "plug" request connects it to the server.
DemoControl::DemoControl(devsim::DeviceServer& server) : server_(server) {
  // The order matters: the emulators without vendor IDs take the catalogue's ID-0 rows
  // in table order (receiver keyboard, mouse, receiver mouse, mouse pad), so each
  // emulator lands on the row of its own kind.
  devices_.push_back({"keyboard", std::make_shared<devsim::KeyboardDevice>(), false});
  devices_.push_back({"headset", std::make_shared<devsim::HeadsetDevice>(), false});
  devices_.push_back({"receiver-keyboard",
                      std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverKeyboard()),
                      false});
  devices_.push_back(
      {"mouse", std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMouse()), false});
  devices_.push_back({"receiver-mouse",
                      std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeReceiverMouse()), false});
  devices_.push_back(
      {"mousepad", std::shared_ptr<devsim::EmulatedDevice>(devsim::MakeMousePad()), false});
}

DemoControl::~DemoControl() = default;

// Devices that are already plugged are skipped, so calling this again only retries the ones that
// failed.
void DemoControl::PlugAll() {
  for (Device& d : devices_) {
    if (!d.plugged) {
      // An empty result from Plug counts as a failed plug, and the device stays unplugged.
      d.plugged = !server_.Plug(d.device).empty();
    }
  }
}

// A null window clears both pointers and destroys the scripted desktop.
void DemoControl::SetMainWindow(app::CMainWnd* window, QtFrontend* front) {
  window_ = window;
  front_ = front;
  // The desktop is made only once, so a repeated call with a window keeps the file answers already
  // queued.
  if (window != nullptr && desktop_ == nullptr) {
    desktop_ = std::make_unique<DemoDesktop>();
  }
  if (window == nullptr) {
    desktop_.reset();
  }
}

// Splits the line on whitespace into verb, name and the remainder; for example "text volume hello
// world" gives verb "text", name "volume" and rest "hello world".
std::string DemoControl::Execute(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  std::string name;
  in >> verb >> name;
  std::string rest;
  std::getline(in, rest);
  // Leading spaces are stripped from the remainder; an all-space or missing remainder becomes
  // empty.
  if (const auto first = rest.find_first_not_of(' '); first != std::string::npos) {
    rest = rest.substr(first);
  } else {
    rest.clear();
  }

  if (verb == "list") {
    std::string answer = "ok";
    for (const Device& d : devices_) {
      answer += " " + d.name + (d.plugged ? "=plugged" : "=unplugged");
    }
    return answer;
  }
  // Device verbs, loopgap and file are handled before the window check, so they work while the
  // window is absent or not yet created.
  if (verb == "plug" || verb == "unplug" || verb == "frames" || verb == "clear" ||
      verb == "memory" || verb == "send" || verb == "fault") {
    for (Device& d : devices_) {
      if (d.name == name) {
        return DeviceRequest(verb, d, rest);
      }
    }
    return "error no device named \"" + name + "\" (see: list)";
  }
  if (verb == "loopgap") {
    return LoopGap(name);
  }
  if (verb == "file") {
    if (desktop_ == nullptr) {
      return "error the window is not there";
    }
    // The path is rebuilt from the name and the rest, because the word split cut it at the first
    // space; "file /tmp/a b" gives "/tmp/a b", and a run of spaces there shrinks to one.
    const std::string path = rest.empty() ? name : name + " " + rest;
    if (path.empty()) {
      return "error file needs a path or \"cancel\"";
    }
    // The word "cancel" queues a cancelled dialog, so a file literally named "cancel" cannot be
    // queued this way.
    desktop_->QueueFileAnswer(path == "cancel" ? std::nullopt : std::optional<std::string>(path));
    return "ok queued=" + std::to_string(desktop_->QueuedAnswers());
  }
  // Every remaining verb, unknown ones included, needs a created main window.
  if (window_ == nullptr || !window_->IsCreated()) {
    return "error the window is not there";
  }
  return WindowRequest(verb, name, rest);
}

// Handles the per-device verbs; anything that is not plug, unplug, frames, clear, memory or send
// is treated as fault, because Execute only passes these seven verbs here.
std::string DemoControl::DeviceRequest(const std::string& verb, Device& d,
                                       const std::string& rest) {
  const std::string& name = d.name;
  if (verb == "plug") {
    if (d.plugged) {
      return "error " + name + " is plugged in already";
    }
    d.plugged = !server_.Plug(d.device).empty();
    return d.plugged ? "ok " + name + " plugged" : "error " + name + " could not be plugged";
  }
  if (verb == "unplug") {
    if (!d.plugged) {
      return "error " + name + " is not plugged in";
    }
    server_.Unplug(*d.device);
    d.plugged = false;
    return "ok " + name + " unplugged";
  }
  if (verb == "frames") {
    std::string out;
    // With an empty log the answer is an empty string rather than an "ok" line.
    for (const devsim::LoggedFrame& frame : d.device->Log()) {
      out += Hex(frame.bytes) + "\n";
    }
    return out;
  }
  if (verb == "clear") {
    d.device->ClearLog();
    return "ok " + name + " cleared";
  }
  // Only command devices have memory areas, a link state and a command interface; for other
  // devices this cast is null.
  auto* command = dynamic_cast<devsim::CommandDevice*>(d.device.get());
  if (verb == "memory") {
    if (command == nullptr) {
      return "error " + name + " has no memory";
    }
    const auto areas = MemoryAreas(command->Memory());
    // With no area given, only the area names are listed.
    if (rest.empty()) {
      std::string answer = "ok areas=";
      for (std::size_t i = 0; i < areas.size(); ++i) {
        answer += (i ? "," : "") + areas[i].first;
      }
      return answer;
    }
    for (const auto& [area, bytes] : areas) {
      if (area == rest) {
        return Hex(bytes) + "\n";
      }
    }
    return "error " + name + " has no memory area \"" + rest + "\"";
  }
  if (verb == "send") {
    const auto report = ParseHex(rest);
    if (!report) {
      return "error send needs the report as hex, report ID first";
    }
    if (!d.plugged) {
      return "error " + name + " is not plugged in";
    }
    // Non-command devices send on interface 0.
    d.device->SendInput(command != nullptr ? command->commandInterface() : 0, *report);
    return "ok sent=" + std::to_string(report->size());
  }
  // fault
  std::istringstream words(rest);
  std::string kind;
  std::string value;
  words >> kind >> value;
  // The plan starts at its defaults and replaces the device's earlier plan wholesale, so "none"
  // clears every fault and each new kind drops the previous one.
  devsim::FaultPlan plan;
  // "none" also relinks a command device that "asleep" had unlinked.
  if (kind == "none") {
    if (command != nullptr) {
      command->SetLinked(true);
    }
  } else if (kind == "noanswer") {
    plan.noAnswer = true;
  } else if (kind == "delay") {
    const auto ms = ParseInt(value);
    if (!ms || *ms < 0 || *ms > 60000) {
      return "error delay needs milliseconds from 0 to 60000";
    }
    plan.answerDelayMs = *ms;
  } else if (kind == "status" && (value == "ff" || value == "fe")) {
    plan.status = value == "ff" ? 0xFF : 0xFE;
  } else if (kind == "asleep") {
    // rfind with position 0 is a prefix test, so only devices whose names begin with "receiver-"
    // qualify.
    if (command == nullptr || name.rfind("receiver-", 0) != 0) {
      return "error only a receiver's device can be asleep";
    }
    command->SetLinked(false);
    d.device->SetFaults(plan);
    return "ok " + name + " fault=asleep";
  } else {
    return "error fault needs none, noanswer, delay MS, status ff, status fe or asleep";
  }
  // Noanswer, delay and status arrive here with the device left linked as it was.
  d.device->SetFaults(plan);
  return "ok " + name + " fault=" + kind + (value.empty() ? "" : " " + value);
}

// Collects the visible modal windows other than the main window, in the order the message loop
// lists them; windows that are not WindowImplBase are left out.
std::vector<ui::WindowImplBase*> DemoControl::ModalWindows() const {
  std::vector<ui::WindowImplBase*> out;
  if (window_ == nullptr || window_->GetLoop() == nullptr) {
    return out;
  }
  for (ui::CWindowWnd* w : window_->GetLoop()->GetWindows()) {
    if (w != window_ && w->IsModal() && w->IsWindowVisible()) {
      if (auto* impl = dynamic_cast<ui::WindowImplBase*>(w)) {
        out.push_back(impl);
      }
    }
  }
  return out;
}

ui::WindowImplBase* DemoControl::TargetWindow() const {
  const auto modal = ModalWindows();
  // The last modal window in the loop's list is taken as the front-most one.
  return modal.empty() ? static_cast<ui::WindowImplBase*>(window_) : modal.back();
}

std::string DemoControl::WindowRequest(const std::string& verb, const std::string& name,
                                       const std::string& rest) {
  if (verb == "state") {
    return name.empty() ? "ok " + State() : ControlState(name);
  }
  if (verb == "hide") {
    window_->HideToTray();
    return "ok " + State();
  }
  if (verb == "present") {
    window_->PresentWindow();
    return "ok " + State();
  }
  if (verb == "pick") {
    // The item of the open popup menu, as a click on it.
    if (name.empty()) {
      return "error pick needs a menu item name";
    }
    for (ui::CWindowWnd* w : window_->GetLoop()->GetWindows()) {
      auto* menu = dynamic_cast<ui::CMenuWnd*>(w);
      if (menu != nullptr && menu->IsWindowVisible()) {
        ui::WindowHandle handle = menu->GetHWND();
        ui::CMessageLoop* loop = menu->GetLoop();
        // The pick runs after the answer is sent; the menu is looked up again by handle, so a menu
        // that closed in the meantime is not touched.
        QTimer::singleShot(0, this, [handle, loop, name] {
          if (auto* open = dynamic_cast<ui::CMenuWnd*>(loop->FindWindow(handle))) {
            open->PickItem(name);
          }
        });
        return "ok pick " + name;
      }
    }
    return "error no menu is open";
  }
  if (verb == "dialog") {
    std::string answer = "ok modal=";
    const auto modal = ModalWindows();
    for (std::size_t i = 0; i < modal.size(); ++i) {
      answer += (i ? "," : "") + std::string(modal[i]->GetWindowClassName());
    }
    answer += modal.empty() ? "none" : "";
    const std::string file = desktop_ != nullptr ? desktop_->LastFileDialog() : std::string();
    return answer + " file=" + (file.empty() ? "none" : Quote(file));
  }
  ui::WindowImplBase* target = TargetWindow();
  if (verb == "answer") {
    // Answer differs from click only in that it requires an open modal window; both click the
    // named control in the target window.
    if (ModalWindows().empty()) {
      return "error no modal window is open";
    }
  } else if (verb != "click" && verb != "focus" && verb != "text" && verb != "select" &&
             verb != "set" && verb != "key" && verb != "menu") {
    return "error unknown request (see: docs/demo-control.md)";
  }
  if (name.empty()) {
    return "error " + verb + " needs a control name";
  }
  ui::UiDriver driver(*target);
  ui::CControlUI* control = driver.Find(name);
  if (control == nullptr) {
    return "error no control named \"" + name + "\" in " +
           std::string(target->GetWindowClassName());
  }
  // Text with no value reads the control's text instead of setting it, and it works even on hidden
  // or disabled controls.
  if (verb == "text" && rest.empty()) {
    return "ok name=" + name + " text=" + Quote(control->GetText());
  }
  // Visibility and enabled state are checked now, but the posted action can still fail later; that
  // failure then goes only to stderr, because an "ok" answer has already been sent.
  if (!control->IsShown()) {
    return "error \"" + name + "\" is hidden";
  }
  if (!control->IsEnabledInTree()) {
    return "error \"" + name + "\" is disabled";
  }
  // Actions run once the answer is out: a click may open a modal window whose own
  // event loop runs until a later request answers it.
  std::function<bool(ui::UiDriver&)> action;
  if (verb == "click" || verb == "answer") {
    action = [name](ui::UiDriver& d) { return d.Click(name); };
  } else if (verb == "focus") {
    action = [name](ui::UiDriver& d) { return d.Focus(name); };
  } else if (verb == "menu") {
    action = [name](ui::UiDriver& d) { return d.ContextMenu(name); };
  } else if (verb == "text") {
    action = [name, rest](ui::UiDriver& d) {
      const bool ok = d.ReplaceText(name, rest);
      d.Blur(); // the edit commits as when the user moves on
      return ok;
    };
  } else if (verb == "select" || verb == "set") {
    const auto index = ParseInt(rest);
    if (!index) {
      return "error " + verb + " needs a number";
    }
    if (verb == "set") {
      action = [name, v = *index](ui::UiDriver& d) { return d.SetValue(name, v); };
    } else if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(control)) {
      if (*index < 0 || *index >= tabs->GetCount()) {
        return "error \"" + name + "\" has no tab " + rest;
      }
      action = [tabs, i = *index](ui::UiDriver&) { return tabs->SelectItem(i); };
    } else {
      action = [name, i = *index](ui::UiDriver& d) { return d.SelectItem(name, i); };
    }
  } else { // key
    const QKeySequence sequence(QString::fromStdString(rest));
    ControlWidget* widget = front_ != nullptr ? front_->WidgetOf(*control) : nullptr;
    // Exactly one key combination is allowed: "Ctrl+C" passes, while "Ctrl+C, Ctrl+V" has a count
    // of 2 and is refused.
    if (sequence.isEmpty() || sequence.count() != 1) {
      return "error key needs one key, such as A, F5, Ctrl+C or Return";
    }
    if (widget == nullptr) {
      return "error \"" + name + "\" takes no key input";
    }
    const QKeyCombination combination = sequence[0];
    QPointer<ControlWidget> guarded(widget);
    // Posting with the widget as context drops the call if the widget is destroyed first; the
    // QPointer check also covers that case inside the call.
    QTimer::singleShot(0, widget, [guarded, combination] {
      if (guarded == nullptr) {
        return;
      }
      guarded->setFocus(Qt::OtherFocusReason);
      // Event text is given only for single-character key names, lowercased, so "A" sends text "a"
      // and F5 sends no text.
      const QString text = QKeySequence(combination.key()).toString().size() == 1
                               ? QKeySequence(combination.key()).toString().toLower()
                               : QString();
      QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
      QApplication::sendEvent(guarded, &press);
      QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers(),
                        text);
      QApplication::sendEvent(guarded, &release);
    });
    return "ok " + name + " key=" + rest;
  }
  // The handle and loop are captured instead of the window pointer, so the deferred action finds
  // the window again and skips it if it has gone.
  const ui::WindowHandle handle = target->GetHWND();
  ui::CMessageLoop* loop = target->GetLoop();
  QTimer::singleShot(0, this, [this, handle, loop, action] {
    auto* w =
        loop != nullptr ? dynamic_cast<ui::WindowImplBase*>(loop->FindWindow(handle)) : nullptr;
    // A cleared main window, from SetMainWindow(nullptr), also cancels the pending action.
    if (w == nullptr || window_ == nullptr) {
      return;
    }
    ui::UiDriver d(*w);
    if (!action(d)) {
      std::fprintf(stderr, "quorvex-demo: %s\n", d.LastError().c_str());
    }
  });
  return "ok " + verb + " " + name;
}

std::string DemoControl::ControlState(const std::string& name) const {
  ui::WindowImplBase* target = TargetWindow();
  ui::UiDriver driver(*target);
  ui::CControlUI* control = driver.Find(name);
  // A name not found in the front-most modal window is then looked up in the main window.
  if (control == nullptr && target != window_) {
    target = window_;
    control = ui::UiDriver(*target).Find(name);
  }
  if (control == nullptr) {
    return "error no control named \"" + name + "\"";
  }
  ui::UiDriver in(*target);
  // Where it is on the screen, for scripts that point and click through the X server.
  const ui::UiRect& window = target->GetWindowRect();
  const ui::UiRect& at = control->GetPos();
  char rect[64];
  // Screen x and y are the window origin plus the control's offset, followed by the width and
  // height; a window at 100,50 with a control spanning 10,20 to 90,40 gives "110,70,80,20".
  std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", window.left + at.left, window.top + at.top,
                at.right - at.left, at.bottom - at.top);
  return "ok name=" + name + " window=" + std::string(target->GetWindowClassName()) +
         " visible=" + (in.Shown(name) ? "1" : "0") + " enabled=" + (in.Enabled(name) ? "1" : "0") +
         " selected=" + (in.Selected(name) ? "1" : "0") + " text=" + Quote(control->GetText()) +
         " rect=" + rect;
}

// Measures event-loop stalls with a 5 ms precise timer: each timeout records the time since the
// previous one, and the largest gap is kept; a loop blocked for 120 ms shows about max_ms=120.
std::string DemoControl::LoopGap(const std::string& what) {
  if (what == "start") {
    // The timer and clock are created once and reused by later starts.
    if (gapTimer_ == nullptr) {
      gapTimer_ = new QTimer(this);
      gapTimer_->setTimerType(Qt::PreciseTimer);
      gapTimer_->setInterval(5);
      gapClock_ = std::make_unique<QElapsedTimer>();
      connect(gapTimer_, &QTimer::timeout, this, [this] {
        const std::int64_t now = gapClock_->nsecsElapsed();
        // The first gap is measured from the clock start, because lastTurnNs_ is reset to 0 when
        // the clock restarts.
        maxGapNs_ = std::max(maxGapNs_, now - lastTurnNs_);
        lastTurnNs_ = now;
        ++turns_;
      });
    }
    // Every start resets the maximum and the turn count, so each reading covers only the time
    // since the latest start.
    gapClock_->start();
    lastTurnNs_ = 0;
    maxGapNs_ = 0;
    turns_ = 0;
    gapTimer_->start();
    return "ok loopgap=started";
  }
  if (what == "read" || what.empty()) {
    // Readings are refused once stopped, so the figures of a finished run cannot be read after
    // stop.
    if (gapTimer_ == nullptr || !gapTimer_->isActive()) {
      return "error loopgap is not started";
    }
    char text[96];
    std::snprintf(text, sizeof text, "ok max_ms=%.1f turns=%lld",
                  static_cast<double>(maxGapNs_) / 1e6, turns_);
    return text;
  }
  if (what == "stop") {
    if (gapTimer_ != nullptr) {
      gapTimer_->stop();
    }
    return "ok loopgap=stopped";
  }
  return "error loopgap needs start, read or stop";
}

// Builds the one-line summary of the main window's state; it needs window_ to be set, which
// Execute ensures before any window request.
std::string DemoControl::State() const {
  std::string items;
  std::string selector;
  std::string selected = "none";
  std::string busy;
  // Items without a page are skipped entirely; the others go into selector and busy even when
  // hidden, but into items and selected only when shown.
  for (const panels::CDeviceOptionUI* item : window_->Items()) {
    const devices::CQuorvexUSBDevice* page = item->GetPage();
    if (page == nullptr) {
      continue;
    }
    const auto family = app::FamilyOfKind(page->GetCatalogEntry().kind);
    const std::string name = family ? FamilyName(*family) : "unknown";
    selector += (selector.empty() ? "" : ",") + name;
    if (page->IsDeviceBusy()) {
      busy += (busy.empty() ? "" : ",") + name;
    }
    if (!item->IsItemShown()) {
      continue;
    }
    items += (items.empty() ? "" : ",") + name;
    // When more than one shown item is selected, the last one in list order wins.
    if (item->IsItemSelected()) {
      selected = name;
    }
  }
  std::string page = "none";
  if (const devices::CQuorvexUSBDevice* current = window_->CurrentPage()) {
    if (const auto family = app::FamilyOfKind(current->GetCatalogEntry().kind)) {
      page = FamilyName(*family);
    }
  }
  std::string windows;
  for (const ui::WindowImplBase* w : ModalWindows()) {
    windows += (windows.empty() ? "" : ",") + std::string(w->GetWindowClassName());
  }
  return std::string("window=") + (window_->IsWindowVisible() ? "shown" : "hidden") +
         " light=" + std::to_string(window_->GetLightControl()) +
         " items=" + (items.empty() ? "none" : items) + " selected=" + selected + " page=" + page +
         " busy=" + (busy.empty() ? "none" : busy) +
         " selector=" + (selector.empty() ? "none" : selector) +
         " modal=" + (windows.empty() ? "none" : windows);
}

// The user ID in the file name gives each user a separate socket in the runtime folder.
QString DemoControl::SocketPath() {
  return QString::fromStdString(platform::RuntimeDir()) +
         QStringLiteral("/quorvex-demo-%1.ctl").arg(::getuid());
}

bool DemoControl::Listen() {
  socket_ = new QLocalServer(this);
  // UserAccessOption restricts connections to the user who owns the socket.
  socket_->setSocketOptions(QLocalServer::UserAccessOption);
  // Removes a socket file left by an earlier run, which would otherwise make listen fail.
  QLocalServer::removeServer(SocketPath());
  if (!socket_->listen(SocketPath())) {
    return false;
  }
  connect(socket_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = socket_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      // Each connection carries one request: the first full line is answered, and then the server
      // hangs up.
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (!client->canReadLine()) {
          // Without a newline the bytes are left buffered until more arrive, but a client that
          // piles up more than kLineLimit bytes is aborted.
          if (client->bytesAvailable() > kLineLimit) {
            client->abort();
          }
          return;
        }
        const QByteArray line = client->readLine(kLineLimit).trimmed();
        std::string answer = Execute(line.toStdString());
        if (!answer.empty() && answer.back() != '\n') {
          answer += "\n";
        }
        client->write(answer.c_str());
        client->flush();
        // Closing the connection after the answer is what tells SendRequest the reply is complete.
        client->disconnectFromServer();
      });
    }
  });
  return true;
}

// Exit codes: 2 when nothing accepts the connection within 1 s, 1 when the reply starts with
// "error", otherwise 0.
int DemoControl::SendRequest(const std::string& line) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(1000)) {
    std::fprintf(stderr, "quorvex-demo: no demo is running\n");
    return 2;
  }
  socket.write((line + "\n").c_str());
  socket.flush();
  // The demo answers and hangs up; hex answers take several lines.
  QByteArray answer;
  // Reads until the demo hangs up or 5 s pass with no data; the final readAll collects bytes that
  // arrived together with the disconnect.
  while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(5000)) {
    answer += socket.readAll();
  }
  answer += socket.readAll();
  // An empty reply, such as frames from an empty log, counts as success.
  const bool failed = answer.startsWith("error");
  std::fputs(answer.constData(), stdout);
  return failed ? 1 : 0;
}

} // namespace quorvex::frontend
