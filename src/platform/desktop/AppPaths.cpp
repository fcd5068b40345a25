#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ExecutableDirectory() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(u'/'))
    dir += u'/';
  return dir;
}

namespace {
QString g_dataDirOverride;
}

void SetDataDirectory(const QString &dir) {
  g_dataDirOverride = dir;
}

QString DataDirectory() {
  if (!g_dataDirOverride.isEmpty())
    return g_dataDirOverride;
  static const QString dir = [] {
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(exeDir).isWritable())
      return exeDir;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user);
    return user;
  }();
  return dir;
}

QString DataFilePath(const QString &fileName) {
  return DataDirectory() + u'/' + fileName;
}
