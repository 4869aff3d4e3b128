// The least a window costs that repaints an area a number of times a second: a frameless
// translucent window (as the main window is) with one opaque area that fills itself in
// one colour per repaint, nothing else. Runs until it is stopped.
//
//   quorvex-paint-baseline [WIDTH HEIGHT [RATE]]   (area in pixels, repaints a second)

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {

class Area final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(frame_ & 0xFF, 40, 90));
    ++frame_;
  }

private:
  int frame_ = 0;
};

int Arg(int argc, char** argv, int i, int fallback) {
  return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int width = Arg(argc, argv, 1, 1152);
  const int height = Arg(argc, argv, 2, 384);
  const int rate = Arg(argc, argv, 3, 60);
  QWidget window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setAttribute(Qt::WA_TranslucentBackground);
  window.resize(width + 200, height + 200);
  auto* area = new Area(&window);
  area->setAttribute(Qt::WA_OpaquePaintEvent);
  area->setGeometry(100, 100, width, height);
  window.show();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, area, [area] { area->update(); });
  timer.start(1000 / rate);
  return QApplication::exec();
}
