#include <QApplication>
#include <QMainWindow>

namespace ov {
QMainWindow *createMainWindow();
}

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QMainWindow *w = ov::createMainWindow();
  w->show();
  const int rc = app.exec();
  delete w;
  return rc;
}
