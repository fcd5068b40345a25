// Writes an Enhanced FLV file (FourCC codec ids) from the packets of a file
// Debian's ffmpeg made (MP4), since no FLV writer here knows the enhanced
// tags. Test fixtures only.
//
//   make_enhanced_flv [--video enhanced|codec12|multitrack] [--audio enhanced|legacy|multitrack]
//                     [--no-metadata] IN OUT
//
// enhanced: FourCC headers, SequenceStart with the record the MP4 holds,
//   CodedFrames with a composition time where there is one, CodedFramesX
//   where it is zero, a Metadata packet after the start and a SequenceEnd.
// codec12 (video): HEVC in the packets of AVC under codec id 12.
// legacy (audio): AAC under sound format 10.
// multitrack: video as two tracks (ManyTracks), the first the real one, the
//   second bytes no decoder takes; audio as one track in OneTrack framing.

#include "FlvWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace ov::test;

namespace {

uint32_t fourCcOf(AVCodecID id) {
  auto cc = [](const char *s) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
  };
  switch (id) {
  case AV_CODEC_ID_HEVC:
    return cc("hvc1");
  case AV_CODEC_ID_AV1:
    return cc("av01");
  case AV_CODEC_ID_VP9:
    return cc("vp09");
  case AV_CODEC_ID_H264:
    return cc("avc1");
  case AV_CODEC_ID_OPUS:
    return cc("Opus");
  case AV_CODEC_ID_FLAC:
    return cc("fLaC");
  case AV_CODEC_ID_AC3:
    return cc("ac-3");
  case AV_CODEC_ID_EAC3:
    return cc("ec-3");
  case AV_CODEC_ID_AAC:
    return cc("mp4a");
  case AV_CODEC_ID_MP3:
    return cc(".mp3");
  default:
    return 0;
  }
}

Bytes si24(int32_t v) {
  return be::u24(uint32_t(v) & 0xFFFFFF);
}

int fail(const char *what) {
  std::fprintf(stderr, "make_enhanced_flv: %s\n", what);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  std::string videoMode = "enhanced", audioMode = "enhanced";
  bool metadata = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--video" && i + 1 < argc)
      videoMode = argv[++i];
    else if (a == "--audio" && i + 1 < argc)
      audioMode = argv[++i];
    else if (a == "--no-metadata")
      metadata = false;
    else
      files.push_back(a);
  }
  if (files.size() != 2)
    return fail("usage: make_enhanced_flv [--video M] [--audio M] [--no-metadata] IN OUT");

  AVFormatContext *ic = nullptr;
  if (avformat_open_input(&ic, files[0].c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(ic, nullptr) < 0)
    return fail("cannot read the input");
  const int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodecParameters *vp = vi >= 0 ? ic->streams[vi]->codecpar : nullptr;
  const AVCodecParameters *ap = ai >= 0 ? ic->streams[ai]->codecpar : nullptr;
  const uint32_t vcc = vp ? fourCcOf(vp->codec_id) : 0;
  const uint32_t acc = ap ? fourCcOf(ap->codec_id) : 0;
  if ((vp && !vcc) || (ap && !acc))
    return fail("a codec Enhanced FLV does not carry");
  if (videoMode == "codec12" && (!vp || vp->codec_id != AV_CODEC_ID_HEVC))
    return fail("codec12 needs HEVC");
  if (audioMode == "legacy" && ap && ap->codec_id != AV_CODEC_ID_AAC)
    return fail("legacy sound needs AAC");

  FlvWriter w;
  w.header(1, uint8_t((vp ? 0x01 : 0) | (ap ? 0x04 : 0)));
  if (metadata) {
    std::vector<amf0::Property> props;
    props.push_back({"duration", amf0::number(double(ic->duration) / AV_TIME_BASE)});
    if (vp) {
      props.push_back({"width", amf0::number(vp->width)});
      props.push_back({"height", amf0::number(vp->height)});
      props.push_back({"videocodecid", amf0::number(videoMode == "codec12" ? 12.0 : double(vcc))});
    }
    if (ap)
      props.push_back({"audiocodecid", amf0::number(audioMode == "legacy" ? 10.0 : double(acc))});
    w.script(amf0::onMetaData(props));
  }
  const Bytes vcc4 = be::u32(vcc), acc4 = be::u32(acc);
  auto extradata = [](const AVCodecParameters *p) {
    return Bytes(p->extradata, p->extradata + p->extradata_size);
  };
  // A track that holds bytes no decoder takes, to be ignored.
  const Bytes junk(24, 0xEE);

  if (vp) {
    const Bytes rec = extradata(vp);
    if (videoMode == "codec12") {
      w.video(0, 0x1C, Bytes{0x00, 0, 0, 0} + rec);
    } else if (videoMode == "multitrack") {
      const Bytes t0 = rec, t1 = junk;
      w.video(0, 0x80 | 0x10 | 6,
              Bytes{0x10 | 0} + vcc4 + Bytes{0} + be::u24(uint32_t(t0.size())) + t0 + Bytes{1} +
                  be::u24(uint32_t(t1.size())) + t1);
    } else {
      w.video(0, 0x80 | 0x10 | 0, vcc4 + rec);
      // Colour information, as encoders send it: to be read or skipped.
      w.video(0, 0x80 | 0x10 | 4,
              vcc4 + amf0::string("colorInfo") +
                  amf0::object({{"colorConfig", amf0::object({{"bitDepth", amf0::number(8)}})}}));
    }
  }
  if (ap) {
    const Bytes rec = extradata(ap);
    if (audioMode == "legacy") {
      w.audio(0, 0xAF, Bytes{0x00} + rec);
    } else if (!rec.empty()) {
      if (audioMode == "multitrack")
        w.audio(0, 0x90 | 5, Bytes{0x00} + acc4 + Bytes{0} + rec);
      else
        w.audio(0, 0x90 | 0, acc4 + rec);
    }
  }

  // All packets first: time stamps start at zero in FLV, so the decoding
  // delay of reordered pictures (negative times in MP4) shifts them all.
  std::vector<AVPacket *> packets;
  int64_t shift = 0;
  for (;;) {
    AVPacket *p = av_packet_alloc();
    if (!p || av_read_frame(ic, p) < 0) {
      av_packet_free(&p);
      break;
    }
    const AVStream *st = ic->streams[p->stream_index];
    const int64_t dts = av_rescale_q(p->dts != AV_NOPTS_VALUE ? p->dts : p->pts, st->time_base,
                                     AVRational{1, 1000});
    shift = std::max(shift, -dts);
    packets.push_back(p);
  }
  int64_t lastMs = 0;
  for (AVPacket *pkt : packets) {
    const AVRational ms{1, 1000};
    const AVStream *st = ic->streams[pkt->stream_index];
    const int64_t dts =
        av_rescale_q(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts, st->time_base, ms) + shift;
    const int64_t pts =
        pkt->pts != AV_NOPTS_VALUE ? av_rescale_q(pkt->pts, st->time_base, ms) + shift : dts;
    const uint32_t ts = uint32_t(std::max<int64_t>(dts, 0));
    lastMs = std::max<int64_t>(lastMs, ts);
    const Bytes data(pkt->data, pkt->data + pkt->size);
    if (pkt->stream_index == vi) {
      const bool key = pkt->flags & AV_PKT_FLAG_KEY;
      const uint8_t frame = key ? 0x10 : 0x20;
      const int32_t cts = int32_t(pts - std::max<int64_t>(dts, 0));
      if (videoMode == "codec12") {
        w.video(ts, uint8_t(frame | 12), Bytes{0x01} + si24(cts) + data);
      } else if (videoMode == "multitrack") {
        const bool withCts = vcc == fourCcOf(AV_CODEC_ID_HEVC) || vcc == fourCcOf(AV_CODEC_ID_H264);
        const Bytes t0 = withCts ? si24(cts) + data : data;
        const Bytes t1 = withCts ? si24(0) + junk : junk;
        w.video(ts, uint8_t(0x80 | frame | 6),
                Bytes{0x10 | 1} + vcc4 + Bytes{0} + be::u24(uint32_t(t0.size())) + t0 + Bytes{1} +
                    be::u24(uint32_t(t1.size())) + t1);
      } else if ((vcc == fourCcOf(AV_CODEC_ID_HEVC) || vcc == fourCcOf(AV_CODEC_ID_H264)) &&
                 cts != 0) {
        w.video(ts, uint8_t(0x80 | frame | 1), vcc4 + si24(cts) + data);
      } else {
        w.video(ts, uint8_t(0x80 | frame | 3), vcc4 + data);
      }
    } else if (pkt->stream_index == ai) {
      if (audioMode == "legacy")
        w.audio(ts, 0xAF, Bytes{0x01} + data);
      else if (audioMode == "multitrack")
        w.audio(ts, 0x90 | 5, Bytes{0x01} + acc4 + Bytes{0} + data);
      else
        w.audio(ts, 0x90 | 1, acc4 + data);
    }
    av_packet_free(&pkt);
  }
  if (vp) {
    if (videoMode == "codec12")
      w.video(uint32_t(lastMs), 0x1C, Bytes{0x02, 0, 0, 0});
    else if (videoMode != "multitrack")
      w.video(uint32_t(lastMs), 0x80 | 0x10 | 2, vcc4);
  }
  avformat_close_input(&ic);
  const std::string tmp = files[1] + ".tmp";
  if (!w.save(tmp) || std::rename(tmp.c_str(), files[1].c_str()) != 0)
    return fail("cannot write the output");
  return 0;
}
