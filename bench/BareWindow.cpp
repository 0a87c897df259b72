// The yardstick of the cold-start benchmark: a bare Qt window of the
// panel's size, which says when it first paints.

#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {

class TBareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    if (FPainted) return;
    FPainted = true;
    std::fprintf(stderr, "painted\n");
    std::fflush(stderr);
  }

 private:
  bool FPainted = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TBareWindow window;
  window.resize(292, 631);
  window.show();
  return app.exec();
}
