#include "GuiFixture.h"

#include "frontend/qt/SkinImage.h"
#include "frontend/qt/widgets/DeviceWidgets.h"

#include <QPainter>

namespace quorvex::frontend::test {
namespace {

// Draws `description` into a transparent 40 x 40 picture at `scale`.
QImage Paint(const std::string& folder, const std::string& description, double scale = 1.0,
             bool* drawn = nullptr) {
  QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  const bool ok = SkinImages::Draw(p, out.rect(), description, folder, scale);
  if (drawn != nullptr) {
    *drawn = ok;
  }
  return out;
}

// A 10 x 10 SVG picture `name` in `dir` holding `shapes`.
void WriteSvg(const quorvex::test::TempDir& dir, const char* name, const char* shapes) {
  quorvex::test::WriteTextFile(
      dir.File(name),
      std::string("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>") + shapes +
          "</svg>");
}

TEST(SkinImageTest, DescriptionsPlaceFadeMaskAndRefuse) {
  App();
  quorvex::test::TempDir dir;
  const std::string folder = dir.path() + "/";
  WriteSvg(dir, "red.svg", "<rect width='10' height='10' fill='#FF0000'/>");
  QImage keyed(10, 10, QImage::Format_RGB32);
  keyed.fill(QColor(255, 0, 255));
  keyed.setPixel(0, 0, qRgb(0, 0, 255));
  ASSERT_TRUE(keyed.save(QString::fromStdString(dir.File("keyed.png"))));

  struct Case {
    const char* description;
    double scale;
    bool drawn;
    QPoint probe;
    QRgb expected;
  };
  const QRgb red = qRgb(255, 0, 0);
  const Case cases[] = {
      {"red.svg", 1.0, true, {39, 39}, red},                           // fills the target
      {"file='red.svg' dest='10,10,20,20'", 1.0, true, {15, 15}, red}, // inside dest
      {"file='red.svg' dest='10,10,20,20'", 1.0, true, {25, 25}, 0},   // outside dest
      {"file='red.svg' dest='10,10,20,20'", 2.0, true, {35, 35}, red}, // dest scales
      {"file='red.svg' fade='0'", 1.0, false, {5, 5}, 0},
      {"file='keyed.png' mask='#FFFF00FF'", 1.0, true, {30, 30}, 0}, // the key is see-through
      {"../red.svg", 1.0, false, {5, 5}, 0},                         // outside the skin folder
      {"missing.svg", 1.0, false, {5, 5}, 0},
      {"file='red.svg' bogus='1'", 1.0, false, {5, 5}, 0},
  };
  for (const Case& c : cases) {
    bool drawn = false;
    const QImage out = Paint(folder, c.description, c.scale, &drawn);
    EXPECT_EQ(drawn, c.drawn) << c.description;
    EXPECT_EQ(out.pixel(c.probe), c.expected == 0 ? 0u : c.expected) << c.description;
  }
  // Half faded: half the alpha.
  const QImage half = Paint(folder, "file='red.svg' fade='128'");
  EXPECT_NEAR(qAlpha(half.pixel(5, 5)), 128, 2);
}

TEST(SkinImageTest,
     AKeysLightTakesItsColourAndBrightnessAndIsSharedAndMadeAgainOnlyWhenSomethingChanged) {
  App();
  quorvex::test::TempDir dir;
  const std::string folder = dir.path() + "/";
  // A light with a see-through corner: the colour goes only where the picture is.
  WriteSvg(dir, "light.svg", "<rect x='2' y='2' width='8' height='8' fill='#808080'/>");
  KeyLightCache cache;
  const QSize size(20, 20);
  const QImage& white = TintedLight(cache, "light.svg", folder, size, 0xFFFFFFFFu, 1.0);
  EXPECT_EQ(white.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(qAlpha(white.pixel(1, 1)), 0);
  const qint64 made = white.cacheKey();
  // Another brightness (the alpha byte) is the same light; the window draws it fainter.
  EXPECT_EQ(TintedLight(cache, "light.svg", folder, size, 0x40FFFFFFu, 1.0).cacheKey(), made);
  // Another key that lights alike shares the image.
  KeyLightCache other;
  EXPECT_EQ(TintedLight(other, "light.svg", folder, size, 0xFFFFFFFFu, 1.0).cacheKey(), made);
  // A brightness below full: drawn at an opacity the first time, then from a faded copy
  // that keys lighting alike share; full brightness is the light itself.
  EXPECT_EQ(FadedLight(cache, 0x40), nullptr);
  const QImage* faint = FadedLight(cache, 0x40);
  ASSERT_NE(faint, nullptr);
  EXPECT_NEAR(qAlpha(faint->pixel(10, 10)), 0x40, 1);
  EXPECT_EQ(qAlpha(faint->pixel(1, 1)), 0);
  ASSERT_NE(FadedLight(other, 0x40), nullptr);
  EXPECT_EQ(FadedLight(other, 0x40)->cacheKey(), faint->cacheKey());
  ASSERT_NE(FadedLight(other, 0xFF), nullptr);
  EXPECT_EQ(FadedLight(other, 0xFF)->cacheKey(), made);
  EXPECT_EQ(qAlpha(FadedLight(other, 0xFF)->pixel(10, 10)), 255);
  // Another colour, size or scale makes it again.
  const struct {
    QSize size;
    QRgb colour;
    double scale;
    QRgb expected;
  } changes[] = {{size, 0xFFFF0000u, 1.0, qRgb(255, 0, 0)},
                 {QSize(30, 30), 0xFFFF0000u, 1.0, qRgb(255, 0, 0)},
                 {QSize(30, 30), 0xFF0000FFu, 2.0, qRgb(0, 0, 255)}};
  qint64 last = made;
  for (const auto& c : changes) {
    const QImage& light = TintedLight(cache, "light.svg", folder, c.size, c.colour, c.scale);
    EXPECT_NE(light.cacheKey(), last);
    EXPECT_EQ(light.size(), c.size);
    EXPECT_EQ(light.pixel(c.size.width() / 2, c.size.height() / 2), c.expected);
    last = light.cacheKey();
  }
}

} // namespace
} // namespace quorvex::frontend::test
