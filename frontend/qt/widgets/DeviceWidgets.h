#pragma once

// Qt drawing of the device widgets (panels/): the picture buttons with their tinted
// LED light, the picture's selection rectangle, the progress ring, the charts and the
// panning picture buttons. Their state and behaviour live in panels/; these widgets
// only paint it and pass input on like every ControlWidget.

#include "frontend/qt/ControlWidget.h"

#include <QImage>
#include <QSize>
#include <Qt>
#include <cstdint>
#include <memory>
#include <string>

class QPainter;

namespace quorvex::panels {
enum class CursorShape : std::uint16_t;
class CDeviceKeyButtonUI;
} // namespace quorvex::panels

namespace quorvex::frontend {

// A widget for a control of panels/ ("DeviceKeyButton", "SelectPanel",
// "CircleProgress", "ChartView", "HandImgButton", "HandImgSelectButton"), or null for
// any other control (the front end then makes its usual widget).
ControlWidget* CreateDeviceWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent);

// A picture button's light image in one colour, kept between paints: a preview repaints
// every key many times a second, mostly in the colour it had (the keyboard's keys light
// in white; only their brightness, drawn as opacity, changes). Buttons whose lights
// look alike share one image.
struct LightFamily;
struct KeyLightCache {
  std::string image;
  QSize size;
  QRgb colour = 0;
  double scale = 0;
  std::shared_ptr<LightFamily> family; // the light and its faded copies
};

// The light image `description` (of the skin in `folder`) at `size`, its shape and
// shading kept and its colour `colour`; looked up again only when one of them changed,
// and made again only when no button of the window's thread has it.
const QImage& TintedLight(KeyLightCache& cache, const std::string& description,
                          const std::string& folder, QSize size, QRgb colour, double scale);

// The light of `cache` (its last TintedLight) at `brightness`, with the brightness in the
// image: the light itself at 255; a faded copy, shared like the light, from the second
// time a brightness is asked for; null the first time (or when the window's thread keeps
// as many faded copies as it may), when the light is to be drawn at that opacity.
const QImage* FadedLight(KeyLightCache& cache, std::uint8_t brightness);

// A picture button's device part, drawn over its state images in `r`: the
// "lightimage" in the LED's colour at the LED's brightness, the "keysetimage" while the
// changed mark is set, and the band-selection frame.
void PaintDeviceKeyParts(QPainter& painter, const QRect& r, const panels::CDeviceKeyButtonUI& key,
                         double scale, KeyLightCache& cache);

// For a front end that made a plain widget for a picture button: adds a child that
// paints the device part above it (and follows its size). Null for other controls and
// for widgets made by CreateDeviceWidget, which paint it themselves.
QWidget* DecorateDeviceControl(ControlWidget& widget);

// The Qt pointer shape of a skin cursor name's shape.
Qt::CursorShape ToQtCursor(panels::CursorShape shape);

} // namespace quorvex::frontend
