#pragma once

// Reading whole files through the engine's demuxers, and through
// libavformat's FLV demuxer for comparison, for the demuxer tests.

#include "Demuxer.h"
#include "FfmpegLibs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mediatest {

struct Packet {
  int stream = -1;
  int64_t pts = 0, dts = 0;
  bool key = false;
  std::vector<uint8_t> data;
  std::vector<uint8_t> newExtradata; // side data, when the packet carries one
};

// Through openDemuxer, as the engine opens a local file.
inline std::unique_ptr<media::Demuxer> openLocal(const std::string &path, int *err) {
  media::ffmpeg::waitUntilLoaded();
  AVDictionary *opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  const AVIOInterruptCB none{nullptr, nullptr};
  auto d =
      media::openDemuxer(QByteArray("file:") + QByteArray::fromStdString(path), none, &opts, err);
  av_dict_free(&opts);
  return d;
}

inline Packet toPacket(const AVPacket *pkt) {
  Packet p;
  p.stream = pkt->stream_index;
  p.pts = pkt->pts;
  p.dts = pkt->dts;
  p.key = pkt->flags & AV_PKT_FLAG_KEY;
  p.data.assign(pkt->data, pkt->data + pkt->size);
  size_t size = 0;
  if (const uint8_t *side = av_packet_get_side_data(pkt, AV_PKT_DATA_NEW_EXTRADATA, &size))
    p.newExtradata.assign(side, side + size);
  return p;
}

// Every packet up to the end (or the first error, whose code goes to *end).
inline std::vector<Packet> readAll(media::Demuxer &d, int *end = nullptr, size_t max = 100000) {
  std::vector<Packet> out;
  AVPacket *pkt = av_packet_alloc();
  int r = 0;
  while (out.size() < max && (r = d.read(pkt)) >= 0) {
    out.push_back(toPacket(pkt));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  if (end)
    *end = r;
  return out;
}

// libavformat's own FLV demuxer over the same file, without probing the
// streams further (what it hands the decoders from the tags alone).
struct LavfFlv {
  AVFormatContext *ic = nullptr;
  std::vector<Packet> packets;
  ~LavfFlv() {
    if (ic)
      avformat_close_input(&ic);
  }
  bool open(const std::string &path) {
    media::ffmpeg::waitUntilLoaded();
    if (avformat_open_input(&ic, path.c_str(), av_find_input_format("flv"), nullptr) < 0)
      return false;
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
      packets.push_back(toPacket(pkt));
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return true;
  }
};

// What decoding every packet of a demuxer's streams gives.
struct Decoded {
  int pictures = 0;
  int pictureErrors = 0;
  int width = 0, height = 0;
  int64_t samples = 0;
  int sampleRate = 0;
  int channels = 0;
  int soundErrors = 0;
  double soundSec() const { return sampleRate ? double(samples) / sampleRate : 0.0; }
};

inline Decoded decodeAll(media::Demuxer &d) {
  Decoded out;
  const auto &streams = d.streams();
  std::vector<AVCodecContext *> ctx(streams.size(), nullptr);
  for (size_t i = 0; i < streams.size(); ++i) {
    const AVCodec *codec = avcodec_find_decoder(streams[i].par->codec_id);
    if (!codec)
      continue;
    ctx[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx[i], streams[i].par);
    ctx[i]->pkt_timebase = streams[i].timeBase;
    if (avcodec_open2(ctx[i], codec, nullptr) < 0)
      avcodec_free_context(&ctx[i]);
  }
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  auto drain = [&](size_t i) {
    while (avcodec_receive_frame(ctx[i], frame) >= 0) {
      if (streams[i].type == AVMEDIA_TYPE_VIDEO) {
        ++out.pictures;
        out.width = frame->width;
        out.height = frame->height;
      } else {
        out.samples += frame->nb_samples;
        out.sampleRate = frame->sample_rate;
        out.channels = frame->ch_layout.nb_channels;
      }
      av_frame_unref(frame);
    }
  };
  while (d.read(pkt) >= 0) {
    const auto i = size_t(pkt->stream_index);
    if (i < ctx.size() && ctx[i]) {
      if (avcodec_send_packet(ctx[i], pkt) < 0)
        ++(streams[i].type == AVMEDIA_TYPE_VIDEO ? out.pictureErrors : out.soundErrors);
      drain(i);
    }
    av_packet_unref(pkt);
  }
  for (size_t i = 0; i < ctx.size(); ++i) {
    if (!ctx[i])
      continue;
    avcodec_send_packet(ctx[i], nullptr);
    drain(i);
    avcodec_free_context(&ctx[i]);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  return out;
}

inline int streamOf(const media::Demuxer &d, AVMediaType type) {
  for (size_t i = 0; i < d.streams().size(); ++i)
    if (d.streams()[i].type == type)
      return int(i);
  return -1;
}

} // namespace mediatest
