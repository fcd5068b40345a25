#include "FlvIndex.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace media {

namespace {
// An index whose last entry lies this close to the end counts as complete
// (milliseconds): it ends at the last key frame, which may be a key frame
// interval before the end.
constexpr int64_t kIndexEndSlackMs = 15000;
} // namespace

int addKeyframeIndex(AVFormatContext *ic, AVStream *st, int64_t durationMs,
                     const std::vector<flvlib::KeyframeEntry> &keyframes) {
  if (!ic || !st || !ic->iformat || QByteArray(ic->iformat->name).split(',').indexOf("flv") < 0)
    return 0;
  const int have = avformat_index_get_entries_count(st);
  if (have > 1 && durationMs > 0) {
    const AVIndexEntry *last = avformat_index_get_entry(st, have - 1);
    const int64_t lastMs = av_rescale_q(last->timestamp, st->time_base, AVRational{1, 1000});
    if (lastMs >= durationMs - std::min(kIndexEndSlackMs, durationMs / 2))
      return 0;
  }
  int added = 0;
  for (const auto &e : keyframes) {
    const int64_t ts = av_rescale_q(e.timestampMs, AVRational{1, 1000}, st->time_base);
    if (av_add_index_entry(st, e.position, ts, 0, 0, AVINDEX_KEYFRAME) >= 0)
      ++added;
  }
  return added;
}

const flvlib::KeyframeEntry *seekPointFor(const std::vector<flvlib::KeyframeEntry> &keyframes,
                                          int64_t targetMs) {
  if (keyframes.empty())
    return nullptr;
  auto after =
      std::upper_bound(keyframes.begin(), keyframes.end(), targetMs,
                       [](int64_t t, const flvlib::KeyframeEntry &e) { return t < e.timestampMs; });
  return after == keyframes.begin() ? &keyframes.front() : &*(after - 1);
}

} // namespace media
