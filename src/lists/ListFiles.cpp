#include "ListFiles.h"

#include "AppPaths.h"

#include <QDir>

Q_LOGGING_CATEGORY(lcLists, "ov.lists")

namespace lists {

QString HistoryFilePath() {
  return DataFilePath(QString::fromLatin1(kHistoryFileName));
}

QString FavoritesFilePath() {
  return DataFilePath(QString::fromLatin1(kFavoritesFileName));
}

QString PlayListFilePath() {
  return DataFilePath(QString::fromLatin1(kPlayListFileName));
}

QString DisplayPath(const QString &FileName) {
  QString out = QDir::toNativeSeparators(FileName);
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
      ++i;
    else if (out[i].isSurrogate())
      out[i] = QChar(0xFFFD);
  }
  return out;
}

QString ListFileErrorText(const QString &FileName, const QString &Cause) {
  return QStringLiteral("List file \"%1\": %2").arg(DisplayPath(FileName), Cause);
}

} // namespace lists
