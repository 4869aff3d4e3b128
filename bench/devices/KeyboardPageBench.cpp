// The keyboard page's command groups against an emulated keyboard served in-process:
// the first read (information, key table, extra key bytes, settings block, then the
// key maps and the profile in the follow-up) and a full write (key table and settings
// block). "CPU" is the calling (UI) thread's: building the images, the follow-up's
// parsing and maps, and posting; the exchanges themselves run on the page's device
// worker, and the wall time includes them.
//
//   build/release/bench/devices/bench_devices --benchmark_filter=Keyboard

#include "devices/CQuorvexKeyboardDevice.h"
#include "devsim/Emulators.h"
#include "devsim/VirtualDeviceServer.h"
#include "documents/JsonHelpers.h"
#include "link/CHidDevice.h"
#include "link/HidPath.h"
#include "macros/MacroControls.h"
#include "panels/PanelControls.h"
#include "platform/DebugOutput.h"
#include "platform/clock/VirtualClock.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/VirtualHidBackend.h"
#include "profile/ProfileControls.h"
#include "profile/ProfileStore.h"
#include "ui/DialogBuilder.h"
#include "ui/MessageLoop.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quorvex;

namespace {

using bench::KeyboardCommandPath;
using bench::NullSink;
using Builder = bench::PageBuilder<devices::CQuorvexKeyboardDevice>;

struct Fixture {
  NullSink sink;
  platform::DebugSink* previous = platform::SetDebugSink(&sink);
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  std::unique_ptr<ui::CPaintManagerUI> manager;
  devices::CQuorvexKeyboardDevice* page = nullptr;

  Fixture() {
    char folder[] = "/tmp/quorvex-bench-XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      ::setenv("XDG_DATA_HOME", folder, 1);
    }
    resources.SetResourcePath(QUORVEX_SKIN_DIR);
    panels::RegisterPanelControls(resources.GetControlFactory());
    profile::RegisterProfileControls(resources.GetControlFactory());
    macros::RegisterMacroControls(resources.GetControlFactory());
    manager = std::make_unique<ui::CPaintManagerUI>(loop, resources);
    Builder callback;
    ui::CDialogBuilder builder;
    auto control = builder.Create("XML/DeviceXml/keyboarddevice.xml", &callback, manager.get());
    page = dynamic_cast<devices::CQuorvexKeyboardDevice*>(control.get());
    if (page == nullptr) {
      return;
    }
    manager->AttachDialog(std::move(control));
    page->SetPageLayout("XML/DeviceXml/keyboarddevice.xml");
    page->SetKeyCount(170);
    page->SetLedCount(170);
    page->SetModelFolder("QX418W_Keyboard");
    page->SetProfileBaseName("QX418W_Keyboard");
    page->BindPage();
    static devsim::VirtualDeviceServer* server = nullptr;
    if (server == nullptr) {
      server = new devsim::VirtualDeviceServer();
      platform::hid::SelectHidBackend(&platform::hid::VirtualHidBackend::Instance());
      server->Plug(std::make_shared<devsim::KeyboardDevice>());
    }
    if (!page->OpenChannel(KeyboardCommandPath(), link::MODE_DIRECT)) {
      page = nullptr;
    }
  }
  ~Fixture() {
    if (page != nullptr) {
      page->CloseChannel();
    }
    platform::SetDebugSink(previous);
  }
  // Waits for the page's jobs and runs their follow-ups, as the main window would.
  void Finish() {
    page->WaitForDeviceWork(std::chrono::seconds(10));
    page->DeliverDeviceJobs();
  }
  // The page after its first read; false (and the benchmark skipped) without one.
  bool ReadPage(benchmark::State& state) {
    if (page == nullptr) {
      state.SkipWithError("keyboard page or emulated keyboard missing");
      return false;
    }
    page->OnDeviceReady();
    Finish();
    return true;
  }
};

void BM_KeyboardFirstRead(benchmark::State& state) {
  Fixture f;
  if (f.page == nullptr) {
    state.SkipWithError("keyboard page or emulated keyboard missing");
    return;
  }
  for (auto _ : state) {
    f.page->OnDeviceReady();
    f.Finish();
  }
  if (!f.page->HasKeyTable()) {
    state.SkipWithError("the first read did not complete");
  }
}

void BM_KeyboardWriteKeysAndSettings(benchmark::State& state) {
  Fixture f;
  if (!f.ReadPage(state)) {
    return;
  }
  // Three macros of 20 events in the library.
  const std::string folder = f.page->GetUserDataFolder();
  Json::Value library(Json::objectValue);
  for (int m = 0; m < 3; ++m) {
    const std::string guid = "bench" + std::to_string(m);
    library["MacroInfo"][m]["MacroName"] = guid;
    library["MacroInfo"][m]["Guid"] = guid;
    Json::Value macro(Json::objectValue);
    for (int e = 0; e < 20; ++e) {
      macro["Events"][e]["Action"] = e % 2 == 0 ? "down" : "up";
      macro["Events"][e]["Button"] = 4 + m;
      macro["Events"][e]["Type"] = 10;
      macro["Events"][e]["Delay"] = "25";
    }
    documents::WriteJsonDocumentChecked(folder + guid + ".mac", macro);
  }
  documents::WriteJsonDocumentChecked(folder + "macro.config", library);
  // The first three keys that have a place in the key table go on macros 0 to 2.
  std::vector<documents::KeyRecord> keys = f.page->GetKeyList();
  int onMacro = 0;
  for (std::size_t k = 0; k < keys.size() && onMacro < 3; ++k) {
    const auto found = f.page->KeyMatrixMap().find(static_cast<int>(k));
    if (found != f.page->KeyMatrixMap().end() && found->second < devices::kKeyboardMaxPositions) {
      keys[k].current.SetPacked((0x70 << 16) | (onMacro++ << 8));
    }
  }
  f.page->SetKeyList(keys);
  if (f.page->GetUsedMacros().size() != 3) {
    state.SkipWithError("the macro keys did not take");
    return;
  }
  for (auto _ : state) {
    f.page->WriteKeys(0);
    f.page->WriteMacros(f.page->GetUsedMacros());
    f.page->WriteSettings(0, 0, 1, 1920, 1080);
    f.Finish();
  }
}

// A profile switch as the main window runs it after a choice in the profile combo:
// the page takes the other profile's file, loads it, checks its macro keys, refreshes,
// and writes the settings block, the macro image and the key table. Two profiles of the
// profile list take turns.
void BM_KeyboardProfileSwitch(benchmark::State& state) {
  Fixture f;
  if (!f.ReadPage(state)) {
    return;
  }
  profile::CProfileStore store;
  store.SetFolders(f.page->GetUserDataFolder(), f.page->GetDefaultProfilePath());
  store.Load();
  store.Add({"profile1"});
  const std::vector<profile::ProfileEntry> entries = store.Entries();
  if (entries.size() != 2) {
    state.SkipWithError("the profile list was not made");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    f.page->SetProfileBaseName(store.Select(static_cast<int>(next)));
    next = 1 - next;
    f.page->LoadProfile();
    f.page->ValidateMacroKeys();
    f.page->RefreshPanels();
    {
      devices::DeviceJobBatch batch(*f.page, "profile switch");
      f.page->WriteSettings(0, 0, 1, 1920, 1080);
      f.page->WriteMacros(f.page->GetUsedMacros());
      f.page->WriteKeys(0);
    }
    f.Finish();
  }
}

BENCHMARK(BM_KeyboardFirstRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeyboardProfileSwitch)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeyboardWriteKeysAndSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
