// quorvex-demo: the application with emulated devices instead of hardware.
//
//   quorvex-demo                    starts it with every emulated device plugged in
//   quorvex-demo list               lists the devices of the running demo
//   quorvex-demo plug|unplug NAME   plugs a device in or out while it runs
//   quorvex-demo state|hide|present what the window shows; hides or presents it
//   quorvex-demo click NAME ...     drives the window and the emulated devices by name
//                                   (every request: DemoControl.h, docs/demo-control.md)
//
// The demo keeps its files apart from the real application's: its data and settings
// live under "quorvex-demo" in the XDG data and config folders.

#include "devsim/VirtualDeviceServer.h"
#include "frontend/qt/app/Application.h"
#include "frontend/qt/app/DemoControl.h"
#include "headset/CFakeAudioBackend.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/VirtualHidBackend.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string XdgBase(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "/tmp") + fallback;
}

// The emulated headset's sound card: a scripted audio backend that answers as a card
// with a microphone at 60 %, monitoring muted at 30 % and the voice changer offered, and
// keeps what the panels write.
std::shared_ptr<quorvex::headset::IAudioBackend> DemoAudio() {
  using quorvex::headset::AudioFlow;
  auto audio = std::make_shared<quorvex::headset::CFakeAudioBackend>();
  audio->SetReadText(AudioFlow::kPlayback, "GetSupportFeature", "0,0,0,0,0,0,0");
  audio->SetReadText(AudioFlow::kRecording, "GetSupportFeature", "131072,0,0,0,0,0,0");
  audio->SetReadText(AudioFlow::kRecording, "GetAAMaxVol", "1");
  // Written rather than scripted, so that what the user sets later reads back.
  using quorvex::headset::AudioValue;
  const auto microphone = audio->Devices(AudioFlow::kRecording).front();
  audio->Write(microphone, "MuteControl", AudioValue::Int(0), {});
  audio->Write(microphone, "VolumeScalarControl", AudioValue::Float(0.6f), {});
  audio->Write(microphone, "AAMuteControl", AudioValue::Int(1), {});
  audio->Write(microphone, "AAVolumeScalarControl", AudioValue::Float(0.3f), {});
  audio->ClearCalls();
  return audio;
}

} // namespace

int main(int argc, char** argv) {
  using namespace quorvex;
  bool exitAfterFirstFrame = false;
  std::string request;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit-after-first-frame") == 0) {
      exitAfterFirstFrame = true;
    } else if (argv[i][0] != '-') {
      request += (request.empty() ? "" : " ") + std::string(argv[i]);
    }
  }
  if (!request.empty()) {
    QCoreApplication client(argc, argv);
    return frontend::DemoControl::SendRequest(request);
  }

  ::setenv("XDG_DATA_HOME", (XdgBase("XDG_DATA_HOME", "/.local/share") + "/quorvex-demo").c_str(),
           1);
  ::setenv("XDG_CONFIG_HOME", (XdgBase("XDG_CONFIG_HOME", "/.config") + "/quorvex-demo").c_str(),
           1);
  platform::hid::SelectHidBackend(&platform::hid::VirtualHidBackend::Instance());
  devsim::VirtualDeviceServer server;
  std::unique_ptr<frontend::DemoControl> control;

  frontend::ApplicationOptions options;
  options.instanceName = "quorvex-demo-" + std::to_string(::getuid());
  options.exitAfterFirstFrame = exitAfterFirstFrame;
  options.audioBackend = DemoAudio();
  options.beforeMainWindow = [&](ui::CMessageLoop&) {
    control = std::make_unique<frontend::DemoControl>(server);
    control->PlugAll();
    control->Listen();
  };
  options.onMainWindow = [&](app::CMainWnd& window, frontend::QtFrontend& front) {
    control->SetMainWindow(&window, &front);
  };
  options.onMainWindowGone = [&] { control->SetMainWindow(nullptr); };
  const int code = frontend::RunApplication(argc, argv, options);
  if (control != nullptr) {
    control->SetMainWindow(nullptr);
  }
  control.reset();
  server.UnplugAll();
  return code;
}
