#include "SkinPictures.h"

#include <QFile>
#include <QGuiApplication>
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

QPixmap Picture(const QString &path, qreal devicePixelRatio) {
  if (devicePixelRatio > 1.0) {
    const QString twin = TwinPath(path);
    if (QFile::exists(twin)) {
      QPixmap pixmap(twin);
      if (!pixmap.isNull()) {
        // QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING is set; state it either way.
        pixmap.setDevicePixelRatio(2.0);
        return pixmap;
      }
      qCWarning(lcSkin) << "unreadable skin picture" << twin;
    }
  }
  QPixmap pixmap(path);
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
