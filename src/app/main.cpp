#include "CommandLine.h"
#include "MainForm.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("orlanview"));
  app.setOrganizationName(QStringLiteral("orlanview"));
  const QString media = CommandLineMediaPath(app.arguments().mid(1));
  auto *frmMain = new TfrmMain(media);
  frmMain->show();
  const int rc = app.exec();
  delete frmMain;
  return rc;
}
