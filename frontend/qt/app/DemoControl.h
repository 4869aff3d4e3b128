#pragma once

// DemoControl: plugs and unplugs the demo's emulated devices while it runs.
//
// The running demo listens on a local socket in the runtime folder; another start of
// `quorvex-demo` with a request sends it there, prints the answer and ends (exit code 0
// for an answer, 1 for "error ...", 2 when no demo runs). One line per request. The
// answer is one line "ok key=value ...", hex lines (frames, memory), or one line
// "error why"; a refused request changes nothing. docs/demo-control.md has examples.
//
// Devices (names: keyboard, headset, receiver-keyboard, mouse, receiver-mouse, mousepad)
//   list                 the emulated devices and whether each is plugged in
//   plug NAME | unplug NAME
//   frames NAME          every output report it received since the last clear, one
//                        lowercase hex line each, report ID first
//   clear NAME           forgets the received reports
//   memory NAME [AREA]   the areas, or one area as one hex line
//   send NAME HEX        an input report from the device (report ID first)
//   fault NAME none|noanswer|delay MS|status ff|status fe|asleep
// The window, by control name (in the front-most modal window when one is open)
//   state [NAME]         what the user sees; with NAME that control's state
//   click NAME | focus NAME | text NAME [VALUE] | select NAME INDEX | set NAME VALUE | key NAME KEY
//   dialog               the open modal windows and the last file dialog
//   answer BUTTON        clicks a button of the front-most modal window
//   pick ITEM            picks an item of the open popup menu
//   file PATH | file cancel   the answer for the next file dialog
//   hide | present       hides the window to the tray / brings it to the front
//   loopgap start|read   the longest pause of the UI event loop since start, in ms

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QElapsedTimer;
class QLocalServer;
class QTimer;

namespace quorvex::devsim {
class DeviceServer;
class EmulatedDevice;
} // namespace quorvex::devsim

namespace quorvex::app {
class CMainWnd;
}
namespace quorvex::ui {
class WindowImplBase;
}

namespace quorvex::frontend {

class DemoDesktop;
class QtFrontend;

class DemoControl final : public QObject {
public:
  // The emulated devices by name, in the order the demo plugs them at start.
  struct Device {
    std::string name;
    std::shared_ptr<devsim::EmulatedDevice> device;
    bool plugged = false;
  };

  explicit DemoControl(devsim::DeviceServer& server);
  ~DemoControl() override;
  DemoControl(const DemoControl&) = delete;
  DemoControl& operator=(const DemoControl&) = delete;

  // Plugs every device in order.
  void PlugAll();
  // Runs one request line; returns the answer line.
  std::string Execute(const std::string& line);
  // Starts listening on SocketPath(). False when the socket cannot be made.
  bool Listen();
  const std::vector<Device>& Devices() const { return devices_; }
  // The window the requests act on, and the front end that shows it (for key input).
  // Also puts the scripted file dialogs in front of the desktop services.
  void SetMainWindow(app::CMainWnd* window, QtFrontend* front = nullptr);

  static QString SocketPath();
  // The client side: sends `line` to a running demo and prints the answer.
  // 0 ok, 1 the demo refused the request, 2 no demo is running.
  static int SendRequest(const std::string& line);

private:
  std::string State() const;
  std::string ControlState(const std::string& name) const;
  std::string DeviceRequest(const std::string& verb, Device& device, const std::string& rest);
  std::string WindowRequest(const std::string& verb, const std::string& name,
                            const std::string& rest);
  std::string LoopGap(const std::string& what);
  // The front-most modal window, else the main window.
  ui::WindowImplBase* TargetWindow() const;
  std::vector<ui::WindowImplBase*> ModalWindows() const;

  devsim::DeviceServer& server_;
  std::vector<Device> devices_;
  QLocalServer* socket_ = nullptr;
  app::CMainWnd* window_ = nullptr;
  QtFrontend* front_ = nullptr;
  std::unique_ptr<DemoDesktop> desktop_;
  QTimer* gapTimer_ = nullptr;
  std::unique_ptr<QElapsedTimer> gapClock_;
  std::int64_t lastTurnNs_ = 0;
  std::int64_t maxGapNs_ = 0;
  long long turns_ = 0;
};

} // namespace quorvex::frontend
