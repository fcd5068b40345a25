#include "AppLog.h"
#include "AppPaths.h"
#include "CommandLine.h"
#include "FfmpegLibs.h"
#include "MainForm.h"
#include "PathBytes.h"
#include "QuitSignals.h"
#include "SingleInstance.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
  // Answered before Qt starts, so it works without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("orlanview %s\n", desktop::VersionCString());
    return 0;
  }
  // The parameters as the program received them, before Qt takes its own
  // options out, and with their bytes kept.
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments.append(desktop::PathFromBytes(QByteArray(argv[i])));
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("orlanview"));
  app.setOrganizationName(QStringLiteral("orlanview"));
  QString media = CommandLineMediaPath(arguments);
  qCDebug(lcApp) << "command-line media:" << media;

  // A second start hands its media to the copy that owns the list files.
  const QString instance = app::InstanceName(DataDirectory());
  const QString handed =
      media.isEmpty() || IsStreamUrl(media) ? media : QDir::current().absoluteFilePath(media);
  if (app::HandToRunningCopy(instance, handed)) {
    qCDebug(lcApp) << "handed over to the running copy";
    return 0;
  }
  app::TInstanceServer server;
  server.Listen(instance);

  // FFmpeg loads beside the building of the window; only the engine's read
  // thread waits for it. Not before the application object: the platform
  // plugin it opens would wait for the whole of FFmpeg behind the loader's
  // lock. After the hand-over, a millisecond or two, so that a second
  // start neither loads FFmpeg nor waits for it to end.
  media::ffmpeg::startLoading();

  auto *frmMain = new TfrmMain(media);
  server.OnMedia = [frmMain](const QString &m) { frmMain->OpenHandedOverMedia(m); };
  frmMain->show();
  app::QuitOnTerminationSignals([] { QCoreApplication::quit(); });
  const int rc = app.exec();
  server.OnMedia = nullptr;
  delete frmMain;
  return rc;
}
