/*
 * Mirrors three kinds of ui control in Qt: a text field, a drop-down choice and a slider. Each
 * widget reads its control's state through control_ to paint and to configure child Qt objects,
 * and hands every user change back through Act with a lambda that calls one of the control's User*
 * methods. After an edit the field re-reads the control, so the control decides what text stays.
 * Colours come from theme values turned into style-sheet text by Css, and the combo's drop-down
 * takes its look from PopupStyleSheet.
 */
#include "frontend/qt/ControlWidgets.h"

#include "frontend/qt/SkinImage.h"
#include "frontend/qt/Theme.h"
#include "ui/AttributeParse.h"
#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/Progress.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <cmath>

namespace quorvex::frontend {
namespace {

// Splits a 32-bit ARGB value into its channels, alpha in the top byte; for example 0x80FF0000
// gives "rgba(255,0,0,128)".
QString Css(ui::Argb c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg((c >> 16) & 0xFF)
      .arg((c >> 8) & 0xFF)
      .arg(c & 0xFF)
      .arg((c >> 24) & 0xFF);
}

// Draws a "v" near the right edge: its point c lies 12*scale in from the right, and the two arms
// rise s = 4*scale up-left and up-right. At scale 1, with right edge 99 and centre y 10, c is (87,
// 11.83) and the arms end at (83, 7.83) and (91, 7.83). The pen is never thinner than 1 px.
void PaintChevron(QPainter& painter, const QRect& r, double scale, ui::Argb color) {
  const double s = 4 * scale;
  const QPointF c(r.right() - 12 * scale, r.center().y() + 0.5 + s / 3);
  painter.setPen(QPen(QColor::fromRgba(color), std::max(1.0, 1.5 * scale), Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  const QPointF pts[3] = {{c.x() - s, c.y() - s}, c, {c.x() + s, c.y() - s}};
  painter.drawPolyline(pts, 3);
}

} // namespace

// Each chained arg fills the lowest placeholder left, so %5 is pad/2, %6 the radius, %7 pad*2 and
// %8 the disabled colour. At scale 1.5, pad is 12 and radius 9, so items get 6 px vertical and 24
// px horizontal padding. The zero-size indicator hides the check marks that ShowPopup's checkable
// actions would otherwise draw.
QString PopupStyleSheet(double scale) {
  const int pad = static_cast<int>(std::lround(8 * scale));
  const int radius = static_cast<int>(std::lround(6 * scale));
  return QStringLiteral(
             "QMenu{background:%1;border:1px solid %2;border-radius:%6px;padding:%5px 0;}"
             "QMenu::item{color:%3;padding:%5px %7px;background:transparent;}"
             "QMenu::item:selected{background:%4;color:#FFFFFF;}"
             "QMenu::item:disabled{color:%8;}"
             "QMenu::indicator{width:0;height:0;}")
      .arg(Css(theme::kPanel), Css(theme::kBorder), Css(theme::kText), Css(theme::kAccentDeep))
      .arg(pad / 2)
      .arg(radius)
      .arg(pad * 2)
      .arg(Css(theme::kTextDisabled));
}

// --- EditWidget ---

EditWidget::EditWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
    : ControlWidget(frontend, control, parent) {
  line_ = new QLineEdit(this);
  // The base may already have shown this widget (an edit added to a window on screen);
  // a child created after that is not shown along with it.
  line_->show();
  // No frame and a transparent style let the widget's own background, skin images and border show
  // through the field.
  line_->setFrame(false);
  line_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // The filter sends the field's focus changes to eventFilter, and the focus proxy moves focus
  // given to this widget on to the field.
  line_->installEventFilter(this);
  setFocusProxy(line_);
  // textEdited fires only for typing, not for setText, so SyncState writing the control's text
  // never echoes back into the control.
  QObject::connect(line_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { OnEdited(text); });
  QObject::connect(line_, &QLineEdit::returnPressed, this, [this] {
    Act([](ui::CControlUI& c) { static_cast<ui::CEditUI&>(c).UserReturn(); });
  });
  SyncState();
  PlaceLine();
}

// Copies the control's text, modes, font, colour and alignment into the field after the base
// state. It does nothing while the field or the control is missing.
void EditWidget::SyncState() {
  ControlWidget::SyncState();
  if (line_ == nullptr || control_ == nullptr) {
    return;
  }
  auto& edit = static_cast<ui::CEditUI&>(*control_);
  const QString text = QString::fromStdString(edit.GetText());
  // The text is replaced only when it differs, keeping the caret where it was, limited to the new
  // length: a caret at 10 with new text "abc" ends at 3.
  if (line_->text() != text) {
    const int cursor = line_->cursorPosition();
    line_->setText(text);
    line_->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
  }
  line_->setReadOnly(edit.IsReadOnly());
  line_->setEchoMode(edit.IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
  line_->setFont(FontFor(edit.GetFont()));
  line_->setAccessibleName(accessibleName());
  line_->setToolTip(toolTip());
  // A text colour of 0 counts as unset and falls back to the theme's text colour.
  const ui::Argb color = edit.GetTextColor() != 0 ? edit.GetTextColor() : theme::kText;
  const QString css = QStringLiteral("QLineEdit{background:transparent;border:none;color:%1;"
                                     "selection-background-color:%2;}"
                                     "QLineEdit:disabled{color:%3;}")
                          .arg(Css(color), Css(theme::kAccentDeep), Css(theme::kTextDisabled));
  if (line_->styleSheet() != css) {
    // Setting a style sheet re-polishes the field: only when the colour changed.
    line_->setStyleSheet(css);
  }
  // The align attribute is searched for substrings, and "center" is checked before "right": "right
  // center" centres the text. Vertical centring is always added.
  const std::string* align = Attr("align");
  line_->setAlignment(
      (align != nullptr && align->find("center") != std::string::npos  ? Qt::AlignHCenter
       : align != nullptr && align->find("right") != std::string::npos ? Qt::AlignRight
                                                                       : Qt::AlignLeft) |
      Qt::AlignVCenter);
  PlaceLine();
}

// Insets the field from the widget by the textpadding attribute, converted by Px. Without the
// attribute, or when it does not parse, 6 units are left on each side and none above or below.
void EditWidget::PlaceLine() {
  if (line_ == nullptr) {
    return;
  }
  QRect r = rect();
  ui::UiRect pad{6, 0, 6, 0};
  if (const std::string* p = Attr("textpadding")) {
    pad = ui::ParseRect(*p).value_or(pad);
  }
  r.adjust(Px(pad.left), Px(pad.top), -Px(pad.right), -Px(pad.bottom));
  line_->setGeometry(r);
}

void EditWidget::resizeEvent(QResizeEvent* event) {
  ControlWidget::resizeEvent(event);
  PlaceLine();
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
  // The field already reported Enter (returnPressed); it passes the key on for
  // dialogs' default buttons, which the toolkit does not have.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Keys other than Enter go to the base handling.
  ControlWidget::keyPressEvent(event);
}

// The field paints its own text, so only background, skin image, state image and border are drawn
// here, in that order, with the border last on top.
void EditWidget::PaintControl(QPainter& painter) {
  const QRect r = rect();
  PaintBackground(painter, r);
  if (control_ != nullptr && !control_->GetBkImage().empty()) {
    SkinImages::Draw(painter, r, control_->GetBkImage(), control_->GetManager()->GetResourcePath(),
                     Scale());
  }
  PaintStateImage(painter, r);
  PaintBorder(painter, r);
}

// When the field gains focus the control is told, unless it already has focus. Both focus changes
// repaint, so the look that depends on focus is redrawn. Every event is then passed on to the base
// filter.
bool EditWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_ && control_ != nullptr) {
    if (event->type() == QEvent::FocusIn && !control_->IsFocused()) {
      Act([](ui::CControlUI& c) { c.SetFocus(); });
      update();
    } else if (event->type() == QEvent::FocusOut) {
      update();
    }
  }
  return ControlWidget::eventFilter(watched, event);
}

void EditWidget::OnEdited(const QString& text) {
  // The whole current text is sent, not only the typed change.
  const bool alive =
      Act([&](ui::CControlUI& c) { static_cast<ui::CEditUI&>(c).UserSetText(text.toStdString()); });
  if (alive) {
    // The edit's limits may have refused part of what was typed.
    SyncState();
  }
}

// --- ComboWidget ---

ComboWidget::ComboWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
    : ControlWidget(frontend, control, parent) {}

// The text area keeps 24 px on the right for the arrow, and starts 10 px in only when there is no
// textpadding attribute.
void ComboWidget::PaintControl(QPainter& painter) {
  const QRect r = rect();
  PaintBackground(painter, r);
  if (!control_->GetBkImage().empty()) {
    SkinImages::Draw(painter, r, control_->GetBkImage(), control_->GetManager()->GetResourcePath(),
                     Scale());
  }
  PaintStateImage(painter, r);
  QRect textRect = r;
  textRect.setRight(r.right() - Px(24));
  if (Attr("textpadding") == nullptr) {
    textRect.setLeft(r.left() + Px(10));
  }
  PaintText(painter, textRect, control_->GetText(), Qt::AlignLeft | Qt::AlignVCenter);
  // An arrowimage attribute is drawn as a 16 px square whose left edge is 20 px from the right;
  // otherwise a chevron is drawn, greyed when the control is disabled.
  if (Attr("arrowimage") != nullptr) {
    const int s = Px(16);
    SkinImages::Draw(painter, QRect(r.right() - Px(20), r.center().y() - s / 2 + 1, s, s),
                     *Attr("arrowimage"), control_->GetManager()->GetResourcePath(), Scale());
  } else {
    PaintChevron(painter, r, Scale(),
                 control_->IsEnabledInTree() ? theme::kTextSecondary : theme::kTextDisabled);
  }
  PaintBorder(painter, r);
}

QMenu* ComboWidget::ShowPopup() {
  auto* combo = dynamic_cast<ui::CComboUI*>(control_);
  if (combo == nullptr || !combo->IsEnabledInTree()) {
    return nullptr;
  }
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("combo_dropdown"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(PopupStyleSheet(Scale()));
  menu->setFont(FontFor(combo->GetFont()));
  menu->setMinimumWidth(width());
  for (int i = 0; i < combo->GetRowCount(); ++i) {
    ui::CControlUI* row = combo->GetRow(i)->GetControl();
    QAction* action = menu->addAction(QString::fromStdString(row->GetText()));
    action->setCheckable(true);
    action->setChecked(i == combo->GetCurSel());
    action->setEnabled(row->IsEnabled());
    action->setVisible(row->IsVisible());
    action->setData(i);
    QObject::connect(action, &QAction::triggered, this, [this, i] {
      Act([i](ui::CControlUI& c) { static_cast<ui::CComboUI&>(c).UserSelectItem(i); });
    });
  }
  if (QAction* current =
          combo->GetCurSel() >= 0 ? menu->actions().value(combo->GetCurSel()) : nullptr) {
    menu->setActiveAction(current);
  }
  menu->popup(mapToGlobal(QPoint(0, height())));
  return menu;
}

void ComboWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed state is read before the base handles the release, so the popup opens only for a
  // left-button click that began on this widget and ended inside it.
  const bool wasPressed = IsPressed();
  ControlWidget::mouseReleaseEvent(event);
  if (wasPressed && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint())) {
    ShowPopup();
  }
}

// Walks from the current selection in the given direction, skipping hidden or disabled rows, and
// stops at either end without wrapping. With selection 2, row 3 disabled and row 4 enabled,
// Step(1) selects 4. With no selection (-1), Step(1) starts at row 0 and Step(-1) does nothing.
void ComboWidget::Step(int direction) {
  auto* combo = dynamic_cast<ui::CComboUI*>(control_);
  if (combo == nullptr) {
    return;
  }
  for (int i = combo->GetCurSel() + direction; i >= 0 && i < combo->GetRowCount(); i += direction) {
    ui::CControlUI* row = combo->GetRow(i)->GetControl();
    if (row->IsVisible() && row->IsEnabled()) {
      Act([i](ui::CControlUI& c) { static_cast<ui::CComboUI&>(c).UserSelectItem(i); });
      return;
    }
  }
}

// Up and Down step the choice, while Alt+Down, Space and F4 open the list. Only those keys are
// accepted here; the rest go to the base unaccepted.
void ComboWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Up:
    Step(-1);
    break;
  case Qt::Key_Down:
    if ((event->modifiers() & Qt::AltModifier) != 0) {
      ShowPopup();
    } else {
      Step(1);
    }
    break;
  case Qt::Key_Space:
  case Qt::Key_F4:
    ShowPopup();
    break;
  default:
    ControlWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void ComboWidget::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls the page under the pointer, never a closed combo's choice.
  ControlWidget::wheelEvent(event);
}

// --- SliderWidget ---

SliderWidget::SliderWidget(QtFrontend& frontend, ui::CControlUI& control, QWidget* parent)
    : ControlWidget(frontend, control, parent) {}

// 14 by 14 units unless a thumbsize attribute parses, then scaled by Px.
QSize SliderWidget::ThumbSize() const {
  ui::UiSize s{14, 14};
  if (const std::string* v = Attr("thumbsize")) {
    s = ui::ParseSize(*v).value_or(s);
  }
  return QSize(Px(s.cx), Px(s.cy));
}

// Maps a point to a slider value. The usable length is the widget's length minus the thumb, at
// least 1, and vertical sliders count from the bottom. The fraction is rounded to the nearest
// change step above the minimum, then clamped. Example: width 114, thumb 14 gives usable 100; x =
// 60 gives pos 53. With range 0..100 and step 10, that is 53, then (53 + 5) / 10 * 10 = 50.
int SliderWidget::ValueAt(const QPoint& p) const {
  auto* slider = static_cast<ui::CSliderUI*>(control_);
  const QSize thumb = ThumbSize();
  const bool h = slider->IsHorizontal();
  const int usable = std::max(1, h ? width() - thumb.width() : height() - thumb.height());
  const double pos = h ? p.x() - thumb.width() / 2.0 : height() - p.y() - thumb.height() / 2.0;
  const double fraction = std::clamp(pos / usable, 0.0, 1.0);
  const int span = slider->GetMaxValue() - slider->GetMinValue();
  const int step = slider->GetChangeStep();
  int value = slider->GetMinValue() + static_cast<int>(std::lround(fraction * span));
  value = slider->GetMinValue() + (value - slider->GetMinValue() + step / 2) / step * step;
  // Step rounding can pass the maximum: with maximum 95 and step 10, the value 95 rounds to 100,
  // and the clamp brings it back to 95.
  return std::clamp(value, slider->GetMinValue(), slider->GetMaxValue());
}

void SliderWidget::PaintControl(QPainter& painter) {
  auto* slider = static_cast<ui::CSliderUI*>(control_);
  const QSize thumb = ThumbSize();
  const bool h = slider->IsHorizontal();
  // The bar runs between the thumb's centres at both ends.
  const QRect track = h ? rect().adjusted(thumb.width() / 2, 0, -thumb.width() / 2, 0)
                        : rect().adjusted(0, thumb.height() / 2, 0, -thumb.height() / 2);
  PaintBackground(painter, rect());
  if (!control_->GetBkImage().empty()) {
    SkinImages::Draw(painter, track, control_->GetBkImage(),
                     control_->GetManager()->GetResourcePath(), Scale());
  }
  PaintValueBar(painter, track);
  // With an empty range (span 0) the thumb sits at the start of the track.
  const int span = slider->GetMaxValue() - slider->GetMinValue();
  const double fraction =
      span > 0 ? static_cast<double>(slider->GetValue() - slider->GetMinValue()) / span : 0.0;
  const QRect t =
      h ? QRect(track.left() + static_cast<int>(std::lround(track.width() * fraction)) -
                    thumb.width() / 2,
                rect().center().y() - thumb.height() / 2 + 1, thumb.width(), thumb.height())
        : QRect(rect().center().x() - thumb.width() / 2 + 1,
                track.bottom() - static_cast<int>(std::lround(track.height() * fraction)) -
                    thumb.height() / 2,
                thumb.width(), thumb.height());
  const std::string& folder = control_->GetManager()->GetResourcePath();
  const bool enabled = control_->IsEnabledInTree();
  // The pushed, hot and plain thumb images are tried in that order; empty names are skipped. The
  // first image that draws ends painting.
  for (std::string_view name : {enabled && dragging_ ? "thumbpushedimage" : "",
                                enabled && IsHot() ? "thumbhotimage" : "", "thumbimage"}) {
    if (!name.empty()) {
      if (const std::string* image = Attr(name)) {
        if (SkinImages::Draw(painter, t, *image, folder, Scale())) {
          return;
        }
      }
    }
  }
  // With no thumb image drawn, a circle is drawn with the accent outline (grey when disabled),
  // filled white while hot or dragging.
  painter.setPen(QPen(QColor::fromRgba(enabled ? theme::kAccent : theme::kTextDisabled),
                      std::max(1.0, 2 * Scale())));
  painter.setBrush(QColor::fromRgba(dragging_ || IsHot() ? 0xFFFFFFFF : 0xFFE6E8EB));
  painter.drawEllipse(QRectF(t).adjusted(1, 1, -1, -1));
}

// Only a left press on an enabled control starts a drag; it takes focus and jumps the value to the
// pressed point. Other presses are ignored, so parents receive them.
void SliderWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || control_ == nullptr || !control_->IsEnabledInTree()) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  const int v = ValueAt(event->position().toPoint());
  Act([v](ui::CControlUI& c) { static_cast<ui::CSliderUI&>(c).UserDragTo(v); });
  update();
}

// Movement counts only during a drag started by mousePressEvent.
void SliderWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  const int v = ValueAt(event->position().toPoint());
  Act([v](ui::CControlUI& c) { static_cast<ui::CSliderUI&>(c).UserDragTo(v); });
  update();
}

// Ends the drag, which the control learns through UserEndDrag.
void SliderWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragging_ = false;
  Act([](ui::CControlUI& c) { static_cast<ui::CSliderUI&>(c).UserEndDrag(); });
  update();
}

// Qt sends the second click of a double click as this event instead of a press, so it starts a
// drag like any press.
void SliderWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

// Left and Down lower the value by one change step, Right and Up raise it. The new value goes to
// UserSetValue without clamping here.
void SliderWidget::keyPressEvent(QKeyEvent* event) {
  auto* slider = static_cast<ui::CSliderUI*>(control_);
  int delta = 0;
  switch (event->key()) {
  case Qt::Key_Left:
  case Qt::Key_Down:
    delta = -slider->GetChangeStep();
    break;
  case Qt::Key_Right:
  case Qt::Key_Up:
    delta = slider->GetChangeStep();
    break;
  default:
    ControlWidget::keyPressEvent(event);
    return;
  }
  const int v = slider->GetValue() + delta;
  Act([v](ui::CControlUI& c) { static_cast<ui::CSliderUI&>(c).UserSetValue(v); });
  event->accept();
}

void SliderWidget::wheelEvent(QWheelEvent* event) {
  auto* slider = static_cast<ui::CSliderUI*>(control_);
  // A standard wheel notch is 120 units, so 240 moves two steps. Smaller high-resolution deltas
  // give 0 notches and are ignored, so the parent can use them.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0 || !slider->IsEnabledInTree()) {
    event->ignore();
    return;
  }
  const int v = slider->GetValue() + notches * slider->GetChangeStep();
  Act([v](ui::CControlUI& c) { static_cast<ui::CSliderUI&>(c).UserSetValue(v); });
  event->accept();
}

} // namespace quorvex::frontend
