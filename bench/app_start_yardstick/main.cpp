// The yardstick of app_start_bench: the least a Qt 6 program does to show a window. It opens one window,
// draws one frame and quits.

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class FirstFrame final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x0A, 0x0A, 0x0A));
    painter.setPen(QColor(0xED, 0xED, 0xED));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Nimbrello"));
    if (!painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstFrame window;
  window.setWindowTitle(QStringLiteral("Nimbrello"));
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
