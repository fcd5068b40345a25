#include <QMainWindow>

// The real main window arrives with its own module; until then the program
// starts an empty window so the build and the run script can be checked.
namespace ov {
QMainWindow *createMainWindow() {
  auto *w = new QMainWindow;
  w->resize(565, 423);
  w->setWindowTitle(QStringLiteral("Orlan View"));
  return w;
}
} // namespace ov
