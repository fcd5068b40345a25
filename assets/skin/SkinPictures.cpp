#include "SkinPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSkin, "ov.skin")

namespace ov::skin {

QString TwinPath(const QString &path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (dot <= slash)
    return path + QStringLiteral("@2x");
  return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

namespace {

// The format is named by the file's suffix, never guessed: guessing asks
// every image plug-in Qt has whether it reads the file, and loading those
// libraries at start-up waits behind the loader's lock while FFmpeg loads,
// which put off the first picture.
QPixmap readPicture(const QString &path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap Picture(const QString &path, qreal devicePixelRatio) {
  if (devicePixelRatio > 1.0) {
    const QString twin = TwinPath(path);
    if (QFile::exists(twin)) {
      QPixmap pixmap = readPicture(twin);
      if (!pixmap.isNull()) {
        // QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING is set; state it either way.
        pixmap.setDevicePixelRatio(2.0);
        return pixmap;
      }
      qCWarning(lcSkin) << "unreadable skin picture" << twin;
    }
  }
  QPixmap pixmap = readPicture(path);
  if (pixmap.isNull())
    qCWarning(lcSkin) << "missing skin picture" << path;
  else
    pixmap.setDevicePixelRatio(1.0);
  return pixmap;
}

QPixmap Picture(const QString &path) {
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  return Picture(path, ratio);
}

} // namespace ov::skin
