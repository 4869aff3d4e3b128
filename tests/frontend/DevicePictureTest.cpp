#include "GuiFixture.h"

#include "frontend/qt/ControlWidget.h"
#include "frontend/qt/widgets/DeviceWidgets.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "panels/PanelControls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <functional>

namespace quorvex::frontend::test {
namespace {

constexpr QRgb kPage = 0xFFFF0000;
constexpr QRgb kPanel = 0xFF0000FF;

class DevicePictureTest : public GuiFixture {
protected:
  void SetUp() override {
    panels::RegisterPanelControls(resources.GetControlFactory());
    front.AddWidgetFactory(CreateDeviceWidget);
    window = Open("picture.xml");
    ASSERT_TRUE(window);
    key = dynamic_cast<panels::CDeviceKeyButtonUI*>(window->FindControl("key"));
    panel = window->FindControl("picture");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(panel, nullptr);
  }

  // The window as it paints now.
  QImage Shown() {
    Spin(20);
    return front.WidgetOf(*window->GetPaintManager()->GetRoot())->grab().toImage();
  }

  std::unique_ptr<GuiWindow> window;
  panels::CDeviceKeyButtonUI* key = nullptr;
  ui::CControlUI* panel = nullptr;
};

// The paint events a widget gets and the region they cover.
class PaintSpy final : public QObject {
public:
  explicit PaintSpy(QWidget& widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
      region += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
  int count = 0;
  QRegion region;
};

// Points of the window: a round corner of the picture (the page shows through), the
// picture away from the key, and the key.
const QPoint kCorner(21, 21);
const QPoint kPicture(150, 80);
const QPoint kKey(76, 56);

TEST_F(DevicePictureTest, ThePictureShowsWhatLiesUnderItAndFollowsItsOwnLook) {
  QImage shown = Shown();
  EXPECT_EQ(shown.pixel(kCorner), kPage);
  EXPECT_EQ(shown.pixel(kPicture), kPanel);
  EXPECT_EQ(shown.pixel(kKey), kPanel); // not lit
  // A new look of the picture shows, not the one painted before.
  panel->SetBkColor(0xFFFFFF00);
  shown = Shown();
  EXPECT_EQ(shown.pixel(kPicture), 0xFFFFFF00u);
  EXPECT_EQ(shown.pixel(kCorner), kPage);
  // So does a new look of what it lies on (the user picks another background).
  window->FindControl("root")->SetBkColor(0xFF00FF00);
  EXPECT_EQ(Shown().pixel(kCorner), 0xFF00FF00u);
  window->FindControl("root")->SetBkColor(kPage);
  // The key's own look follows its state: its hot image while the pointer is on it.
  QWidget* keyWidget = front.WidgetOf(*key);
  ASSERT_NE(keyWidget, nullptr);
  const QPointF inside(16, 16);
  QEnterEvent enter(inside, inside, keyWidget->mapToGlobal(inside));
  QApplication::sendEvent(keyWidget, &enter);
  EXPECT_EQ(Shown().pixel(kKey), 0xFF00FFFFu);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(keyWidget, &leave);
  EXPECT_EQ(Shown().pixel(kKey), 0xFFFFFF00u);
}

TEST_F(DevicePictureTest, ASelectionBeingDraggedShowsOverThePictureAndGoesWhenReleased) {
  QWidget* picture = front.WidgetOf(*panel);
  ASSERT_NE(picture, nullptr);
  // Panel coordinates: from its top right corner area towards the bottom, away from
  // the key.
  QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(100, 10));
  QTest::mouseMove(picture, QPoint(150, 70));
  QImage shown = Shown();
  EXPECT_NE(shown.pixel(kPicture), kPanel);
  EXPECT_EQ(shown.pixel(kCorner), kPage);
  QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(150, 70));
  shown = Shown();
  EXPECT_EQ(shown.pixel(kPicture), kPanel);
}

// A key does not paint itself: what changes its look makes the picture repaint where the
// key lies, and only there.
TEST_F(DevicePictureTest, AKeysChangesRepaintThePictureWhereTheKeyLies) {
  QWidget* picture = front.WidgetOf(*panel);
  QWidget* keyWidget = front.WidgetOf(*key);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(keyWidget, nullptr);
  const QRect at = keyWidget->geometry();
  const QPointF inside(16, 16);
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"light", [&] { key->SetLight(0xFF0000, 255, true); }},
      {"brightness", [&] { key->SetLight(0xFF0000, 90, true); }},
      {"pointer on it",
       [&] {
         QEnterEvent enter(inside, inside, keyWidget->mapToGlobal(inside));
         QApplication::sendEvent(keyWidget, &enter);
       }},
      {"pressed", [&] { QTest::mousePress(keyWidget, Qt::LeftButton, {}, inside.toPoint()); }},
      {"released", [&] { QTest::mouseRelease(keyWidget, Qt::LeftButton, {}, inside.toPoint()); }},
      {"pointer gone",
       [&] {
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(keyWidget, &leave);
       }},
      {"changed mark", [&] { key->SetChangedMark(true); }},
      {"band selected", [&] { key->SetBandSelected(true); }},
      {"light off", [&] { key->SetLight(0xFF0000, 255, false); }},
  };
  Spin(20);
  for (const auto& change : changes) {
    PaintSpy pictureSpy(*picture);
    PaintSpy keySpy(*keyWidget);
    change.make();
    Spin(20);
    EXPECT_EQ(pictureSpy.region, QRegion(at)) << change.change;
    EXPECT_EQ(keySpy.count, 0) << change.change;
  }
}

TEST_F(DevicePictureTest, AKeyShowsEveryLightItIsGivenOverThePicture) {
  // Colours pack red in bits 0-7, blue in 8-15 and green in 16-23.
  const struct {
    std::uint32_t colour;
    std::uint8_t alpha;
    bool lit;
    QRgb expected;
  } lights[] = {
      {0xFF0000, 255, true, 0xFF00FF00}, // green
      {0x00FF00, 255, true, 0xFF0000FF}, // blue
      {0x0000FF, 255, true, 0xFFFF0000}, // red
      {0x0000FF, 0, true, kPanel},       // dark
      {0xFF0000, 255, false, kPanel},    // off
      {0xFF0000, 255, true, 0xFF00FF00}, // on again
  };
  for (const auto& light : lights) {
    key->SetLight(light.colour, light.alpha, light.lit);
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(kKey), light.expected) << std::hex << light.colour;
    EXPECT_EQ(shown.pixel(kPicture), kPanel);
  }
  // Half bright: half of the light over the picture; the same the second time, when the
  // light is drawn from a faded copy.
  key->SetLight(0xFF0000, 128, true);
  for (int time = 1; time <= 2; ++time) {
    const QRgb half = Shown().pixel(kKey);
    EXPECT_NEAR(qGreen(half), 128, 2) << time;
    EXPECT_NEAR(qBlue(half), 127, 2) << time;
  }
}

} // namespace
} // namespace quorvex::frontend::test
