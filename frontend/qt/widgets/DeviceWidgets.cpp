#include "frontend/qt/widgets/DeviceWidgets.h"

#include "frontend/qt/QtFrontend.h"
#include "frontend/qt/SkinImage.h"
#include "frontend/qt/Theme.h"
#include "panels/CAudioRecordUI.h"
#include "panels/CChartViewUI.h"
#include "panels/CCircleProgressUI.h"
#include "panels/CDeviceKeyButtonUI.h"
#include "panels/CHandImgButtonUI.h"
#include "panels/CSelectPanelUI.h"
#include "ui/AttributeParse.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <vector>

namespace quorvex::frontend {
namespace {

QColor FromArgb(ui::Argb c) {
  return QColor::fromRgba(c);
}

const std::string& SkinFolder(const ui::CControlUI& control) {
  return control.GetManager()->GetResourcePath();
}

// A lit key with a light image and a brightness above nothing.
bool ShowsLight(const panels::CDeviceKeyButtonUI& key) {
  return key.IsLit() && (key.GetLightTint() >> 24) != 0 && !key.GetLightImage().empty();
}

// A picture button: its state images, then the device part (PaintDeviceKeyParts).
// A preview changes the light of every key of a picture sixty times a second while the
// rest of a key's look (state images, text, border) stays; that rest is painted once
// into an image for the state the key is in, and not at all when it has none.
//
// A key lying on a device picture does not paint itself: one paint of the picture
// draws every key it has to (SelectPanelWidget), where one paint per key made Qt run its
// whole paint machinery a hundred times a frame. The key keeps its widget for input,
// focus, tool tip and accessible name; whatever changes its look asks the picture to
// repaint where it lies.
class DeviceKeyButtonWidget final : public ControlWidget {
public:
  DeviceKeyButtonWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
      : ControlWidget(frontend, control, parent) {
    auto* below = dynamic_cast<ControlWidget*>(parent);
    if (below != nullptr && dynamic_cast<panels::CSelectPanelUI*>(below->Control()) != nullptr) {
      picture_ = below;
      setUpdatesEnabled(false); // Qt leaves it out of every paint
    }
  }

  void SyncState() override {
    look_.image = QImage();
    look_.made = false;
    ControlWidget::SyncState();
    Repaint();
  }
  void Repaint() override {
    if (picture_ != nullptr) {
      if (!isHidden()) {
        picture_->update(geometry());
      }
    } else {
      update();
    }
  }

  bool InPicture() const { return picture_ != nullptr; }

  // Paints the key into its picture's paint, where `region` (picture coordinates) is
  // repainted.
  void PaintInPicture(QPainter& painter, const QRegion& region) {
    auto* key = Key();
    if (key == nullptr) {
      return;
    }
    const QRect at = geometry();
    if (!PrepareLook(*key)) {
      return;
    }
    for (const QRect& r : region.intersected(at)) {
      painter.setClipRect(r);
      Paint(painter, at, *key);
    }
  }

protected:
  bool event(QEvent* event) override {
    // The widget may be gone when the base returns (a deferred delete, or a handler that
    // removed its control).
    QPointer<DeviceKeyButtonWidget> self(this);
    const bool handled = ControlWidget::event(event);
    if (self != nullptr && picture_ != nullptr) {
      switch (event->type()) {
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::EnabledChange:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Resize:
        picture_->update(geometry());
        break;
      case QEvent::Move:
        picture_->update(QRect(static_cast<QMoveEvent*>(event)->oldPos(), size()));
        picture_->update(geometry());
        break;
      default:
        break;
      }
    }
    return handled;
  }
  void paintEvent(QPaintEvent*) override {
    auto* key = Key();
    if (key == nullptr || !PrepareLook(*key)) {
      return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Paint(painter, rect(), *key);
  }

private:
  struct LookState {
    QSize size;
    double ratio = 0;
    double scale = 0;
    bool hot = false;
    bool pressed = false;
    bool focus = false;
    bool enabled = false;
    bool selected = false;
    bool operator==(const LookState&) const = default;
  };

  panels::CDeviceKeyButtonUI* Key() const {
    return control_ != nullptr && control_->GetManager() != nullptr
               ? dynamic_cast<panels::CDeviceKeyButtonUI*>(control_)
               : nullptr;
  }

  // Makes the look for the key's state when it changed; false when there is nothing
  // to paint.
  bool PrepareLook(const panels::CDeviceKeyButtonUI& key) {
    const LookState state{
        size(),     devicePixelRatioF(),         Scale(),          IsHot(), IsPressed(),
        hasFocus(), control_->IsEnabledInTree(), IsSelectedState()};
    if (!look_.made || !(look_.state == state)) {
      MakeLook(state);
    }
    return !look_.image.isNull() || HasDevicePart(key);
  }

  void Paint(QPainter& painter, const QRect& at, const panels::CDeviceKeyButtonUI& key) {
    if (!look_.image.isNull()) {
      painter.drawImage(at.topLeft(), look_.image);
    }
    PaintDeviceKeyParts(painter, at, key, Scale(), light_);
  }

  static bool HasDevicePart(const panels::CDeviceKeyButtonUI& key) {
    return ShowsLight(key) || (key.IsChangedMark() && !key.GetKeySetImage().empty()) ||
           key.IsBandSelected();
  }

  // The button's look without its device part; a null image when it draws nothing.
  void MakeLook(const LookState& state) {
    look_.state = state;
    look_.made = true;
    look_.image = QImage();
    if (state.size.isEmpty()) {
      return;
    }
    QImage image((QSizeF(state.size) * state.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(state.ratio);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      ControlWidget::PaintControl(painter);
    }
    const auto* bits = reinterpret_cast<const QRgb*>(image.constBits());
    const auto count = static_cast<std::size_t>(image.sizeInBytes() / sizeof(QRgb));
    if (std::any_of(bits, bits + count, [](QRgb p) { return qAlpha(p) != 0; })) {
      look_.image = std::move(image);
    }
  }

  QPointer<QWidget> picture_;
  struct {
    LookState state;
    bool made = false;
    QImage image;
  } look_;
  KeyLightCache light_;
};

// Paints a picture button's device part above a plain widget that knows nothing of it.
class DeviceKeyOverlay final : public QWidget {
public:
  DeviceKeyOverlay(ControlWidget& host, panels::CDeviceKeyButtonUI& key)
      : QWidget(&host), host_(host), key_(key) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(host.rect());
    host.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &host_ && event->type() == QEvent::Resize) {
      setGeometry(host_.rect());
    } else if (watched == &host_ && event->type() == QEvent::Paint) {
      update();
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    if (host_.Control() == nullptr) {
      return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintDeviceKeyParts(p, rect(), key_, host_.Scale(), light_);
  }

private:
  ControlWidget& host_;
  panels::CDeviceKeyButtonUI& key_;
  KeyLightCache light_;
};

// Draws the selection rectangle above the picture's buttons.
class SelectionOverlay final : public QWidget {
public:
  SelectionOverlay(panels::CSelectPanelUI*& panel, QWidget* parent)
      : QWidget(parent), panel_(panel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (panel_ == nullptr || !panel_->IsSelecting()) {
      return;
    }
    const ui::UiRect sel = panel_->GetSelectionRect();
    const ui::UiRect pos = panel_->GetPos();
    const QRect r(sel.left - pos.left, sel.top - pos.top, sel.Width(), sel.Height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(FromArgb(theme::kAccent), 1, Qt::DashLine));
    p.setBrush(QColor(0, 153, 255, 48));
    p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
  }

private:
  panels::CSelectPanelUI*& panel_;
};

// The device picture. Its keys repaint whenever their light changes (every key, sixty
// times a second, while an effect runs), so what lies under them (the windows' and
// panels' backgrounds, the picture's own image) is painted once into a backdrop and
// copied from it: the widget is opaque, and Qt paints nothing beneath it. The backdrop
// is made again when the picture's size, scale or look changes, when the look of a
// control it lies on changes, or when it is shown.
class SelectPanelWidget final : public ControlWidget {
public:
  SelectPanelWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
      : ControlWidget(frontend, control, parent),
        panel_(dynamic_cast<panels::CSelectPanelUI*>(&control)),
        overlay_(new SelectionOverlay(panel_, this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    overlay_->hide();
    frontend.AddBackdropHolder(*this);
  }

  void SyncState() override {
    backdrop_ = QImage();
    ControlWidget::SyncState();
    ShowSelection();
  }
  void OnUnderlyingChanged() override {
    backdrop_ = QImage();
    update();
  }
  // The panel's drawing alone changes while a selection is dragged: the rectangle
  // above the keys, not what lies under them.
  void Repaint() override {
    ShowSelection();
    overlay_->update();
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    if (control_ == nullptr || control_->GetManager() == nullptr) {
      panel_ = nullptr;
      return;
    }
    const double ratio = devicePixelRatioF();
    if (backdrop_.isNull() || backdrop_.size() != (QSizeF(size()) * ratio).toSize() ||
        backdropScale_ != Scale()) {
      MakeBackdrop(ratio);
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // One rectangle at a time: a plain copy, where a many-rectangle clip would make Qt
    // blend the image span by span.
    for (const QRect& r : event->region()) {
      painter.setClipRect(r);
      painter.drawImage(r, backdrop_,
                        QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
    // Then the keys lying on it, back to front (they do not paint themselves).
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect bounds = event->region().boundingRect();
    for (QObject* child : children()) {
      auto* key = dynamic_cast<DeviceKeyButtonWidget*>(child);
      if (key != nullptr && key->InPicture() && !key->isHidden() &&
          bounds.intersects(key->geometry())) {
        key->PaintInPicture(painter, event->region());
      }
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    backdrop_ = QImage();
    ControlWidget::resizeEvent(event);
  }
  void showEvent(QShowEvent* event) override {
    backdrop_ = QImage();
    ControlWidget::showEvent(event);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) {
      backdrop_ = QImage(); // disabled looks differ
    }
    ControlWidget::changeEvent(event);
  }

private:
  // The overlay is there only while a selection is dragged: otherwise Qt would paint it
  // with every frame of the picture.
  void ShowSelection() {
    const bool selecting = panel_ != nullptr && control_ != nullptr && panel_->IsSelecting();
    if (selecting) {
      overlay_->setGeometry(rect());
      overlay_->raise();
    }
    overlay_->setVisible(selecting);
  }

  // The looks of the widgets this one lies on, outermost first, then its own.
  void MakeBackdrop(double ratio) {
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    std::vector<ControlWidget*> below;
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
      if (auto* look = dynamic_cast<ControlWidget*>(w)) {
        below.push_back(look);
      }
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      const QPoint origin = -mapTo(*it, QPoint(0, 0));
      painter.save();
      painter.translate(origin);
      painter.setClipRect(QRect(QPoint(0, 0), (*it)->size()));
      (*it)->PaintLook(painter);
      painter.restore();
    }
    PaintLook(painter);
    painter.end();
    backdrop_ = std::move(image);
    backdropScale_ = Scale();
  }

  panels::CSelectPanelUI* panel_;
  SelectionOverlay* overlay_;
  QImage backdrop_;
  double backdropScale_ = 0;
};

// The ring: a full circle in the background colour, the value's pie in the
// foreground colour from the bottom clockwise, and an inner disc ("innercolor",
// white unless the skin says otherwise) that leaves the ring.
class CircleProgressWidget final : public ControlWidget {
public:
  using ControlWidget::ControlWidget;

protected:
  void PaintControl(QPainter& painter) override {
    auto* ring = dynamic_cast<panels::CCircleProgressUI*>(control_);
    if (ring == nullptr) {
      return;
    }
    const int side = std::min(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    const ui::Argb back = ring->GetBkColor() != 0 ? ring->GetBkColor() : theme::kControl;
    painter.setBrush(FromArgb(back));
    painter.drawEllipse(box);
    painter.setBrush(FromArgb(ring->GetForeColor()));
    // Qt counts angles counter-clockwise from 3 o'clock in sixteenths of a degree.
    painter.drawPie(box, -ring->GetStartAngle() * 16, -ring->GetSweepAngle() * 16);
    ui::Argb inner = 0xFFFFFFFF;
    if (const auto c = ColorAttr("innercolor")) {
      inner = *c;
    }
    const qreal inset = ring->GetRingInset();
    painter.setBrush(FromArgb(inner | 0xFF000000u));
    painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    if (!control_->GetText().empty()) {
      PaintText(painter, rect(), control_->GetText(), Qt::AlignCenter);
    }
  }
};

// The sound level view: the background colour, then one bar per level, one pixel wide,
// from the control's own bar list (in the control's coordinates, mapped to the widget).
class AudioRecordWidget final : public ControlWidget {
public:
  using ControlWidget::ControlWidget;

protected:
  void PaintControl(QPainter& painter) override {
    auto* view = dynamic_cast<panels::CAudioRecordUI*>(control_);
    if (view == nullptr) {
      return;
    }
    painter.fillRect(rect(),
                     FromArgb(view->GetBkColor() != 0 ? view->GetBkColor() : theme::kControl));
    const ui::UiRect& pos = view->GetPos();
    if (pos.IsEmpty()) {
      return;
    }
    const qreal sx = static_cast<qreal>(width()) / pos.Width();
    const qreal sy = static_cast<qreal>(height()) / pos.Height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(FromArgb(view->GetBarColor()));
    for (const panels::CAudioRecordUI::Bar& bar : view->GetBars()) {
      painter.drawRect(QRectF((bar.x - pos.left) * sx, (bar.top - pos.top) * sy, std::max(sx, 1.0),
                              (bar.bottom - bar.top) * sy));
    }
  }
};

class ChartViewWidget final : public ControlWidget {
public:
  using ControlWidget::ControlWidget;

protected:
  void PaintControl(QPainter& painter) override {
    ControlWidget::PaintControl(painter);
    auto* chart = dynamic_cast<panels::CChartViewUI*>(control_);
    if (chart == nullptr) {
      return;
    }
    static constexpr std::array<ui::Argb, 6> kColours = {0xFF0099FF, 0xFF0078C8, 0xFF2EBD6B,
                                                         0xFFF2A93B, 0xFFE5484D, 0xFF8E6CEF};
    const QRectF area = QRectF(rect()).adjusted(Px(8), Px(8), -Px(8), -Px(8));
    painter.setPen(Qt::NoPen);
    const auto& items = chart->GetItems();
    if (chart->GetView() == panels::CChartViewUI::View::kPie) {
      const qreal side = std::min(area.width(), area.height());
      const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
      const auto slices = chart->GetSlices();
      for (std::size_t i = 0; i < slices.size(); ++i) {
        painter.setBrush(FromArgb(kColours[i % kColours.size()]));
        painter.drawPie(box, static_cast<int>(-slices[i].startDegrees * 16),
                        static_cast<int>(-slices[i].sweepDegrees * 16));
      }
      return;
    }
    const auto bars = chart->GetBars();
    if (bars.empty()) {
      return;
    }
    const qreal slot = area.width() / static_cast<qreal>(bars.size());
    const qreal barWidth = chart->GetPillarImageWidth() > 0
                               ? std::min<qreal>(Px(chart->GetPillarImageWidth()), slot * 0.8)
                               : slot * 0.6;
    const qreal textHeight = chart->IsShowText() ? Px(16) : 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const qreal h = (area.height() - textHeight) * bars[i];
      const qreal x = area.left() + slot * static_cast<qreal>(i) + (slot - barWidth) / 2;
      painter.setBrush(FromArgb(kColours[i % kColours.size()]));
      painter.drawRoundedRect(QRectF(x, area.bottom() - textHeight - h, barWidth, h), Px(2), Px(2));
      if (chart->IsShowText() && i < items.size()) {
        const QRect label(static_cast<int>(area.left() + slot * static_cast<qreal>(i)),
                          static_cast<int>(area.bottom() - textHeight), static_cast<int>(slot),
                          static_cast<int>(textHeight));
        PaintText(painter, label, items[i].name, Qt::AlignCenter);
      }
    }
  }
};

// Buttons that draw a "handimage" over their state images; the panning one draws the
// window of its picture and shows its pointer shape.
class HandImageWidget final : public ControlWidget {
public:
  HandImageWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
      : ControlWidget(frontend, control, parent) {
    if (auto* pan = dynamic_cast<panels::CHandImgSelectButtonUI*>(&control)) {
      setCursor(ToQtCursor(pan->GetCursor()));
    }
  }

protected:
  void PaintControl(QPainter& painter) override {
    ControlWidget::PaintControl(painter);
    std::string image;
    if (auto* pan = dynamic_cast<panels::CHandImgSelectButtonUI*>(control_)) {
      image = pan->GetHandImageString();
    } else if (const std::string* hand = Attr("handimage")) {
      image = *hand;
    }
    if (!image.empty()) {
      SkinImages::Draw(painter, rect(), image, SkinFolder(*control_), Scale());
    }
  }
};

// Faded copies alive on the window's thread, and how many may be (about 10 MB of keys
// the size of the keyboard's at 144 DPI).
std::size_t fadedCopies = 0;
constexpr std::size_t kFadedCopies = 1024;

} // namespace

// A light in one colour at one size, and the fainter copies of it that were asked for
// more than once. Blending a copy costs half of blending the light at an opacity.
struct LightFamily {
  QImage full;
  std::bitset<255> asked;                         // by brightness below full
  std::unique_ptr<std::array<QImage, 255>> faded; // made with the first copy

  LightFamily() = default;
  LightFamily(const LightFamily&) = delete;
  LightFamily& operator=(const LightFamily&) = delete;
  ~LightFamily() {
    if (faded != nullptr) {
      fadedCopies -= static_cast<std::size_t>(
          std::count_if(faded->begin(), faded->end(), [](const QImage& i) { return !i.isNull(); }));
    }
  }
};

namespace {

// The tinted lights of every picture on the window's thread: keys that light alike (most
// of a board, in most effects) share one image, which stays in the processor's cache
// while a frame blends it into every key. Two generations bound it: a light not asked
// for during a whole generation is dropped.
class SharedLights {
public:
  std::shared_ptr<LightFamily> Get(const std::string& description, const std::string& folder,
                                   QSize size, QRgb colour, double scale) {
    Key key{description, folder, size.width(), size.height(), colour, scale};
    if (auto it = current_.find(key); it != current_.end()) {
      return it->second;
    }
    std::shared_ptr<LightFamily> light;
    if (auto it = previous_.find(key); it != previous_.end()) {
      light = it->second;
    } else {
      light = std::make_shared<LightFamily>();
      light->full = Make(description, folder, size, colour, scale);
    }
    if (current_.size() >= kGeneration) {
      previous_ = std::move(current_);
      current_.clear();
    }
    current_.emplace(std::move(key), light);
    return light;
  }

  static SharedLights& Instance() {
    static SharedLights lights;
    return lights;
  }

private:
  static constexpr std::size_t kGeneration = 256;
  struct Key {
    std::string image;
    std::string folder;
    int width = 0;
    int height = 0;
    QRgb colour = 0;
    double scale = 0;
    auto operator<=>(const Key&) const = default;
  };

  static QImage Make(const std::string& description, const std::string& folder, QSize size,
                     QRgb colour, double scale) {
    QImage light(size, QImage::Format_ARGB32_Premultiplied);
    light.fill(Qt::transparent);
    QPainter lp(&light);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setRenderHint(QPainter::SmoothPixmapTransform);
    SkinImages::Draw(lp, light.rect(), description, folder, scale);
    // Keep the picture's shape and shading, take the LED's colour.
    lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    lp.fillRect(light.rect(), QColor::fromRgb(colour));
    return light;
  }

  std::map<Key, std::shared_ptr<LightFamily>> current_;
  std::map<Key, std::shared_ptr<LightFamily>> previous_;
};

} // namespace

const QImage& TintedLight(KeyLightCache& cache, const std::string& description,
                          const std::string& folder, QSize size, QRgb colour, double scale) {
  colour &= 0xFFFFFFu;
  if (cache.family != nullptr && cache.image == description && cache.size == size &&
      cache.colour == colour && cache.scale == scale) {
    return cache.family->full;
  }
  cache = KeyLightCache{description, size, colour, scale,
                        SharedLights::Instance().Get(description, folder, size, colour, scale)};
  return cache.family->full;
}

const QImage* FadedLight(KeyLightCache& cache, std::uint8_t brightness) {
  if (cache.family == nullptr) {
    return nullptr;
  }
  if (brightness == 255) {
    return &cache.family->full;
  }
  LightFamily& light = *cache.family;
  if (light.faded == nullptr || (*light.faded)[brightness].isNull()) {
    if (!light.asked[brightness] || fadedCopies >= kFadedCopies) {
      light.asked[brightness] = true;
      return nullptr;
    }
    if (light.faded == nullptr) {
      light.faded = std::make_unique<std::array<QImage, 255>>();
    }
  }
  QImage& faded = (*light.faded)[brightness];
  if (faded.isNull()) {
    faded = light.full.copy();
    QPainter fade(&faded);
    fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    fade.fillRect(faded.rect(), QColor(0, 0, 0, brightness));
    ++fadedCopies;
  }
  return &faded;
}

void PaintDeviceKeyParts(QPainter& painter, const QRect& r, const panels::CDeviceKeyButtonUI& key,
                         double scale, KeyLightCache& cache) {
  const std::string& folder = SkinFolder(key);
  const ui::Argb tint = key.GetLightTint();
  if (ShowsLight(key)) {
    const QImage& light = TintedLight(cache, key.GetLightImage(), folder, r.size(), tint, scale);
    const QImage* faded = FadedLight(cache, static_cast<std::uint8_t>(tint >> 24));
    // Drawn at its own size: without smoothing, Qt blends it in one pass.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    const double opacity = painter.opacity();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (faded != nullptr) {
      painter.drawImage(r.topLeft(), *faded);
    } else {
      painter.setOpacity(opacity * static_cast<double>(tint >> 24) / 255.0);
      painter.drawImage(r.topLeft(), light);
      painter.setOpacity(opacity);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  }
  if (key.IsChangedMark() && !key.GetKeySetImage().empty()) {
    SkinImages::Draw(painter, r, key.GetKeySetImage(), folder, scale);
  }
  if (key.IsBandSelected()) {
    painter.save();
    const qreal width = std::max(1.0, 2.0 * scale);
    painter.setPen(QPen(FromArgb(theme::kAccent), width));
    painter.setBrush(QColor(0, 153, 255, 40));
    const qreal inset = width / 2 + 1;
    painter.drawRoundedRect(QRectF(r).adjusted(inset, inset, -inset, -inset), 5 * scale, 5 * scale);
    painter.restore();
  }
}

QWidget* DecorateDeviceControl(ControlWidget& widget) {
  auto* key = dynamic_cast<panels::CDeviceKeyButtonUI*>(widget.Control());
  if (key == nullptr || dynamic_cast<DeviceKeyButtonWidget*>(&widget) != nullptr) {
    return nullptr;
  }
  auto* overlay = new DeviceKeyOverlay(widget, *key);
  overlay->show();
  return overlay;
}

Qt::CursorShape ToQtCursor(panels::CursorShape shape) {
  using S = panels::CursorShape;
  switch (shape) {
  case S::kIBeam:
    return Qt::IBeamCursor;
  case S::kWait:
    return Qt::WaitCursor;
  case S::kCross:
    return Qt::CrossCursor;
  case S::kUpArrow:
    return Qt::UpArrowCursor;
  case S::kSize:
  case S::kSizeAll:
    return Qt::SizeAllCursor;
  case S::kSizeNwse:
    return Qt::SizeFDiagCursor;
  case S::kSizeNesw:
    return Qt::SizeBDiagCursor;
  case S::kSizeWe:
    return Qt::SizeHorCursor;
  case S::kSizeNs:
    return Qt::SizeVerCursor;
  case S::kNo:
    return Qt::ForbiddenCursor;
  case S::kHand:
    return Qt::PointingHandCursor;
  case S::kArrow:
  case S::kIcon:
  default:
    return Qt::ArrowCursor;
  }
}

ControlWidget* CreateDeviceWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent) {
  if (dynamic_cast<panels::CDeviceKeyButtonUI*>(&control) != nullptr) {
    return new DeviceKeyButtonWidget(frontend, control, parent);
  }
  if (dynamic_cast<panels::CSelectPanelUI*>(&control) != nullptr) {
    return new SelectPanelWidget(frontend, control, parent);
  }
  if (dynamic_cast<panels::CCircleProgressUI*>(&control) != nullptr) {
    return new CircleProgressWidget(frontend, control, parent);
  }
  if (dynamic_cast<panels::CChartViewUI*>(&control) != nullptr) {
    return new ChartViewWidget(frontend, control, parent);
  }
  if (dynamic_cast<panels::CAudioRecordUI*>(&control) != nullptr) {
    return new AudioRecordWidget(frontend, control, parent);
  }
  if (dynamic_cast<panels::CHandImgButtonUI*>(&control) != nullptr ||
      dynamic_cast<panels::CHandImgSelectButtonUI*>(&control) != nullptr) {
    return new HandImageWidget(frontend, control, parent);
  }
  return nullptr;
}

} // namespace quorvex::frontend
