#include "FlvIndex.h"
#include "FlvKeyframes.h"
#include "TestPaths.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Opened {
  AVFormatContext *ic = nullptr;
  AVStream *video = nullptr;
  int64_t durationMs = 0;
  ~Opened() {
    if (ic)
      avformat_close_input(&ic);
  }
};

std::unique_ptr<Opened> openFile(const std::string &name) {
  auto o = std::make_unique<Opened>();
  const std::string path = ov::test::fixture(name);
  if (avformat_open_input(&o->ic, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(o->ic, nullptr) < 0)
    return nullptr;
  const int v = av_find_best_stream(o->ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (v >= 0)
    o->video = o->ic->streams[v];
  o->durationMs = o->ic->duration / 1000;
  return o;
}

std::vector<int64_t> indexTimesMs(AVStream *st) {
  std::vector<int64_t> out;
  for (int i = 0; i < avformat_index_get_entries_count(st); ++i)
    out.push_back(av_rescale_q(avformat_index_get_entry(st, i)->timestamp, st->time_base,
                               AVRational{1, 1000}));
  return out;
}

TEST(MediaFlvIndex, FileWithoutIndexGetsEveryKeyframeFromTheTags) {
  auto o = openFile("h263_10s.flv");
  ASSERT_TRUE(o && o->video);
  const auto scanned = flvlib::ScanKeyframes(ov::test::fixture("h263_10s.flv"));
  const int added = media::addKeyframeIndex(o->ic, o->video, o->durationMs, scanned);
  EXPECT_GE(added, 10);
  const auto times = indexTimesMs(o->video);
  // Every key frame the demuxer finds reading the whole file is a seek point.
  auto all = openFile("h263_10s.flv");
  ASSERT_TRUE(all && all->video);
  std::vector<int64_t> keyframes;
  AVPacket *pkt = av_packet_alloc();
  while (av_read_frame(all->ic, pkt) >= 0) {
    if (pkt->stream_index == all->video->index && (pkt->flags & AV_PKT_FLAG_KEY))
      keyframes.push_back(pkt->pts);
    av_packet_unref(pkt);
  }
  ASSERT_EQ(keyframes.size(), 10u);
  for (int64_t t : keyframes)
    EXPECT_NE(std::find(times.begin(), times.end(), t), times.end()) << "no seek point at " << t;
  // The positions are where the tags start: a seek there must read that key frame.
  ASSERT_GE(av_seek_frame(o->ic, o->video->index, 5500, AVSEEK_FLAG_BACKWARD), 0);
  int64_t firstVideoPts = -1;
  while (firstVideoPts < 0 && av_read_frame(o->ic, pkt) >= 0) {
    if (pkt->stream_index == o->video->index) {
      firstVideoPts = pkt->pts;
      EXPECT_TRUE(pkt->flags & AV_PKT_FLAG_KEY);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  EXPECT_EQ(firstVideoPts, keyframes[5]);
}

TEST(MediaFlvIndex, FileWithItsOwnIndexIsLeftAlone) {
  auto o = openFile("keyframes.flv");
  ASSERT_TRUE(o && o->video);
  const auto before = indexTimesMs(o->video);
  EXPECT_EQ(media::addKeyframeIndex(o->ic, o->video, o->durationMs,
                                    flvlib::ScanKeyframes(ov::test::fixture("keyframes.flv"))),
            0);
  EXPECT_EQ(indexTimesMs(o->video), before);
}

TEST(MediaFlvIndex, SeekPointIsTheLastKeyframeAtOrBeforeTheTarget) {
  const std::vector<flvlib::KeyframeEntry> k = {{25, 100}, {1025, 2000}, {2025, 4000}};
  struct Row {
    int64_t target;
    int64_t position;
  } rows[] = {{0, 100},     {25, 100},    {1024, 100},   {1025, 2000},
              {2024, 2000}, {2025, 4000}, {99999, 4000}, {-5, 100}};
  for (const Row &r : rows) {
    const auto *p = media::seekPointFor(k, r.target);
    ASSERT_NE(p, nullptr) << r.target;
    EXPECT_EQ(p->position, r.position) << "target " << r.target;
  }
  EXPECT_EQ(media::seekPointFor({}, 1000), nullptr);
}

} // namespace
