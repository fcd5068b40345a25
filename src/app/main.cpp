#include "CommandLine.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QWidget w;
  w.resize(565, 423);
  w.setWindowTitle(CommandLineMediaPath(app.arguments().mid(1)));
  w.show();
  return app.exec();
}
