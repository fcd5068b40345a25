#include "AppLog.h"
#include "AppPaths.h"
#include "CommandLine.h"
#include "FfmpegLibs.h"
#include "MainForm.h"
#include "PathBytes.h"
#include "QuitSignals.h"
#include "SingleInstance.h"
#include "UserDialogs.h"
#include "Version.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>

namespace {
// How long a start waits for a copy that holds the files to take its media:
// that copy may be starting itself on a loaded machine.
constexpr int kWaitForOwnerMs = 30000;
} // namespace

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
  qCDebug(lcApp) << "command-line media:" << desktop::RedactUrl(media);

  // One copy owns the files of a data directory: a start that gets its lock
  // is that copy; any other hands its media over (relative paths are resolved
  // against its own folder there) and ends, or says why it cannot.
  const QString dataDirectory = DataDirectory();
  QString socketProblem;
  const QString socketPath = app::InstanceSocketPath(dataDirectory, &socketProblem);
  app::TInstanceLock lock(dataDirectory);
  const app::TStartOutcome start = app::ClaimOrHandOver(lock, socketPath, media, kWaitForOwnerMs);
  if (start.Role == app::TStartRole::HandedOver) {
    qCDebug(lcApp) << "handed over to the running copy";
    return 0;
  }
  if (start.Role == app::TStartRole::Failed) {
    QString text = start.Problem;
    if (socketPath.isEmpty() && !socketProblem.isEmpty())
      text += QStringLiteral(" No hand-over is possible: %1.").arg(socketProblem);
    std::fprintf(stderr, "orlanview: %s\n", text.toLocal8Bit().constData());
    desktop::Dialogs().ShowMessage(nullptr, desktop::MessageIcon::Error,
                                   desktop::ApplicationTitle(), text);
    return 1;
  }
  // Media handed over before the window exists wait for it.
  TfrmMain *frmMain = nullptr;
  QStringList early;
  app::TInstanceServer server;
  server.OnMedia = [&](const QString &m) {
    if (frmMain)
      frmMain->OpenHandedOverMedia(m);
    else
      early.append(m);
  };
  if (socketPath.isEmpty())
    qCWarning(lcApp).noquote() << "other starts cannot hand over their media:" << socketProblem;
  else
    server.Listen(socketPath);

  // FFmpeg loads beside the building of the window; only the engine's read
  // thread waits for it. Not before the application object: the platform
  // plugin it opens would wait for the whole of FFmpeg behind the loader's
  // lock. After the hand-over, a millisecond or two, so that a second
  // start neither loads FFmpeg nor waits for it to end.
  media::ffmpeg::startLoading();

  frmMain = new TfrmMain(media);
  frmMain->show();
  for (const QString &m : std::as_const(early))
    frmMain->OpenHandedOverMedia(m);
  app::QuitOnTerminationSignals([] { QCoreApplication::quit(); });
  const int rc = app.exec();
  server.OnMedia = nullptr;
  delete frmMain;
  return rc;
}
