// The cost of demuxing a whole file: our FLV demuxer against libavformat's
// FLV demuxer, both behind the engine's demuxer seam, from opening to the
// last packet; and a seek into a file whose index is not yet known.

#include "FfmpegLibs.h"
#include "FlvDemuxer.h"
#include "LavfDemuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kLong = std::string(OV_BENCH_FIXTURE_DIR) + "/long_600s.flv";
const std::string kLongNoMeta = std::string(OV_BENCH_FIXTURE_DIR) + "/long_600s_nometa.flv";
const std::string kH264 = std::string(OV_BENCH_FIXTURE_DIR) + "/h264_640x360.flv";

std::unique_ptr<media::Demuxer> openOurs(const std::string &path) {
  AVIOContext *io = nullptr;
  AVDictionary *opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  const AVIOInterruptCB none{nullptr, nullptr};
  const int r = avio_open2(&io, ("file:" + path).c_str(), AVIO_FLAG_READ, &none, &opts);
  av_dict_free(&opts);
  if (r < 0)
    return nullptr;
  int err = 0;
  media::FlvDemuxer::Options o;
  o.localFile = true;
  return media::FlvDemuxer::open(io, o, &err);
}

std::unique_ptr<media::Demuxer> openLavf(const std::string &path) {
  AVDictionary *opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  const AVIOInterruptCB none{nullptr, nullptr};
  int err = 0;
  auto d = media::LavfDemuxer::open(QByteArray::fromStdString("file:" + path), none, &opts, &err);
  av_dict_free(&opts);
  return d;
}

template <class Open> void demuxAll(benchmark::State &state, const std::string &path, Open open) {
  media::ffmpeg::waitUntilLoaded();
  int64_t packets = 0, bytes = 0;
  for (auto _ : state) {
    auto d = open(path);
    if (!d) {
      state.SkipWithError(("cannot open " + path + " (make bench_fixtures)").c_str());
      return;
    }
    AVPacket *pkt = av_packet_alloc();
    while (d->read(pkt) >= 0) {
      ++packets;
      bytes += pkt->size;
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
  }
  state.counters["packets"] =
      benchmark::Counter(double(packets), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(bytes);
}

template <class Open> void seekOnce(benchmark::State &state, const std::string &path, Open open) {
  media::ffmpeg::waitUntilLoaded();
  for (auto _ : state) {
    auto d = open(path);
    if (!d) {
      state.SkipWithError(("cannot open " + path).c_str());
      return;
    }
    d->selectStreams(d->bestStream(AVMEDIA_TYPE_VIDEO), d->bestStream(AVMEDIA_TYPE_AUDIO));
    AVPacket *pkt = av_packet_alloc();
    if (d->seek(450.0) < 0 || d->read(pkt) < 0)
      state.SkipWithError("seek failed");
    av_packet_free(&pkt);
  }
}

void BM_DemuxAll_Ours_600s(benchmark::State &s) {
  demuxAll(s, kLong, openOurs);
}
void BM_DemuxAll_Lavf_600s(benchmark::State &s) {
  demuxAll(s, kLong, openLavf);
}
void BM_DemuxAll_Ours_H264(benchmark::State &s) {
  demuxAll(s, kH264, openOurs);
}
void BM_DemuxAll_Lavf_H264(benchmark::State &s) {
  demuxAll(s, kH264, openLavf);
}
void BM_FirstSeek_Ours_600sNoIndex(benchmark::State &s) {
  seekOnce(s, kLongNoMeta, openOurs);
}
void BM_FirstSeek_Lavf_600sNoIndex(benchmark::State &s) {
  seekOnce(s, kLongNoMeta, openLavf);
}

BENCHMARK(BM_DemuxAll_Ours_600s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemuxAll_Lavf_600s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemuxAll_Ours_H264)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemuxAll_Lavf_H264)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSeek_Ours_600sNoIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSeek_Lavf_600sNoIndex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
