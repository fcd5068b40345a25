#include "SettingsFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <cerrno>
#include <unistd.h>

TSettingsData DecodeSettings(const QByteArray &bytes) {
  TSettingsData d;
  qsizetype pos = 0;
  const auto readInto = [&](void *dst, qsizetype size) {
    const qsizetype n = std::min(size, bytes.size() - pos);
    if (n > 0) {
      std::memcpy(dst, bytes.constData() + pos, static_cast<size_t>(n));
      pos += n;
    }
  };
  uint8_t widthBytes[4] = {0, 0, 0, 0};
  readInto(widthBytes, 4);
  d.PlayListWidth =
      static_cast<int32_t>(uint32_t(widthBytes[0]) | uint32_t(widthBytes[1]) << 8 |
                           uint32_t(widthBytes[2]) << 16 | uint32_t(widthBytes[3]) << 24);
  uint8_t sw = 0;
  readInto(&sw, 1);
  d.ShowPlayList = sw;
  readInto(&sw, 1);
  d.AutoReplay = sw;
  readInto(&sw, 1);
  d.AlwaysOnTop = sw;
  return d;
}

QByteArray EncodeSettings(int32_t playListWidth, bool showPlayList, bool autoReplay,
                          bool alwaysOnTop) {
  const auto w = static_cast<uint32_t>(playListWidth);
  const char bytes[7] = {char(w & 0xFF),         char((w >> 8) & 0xFF), char((w >> 16) & 0xFF),
                         char((w >> 24) & 0xFF), char(showPlayList),    char(autoReplay),
                         char(alwaysOnTop)};
  return QByteArray(bytes, 7);
}

std::optional<TSettingsData> ReadSettingsFile(const QString &path) {
  QFile f(path);
  if (!f.exists())
    return std::nullopt;
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()).toStdString());
  // The file is 7 bytes; a larger one is read only as far as it matters.
  return DecodeSettings(f.read(64));
}

void WriteSettingsFile(const QString &path, const QByteArray &bytes) {
  const auto fail = [&](const QString &cause) {
    throw std::runtime_error(
        QStringLiteral("Cannot write \"%1\": %2").arg(path, cause).toStdString());
  };
  QSaveFile f(path);
  // Unbuffered, so a write the disk refuses fails here and not silently in
  // commit's flush; the old file stays until the new one is whole on disk.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    fail(f.errorString());
  if (f.write(bytes) != bytes.size()) {
    const QString cause = f.errorString();
    f.cancelWriting();
    fail(cause);
  }
  if (::fsync(f.handle()) != 0) {
    const QString cause = QString::fromLocal8Bit(std::strerror(errno));
    f.cancelWriting();
    fail(cause);
  }
  if (!f.commit())
    fail(f.errorString());
}
