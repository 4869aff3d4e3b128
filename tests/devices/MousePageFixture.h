#pragma once

// A device page fixture with the shipped mouse page built and an emulated mouse
// plugged in, cabled or behind a receiver.

#include "PageFixture.h"

#include "devices/CQuorvexMouseDevice.h"
#include "devsim/Emulators.h"
#include "link/CDeviceChannel.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace quorvex::test {

class MousePageFixture : public PageTest {
protected:
  MousePageFixture() { ::setenv("XDG_DATA_HOME", home.path().c_str(), 1); }
  ~MousePageFixture() override { ::unsetenv("XDG_DATA_HOME"); }

  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view className) override {
    if (className == "QuorvexMouseDevice") {
      return std::make_unique<devices::CQuorvexMouseDevice>();
    }
    return PageTest::CreateControl(className);
  }

  // Builds the shipped mouse page and plugs an emulated mouse in, cabled or behind a
  // receiver.
  void SetUpMouse(bool wireless) {
    device = wireless ? devsim::MakeReceiverMouse() : devsim::MakeMouse();
    ASSERT_EQ(Server().Plug(device).size(), 2u);
    page = dynamic_cast<devices::CQuorvexMouseDevice*>(BuildInto("XML/DeviceXml/mousedevice.xml"));
    ASSERT_NE(page, nullptr);
    page->SetPageLayout("XML/DeviceXml/mousedevice.xml");
    page->SetMainWindow(mainWindow.GetHWND());
    page->SetKeyCount(devices::kMouseKeyCount);
    page->SetLedCount(15);
    page->SetCatalogIndex(4);
    page->SetModelFolder("QX418W_Mouse");
    devices::DeviceCatalogEntry record;
    record.kind = wireless ? devices::KIND_MOUSE_RECEIVER : devices::KIND_MOUSE;
    page->SetCatalogEntry(record);
    page->BindPage();
    mainWindow.pages.emplace_back(page, page->GetAliveToken());
    page->SetWireless(wireless);
    ASSERT_TRUE(
        page->OpenChannel(CommandPath(0, 0), wireless ? link::MODE_RECEIVER : link::MODE_DIRECT));
  }

  // Command codes of the frames the emulator received on its command collection.
  std::vector<int> Commands() const {
    std::vector<int> codes;
    for (const auto& frame : device->Frames(devsim::kCommandInterfaceIndex, 4)) {
      codes.push_back(frame[3]);
    }
    return codes;
  }

  TempDir home;
  std::shared_ptr<devsim::CommandDevice> device;
  devices::CQuorvexMouseDevice* page = nullptr;
};

} // namespace quorvex::test
