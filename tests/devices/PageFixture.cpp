/*
 * Builds device pages from skins in a headless paint manager, with a fake main window that acts on
 * their link and job-done messages. The builder callback turns every page class into a TestPage,
 * which counts life-cycle calls. BuildPage applies the setters and binds the page, then registers
 * it with the window. Settle and Advance drive the message loop and the virtual clock until no
 * page has device work pending. The emulated device server is a single static shared by all tests
 * and is emptied around each one.
 */
#include "PageFixture.h"

#include "devsim/VirtualDeviceServer.h"
#include "documents/JsonHelpers.h"
#include "link/CHidDevice.h"
#include "link/Commands.h"
#include "link/HidPath.h"
#include "macros/MacroControls.h"
#include "panels/PanelControls.h"
#include "platform/hid/HidBackend.h"
#include "platform/hid/VirtualHidBackend.h"
#include "profile/ProfileControls.h"
#include "support/TestSupport.h"
#include "ui/BoxLayout.h"

#include <cstdlib>
#include <filesystem>

namespace quorvex::test {

// Reports offline without sending anything unless a transport is open and the page is wireless.
// Otherwise the answer is whether the link query over the channel succeeds.
int TestPage::IsDeviceOnline() {
  if (!IsChannelOpen() || !IsWireless()) {
    return 0;
  }
  return link::CMD_LINK_QUERY(GetChannel()) ? 1 : 0;
}

// Whether the item was shown is recorded before its visibility changes, so a test can see that the
// window heard of a drop while the item was still shown. A nonzero l shows the item and zero hides
// it.
ui::LResult FakeMainWindow::HandleMessage(std::uint32_t msg, ui::WParam w, ui::LParam l) {
  if (msg == devices::kMsgLinkState) {
    linkMessages.emplace_back(w, l);
    shownAtMessage.push_back(item != nullptr && item->IsItemShown());
    if (item != nullptr) {
      item->SetVisible(l != 0);
    }
    return 0;
  }
  if (msg == devices::kMsgDeviceJobsDone) {
    for (const auto& [page, alive] : pages) {
      // Pages whose alive token has expired are skipped. w must equal the catalog index, which
      // BuildPage sets to 3.
      if (!alive.expired() && static_cast<ui::WParam>(page->GetCatalogIndex()) == w) {
        page->DeliverDeviceJobs();
      }
    }
    return 0;
  }
  return CWindowWnd::HandleMessage(msg, w, l);
}

// The root vertical layout is owned by the manager, and `root` is a plain pointer into it. The
// server is static, so unplugging here clears devices left over by an earlier test.
PageTest::PageTest() {
  resources.SetResourcePath(DataDir() + "/skin");
  panels::RegisterPanelControls(resources.GetControlFactory());
  profile::RegisterProfileControls(resources.GetControlFactory());
  macros::RegisterMacroControls(resources.GetControlFactory());
  mainWindow.Create({&loop, &resources}, ui::kNoWindow, "main", 0, 0, 0, 0, 800, 572);
  manager = std::make_unique<ui::CPaintManagerUI>(loop, resources);
  auto box = std::make_unique<ui::CVerticalLayoutUI>();
  root = box.get();
  manager->AttachDialog(std::move(box));
  manager->SetClientSize({800, 2000});
  Server().UnplugAll();
}

PageTest::~PageTest() {
  Server().UnplugAll();
  manager.reset();
}

// The server is built on the first call and shared after that. Each call also selects the virtual
// HID backend, so later HID enumeration sees the emulated devices.
devsim::DeviceServer& PageTest::Server() {
  static devsim::VirtualDeviceServer server;
  platform::hid::SelectHidBackend(&platform::hid::VirtualHidBackend::Instance());
  return server;
}

// All four page class names map to TestPage, so any page skin yields the counters. Every other
// class name gets null here.
std::unique_ptr<ui::CControlUI> PageTest::CreateControl(std::string_view className) {
  if (className == "QuorvexKeyboardDevice" || className == "QuorvexMouseDevice" ||
      className == "QuorvexMousePadDevice" || className == "QuorvexHS6533Device") {
    return std::make_unique<TestPage>();
  }
  // The headset's sound panels belong to a layer above the pages; their layouts serve.
  if (className == "Voice6533Control" || className == "MagicControl") {
    return std::make_unique<ui::CHorizontalLayoutUI>();
  }
  return nullptr;
}

// Uses EXPECT rather than ASSERT because the function returns a value; failure reports the builder
// error and returns null. The control is handed to root and laid out, so positions exist at once.
ui::CControlUI* PageTest::BuildInto(const std::string& skin) {
  ui::CDialogBuilder builder;
  std::unique_ptr<ui::CControlUI> control = builder.Create(skin, this, manager.get());
  EXPECT_NE(control, nullptr) << builder.GetLastError();
  if (control == nullptr) {
    return nullptr;
  }
  ui::CControlUI* added = root->Add(std::move(control));
  manager->UpdateLayout();
  return added;
}

// The setters must run before BindPage, which binds from the layout name and the key and LED
// counts. The page is then registered with its alive token so the window delivers its finished
// jobs only while it exists.
TestPage* PageTest::BuildPage(const std::string& skin, int keys, int leds, int kind) {
  auto* page = dynamic_cast<TestPage*>(BuildInto(skin));
  if (page == nullptr) {
    return nullptr;
  }
  page->SetPageLayout(skin);
  page->SetMainWindow(mainWindow.GetHWND());
  page->SetKeyCount(keys);
  page->SetLedCount(leds);
  page->SetCatalogIndex(3);
  page->SetPowerReporting(0);
  page->SetModelFolder("QX418W_Keyboard");
  devices::DeviceCatalogEntry record;
  record.kind = static_cast<std::uint16_t>(kind);
  page->SetCatalogEntry(record);
  page->BindPage();
  mainWindow.pages.emplace_back(page, page->GetAliveToken());
  return page;
}

panels::CDeviceOptionUI* PageTest::BuildItem() {
  auto* item =
      dynamic_cast<panels::CDeviceOptionUI*>(BuildInto("XML/CustomControlXML/DeviceOption.xml"));
  mainWindow.item = item;
  return item;
}

// Runs at most 100 rounds and then stops without failing. Busy is sampled before the wait, so the
// round after work ends still processes the follow-ups it posted. Each wait may block for up to 10
// real seconds.
void PageTest::Settle() {
  for (int round = 0; round < 100; ++round) {
    loop.ProcessPending();
    bool busy = false;
    for (const auto& [page, alive] : mainWindow.pages) {
      if (!alive.expired()) {
        busy = busy || page->IsDeviceBusy();
        EXPECT_TRUE(page->WaitForDeviceWork(std::chrono::seconds(10)));
      }
    }
    if (!busy && loop.QueuedCount() == 0) {
      return;
    }
  }
}

// Settling on both sides means jobs start before time moves, and timers that fall due have their
// device work finished.
void PageTest::Advance(int ms) {
  Settle();
  clock.Advance(std::chrono::milliseconds(ms));
  Settle();
}

// Returns the first enumerated path whose vid and pid fields match and whose collection field is
// 4, or an empty string.
std::string PageTest::CommandPath(std::uint16_t vendorId, std::uint16_t productId) {
  link::CHidDevice list;
  list.enumerate();
  while (const char* path = list.nextPath()) {
    if (link::ParseHidPathField(path, "vid_") == vendorId &&
        link::ParseHidPathField(path, "pid_") == productId &&
        link::ParseHidPathField(path, "&col") == 4) {
      return path;
    }
  }
  return {};
}

// `folder` must end with a separator because names are appended to it directly. With count 0 no
// MacroInfo key is written.
std::string PageTest::WriteMacroLibrary(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  Json::Value library(Json::objectValue);
  for (int n = 0; n < count; ++n) {
    library["MacroInfo"][n]["MacroName"] = "macro_" + std::to_string(n);
    library["MacroInfo"][n]["Guid"] = "m" + std::to_string(n);
  }
  documents::WriteJsonDocument(folder + "macro.config", library);
  return folder;
}

// Delays grow by 10 per event, so the third event (e 2) gets "30". With events 0 the file holds an
// empty Events array.
void PageTest::WriteMacro(const std::string& folder, int number, int events) {
  Json::Value file(Json::objectValue);
  file["Events"] = Json::Value(Json::arrayValue);
  for (int e = 0; e < events; ++e) {
    Json::Value event(Json::objectValue);
    event["Action"] = e % 2 == 0 ? "down" : "up";
    event["Button"] = number;
    event["Type"] = 10;
    event["Delay"] = std::to_string(10 * (e + 1));
    file["Events"].append(event);
  }
  documents::WriteJsonDocument(folder + "m" + std::to_string(number) + ".mac", file);
}

} // namespace quorvex::test
