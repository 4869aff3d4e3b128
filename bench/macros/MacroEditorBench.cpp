// The macro editor with a macro of 4000 events (the most a recording adds): showing the
// macro (reading its file and building the action list) and scrolling the list by one
// wheel step and by a page, on the skin of the keyboard page's editor.
//
//   build/release/bench/macros/bench_macros

#include "documents/JsonHelpers.h"
#include "macros/CMacroControlUI.h"
#include "macros/MacroControls.h"
#include "platform/DebugOutput.h"
#include "platform/clock/VirtualClock.h"
#include "ui/DialogBuilder.h"
#include "ui/List.h"
#include "ui/MessageLoop.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

#include "../devices/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace quorvex;

namespace {

// Returns null for every class name, so the builder makes no page classes of its own for the
// editor skin.
class NoCustomControls final : public ui::IDialogBuilderCallback {
public:
  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view) override { return nullptr; }
};

// Writes a one-macro library into a new temporary folder, builds the macro editor skin at 936 by
// 383, and opens that folder's library. editor stays null if the folder cannot be made or the root
// is not the editor, and the benchmarks then skip.
struct Fixture {
  bench::NullSink sink;
  platform::DebugSink* previous = platform::SetDebugSink(&sink);
  platform::VirtualClock clock;
  ui::CMessageLoop loop{clock};
  ui::CResourceManager resources;
  std::unique_ptr<ui::CPaintManagerUI> manager;
  macros::CMacroControlUI* editor = nullptr;
  std::string folder;

  Fixture() {
    char dir[] = "/tmp/quorvex-bench-XXXXXX";
    // On failure, folder stays empty and manager stays null, so the destructor removes nothing.
    if (::mkdtemp(dir) == nullptr) {
      return;
    }
    folder = std::string(dir) + "/";
    // A library of one macro with 4000 events: keys down and up in turn.
    Json::Value library(Json::objectValue);
    library["MacroInfo"][0]["MacroName"] = "long";
    // The Guid names the event file, so it has to match long.mac written below.
    library["MacroInfo"][0]["Guid"] = "long";
    documents::WriteJsonDocument(folder + "macro.config", library);
    Json::Value macro(Json::objectValue);
    // Action alternates between down and up. Button steps through 4 to 29, changing every two
    // events, so event 52 is back at 4. Delay runs from 10 to 99 and repeats every 90 events.
    for (int i = 0; i < macros::kMaxMacroRows; ++i) {
      Json::Value event(Json::objectValue);
      event["Action"] = i % 2 == 0 ? "down" : "up";
      event["Button"] = 4 + (i / 2) % 26;
      event["Type"] = 10;
      event["Delay"] = std::to_string(10 + i % 90);
      macro["Events"].append(event);
    }
    documents::WriteJsonDocument(folder + "long.mac", macro);

    resources.SetResourcePath(QUORVEX_SKIN_DIR);
    resources.LoadResourceIndex();
    macros::RegisterMacroControls(resources.GetControlFactory());
    manager = std::make_unique<ui::CPaintManagerUI>(loop, resources);
    NoCustomControls callback;
    ui::CDialogBuilder builder;
    std::unique_ptr<ui::CControlUI> root =
        builder.Create("XML/CustomControlXML/MacroControl.xml", &callback, manager.get());
    editor = dynamic_cast<macros::CMacroControlUI*>(root.get());
    // The root is attached even when it is not the editor, so the manager owns whatever the
    // builder made.
    manager->AttachDialog(std::move(root));
    manager->SetClientSize({936, 383});
    manager->UpdateLayout();
    if (editor != nullptr) {
      editor->SetFolder(folder);
      editor->OpenMacroLibrary();
    }
  }
  ~Fixture() {
    // The manager, and the editor with it, is destroyed before the folder's files are removed.
    manager.reset();
    if (!folder.empty()) {
      std::filesystem::remove_all(folder);
    }
    platform::SetDebugSink(previous);
  }
  // Deselecting first makes each call go from no selection to item 0 instead of selecting the same
  // item again, and the layout pass then takes in the rebuilt list.
  void Show() {
    if (auto* names = manager->FindControlAs<ui::CListUI>("macro_name_list")) {
      names->SelectItem(-1, false, false);
      names->SelectItem(0); // the editor shows the macro
    }
    manager->UpdateLayout();
  }
};

void BM_ShowMacroOf4000Events(benchmark::State& state) {
  Fixture f;
  if (f.editor == nullptr) {
    state.SkipWithError("the editor skin could not be built");
    return;
  }
  for (auto _ : state) {
    f.Show();
  }
  // This check runs after timing and confirms that the last show filled all kMaxMacroRows rows.
  if (f.editor->ActionList()->GetRowCount() != macros::kMaxMacroRows) {
    state.SkipWithError("the macro was not shown");
  }
}
BENCHMARK(BM_ShowMacroOf4000Events)->Unit(benchmark::kMillisecond);

void BM_ScrollMacroOf4000Events(benchmark::State& state) {
  Fixture f;
  if (f.editor == nullptr) {
    state.SkipWithError("the editor skin could not be built");
    return;
  }
  f.Show();
  macros::CMacroActionListUI* list = f.editor->ActionList();
  // Lines per step come from the registration below: 1 for a wheel step, 12 for a page.
  const int lines = static_cast<int>(state.range(0));
  int direction = 1;
  for (auto _ : state) {
    const int before = list->GetScrollPos().cy;
    list->ScrollLines(direction * lines);
    // An unchanged position means the list is at its top or bottom. Reversing there keeps later
    // iterations scrolling instead of stalling at the end.
    if (list->GetScrollPos().cy == before) {
      direction = -direction; // at an end: back the other way
    }
  }
}
BENCHMARK(BM_ScrollMacroOf4000Events)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace
