/*
 * Paints one toolkit control with QPainter and turns Qt input into toolkit events. paintEvent runs
 * PaintControl, which layers background, background image, state image, then a value bar, colour
 * palette or foreground image, then text (with a self-drawn check box or submenu chevron) and
 * finally the border. Input handlers update hot_ and pressed_, which steer the colours and images
 * chosen while painting, and pass events through Send and Act, which report whether the widget and
 * its control survived the handling. Attributes are read through Attr and ItemAttr, where rows and
 * menu items fall back to their owner's "item"-prefixed attributes.
 */
#include "frontend/qt/ControlWidget.h"

#include "frontend/qt/QtFrontend.h"
#include "frontend/qt/SkinImage.h"
#include "frontend/qt/Theme.h"
#include "ui/AttributeParse.h"
#include "ui/ColorPalette.h"
#include "ui/Container.h"
#include "ui/ListElements.h"
#include "ui/MenuElement.h"
#include "ui/Option.h"
#include "ui/Progress.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace quorvex::frontend {
namespace {

// QColor::fromRgba reads the value as a QRgb, alpha in the top byte, which is why a zero top byte
// counts as transparent in PaintBackground.
QColor ToQColor(ui::Argb c) {
  return QColor::fromRgba(c);
}

// A missing attribute, an unparseable size or "0,0" all mean no rounding, so callers draw plain
// rectangles; "6,6" gives QSize(6,6) in skin units, scaled by Px at the draw call.
std::optional<QSize> ParseRound(const std::string* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  const auto s = ui::ParseSize(*value);
  if (!s || (s->cx == 0 && s->cy == 0)) {
    return std::nullopt;
  }
  return QSize(s->cx, s->cy);
}

// Alignment flags from "align" ("left", "center", "right", "top", "vcenter",
// "bottom", separated by blanks or commas) and "valign".
int ParseAlign(const std::string* align, const std::string* valign, int fallback) {
  // Starts from the fallback's axes so a word naming only one axis keeps the other; e.g. "right"
  // on AlignLeft|AlignVCenter gives AlignRight|AlignVCenter.
  int h = fallback & Qt::AlignHorizontal_Mask;
  int v = fallback & Qt::AlignVertical_Mask;
  for (const std::string* text : {align, valign}) {
    if (text == nullptr) {
      continue;
    }
    std::string word;
    // Matches the collected word and clears it; unknown words and empty ones from repeated
    // separators change nothing, and a later word on the same axis wins.
    auto take = [&] {
      if (word == "left") {
        h = Qt::AlignLeft;
      } else if (word == "center") {
        h = Qt::AlignHCenter;
      } else if (word == "right") {
        h = Qt::AlignRight;
      } else if (word == "top") {
        v = Qt::AlignTop;
      } else if (word == "vcenter") {
        v = Qt::AlignVCenter;
      } else if (word == "bottom") {
        v = Qt::AlignBottom;
      }
      word.clear();
    };
    for (char ch : *text) {
      // A '|' also separates words.
      if (ch == ' ' || ch == ',' || ch == '|') {
        take();
      } else {
        word += ch;
      }
    }
    // Flushes the last word, which has no separator after it.
    take();
  }
  return h | v;
}

// The colour of the palette at (x, y) of a w x h area: hue across, from white at the
// top through the full colour in the middle to black at the bottom.
QColor PaletteColor(int x, int y, int w, int h) {
  // Dividing by w - 1 makes the last column reach hue 1.0; max(1, ...) keeps a one-pixel area from
  // dividing by zero.
  const double hue = std::clamp(static_cast<double>(x) / std::max(1, w - 1), 0.0, 1.0);
  const double t = std::clamp(static_cast<double>(y) / std::max(1, h - 1), 0.0, 1.0);
  // Scaled by 0.999 so the last column stays just short of a full turn of hue.
  const QColor full = QColor::fromHsvF(static_cast<float>(hue * 0.999), 1.0f, 1.0f);
  // Top half blends white into the full colour: t = 0.25 gives k = 0.5, so pure red becomes (1,
  // 0.5, 0.5).
  if (t < 0.5) {
    const double k = t * 2;
    return QColor::fromRgbF(static_cast<float>(1 - (1 - full.redF()) * k),
                            static_cast<float>(1 - (1 - full.greenF()) * k),
                            static_cast<float>(1 - (1 - full.blueF()) * k));
  }
  // Bottom half fades to black: t = 0.5 gives k = 1 (the full colour), t = 1 gives k = 0 (black).
  const double k = (1 - t) * 2;
  return QColor::fromRgbF(static_cast<float>(full.redF() * k),
                          static_cast<float>(full.greenF() * k),
                          static_cast<float>(full.blueF() * k));
}

} // namespace

// The widget keeps a pointer to the control without owning it; SyncState copies the control's
// state right away.
ControlWidget::ControlWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
    : QWidget(parent), frontend_(frontend), control_(&control) {
  setObjectName(QString::fromStdString(control.GetName()));
  setAttribute(Qt::WA_Hover, false);
  SyncState();
}

// Falls back to 1.0 after Detach or without a manager; at 144 DPI this gives 1.5.
double ControlWidget::Scale() const {
  if (control_ == nullptr || control_->GetManager() == nullptr) {
    return 1.0;
  }
  return control_->GetManager()->GetDPI() / 96.0;
}

// Passes units through unchanged when there is no manager to scale them.
int ControlWidget::Px(int skinUnits) const {
  return control_ != nullptr && control_->GetManager() != nullptr
             ? control_->GetManager()->Scale(skinUnits)
             : skinUnits;
}

// A negative or unknown id uses the window's default font; the skin face comes first and the
// theme's fallback faces after it, so missing glyphs come from the fallbacks.
QFont SkinFont(const ui::CPaintManagerUI& manager, int id) {
  QFont font;
  QStringList faces;
  const ui::FontInfo* info = id >= 0 ? manager.GetFont(id) : nullptr;
  if (info == nullptr) {
    info = manager.GetDefaultFont();
  }
  if (info != nullptr && !info->face.empty()) {
    faces << QString::fromStdString(info->face);
  }
  for (const char* face : theme::kFallbackFaces) {
    faces << QString::fromLatin1(face);
  }
  font.setFamilies(faces);
  // Size 14 units when no font info exists, never below 1 pixel.
  font.setPixelSize(std::max(1, manager.Scale(info != nullptr ? info->size : 14)));
  if (info != nullptr) {
    font.setBold(info->bold);
    font.setUnderline(info->underline);
    font.setItalic(info->italic);
  }
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont ControlWidget::FontFor(int id) const {
  if (control_ == nullptr || control_->GetManager() == nullptr) {
    return QFont();
  }
  return SkinFont(*control_->GetManager(), id);
}

ui::UiPoint ControlWidget::ToWindow(const QPoint& local) const {
  // Toolkit events carry positions relative to the top-level window, not to this widget.
  const QPoint p = mapTo(window(), local);
  return {p.x(), p.y()};
}

// A detached widget counts as passive, so its events fall through to what lies below.
bool ControlWidget::IsPassive() const {
  if (control_ == nullptr) {
    return true;
  }
  // A control that uses a context menu takes input even when its class is in the passive list.
  if (control_->IsContextMenuUsed()) {
    return false;
  }
  static constexpr std::array<std::string_view, 9> kPassive{
      "Control",        "Label",     "Text",     "Container", "HorizontalLayout",
      "VerticalLayout", "TabLayout", "Progress", "Menu"};
  const std::string_view cls = control_->GetClass();
  // Exact class-name match, so a class not listed here (a "Button", for one) is never passive.
  return std::find(kPassive.begin(), kPassive.end(), cls) != kPassive.end();
}

bool ControlWidget::IsSelectedState() const {
  if (auto* option = dynamic_cast<ui::COptionUI*>(control_)) {
    return option->IsSelected();
  }
  if (auto* row = dynamic_cast<ui::IListItemUI*>(control_)) {
    return row->IsSelected();
  }
  return false;
}

const std::string* ControlWidget::Attr(std::string_view name) const {
  return control_ != nullptr ? control_->GetAttribute(name) : nullptr;
}

const std::string* ControlWidget::ItemAttr(std::string_view name) const {
  // The control's own attribute always wins over the owner's item attribute.
  if (const std::string* own = Attr(name)) {
    return own;
  }
  const bool row = dynamic_cast<ui::IListItemUI*>(control_) != nullptr ||
                   dynamic_cast<ui::CMenuElementUI*>(control_) != nullptr;
  if (!row) {
    return nullptr;
  }
  // Rows and menu items take the owner's item look: itemtextcolor, itemhotbkcolor...
  for (ui::CControlUI* owner = control_->GetParent(); owner != nullptr;
       owner = owner->GetParent()) {
    if (const std::string* v = owner->GetAttribute("item" + std::string(name))) {
      return v;
    }
    if (dynamic_cast<ui::CMenuElementUI*>(owner) == nullptr) {
      break;
    }
  }
  return nullptr;
}

std::optional<ui::Argb> ControlWidget::ColorAttr(std::string_view name) const {
  const std::string* v = ItemAttr(name);
  // Empty when the attribute is missing or does not parse as a colour.
  return v != nullptr ? ui::ParseColor(*v) : std::nullopt;
}

void ControlWidget::SyncState() {
  if (control_ == nullptr) {
    return;
  }
  setVisible(control_->IsVisible());
  setEnabled(control_->IsEnabled());
  // A control with mouse input off lets clicks reach the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !control_->IsMouseEnabled());
  const QString tip = QString::fromStdString(control_->GetToolTip());
  // Tool-tip and accessible name are compared first so unchanged values are not set again on every
  // sync.
  if (toolTip() != tip) {
    setToolTip(tip);
  }
  const std::string& text = control_->GetText();
  // The accessible name falls back to the tool-tip when the control has no text.
  const QString name = QString::fromStdString(text.empty() ? control_->GetToolTip() : text);
  if (accessibleName() != name) {
    setAccessibleName(name);
  }
  setFocusPolicy(control_->IsFocusable() ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

void ControlWidget::SyncGeometry() {
  if (control_ == nullptr) {
    return;
  }
  // Control rectangles are in window coordinates; the parent control's position is subtracted to
  // get the position inside the parent widget.
  const ui::UiRect& r = control_->GetPos();
  ui::UiRect origin;
  if (auto* parentWidget = dynamic_cast<ControlWidget*>(this->parentWidget())) {
    if (parentWidget->Control() != nullptr) {
      origin = parentWidget->Control()->GetPos();
    }
  }
  // Control at left 110, top 50, 100 x 30, parent control at (100, 40): geometry QRect(10, 10,
  // 100, 30). Negative sizes become 0.
  const QRect g(r.left - origin.left, r.top - origin.top, std::max(0, r.Width()),
                std::max(0, r.Height()));
  if (geometry() != g) {
    setGeometry(g);
  }
}

// --- painting ---

void ControlWidget::paintEvent(QPaintEvent*) {
  // Nothing is painted after Detach; PaintControl dereferences the control and its manager without
  // checking.
  if (control_ == nullptr || control_->GetManager() == nullptr) {
    return;
  }
  QPainter painter(this);
  // Antialiasing smooths the rounded rectangles, tick and chevron.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  PaintControl(painter);
}

void ControlWidget::PaintLook(QPainter& painter) {
  if (control_ != nullptr && control_->GetManager() != nullptr) {
    PaintControl(painter);
  }
}

void ControlWidget::PaintControl(QPainter& painter) {
  // The border is drawn last so it lies on top of images, bar and text.
  const QRect r = rect();
  const std::string& folder = control_->GetManager()->GetResourcePath();
  PaintBackground(painter, r);
  if (!control_->GetBkImage().empty()) {
    SkinImages::Draw(painter, r, control_->GetBkImage(), folder, Scale());
  }
  PaintStateImage(painter, r);
  if (dynamic_cast<ui::CProgressUI*>(control_) != nullptr) {
    PaintValueBar(painter, r);
  } else if (auto* palette = dynamic_cast<ui::CColorPaletteUI*>(control_)) {
    // The palette is rebuilt pixel by pixel at the widget's size on each paint, the same mapping
    // mouseReleaseEvent uses to pick a colour.
    QImage image(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        image.setPixelColor(x, y, PaletteColor(x, y, image.width(), image.height()));
      }
    }
    // save/restore keeps the rounded clip from reaching the text and border steps.
    painter.save();
    if (const auto round = ParseRound(Attr("borderround"))) {
      QPainterPath clip;
      clip.addRoundedRect(QRectF(r), Px(round->width()), Px(round->height()));
      painter.setClipPath(clip);
    }
    painter.drawImage(r.topLeft(), image);
    painter.restore();
    (void)palette;
  } else if (!control_->GetForeImage().empty()) {
    SkinImages::Draw(painter, r, control_->GetForeImage(), folder, Scale());
  }
  const std::string_view cls = control_->GetClass();
  const bool textual = dynamic_cast<ui::CLabelUI*>(control_) != nullptr ||
                       dynamic_cast<ui::IListItemUI*>(control_) != nullptr ||
                       dynamic_cast<ui::CMenuElementUI*>(control_) != nullptr;
  // Progress controls show only their bar, even when they also count as labels.
  if (textual && dynamic_cast<ui::CProgressUI*>(control_) == nullptr) {
    // Buttons and options centre their text horizontally; an "align" attribute can still override
    // this in PaintText.
    const bool centred = cls == "Button" || cls == "Option";
    QRect textRect = r;
    auto* check = dynamic_cast<ui::CCheckBoxUI*>(control_);
    // The check box is self-drawn only when the skin gives neither a normal nor a selected image.
    if (check != nullptr && Attr("normalimage") == nullptr && Attr("selectedimage") == nullptr) {
      // A check box drawn by us: a rounded box with a tick, the text after it.
      const int box = Px(16);
      // The +0.5 and the size minus 1 put a one-pixel pen on pixel centres; at scale 1 in a
      // 24-pixel row the box is 15 pixels wide at top 4.5.
      const QRectF b(Px(2) + 0.5, (r.height() - box) / 2.0 + 0.5, box - 1, box - 1);
      painter.setPen(QPen(ToQColor(check->IsSelected() ? theme::kAccent : theme::kBorder),
                          std::max(1.0, Scale())));
      painter.setBrush(check->IsSelected() ? ToQColor(theme::kAccent) : ToQColor(theme::kControl));
      painter.drawRoundedRect(b, Px(3), Px(3));
      if (check->IsSelected()) {
        QPainterPath tick;
        // Tick points are fractions of the box, so the tick scales with DPI.
        tick.moveTo(b.left() + b.width() * 0.25, b.top() + b.height() * 0.52);
        tick.lineTo(b.left() + b.width() * 0.43, b.top() + b.height() * 0.70);
        tick.lineTo(b.left() + b.width() * 0.76, b.top() + b.height() * 0.32);
        painter.setPen(QPen(Qt::white, std::max(1.5, 2 * Scale()), Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
      }
      // The text starts past the box plus a 10-unit gap: 26 pixels at scale 1.
      textRect.setLeft(box + Px(10));
    }
    auto* menuItem = dynamic_cast<ui::CMenuElementUI*>(control_);
    if (menuItem != nullptr && menuItem->HasSubMenu()) {
      // The submenu's chevron.
      const int s = Px(4);
      // The chevron tip sits 12 units from the right edge, with arms 4 units up and down.
      const QPointF c(r.right() - Px(12), r.center().y() + 0.5);
      painter.setPen(QPen(ToQColor(theme::kTextSecondary), std::max(1.0, 1.5 * Scale())));
      painter.drawLine(QPointF(c.x() - s / 2.0, c.y() - s), c);
      painter.drawLine(QPointF(c.x() - s / 2.0, c.y() + s), c);
      // The text ends 20 units from the right so elision stops before the chevron.
      textRect.setRight(r.right() - Px(20));
    }
    PaintText(painter, textRect, control_->GetText(),
              (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  PaintBorder(painter, r);
}

void ControlWidget::PaintBackground(QPainter& painter, const QRect& rect) {
  // Order: disabled uses only disabledbkcolor; otherwise selectedbkcolor, then pushed, then hot;
  // the control's own colour is the last fallback. A selected, hot row with no selectedbkcolor
  // shows hotbkcolor.
  std::optional<ui::Argb> color;
  const bool enabled = control_->IsEnabledInTree();
  if (!enabled) {
    color = ColorAttr("disabledbkcolor");
  } else if (IsSelectedState()) {
    color = ColorAttr("selectedbkcolor");
  }
  if (!color && enabled && pressed_) {
    color = ColorAttr("pushedbkcolor");
  }
  if (!color && enabled && hot_) {
    color = ColorAttr("hotbkcolor");
  }
  if (!color && control_->GetBkColor() != 0) {
    color = control_->GetBkColor();
  }
  // A colour of 0 or one with zero alpha paints no background.
  if (!color || (*color >> 24) == 0) {
    return;
  }
  auto round = ParseRound(Attr("borderround"));
  // With no borderround, the root control takes the window's roundcorner, so its fill matches the
  // window's corners.
  if (!round && control_->GetParent() == nullptr && control_->GetManager() != nullptr) {
    // The root of a frameless window with round corners.
    round = ParseRound(control_->GetManager()->GetWindowAttribute("roundcorner"));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToQColor(*color));
  if (round) {
    painter.drawRoundedRect(QRectF(rect), Px(round->width()), Px(round->height()));
  } else {
    painter.drawRect(rect);
  }
}

void ControlWidget::PaintStateImage(QPainter& painter, const QRect& rect) {
  const std::string& folder = control_->GetManager()->GetResourcePath();
  const bool enabled = control_->IsEnabledInTree();
  // Image names are listed from most to least specific; the first one that draws ends the search,
  // e.g. selected and hot tries selectedhotimage, selectedimage, then hotimage.
  std::vector<std::string_view> order;
  if (!enabled) {
    // A selected option that cannot be changed still shows that it is selected.
    if (IsSelectedState()) {
      order.push_back("selecteddisabledimage");
    }
    order.push_back("disabledimage");
  } else {
    if (IsSelectedState()) {
      if (pressed_) {
        order.push_back("selectedpushedimage");
      }
      if (hot_) {
        order.push_back("selectedhotimage");
      }
      order.push_back("selectedimage");
    }
    if (pressed_) {
      order.push_back("pushedimage");
    }
    if (hot_) {
      order.push_back("hotimage");
    }
    if (hasFocus()) {
      order.push_back("focusedimage");
    }
  }
  for (std::string_view name : order) {
    if (const std::string* image = Attr(name)) {
      // An attribute whose image fails to draw falls through to the next name.
      if (SkinImages::Draw(painter, rect, *image, folder, Scale())) {
        return;
      }
    }
  }
  // normalimage is drawn only when no state image was drawn; when disabled it is dimmed to 40%
  // opacity.
  if (const std::string* normal = Attr("normalimage")) {
    const double opacity = painter.opacity();
    if (!enabled) {
      painter.setOpacity(opacity * 0.4);
    }
    SkinImages::Draw(painter, rect, *normal, folder, Scale());
    // Restored so the later steps draw at the painter's earlier opacity.
    painter.setOpacity(opacity);
  }
}

void ControlWidget::PaintText(QPainter& painter, const QRect& rect, const std::string& text,
                              int defaultAlign) {
  if (text.empty()) {
    return;
  }
  QRect r = rect;
  // Padding is in skin units and shrinks the text rectangle on each side.
  if (const std::string* pad = Attr("textpadding")) {
    if (const auto p = ui::ParseRect(*pad)) {
      r.adjust(Px(p->left), Px(p->top), -Px(p->right), -Px(p->bottom));
    }
  }
  std::optional<ui::Argb> color;
  const bool enabled = control_->IsEnabledInTree();
  // Colour order: disabled (attribute or theme colour), selected, hot, the control's own non-zero
  // colour, then "textcolor", which may come from an owner's itemtextcolor; the theme text colour
  // is the last fallback.
  if (!enabled) {
    color = ColorAttr("disabledtextcolor");
    if (!color) {
      color = theme::kTextDisabled;
    }
  }
  if (!color && IsSelectedState()) {
    color = ColorAttr("selectedtextcolor");
  }
  if (!color && hot_) {
    color = ColorAttr("hottextcolor");
  }
  if (!color && control_->GetTextColor() != 0) {
    color = control_->GetTextColor();
  }
  if (!color) {
    color = ColorAttr("textcolor");
  }
  int fontId = control_->GetFont();
  // A control without its own font takes the owner's item font; an unparseable value gives -1, the
  // default font.
  if (fontId < 0) {
    if (const std::string* itemFont = ItemAttr("font")) {
      fontId = ui::ParseIntInRange(*itemFont, -1, 100000).value_or(-1);
    }
  }
  painter.setFont(FontFor(fontId));
  painter.setPen(ToQColor(color.value_or(theme::kText)));
  const int align = ParseAlign(Attr("align"), Attr("valign"), defaultAlign);
  const QString qtext = QString::fromStdString(text);
  const std::string* wrap = Attr("wordwrap");
  const std::string* multi = Attr("multiline");
  // Text wraps when wordwrap or multiline is true, or for "Text" controls; otherwise it stays on
  // one line, cut with an ellipsis at the rectangle's width.
  const bool wrapOn = (wrap != nullptr && ui::ParseBool(*wrap).value_or(false)) ||
                      (multi != nullptr && ui::ParseBool(*multi).value_or(false)) ||
                      control_->GetClass() == "Text";
  if (wrapOn) {
    painter.drawText(r, align | Qt::TextWordWrap, qtext);
  } else {
    const QFontMetrics fm(painter.font());
    painter.drawText(r, align | Qt::TextSingleLine,
                     fm.elidedText(qtext, Qt::ElideRight, r.width()));
  }
}

void ControlWidget::PaintBorder(QPainter& painter, const QRect& rect) {
  std::optional<ui::Argb> color;
  // Order: focused, then hot (only when enabled), then bordercolor; none of them means no border.
  if (hasFocus()) {
    color = ColorAttr("focusbordercolor");
  }
  if (!color && hot_ && control_->IsEnabledInTree()) {
    color = ColorAttr("hotbordercolor");
  }
  if (!color) {
    color = ColorAttr("bordercolor");
  }
  if (!color) {
    return;
  }
  int size = 1;
  if (const std::string* s = Attr("bordersize")) {
    // An out-of-range or unparseable bordersize falls back to 1; 0 draws nothing.
    size = ui::ParseIntInRange(*s, 0, 100).value_or(1);
  }
  if (size == 0) {
    return;
  }
  const double w = std::max(1.0, size * Scale());
  // Insetting by half the pen width keeps the stroke inside the widget: size 2 at scale 1.5 gives
  // a 3-pixel pen inset 1.5.
  const QRectF r = QRectF(rect).adjusted(w / 2, w / 2, -w / 2, -w / 2);
  painter.setPen(QPen(ToQColor(*color), w));
  painter.setBrush(Qt::NoBrush);
  if (const auto round = ParseRound(Attr("borderround"))) {
    painter.drawRoundedRect(r, Px(round->width()), Px(round->height()));
  } else {
    painter.drawRect(r);
  }
}

void ControlWidget::PaintValueBar(QPainter& painter, const QRect& rect) {
  auto* progress = dynamic_cast<ui::CProgressUI*>(control_);
  const int span = progress->GetMaxValue() - progress->GetMinValue();
  // min 0, max 200, value 50 gives 0.25; a span of zero or less gives 0.
  const double fraction =
      span > 0 ? static_cast<double>(progress->GetValue() - progress->GetMinValue()) / span : 0.0;
  QRect bar = rect;
  if (dynamic_cast<ui::CSliderUI*>(control_) != nullptr) {
    // A slider's track is a thin bar across the middle.
    const int thickness = Px(4);
    bar = progress->IsHorizontal()
              ? QRect(rect.left(), rect.center().y() - thickness / 2 + 1, rect.width(), thickness)
              : QRect(rect.center().x() - thickness / 2 + 1, rect.top(), thickness, rect.height());
    if (Attr("normalimage") == nullptr && control_->GetBkImage().empty()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ToQColor(ColorAttr("trackcolor").value_or(theme::kBorder)));
      painter.drawRoundedRect(QRectF(bar), thickness / 2.0, thickness / 2.0);
    }
  }
  QRect filled = bar;
  if (progress->IsHorizontal()) {
    filled.setWidth(static_cast<int>(std::lround(bar.width() * fraction)));
  } else {
    // Vertical bars fill from the bottom: a 100-pixel bar at 0.25 keeps its lowest 25 pixels.
    filled.setTop(bar.bottom() + 1 - static_cast<int>(std::lround(bar.height() * fraction)));
  }
  if (filled.isEmpty()) {
    return;
  }
  const std::string& fore = control_->GetForeImage();
  if (!fore.empty()) {
    // The foreground image spans the whole bar and is clipped to the filled part, so it is not
    // stretched as the value changes.
    painter.save();
    painter.setClipRect(filled);
    SkinImages::Draw(painter, bar, fore, control_->GetManager()->GetResourcePath(), Scale());
    painter.restore();
    return;
  }
  // Half the shorter side as the radius gives round ends.
  const double radius = std::min(filled.height(), filled.width()) / 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToQColor(ColorAttr("forecolor").value_or(theme::kAccent)));
  painter.drawRoundedRect(QRectF(filled), radius, radius);
}

// --- input ---

bool ControlWidget::Send(ui::UiEvent type, const QPoint& local, ui::WParam wParam,
                         ui::LParam lParam) {
  // The point and modifier state are taken before the handling starts; only Control and Shift go
  // into keyState. The result is false when the widget was deleted or detached during the
  // handling, so callers must not touch members after that.
  const ui::UiPoint point = ToWindow(local);
  const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
  return Act([&](ui::CControlUI& c) {
    ui::TEventUI ev;
    ev.type = type;
    ev.sender = &c;
    ev.point = point;
    ev.wParam = wParam;
    ev.lParam = lParam;
    ev.keyState = ((mods & Qt::ControlModifier) ? ui::kKeyStateControl : 0u) |
                  ((mods & Qt::ShiftModifier) ? ui::kKeyStateShift : 0u);
    c.DoEvent(ev);
  });
}

void ControlWidget::enterEvent(QEnterEvent* event) {
  // Passive controls never become hot, so they show no hover look.
  if (IsPassive()) {
    QWidget::enterEvent(event);
    return;
  }
  hot_ = true;
  // The position comes from the cursor, mapped into this widget.
  Send(ui::UiEvent::kMouseEnter, mapFromGlobal(QCursor::pos()));
  update();
}

void ControlWidget::leaveEvent(QEvent* event) {
  // A passive widget was never made hot, so leaving it sends nothing.
  if (!hot_) {
    QWidget::leaveEvent(event);
    return;
  }
  hot_ = false;
  // Leaving also ends the pressed look.
  pressed_ = false;
  Send(ui::UiEvent::kMouseLeave, mapFromGlobal(QCursor::pos()));
  update();
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  // Ignored presses go on to the parent widget, which is how a click on a passive label reaches
  // the window below.
  if (IsPassive() || event->button() != Qt::LeftButton || control_ == nullptr) {
    event->ignore();
    return;
  }
  pressed_ = true;
  // Focus is taken only when the control is focusable and SyncState gave the widget a focus
  // policy.
  if (control_->IsFocusable() && focusPolicy() != Qt::NoFocus) {
    setFocus(Qt::MouseFocusReason);
  }
  Send(ui::UiEvent::kButtonDown, event->position().toPoint());
  update();
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  // Moves are forwarded only while a press that began here is held; plain hovering sends none.
  if (IsPassive() || !pressed_) {
    event->ignore();
    return;
  }
  Send(ui::UiEvent::kMouseMove, event->position().toPoint());
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (IsPassive() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const bool wasPressed = pressed_;
  // The pressed look is cleared before any event is sent; a release without a press here sends
  // nothing.
  pressed_ = false;
  update();
  if (!wasPressed) {
    return;
  }
  // The palette picks the colour under the cursor, computed with the widget size so it equals the
  // painted pixel; a release outside the widget picks nothing, and the palette never gets a
  // button-up.
  if (auto* palette = dynamic_cast<ui::CColorPaletteUI*>(control_)) {
    const QPoint p = event->position().toPoint();
    if (rect().contains(p)) {
      const QColor c = PaletteColor(p.x(), p.y(), width(), height());
      Act([&](ui::CControlUI&) { palette->UserPickColor(c.rgba()); });
    }
    return;
  }
  Send(ui::UiEvent::kButtonUp, event->position().toPoint());
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (IsPassive() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The second press of a double click: a press for the buttons, and the double
  // click itself for rows and the program's own controls.
  pressed_ = true;
  // The double click is sent only if the control survived the button-down.
  if (Send(ui::UiEvent::kButtonDown, event->position().toPoint())) {
    Send(ui::UiEvent::kDoubleClick, event->position().toPoint());
  }
  update();
}

void ControlWidget::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120 units, and each notch scrolls 48 skin units: one notch up at scale 1
  // lowers the scroll position by 48.
  const double steps = event->angleDelta().y() / 120.0;
  // Scrolls the nearest container, starting at this control and moving up through its parents,
  // that has vertical scroll range.
  for (ui::CControlUI* c = control_; c != nullptr; c = c->GetParent()) {
    auto* box = dynamic_cast<ui::CContainerUI*>(c);
    if (box != nullptr && box->GetScrollRange().cy > 0) {
      const ui::UiSize pos = box->GetScrollPos();
      const int delta = static_cast<int>(std::lround(steps * Px(48)));
      Act([&](ui::CControlUI&) { box->SetScrollPos({pos.cx, pos.cy - delta}); });
      event->accept();
      return;
    }
  }
  // With no scrollable container, the ignored event goes on to the parent widget.
  event->ignore();
}

void ControlWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (control_ == nullptr || !control_->IsContextMenuUsed()) {
    event->ignore();
    return;
  }
  const ui::UiPoint p = ToWindow(event->pos());
  // lParam packs window y into the high 16 bits and x into the low 16: (30, 200) gives 0x00C8001E.
  Send(ui::UiEvent::kContextMenu, event->pos(), 0,
       static_cast<ui::LParam>((static_cast<std::uint32_t>(p.y) << 16) |
                               (static_cast<std::uint32_t>(p.x) & 0xFFFFu)));
  event->accept();
}

void ControlWidget::keyPressEvent(QKeyEvent* event) {
  if (control_ == nullptr) {
    event->ignore();
    return;
  }
  // Both Return and the keypad Enter key send the toolkit's return key.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Send(ui::UiEvent::kKeyDown, {}, ui::kKeyReturn);
    event->accept();
    return;
  }
  // Auto-repeat is skipped, so holding Space activates a button or row only once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
      (dynamic_cast<ui::CButtonUI*>(control_) != nullptr ||
       dynamic_cast<ui::IListItemUI*>(control_) != nullptr)) {
    Act([](ui::CControlUI& c) { c.Activate(); });
    event->accept();
    return;
  }
  // Other keys are ignored and go on to the parent widget.
  event->ignore();
}

void ControlWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Qt focus is copied to the toolkit only when the control is not already focused there, so
  // SetFocus is not repeated.
  if (control_ != nullptr && control_->IsFocusable() && !control_->IsFocused()) {
    Act([](ui::CControlUI& c) { c.SetFocus(); });
  }
  // Repaints for focusedimage and focusbordercolor.
  update();
}

} // namespace quorvex::frontend
