#include "CommandLine.h"
#include "MainForm.h"
#include "Version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
  // Answered before Qt starts, so it works without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("orlanview %s\n", desktop::VersionCString());
    return 0;
  }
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
