#pragma once

// Converting a file the player plays into an MP4 that phones, televisions,
// browsers and editors take: what MP4 can hold is copied as it is, the rest is
// encoded (H.264 and AAC). The result is written under a temporary name beside
// the target and renamed at the end, then opened again to check it; nothing
// half-written ever stays, and nothing that exists is replaced.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace media {

// What is encoded keeps the picture: x264 at this constant rate factor (18 is
// as good as the eye can tell at these sizes) with its default preset, and
// AAC at 96 kbit/s a channel, at most 192 kbit/s.
constexpr int kConvertCrf = 18;
constexpr const char *kConvertPreset = "medium";
constexpr int kConvertAudioBitRatePerChannel = 96000;
constexpr int kConvertAudioBitRateMax = 192000;

struct ConversionResult {
  bool ok = false;
  bool cancelled = false;
  QString error;  // why not, for the user; empty when ok or cancelled
  QString output; // the file written, when ok
  bool videoCopied = false, audioCopied = false; // as opposed to encoded
  bool hasVideo = false, hasAudio = false;
  double durationSec = 0;
};

// Where the result of `source` goes in `folder`: its base name with ".mp4",
// or "name (2).mp4", "name (3).mp4", ... when that exists.
QString Mp4TargetName(const QString &folder, const QString &source);

// Converts one file into `target` (which must not exist); blocks until done,
// failed or cancelled. progress gets the part done, 0..1.
ConversionResult ConvertToMp4(const QString &source, const QString &target,
                              const std::atomic<bool> &cancel,
                              const std::function<void(double)> &progress = {});

// A batch, one file after the other, on a thread of its own at a lower
// priority than playing. The signals arrive on the owner's thread.
class Mp4Converter : public QObject {
  Q_OBJECT
public:
  explicit Mp4Converter(QObject *parent = nullptr);
  ~Mp4Converter() override; // cancels and waits

  // folder empty: each result beside its source. Ignored while running.
  void start(const QStringList &sources, const QString &folder);
  void cancel();
  bool running() const;

signals:
  // secondsLeft: an estimate for the file being converted, negative when
  // there is none yet.
  void progress(int index, int count, const QString &source, double fraction, double secondsLeft);
  void fileFinished(int index, const QString &source, const media::ConversionResult &result);
  // failures: "name: cause" for each file that failed; cancelled: stopped by
  // cancel() before the end.
  void finished(const QStringList &failures, bool cancelled);

private:
  struct Batch;
  std::unique_ptr<Batch> m_batch;
};

} // namespace media
