// The device pages and the selector item drawn by the Qt front end (offscreen): a lit
// picture button shows its LED's colour at its brightness. With QUORVEX_SCREENSHOT_DIR
// set, every page at 96 and 144 DPI and the item in each state are saved there as PNG.

#include "devices/CQuorvexUSBDevice.h"
#include "frontend/qt/ControlWidget.h"
#include "frontend/qt/QtFrontend.h"
#include "frontend/qt/QtLoopDriver.h"
#include "frontend/qt/QtSetup.h"
#include "frontend/qt/SkinCheck.h"
#include "frontend/qt/WindowWidget.h"
#include "frontend/qt/widgets/DeviceWidgets.h"
#include "macros/MacroControls.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "panels/CDeviceOptionUI.h"
#include "panels/CKeySetControlUI.h"
#include "panels/PanelControls.h"
#include "platform/clock/RealClock.h"
#include "profile/ProfileControls.h"
#include "support/TestSupport.h"
#include "ui/MessageLoop.h"
#include "ui/ResourceManager.h"
#include "ui/TabLayout.h"
#include "ui/WindowImplBase.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quorvex::test {
namespace {

// The page area of the main window at its working size, where the pages are shown.
constexpr int kPageWidth = 998;
constexpr int kPageHeight = 487;

// Builds the one QApplication on the first call and returns that same object afterwards; it is
// never deleted, so every fixture and test in the process shares it. argc and argv are static
// because QApplication keeps references to them for its whole life, and the environment is
// prepared inside the initializer so it runs before the application object exists.
QApplication& App() {
  static int argc = 1;
  static char name[] = "device_gallery";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    frontend::PrepareQtEnvironment(true);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A window showing one skin part; the page elements become the page base.
class PartWindow final : public ui::WindowImplBase {
public:
  explicit PartWindow(std::string skin) : skin_(std::move(skin)) {}
  std::string GetSkinFile() override { return skin_; }
  std::string_view GetWindowClassName() const override { return "DeviceGallery"; }
  // Turns skin class names into controls. Any name starting with Quorvex and ending with Device
  // becomes the USB device page, the two sound-panel names become plain horizontal layouts, and
  // every other name yields nullptr.
  std::unique_ptr<ui::CControlUI> CreateControl(std::string_view cls) override {
    if (cls.starts_with("Quorvex") && cls.ends_with("Device")) {
      return std::make_unique<devices::CQuorvexUSBDevice>();
    }
    // The headset's sound panels belong to a layer above; their layouts serve.
    if (cls == "Voice6533Control" || cls == "MagicControl") {
      return std::make_unique<ui::CHorizontalLayoutUI>();
    }
    return nullptr;
  }

private:
  std::string skin_;
};

// Hue across the picture, full brightness: what a spectrum effect looks like.
std::uint32_t Rainbow(int i, int count) {
  // h runs over [0, 6). Its whole part picks one of six hue sectors, and f (its fraction scaled to
  // 0–255) ramps one channel up while q ramps another down. For i = 5 of 15, h = 2.0, sector 2 and
  // f = 0, giving pure green.
  const double h = 6.0 * i / count;
  const int sector = static_cast<int>(h) % 6;
  const auto f = static_cast<std::uint32_t>((h - static_cast<int>(h)) * 255);
  const std::uint32_t q = 255 - f;
  std::uint32_t r = 0, g = 0, b = 0;
  switch (sector) {
  case 0:
    r = 255, g = f;
    break;
  case 1:
    r = q, g = 255;
    break;
  case 2:
    g = 255, b = f;
    break;
  case 3:
    g = q, b = 255;
    break;
  case 4:
    r = f, b = 255;
    break;
  default:
    r = 255, b = q;
    break;
  }
  // Packs red in the low byte, green next, blue in bits 16–23 and opaque alpha on top, the same
  // order as the 0xFF0000FF the first test calls red.
  return r | (g << 8) | (b << 16) | 0xFF000000u;
}

class DeviceGalleryTest : public ::testing::Test {
protected:
  // Each fixture points the resources at the test data skin and registers the panel, profile and
  // macro controls before any window is opened, so the skins can name them.
  DeviceGalleryTest() {
    resources.SetResourcePath(DataDir() + "/skin");
    panels::RegisterPanelControls(resources.GetControlFactory());
    profile::RegisterProfileControls(resources.GetControlFactory());
    macros::RegisterMacroControls(resources.GetControlFactory());
  }

  // Pumps the Qt event queue until ms milliseconds pass; the do-while runs it at least once even
  // for a zero wait.
  static void Spin(int ms = 60) {
    QDeadlineTimer deadline(ms);
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
  }

  // Creates the window and sets its DPI before resizing, so the logical cx and cy are scaled for
  // that DPI. It then shows the window and spins once so the front end has made its widgets before
  // Decorate walks the control tree. Returns nullptr when creation fails, which every caller
  // asserts against.
  std::unique_ptr<PartWindow> Open(const std::string& skin, int dpi, int cx, int cy) {
    auto w = std::make_unique<PartWindow>(skin);
    if (w->Create({&loop, &resources}, ui::kNoWindow, "gallery", 0, 0) == ui::kNoWindow) {
      return nullptr;
    }
    w->GetPaintManager()->SetDPI(dpi);
    w->ResizeClient(w->GetPaintManager()->Scale(cx), w->GetPaintManager()->Scale(cy));
    w->ShowWindow(true);
    Spin();
    Decorate(w->GetPaintManager()->GetRoot());
    return w;
  }

  // The front end makes plain widgets for the picture buttons; the device part is
  // painted by an overlay on each.
  void Decorate(ui::CControlUI* control) {
    // Controls without a widget are passed over, but their children are still visited.
    if (frontend::ControlWidget* widget = front.WidgetOf(*control)) {
      frontend::DecorateDeviceControl(*widget);
    }
    for (int i = 0; i < control->GetCount(); ++i) {
      Decorate(control->GetItemAt(i));
    }
  }

  QImage Grab(PartWindow& window) {
    // Spins first so pending layout and paint reach the widget; a window without a widget gives a
    // null image, which the tests assert against.
    Spin();
    frontend::WindowWidget* widget = front.WidgetOf(window);
    return widget != nullptr ? widget->grab().toImage() : QImage();
  }

  static void Save(const QImage& image, const std::string& name) {
    // Screenshots are written only when the variable is set and non-empty; a failed write then
    // counts as a test failure.
    const char* dir = std::getenv("QUORVEX_SCREENSHOT_DIR");
    if (dir != nullptr && *dir != '\0') {
      EXPECT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + name), "PNG"));
    }
  }

  // Members are built in declaration order: the application first, then the clock the loop reads,
  // then the driver and front end that take the loop, so each exists before the one that uses it.
  // They are torn down in reverse.
  QApplication& app = App();
  platform::RealClock clock;
  ui::CMessageLoop loop{clock};
  frontend::QtLoopDriver driver{loop};
  frontend::QtFrontend front{loop};
  ui::CResourceManager resources;
};

TEST_F(DeviceGalleryTest, LitKeyShowsItsLedColourAtItsBrightness) {
  // At 96 DPI the control positions and the grabbed pixels share one scale, which the mean lambda
  // below depends on.
  auto window = Open("XML/DeviceXml/keyboarddevice.xml", 96, kPageWidth, kPageHeight);
  ASSERT_NE(window, nullptr);
  auto* page = dynamic_cast<devices::CQuorvexUSBDevice*>(window->GetPaintManager()->GetRoot());
  ASSERT_NE(page, nullptr);
  // The layout, key and LED counts are set before BindPage; then wireless and lighting state are
  // applied and the two LED colours are sent together by PushLedFrame.
  page->SetPageLayout("XML/DeviceXml/keyboarddevice.xml");
  page->SetKeyCount(170);
  page->SetLedCount(170);
  page->BindPage();
  page->SetWireless(true);
  page->SetHostLighting(true);
  page->SetLedColour(108, 0xFF0000FF, 0); // space bar: red, full brightness
  page->SetLedColour(64, 0x00FF0000, 0);  // A: blue, dark
  page->PushLedFrame();
  const QImage shot = Grab(*window);
  ASSERT_FALSE(shot.isNull());
  // The mean colour over a key: the red LED tints it red, the dark one leaves the grey
  // cap as it is.
  auto mean = [&](const char* name) {
    // Averages each channel over every pixel inside the key control's rectangle in the grabbed
    // image.
    const ui::UiRect r = window->GetPaintManager()->FindControl(name)->GetPos();
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const QColor c = shot.pixelColor(x, y);
        sum[0] += c.red();
        sum[1] += c.green();
        sum[2] += c.blue();
        ++n;
      }
    }
    return std::array<long, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
  };
  const auto space = mean("key_108");
  // The red LED must lift the red mean more than 25 above both other channels.
  EXPECT_GT(space[0] - std::max(space[1], space[2]), 25) << space[0] << "," << space[1];
  const auto a = mean("key_64");
  // The dark blue LED must leave blue and red within 12 of each other, as on an unlit cap.
  EXPECT_LT(std::abs(a[2] - a[0]), 12) << a[0] << "," << a[2];
}

TEST_F(DeviceGalleryTest, PagesAndSelectorItemStates) {
  struct PageCase {
    const char* skin;
    const char* shot;
    int keys, leds;
  };
  const PageCase pages[] = {
      {"XML/DeviceXml/keyboarddevice.xml", "device_page_keyboard", 170, 170},
      {"XML/DeviceXml/mousedevice.xml", "device_page_mouse", 11, 15},
      {"XML/DeviceXml/mousepaddevice.xml", "device_page_mousepad", 0, 15},
      {"XML/DeviceXml/hs6533device.xml", "device_page_headset", 0, 13},
  };
  for (int dpi : {96, 144}) {
    for (const PageCase& c : pages) {
      // Each page at each DPI gets its own window, lit with a rainbow across all its LEDs, so
      // pages without keys still show colour.
      auto window = Open(c.skin, dpi, kPageWidth, kPageHeight);
      ASSERT_NE(window, nullptr) << c.skin;
      auto* page = dynamic_cast<devices::CQuorvexUSBDevice*>(window->GetPaintManager()->GetRoot());
      ASSERT_NE(page, nullptr);
      page->SetPageLayout(c.skin);
      page->SetKeyCount(c.keys);
      page->SetLedCount(c.leds);
      page->BindPage();
      page->SetWireless(true);
      page->SetHostLighting(true);
      for (int i = 0; i < c.leds; ++i) {
        page->SetLedColour(i, Rainbow(i, c.leds), 0);
      }
      page->PushLedFrame();
      const QImage shot = Grab(*window);
      ASSERT_FALSE(shot.isNull());
      // The grab must be exactly as wide as the page width scaled for this DPI.
      EXPECT_EQ(shot.width(), window->GetPaintManager()->Scale(kPageWidth));
      Save(shot, std::string(c.shot) + "_" + std::to_string(dpi) + ".png");
      // The window is destroyed and events spun before the next one opens.
      window->DestroyWindow();
      Spin(10);
    }
    struct ItemCase {
      const char* state;
      const char* label;
      int type, subType;
      bool selected, box, ticked;
    };
    // Each state sets the kind, label, sync box, tick and selection; the type and sub-type numbers
    // are only passed to SetDeviceKind, with type 0 as the unknown case.
    const ItemCase items[] = {
        {"keyboard_normal", "Keyboard", 1, 0, false, false, false},
        {"keyboard_selected", "Keyboard", 1, 0, true, false, false},
        {"mouse_sync_box", "Mouse", 2, 0, false, true, false},
        {"mouse_sync_ticked", "Mouse", 2, 0, false, true, true},
        {"headset_sync_ticked_selected", "Headset", 7, 0, true, true, true},
        {"mousepad_hard", "Mouse pad", 3, 0, false, false, false},
        {"mousepad_soft_selected", "Mouse pad", 3, 1, true, false, false},
        {"hub", "Hub", 5, 0, false, false, false},
        {"unknown", "Device", 0, 0, false, false, false},
    };
    for (const ItemCase& c : items) {
      // The selector item is opened at a fixed 112 by 96 logical size.
      auto window = Open("XML/CustomControlXML/DeviceOption.xml", dpi, 112, 96);
      ASSERT_NE(window, nullptr);
      auto* item = dynamic_cast<panels::CDeviceOptionUI*>(window->GetPaintManager()->GetRoot());
      ASSERT_NE(item, nullptr);
      item->SetDeviceKind(c.type, c.subType);
      item->SetItemLabel(c.label);
      item->ShowSyncBox(c.box);
      item->SetSyncChecked(c.ticked);
      item->SetItemSelected(c.selected);
      const QImage shot = Grab(*window);
      ASSERT_FALSE(shot.isNull());
      Save(shot, std::string("device_option_") + c.state + "_" + std::to_string(dpi) + ".png");
      window->DestroyWindow();
      Spin(10);
    }
  }
}

// The key panel shares one skin between the wide keyboard page and the narrow mouse
// page: every function page (the macro one with its repeat count shown) must fit both,
// in both languages and at both DPI values.
TEST_F(DeviceGalleryTest, KeyPanelFitsBothPagesOnEveryFunction) {
  auto make = [](std::uint8_t type, std::uint8_t p1, std::uint8_t p2) {
    documents::KeyAssignment a;
    a.type = type;
    a.p1 = p1;
    a.p2 = p2;
    return a;
  };
  // factory is both the first shown assignment and the factory value given with every key, so page
  // 0 is reached by an assignment equal to its default.
  const documents::KeyAssignment factory = make(0x10, 0x01, 0x00);
  // Twelve assignments, one per function page, ordered so that shown[i] must select page i of
  // function_switch_tablayout, which the inner loop checks.
  const documents::KeyAssignment shown[] = {
      factory,          make(0x10, 0x02, 0), make(0x11, 0x35, 0x85), make(0x12, 0x35, 0x83),
      make(0x13, 1, 0), make(0x14, 10, 3),   make(0x20, 0x01, 0x04), make(0x30, 0xCD, 0),
      make(0x40, 1, 0), make(0x71, 0, 99),   make(0x72, 1, 0),       make(0xB0, 0, 0),
  };
  for (const char* lang : {"lan_en.xml", "lan_cn.xml"}) {
    // The language is loaded before the windows open so every page is laid out with that
    // language's texts.
    ASSERT_TRUE(resources.LoadLanguage(lang));
    for (int dpi : {96, 144}) {
      for (const char* skin :
           {"XML/DeviceXml/keyboarddevice.xml", "XML/DeviceXml/mousedevice.xml"}) {
        auto window = Open(skin, dpi, kPageWidth, kPageHeight);
        ASSERT_NE(window, nullptr) << skin;
        ui::CPaintManagerUI& manager = *window->GetPaintManager();
        auto* panel = manager.FindControlAs<panels::CKeySetControlUI>("KeySetControlItem");
        auto* tabs = manager.FindControlAs<ui::CTabLayoutUI>("device_key_function_switch");
        ASSERT_NE(panel, nullptr) << skin;
        ASSERT_NE(tabs, nullptr) << skin;
        // The key panel's tab is selected, and the device type and one macro name are set, before
        // any key is shown, so the macro page has an entry to lay out.
        tabs->SelectItem(panel);
        panel->SetDeviceType(2);
        panel->SetMacroNames({"Reload and switch weapon"});
        for (int function = 0; function < 12; ++function) {
          // Each key is given with the factory value; Spin lets the panel switch pages before the
          // current page index and the layout are checked.
          panel->SetKey({shown[function], factory});
          Spin(10);
          EXPECT_EQ(
              manager.FindControlAs<ui::CTabLayoutUI>("function_switch_tablayout")->GetCurSel(),
              function);
          // Every layout fault fails the test with skin, language, DPI and function attached,
          // except faults on the key pictures.
          for (const std::string& fault : frontend::CheckSkinLayout(manager)) {
            // The key pictures are the page's, named by their numbers only.
            if (fault.starts_with("DeviceKeyButton ")) {
              continue;
            }
            ADD_FAILURE() << skin << " " << lang << " " << dpi << " function " << function << ": "
                          << fault;
          }
        }
        window->DestroyWindow();
        Spin(10);
      }
    }
  }
}

} // namespace
} // namespace quorvex::test
