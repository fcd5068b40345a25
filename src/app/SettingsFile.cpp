#include "SettingsFile.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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
  // The file is 7 bytes; of a larger one only the start is read, as far as
  // it matters.
  const desktop::TReadResult r = desktop::ReadRegularFile(path, 64, desktop::TOverLimit::Prefix);
  if (r.Status == desktop::TReadResult::TStatus::Missing)
    return std::nullopt;
  if (!r.Ok())
    throw std::runtime_error(
        QStringLiteral("Cannot read \"%1\": %2").arg(path, r.Cause).toStdString());
  return DecodeSettings(r.Data);
}

void WriteSettingsFile(const QString &path, const QByteArray &bytes) {
  if (const desktop::TReplaceResult r = desktop::ReplaceFileAtomically(path, bytes); !r)
    throw std::runtime_error(r.Message(path).toStdString());
}
