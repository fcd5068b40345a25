#include "FlvIndex.h"

#include "FlvKeyframes.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

namespace media {

namespace {
// An index whose last entry lies this close to the end counts as complete
// (milliseconds): the demuxer's own index from the metadata ends at the last
// key frame, which may be a key frame interval before the end.
constexpr int64_t kIndexEndSlackMs = 15000;
} // namespace

int addKeyframeIndex(const QString &path, AVFormatContext *ic, AVStream *st, int64_t durationMs) {
  if (!ic || !st || !ic->iformat || QByteArray(ic->iformat->name).split(',').indexOf("flv") < 0)
    return 0;
  const int have = avformat_index_get_entries_count(st);
  if (have > 1 && durationMs > 0) {
    const AVIndexEntry *last = avformat_index_get_entry(st, have - 1);
    const int64_t lastMs = av_rescale_q(last->timestamp, st->time_base, AVRational{1, 1000});
    if (lastMs >= durationMs - std::min(kIndexEndSlackMs, durationMs / 2))
      return 0;
  }
  const auto entries = flvlib::ScanKeyframes(QFile::encodeName(path).toStdString());
  int added = 0;
  for (const auto &e : entries) {
    const int64_t ts = av_rescale_q(e.timestampMs, AVRational{1, 1000}, st->time_base);
    if (av_add_index_entry(st, e.position, ts, 0, 0, AVINDEX_KEYFRAME) >= 0)
      ++added;
  }
  return added;
}

} // namespace media
