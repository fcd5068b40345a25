// flvplay: a window holding just the player control, playing one FLV file or
// http:// stream with sound. For people trying the control, and for the
// benchmarks that time it against other players.
//
//   flvplay [--size WxH] [--fullscreen] [--no-audio] [--quit-at-end]
//           [--screenshot FILE.png] FILE
//
// --size is the picture area (the bar adds its 37 rows below it); full screen
// puts the bar over the picture and hides it after a while, as the host does.
// With --quit-at-end or --screenshot, media that cannot be played ends the
// program with status 1 (and the reason on stderr), so scripts need no timeout.

#include "ShockwaveFlash.h"
#include "UiConstants.h"

#include <AppPaths.h>
#include <FfmpegLibs.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

QString escapeTarget(QString t) {
  t.replace(QLatin1String("%"), QLatin1String("%25"));
  t.replace(QLatin1String("+"), QLatin1String("%2B"));
  t.replace(QLatin1String(" "), QLatin1String("+"));
  t.replace(QLatin1String("&"), QLatin1String("%26"));
  return t;
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  media::ffmpeg::startLoading(); // beside the window's building, as the program does
  QApplication::setApplicationName(QStringLiteral("flvplay"));
  QCommandLineParser cl;
  cl.setApplicationDescription(QStringLiteral("Plays one FLV file or http:// stream."));
  cl.addHelpOption();
  QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("Picture area, WxH."),
                             QStringLiteral("WxH"), QStringLiteral("640x360"));
  QCommandLineOption fullOpt(QStringLiteral("fullscreen"), QStringLiteral("Full screen."));
  QCommandLineOption silentOpt(QStringLiteral("no-audio"), QStringLiteral("No sound device."));
  QCommandLineOption quitOpt(QStringLiteral("quit-at-end"), QStringLiteral("Quit at the end."));
  QCommandLineOption statsOpt(QStringLiteral("stats"),
                              QStringLiteral("Print the pictures shown and their size at exit."));
  QCommandLineOption shotOpt(QStringLiteral("screenshot"),
                             QStringLiteral("Save the first picture with the bar, then quit."),
                             QStringLiteral("FILE"));
  QCommandLineOption positionsOpt(
      QStringLiteral("positions"),
      QStringLiteral("Print the wall clock (s), the position and how far was read (ms) each "
                     "second, to see how far a live stream lags."));
  cl.addOptions({sizeOpt, fullOpt, silentOpt, quitOpt, statsOpt, shotOpt, positionsOpt});
  cl.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Media to play."));
  cl.process(app);
  if (cl.positionalArguments().size() != 1)
    cl.showHelp(2);

  QString target = cl.positionalArguments().first();
  if (!IsStreamUrl(target))
    target = QFileInfo(target).absoluteFilePath();
  const QStringList wh = cl.value(sizeOpt).split(QLatin1Char('x'));
  const QSize area(wh.value(0).toInt(), wh.value(1).toInt());

  QWidget window;
  window.setWindowTitle(QFileInfo(target).fileName() + QStringLiteral(" - flvplay"));
  auto *layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *flash = new TShockwaveFlash(&window);
  layout->addWidget(flash);
  flash->setAudioOutputEnabled(!cl.isSet(silentOpt) && !cl.isSet(shotOpt));
  const bool quitAtEnd = cl.isSet(quitOpt);
  QObject::connect(flash, &TShockwaveFlash::OnFSCommand, [&](const QString &, const QString &a) {
    if (quitAtEnd && a == QLatin1String("onPlayEnd"))
      app.quit();
  });
  const QString shot = cl.value(shotOpt);
  if (quitAtEnd || !shot.isEmpty())
    QObject::connect(&flash->engine(), &media::MediaPlayer::failed, flash,
                     [&](const QString &message) {
                       std::fprintf(stderr, "flvplay: cannot play %s: %s\n", qPrintable(target),
                                    qPrintable(message));
                       app.exit(1);
                     });
  int frames = 0;
  QSize frameSize;
  if (cl.isSet(statsOpt))
    QObject::connect(&flash->engine(), &media::MediaPlayer::frameChanged, flash, [&, flash] {
      ++frames;
      frameSize = flash->engine().frameSize();
    });
  QTimer positions;
  if (cl.isSet(positionsOpt)) {
    QObject::connect(&flash->engine(), &media::MediaPlayer::frameChanged, flash, [&] {
      static bool first = true;
      if (first)
        std::printf("first-picture %.3f\n", QDateTime::currentMSecsSinceEpoch() / 1000.0);
      first = false;
    });
    QObject::connect(&flash->engine(), &media::MediaPlayer::reconnecting, flash,
                     [](int attempt) { std::printf("reconnecting %d\n", attempt); });
    QObject::connect(&positions, &QTimer::timeout, flash, [flash] {
      std::printf("%.3f %lld %lld\n", QDateTime::currentMSecsSinceEpoch() / 1000.0,
                  static_cast<long long>(flash->engine().positionMs()),
                  static_cast<long long>(flash->engine().bufferedMs()));
      std::fflush(stdout);
    });
    positions.start(1000);
  }
  if (!shot.isEmpty()) {
    // Wait for the first picture, and a moment more for the bar to settle.
    QObject::connect(&flash->engine(), &media::MediaPlayer::frameChanged, flash, [&, flash] {
      QTimer::singleShot(300, flash, [&, flash] {
        const bool ok = flash->renderImage().save(shot);
        app.exit(ok ? 0 : 1);
      });
    });
  }

  window.resize(area.width() > 0 ? area.width() : 640,
                (area.height() > 0 ? area.height() : 360) + flash::kBarHeight);
  if (cl.isSet(fullOpt)) {
    // Cover the screen ourselves as well: without a window manager (a bare X
    // server) the full-screen request alone changes nothing.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(window.screen()->geometry());
    window.showFullScreen();
  } else
    window.show();

  flash->setFlashVars(
      QStringLiteral("playerOpts=targetClip*%1*s||pauseAtFirstFrame*false*b||fscEvent*true*b||"
                     "autoLoad*true*b||panelColor*%2,%3,%4*c||keepAspect*true*b||"
                     "bufferTime*10.00*f||autoRewind*false*b||minWidth*240*i||")
          .arg(escapeTarget(target), QString::number(ui::kPanelFace.red),
               QString::number(ui::kPanelFace.green), QString::number(ui::kPanelFace.blue)));
  try {
    flash->setMovie(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ControlBar.swf")));
    flash->Play();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "flvplay: %s\n", e.what());
    return 1;
  }
  if (cl.isSet(fullOpt)) {
    for (const char *item : {"hideDelay*8000*i", "playerAutoHide*true*b", "autoHideMouse*true*b",
                             "playerOverMovie*true*b"}) {
      flash->SetVariable(QStringLiteral("varValue"), QString::fromLatin1(item));
      flash->TCallLabel(QStringLiteral("Controler"), QStringLiteral("setparam"));
    }
  }
  flash->setFocus();
  // Read before the window goes: closing it closes the engine's session.
  int64_t decoded = 0;
  int64_t dropped = 0;
  int64_t painted = 0;
  QObject::connect(&app, &QCoreApplication::aboutToQuit, flash, [&, flash] {
    decoded = flash->engine().decodedPictures();
    dropped = flash->engine().droppedFrames();
    painted = flash->engine().paintedPictures();
  });
  const int rc = app.exec();
  // Pictures: those the window was told of; one it had no time to paint
  // before the next is counted by the engine as shown, not as dropped, and
  // is missing from the pictures painted.
  if (cl.isSet(statsOpt))
    std::fprintf(stderr,
                 "flvplay: %d pictures, last %dx%d, decoded %lld, dropped %lld, painted %lld\n",
                 frames, frameSize.width(), frameSize.height(), static_cast<long long>(decoded),
                 static_cast<long long>(dropped), static_cast<long long>(painted));
  return rc;
}
