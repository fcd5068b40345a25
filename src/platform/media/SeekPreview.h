#pragma once

// Small pictures of the key frame a seek would land on, for the seek bar's
// hover: decoded on a thread of its own, at a lower priority, with a decoder
// of its own, so that asking never delays playing. Only the newest question is
// answered; the answers are kept in a small cache.

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace media {

class SeekPreview : public QObject {
  Q_OBJECT
public:
  // Width of a picture; its height follows the video's shape.
  static constexpr int kWidth = 160;
  // Pictures kept: a sweep over the bar of a long file comes back to them.
  static constexpr size_t kCacheSize = 64;

  explicit SeekPreview(QObject *parent = nullptr);
  ~SeekPreview() override;

  // The local file to show pictures of; empty turns the previews off. The
  // caller never gives a stream here: a picture of it would cost a download.
  void setSource(const QString &localPath);
  QString source() const;
  // Asks for the picture of the key frame at or before positionMs, which is
  // where a seek there lands; answered by ready() unless a newer question
  // comes first.
  void request(int64_t positionMs);

signals:
  // keyframeMs: the time of the key frame shown. A null picture when that
  // frame could not be decoded.
  void ready(int64_t requestedMs, int64_t keyframeMs, const QImage &picture);

private:
  struct Worker;
  std::unique_ptr<Worker> m_worker;
  QString m_source;
};

} // namespace media
