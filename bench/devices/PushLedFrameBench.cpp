// One LED frame of the keyboard page: 170 LEDs painted onto the picture's 106 light
// buttons (the control state only; no front end repaints here) and packed into the
// 512-byte stream. "wireless" stops there; "cable" also sends the stream to an
// emulated keyboard over the in-process HID backend (ten command frames).
//
//   build/release/bench/devices/bench_devices --benchmark_repetitions=10

#include "devices/CQuorvexUSBDevice.h"
#include "devsim/Emulators.h"
#include "devsim/VirtualDeviceServer.h"
#include "link/CHidDevice.h"
#include "link/HidPath.h"
#include "macros/MacroControls.h"
#include "panels/PanelControls.h"
#include "platform/DebugOutput.h"
#include "platform/clock/VirtualClock.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/VirtualHidBackend.h"
#include "profile/ProfileControls.h"
#include "ui/BoxLayout.h"
#include "ui/DialogBuilder.h"
#include "ui/MessageLoop.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvex;

namespace {

using bench::KeyboardCommandPath;
using bench::NullSink;
using Builder = bench::PageBuilder<devices::CQuorvexUSBDevice>;

// Builds the keyboard page skin with the USB page class, lays it out at 800 by 600, and sets 170
// keys and 170 LEDs. Each iteration times only PushLedFrame. With cable set, it first opens a
// direct transport to the emulated keyboard's command collection.
void Run(benchmark::State& state, bool cable) {
  NullSink sink;
  platform::DebugSink* previous = platform::SetDebugSink(&sink);
  platform::VirtualClock clock;
  ui::CMessageLoop loop(clock);
  ui::CResourceManager resources;
  resources.SetResourcePath(QUORVEX_SKIN_DIR);
  panels::RegisterPanelControls(resources.GetControlFactory());
  profile::RegisterProfileControls(resources.GetControlFactory());
  macros::RegisterMacroControls(resources.GetControlFactory());
  ui::CPaintManagerUI manager(loop, resources);
  Builder callback;
  ui::CDialogBuilder builder;
  auto control = builder.Create("XML/DeviceXml/keyboarddevice.xml", &callback, &manager);
  auto* page = dynamic_cast<devices::CQuorvexUSBDevice*>(control.get());
  if (page == nullptr) {
    state.SkipWithError("keyboard page skin did not build");
    return;
  }
  manager.AttachDialog(std::move(control));
  manager.SetClientSize({800, 600});
  manager.UpdateLayout();
  page->SetPageLayout("XML/DeviceXml/keyboarddevice.xml");
  page->SetKeyCount(170);
  page->SetLedCount(170);
  page->BindPage();
  page->SetWireless(!cable);

  // The server and the virtual backend are made once per process and stay for later runs and
  // repetitions, because the static pointer is never reset.
  static devsim::VirtualDeviceServer* server = nullptr;
  if (cable) {
    if (server == nullptr) {
      server = new devsim::VirtualDeviceServer();
      platform::hid::SelectHidBackend(&platform::hid::VirtualHidBackend::Instance());
      server->Plug(std::make_shared<devsim::KeyboardDevice>());
    }
    // KeyboardCommandPath returns an empty string when no path has collection 4 and vendor 0x320F.
    if (!page->GetChannel().openTransport(KeyboardCommandPath(), link::MODE_DIRECT)) {
      state.SkipWithError("emulated keyboard not found");
      return;
    }
  }
  page->SetHostLighting(true);

  std::uint32_t tick = 0;
  for (auto _ : state) {
    // Pausing here keeps the 170 SetLedColour calls out of the measured time.
    state.PauseTiming();
    ++tick;
    for (int i = 0; i < 170; ++i) {
      // Alpha is forced to 0xFF and the low 24 bits are tick * 7 + i. At tick 1, LED 0 gets
      // 0xFF000007 and LED 169 gets 0xFF0000B0. Each tick moves every colour by 7, so no frame
      // repeats the one before it.
      page->SetLedColour(i, 0xFF000000u | ((tick * 7 + static_cast<std::uint32_t>(i)) & 0xFFFFFF),
                         0);
    }
    state.ResumeTiming();
    page->PushLedFrame();
    // Observing the stream data keeps the packing from being optimised away.
    benchmark::DoNotOptimize(page->LastLedStream().data());
  }
  // This runs in the wireless case too, where no transport was opened.
  page->GetChannel().closeTransports();
  platform::SetDebugSink(previous);
}

void BM_PushLedFrame_Wireless(benchmark::State& state) {
  Run(state, false);
}
void BM_PushLedFrame_CableEmulated(benchmark::State& state) {
  Run(state, true);
}

// Unlike the keyboard page benchmarks, these two do not ask for real time.
BENCHMARK(BM_PushLedFrame_Wireless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushLedFrame_CableEmulated)->Unit(benchmark::kMicrosecond);

} // namespace
