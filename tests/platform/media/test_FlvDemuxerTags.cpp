// The FLV demuxer on tags written byte by byte: every packet type of the
// enhanced format, multitrack, time stamps that jump, garbage and cut files,
// and the VP6 and legacy sound tags no encoder here makes, compared with
// libavformat's FLV demuxer.

#include "DemuxHelpers.h"
#include "FlvDemuxer.h"
#include "FlvWriter.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace {

using namespace ov::test;
using mediatest::Packet;
using mediatest::readAll;
using mediatest::streamOf;

Bytes fourCc(const char *s) {
  return Bytes(s, s + 4);
}
Bytes si24(int32_t v) {
  return be::u24(uint32_t(v) & 0xFFFFFF);
}
Bytes text(const char *s) {
  return Bytes(s, s + std::strlen(s));
}

// The fixed part of an HEVCDecoderConfigurationRecord with no arrays.
Bytes hevcRecord() {
  Bytes r(23, 0);
  r[0] = 1;
  r[21] = 0x03; // four-byte NAL lengths
  return r;
}
// An Opus identification header: stereo, 312 samples of pre-skip, 48 kHz.
Bytes opusHead() {
  return text("OpusHead") + Bytes{1, 2, 0x38, 0x01, 0x80, 0xBB, 0, 0, 0, 0, 0};
}
// STREAMINFO: 4096-sample blocks, 44.1 kHz, stereo, 16 bits.
Bytes flacStreamInfo() {
  flv::Bits b;
  b.put(4096, 16).put(4096, 16).put(0, 24).put(0, 24).put(44100, 20).put(1, 3).put(15, 5);
  b.put(0, 4).put(0, 32);
  return b.bytes() + Bytes(16, 0);
}

constexpr uint8_t kKey = 0x10, kInter = 0x20;
constexpr uint8_t kEx = 0x80;
// Enhanced video packet types.
constexpr uint8_t kStart = 0, kFrames = 1, kEnd = 2, kFramesX = 3, kMeta = 4, kTs = 5, kMulti = 6,
                  kModEx = 7;
// PCM, 16 bits, mono, 44 kHz: a sound tag whose body is its data.
constexpr uint8_t kPcm = 0x3E;

struct Want {
  AVMediaType type;
  int64_t dts, pts;
  Bytes data;
};

struct TagCase {
  const char *name;
  std::function<FlvWriter()> write;
  std::vector<Want> packets;
  // Further checks on the opened demuxer and what it read.
  std::function<void(media::FlvDemuxer &, const std::vector<Packet> &)> check;
};

std::unique_ptr<media::Demuxer> openBytes(TempDir &dir, const FlvWriter &w, int *err) {
  const std::string path = dir.filePath("case.flv").toStdString();
  EXPECT_TRUE(w.save(path));
  return mediatest::openLocal(path, err);
}

class FlvTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(FlvTags, PacketsAsTheTagsSay) {
  const TagCase &c = GetParam();
  TempDir dir;
  int err = 0;
  auto d = openBytes(dir, c.write(), &err);
  ASSERT_TRUE(d) << "error " << err;
  auto *flv = dynamic_cast<media::FlvDemuxer *>(d.get());
  ASSERT_TRUE(flv);
  int end = 0;
  const std::vector<Packet> got = readAll(*d, &end);
  EXPECT_EQ(end, AVERROR_EOF);
  ASSERT_EQ(got.size(), c.packets.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const Want &w = c.packets[i];
    ASSERT_GE(got[i].stream, 0);
    EXPECT_EQ(d->streams()[size_t(got[i].stream)].type, w.type) << "packet " << i;
    EXPECT_EQ(got[i].dts, w.dts) << "packet " << i;
    EXPECT_EQ(got[i].pts, w.pts) << "packet " << i;
    EXPECT_EQ(got[i].data, w.data) << "packet " << i;
  }
  if (c.check)
    c.check(*flv, got);
}

const Bytes A = {0xA0, 0xA1, 0xA2}, B = {0xB0, 0xB1}, C = {0xC0, 0xC1, 0xC2, 0xC3};

const TagCase kTagCases[] = {
    {"EnhancedHevcEveryPacketType",
     [] {
       FlvWriter w;
       w.header(1, 0x01)
           .video(0, kEx | kKey | kStart, fourCc("hvc1") + hevcRecord())
           .video(0, kEx | kKey | kMeta,
                  fourCc("hvc1") + amf0::string("colorInfo") + amf0::object({}))
           .video(0, kEx | kKey | kFrames, fourCc("hvc1") + si24(80) + A)
           .video(40, kEx | kInter | kFrames, fourCc("hvc1") + si24(-20) + B)
           .video(80, kEx | kInter | kFramesX, fourCc("hvc1") + C)
           .video(90, kEx | 0x50 | kFrames, fourCc("hvc1") + Bytes{0x00}) // a command
           .video(100, kEx | kKey | kTs, fourCc("hvc1") + Bytes(8, 0x47))
           .video(120, kEx | kKey | kEnd, fourCc("hvc1"));
       return w;
     },
     {{AVMEDIA_TYPE_VIDEO, 0, 80, A},
      {AVMEDIA_TYPE_VIDEO, 40, 20, B},
      {AVMEDIA_TYPE_VIDEO, 80, 80, C}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &got) {
       const AVCodecParameters *par = d.streams()[0].par;
       EXPECT_EQ(par->codec_id, AV_CODEC_ID_HEVC);
       EXPECT_EQ(Bytes(par->extradata, par->extradata + par->extradata_size), hevcRecord());
       EXPECT_TRUE(got[0].key);
       EXPECT_FALSE(got[1].key);
     }},
    {"Av1AndVp9FramesCarryNoCompositionTime",
     [] {
       FlvWriter w;
       w.header(1, 0x01)
           .video(0, kEx | kKey | kStart, fourCc("av01") + Bytes{0x81, 0, 0, 0})
           .video(0, kEx | kKey | kFrames, fourCc("av01") + A)
           .video(33, kEx | kInter | kFrames, fourCc("av01") + C);
       return w;
     },
     {{AVMEDIA_TYPE_VIDEO, 0, 0, A}, {AVMEDIA_TYPE_VIDEO, 33, 33, C}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       EXPECT_EQ(d.streams()[0].par->codec_id, AV_CODEC_ID_AV1);
     }},
    {"ModExHeadersAreWalkedOver",
     [] {
       FlvWriter w;
       // A nanosecond offset (three bytes, size stored as 2), then CodedFrames.
       w.header(1, 0x01)
           .video(0, kEx | kKey | kStart, fourCc("hvc1") + hevcRecord())
           .video(0, kEx | kKey | kModEx,
                  Bytes{2, 0, 0, 7, 0x00 | kFrames} + fourCc("hvc1") + si24(0) + A);
       return w;
     },
     {{AVMEDIA_TYPE_VIDEO, 0, 0, A}},
     nullptr},
    {"MultitrackPlaysTheFirstTrackMet",
     [] {
       auto track = [](uint8_t id, const Bytes &body) {
         return Bytes{id} + be::u24(uint32_t(body.size())) + body;
       };
       FlvWriter w;
       w.header(1, 0x01)
           .video(0, kEx | kKey | kMulti,
                  Bytes{0x10 | kStart} + fourCc("hvc1") + track(1, hevcRecord()) +
                      track(0, hevcRecord()))
           .video(0, kEx | kKey | kMulti,
                  Bytes{0x10 | kFrames} + fourCc("hvc1") + track(1, si24(0) + A) +
                      track(0, si24(0) + B))
           // The same track again when it comes second.
           .video(40, kEx | kInter | kMulti,
                  Bytes{0x10 | kFrames} + fourCc("hvc1") + track(0, si24(0) + B) +
                      track(1, si24(0) + C))
           // Each track its own codec: the played track keeps its own.
           .video(80, kEx | kInter | kMulti,
                  Bytes{0x20 | kFramesX} + fourCc("av01") + track(0, B) + fourCc("hvc1") +
                      track(1, A))
           // One track in multitrack framing, not the played one.
           .video(120, kEx | kInter | kMulti,
                  Bytes{0x00 | kFramesX} + fourCc("hvc1") + Bytes{0} + B);
       return w;
     },
     {{AVMEDIA_TYPE_VIDEO, 0, 0, A},
      {AVMEDIA_TYPE_VIDEO, 40, 40, C},
      {AVMEDIA_TYPE_VIDEO, 80, 80, A}},
     nullptr},
    {"SoundMultitrackOneTrackAndOpusHeaders",
     [] {
       FlvWriter w;
       w.header(1, 0x04)
           .audio(0, 0x90 | 5, Bytes{0x00 | 0} + fourCc("Opus") + Bytes{0} + opusHead())
           // The comment header may come as a sequence start too.
           .audio(0, 0x90 | 0, fourCc("Opus") + text("OpusTags") + Bytes(8, 0))
           .audio(0, 0x90 | 5, Bytes{0x00 | 1} + fourCc("Opus") + Bytes{0} + A)
           .audio(20, 0x90 | 1, fourCc("Opus") + B);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A}, {AVMEDIA_TYPE_AUDIO, 20, 20, B}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       const AVCodecParameters *par = d.streams()[0].par;
       EXPECT_EQ(par->codec_id, AV_CODEC_ID_OPUS);
       EXPECT_EQ(Bytes(par->extradata, par->extradata + par->extradata_size), opusHead());
       EXPECT_EQ(par->sample_rate, 48000);
       EXPECT_EQ(par->ch_layout.nb_channels, 2);
     }},
    {"FlacStreamInfoAfterItsMarkerIsTheExtradata",
     [] {
       FlvWriter w;
       w.header(1, 0x04)
           .audio(0, 0x90 | 0,
                  fourCc("fLaC") + text("fLaC") + Bytes{0x80, 0, 0, 34} + flacStreamInfo())
           .audio(0, 0x90 | 1, fourCc("fLaC") + A);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       const AVCodecParameters *par = d.streams()[0].par;
       EXPECT_EQ(par->codec_id, AV_CODEC_ID_FLAC);
       EXPECT_EQ(Bytes(par->extradata, par->extradata + par->extradata_size), flacStreamInfo());
       EXPECT_EQ(par->sample_rate, 44100);
       EXPECT_EQ(par->ch_layout.nb_channels, 2);
     }},
    {"HevcUnderCodecId12",
     [] {
       FlvWriter w;
       w.header(1, 0x01)
           .video(0, kKey | 12, Bytes{0, 0, 0, 0} + hevcRecord())
           .video(0, kKey | 12, Bytes{1} + si24(40) + A)
           .video(40, kInter | 12, Bytes{1} + si24(-40) + B)
           .video(80, kInter | 12, Bytes{2, 0, 0, 0});
       return w;
     },
     {{AVMEDIA_TYPE_VIDEO, 0, 40, A}, {AVMEDIA_TYPE_VIDEO, 40, 0, B}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       EXPECT_EQ(d.streams()[0].par->codec_id, AV_CODEC_ID_HEVC);
     }},
    {"UnknownCodecsAndCutHeadersNeverFail",
     [] {
       FlvWriter w;
       w.header(1, 0x05)
           .video(0, kEx | kKey | kFrames, fourCc("xyzw") + A) // a codec nobody knows
           .video(0, kEx | kKey | kFrames, Bytes{'h', 'v'})    // cut in its FourCC
           .tag(9, 0, {})                                      // nothing at all
           .audio(0, kPcm, A)
           .audio(0, 0x90 | 1, Bytes{'O'})
           .audio(20, kPcm, B);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A}, {AVMEDIA_TYPE_AUDIO, 20, 20, B}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       EXPECT_EQ(streamOf(d, AVMEDIA_TYPE_VIDEO), -1);
     }},
    {"ExtendedTimeStamps",
     [] {
       FlvWriter w;
       w.header(1, 0x04).audio(0xFFFFF0, kPcm, A).audio(0x1000010, kPcm, B);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0xFFFFF0, 0xFFFFF0, A}, {AVMEDIA_TYPE_AUDIO, 0x1000010, 0x1000010, B}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       EXPECT_DOUBLE_EQ(d.startSec(), 0xFFFFF0 / 1000.0);
       EXPECT_EQ(d.splices(), 0u);
     }},
    {"BackwardJumpFollowsOn",
     [] {
       FlvWriter w;
       w.header(1, 0x04)
           .audio(0, kPcm, A)
           .audio(5000, kPcm, B)
           .audio(0, kPcm, C)
           .audio(20, kPcm, A);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A},
      {AVMEDIA_TYPE_AUDIO, 5000, 5000, B},
      {AVMEDIA_TYPE_AUDIO, 5020, 5020, C},
      {AVMEDIA_TYPE_AUDIO, 5040, 5040, A}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) { EXPECT_EQ(d.splices(), 1u); }},
    {"JumpByHoursFollowsOn",
     [] {
       FlvWriter w;
       w.header(1, 0x04)
           .audio(0, kPcm, A)
           .audio(20, kPcm, B)
           .audio(3 * 3600 * 1000, kPcm, C)
           .audio(3 * 3600 * 1000 + 20, kPcm, A);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A},
      {AVMEDIA_TYPE_AUDIO, 20, 20, B},
      {AVMEDIA_TYPE_AUDIO, 40, 40, C},
      {AVMEDIA_TYPE_AUDIO, 60, 60, A}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) { EXPECT_EQ(d.splices(), 1u); }},
    {"SecondFileJoinedOn",
     [] {
       FlvWriter w;
       w.header(1, 0x04).audio(0, kPcm, A).audio(20, kPcm, B);
       w.header(1, 0x04).audio(0, kPcm, C).audio(20, kPcm, A);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A},
      {AVMEDIA_TYPE_AUDIO, 20, 20, B},
      {AVMEDIA_TYPE_AUDIO, 40, 40, C},
      {AVMEDIA_TYPE_AUDIO, 60, 60, A}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) { EXPECT_EQ(d.joinedFiles(), 1u); }},
    {"GarbageBetweenTagsIsSkipped",
     [] {
       FlvWriter w;
       Bytes junk(300);
       for (size_t i = 0; i < junk.size(); ++i)
         junk[i] = uint8_t(i * 7 + 3);
       junk[40] = 0x09; // a tag type among the junk
       w.header(1, 0x04).audio(0, kPcm, A).raw(junk).audio(20, kPcm, B).audio(40, kPcm, C);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A},
      {AVMEDIA_TYPE_AUDIO, 20, 20, B},
      {AVMEDIA_TYPE_AUDIO, 40, 40, C}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) { EXPECT_EQ(d.resyncs(), 1u); }},
    {"CutInsideTheLastTag",
     [] {
       FlvWriter w;
       w.header(1, 0x04).audio(0, kPcm, A).audio(20, kPcm, B);
       FlvWriter cut;
       const Bytes &all = w.bytes();
       cut.raw(Bytes(all.begin(), all.end() - 6));
       return cut;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A}},
     nullptr},
    {"EncryptedTagsAndCommandFramesAreLeftOut",
     [] {
       FlvWriter w;
       w.header(1, 0x05)
           .video(0, kKey | 2, flv::h263Picture(320, 240))
           .tag(8 | 0x20, 0, Bytes{kPcm} + B) // the filter bit: an encrypted payload
           .video(10, 0x50 | 2, Bytes{0x00})  // a command frame
           .audio(20, kPcm, A);
       return w;
     },
     {{AVMEDIA_TYPE_VIDEO, 0, 0, flv::h263Picture(320, 240)}, {AVMEDIA_TYPE_AUDIO, 20, 20, A}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &) {
       const AVCodecParameters *par = d.streams()[size_t(streamOf(d, AVMEDIA_TYPE_VIDEO))].par;
       EXPECT_EQ(par->codec_id, AV_CODEC_ID_FLV1);
       EXPECT_EQ(par->width, 320);
       EXPECT_EQ(par->height, 240);
     }},
    {"ANewConfigurationGoesWithTheNextPacket",
     [] {
       FlvWriter w;
       w.header(1, 0x04)
           .audio(0, 0xAF, flv::aacConfig(4, 2))
           .audio(0, 0xAF, Bytes{1} + A)
           .audio(23, 0xAF, flv::aacConfig(7, 1))
           .audio(23, 0xAF, Bytes{1} + B)
           .audio(46, 0xAF, flv::aacConfig(7, 1)) // the same again: nothing new
           .audio(46, 0xAF, Bytes{1} + C);
       return w;
     },
     {{AVMEDIA_TYPE_AUDIO, 0, 0, A},
      {AVMEDIA_TYPE_AUDIO, 23, 23, B},
      {AVMEDIA_TYPE_AUDIO, 46, 46, C}},
     [](media::FlvDemuxer &d, const std::vector<Packet> &got) {
       const AVCodecParameters *par = d.streams()[0].par;
       EXPECT_EQ(par->sample_rate, 44100);
       EXPECT_EQ(par->ch_layout.nb_channels, 2);
       const Bytes second = flv::aacConfig(7, 1);
       EXPECT_TRUE(got[0].newExtradata.empty());
       EXPECT_EQ(got[1].newExtradata, Bytes(second.begin() + 1, second.end()));
       EXPECT_TRUE(got[2].newExtradata.empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FlvTags, ::testing::ValuesIn(kTagCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A seek lands on the key frame at or before the target, also past a jump in
// the time stamps, where the file's own times would mislead.
TEST(FlvDemuxer, SeeksThroughItsIndexAcrossASplice) {
  FlvWriter w;
  w.header(1, 0x01);
  for (int i = 0; i < 40; ++i) // a key frame each second, 10 pictures a second
    w.video(uint32_t(i * 100), uint8_t((i % 10 == 0 ? kKey : kInter) | 2),
            flv::h263Picture(64, 48));
  for (int i = 0; i < 40; ++i) // and again from zero, as a second recording
    w.video(uint32_t(i * 100), uint8_t((i % 10 == 0 ? kKey : kInter) | 2),
            flv::h263Picture(64, 48));
  TempDir dir;
  int err = 0;
  auto d = openBytes(dir, w, &err);
  ASSERT_TRUE(d);
  // The second part follows on 40 ms after the first's last picture.
  struct Row {
    double target;
    int64_t key;
  };
  for (const Row r :
       {Row{2.5, 2000}, Row{5.0, 4940}, Row{6.5, 5940}, Row{0.2, 0}, Row{9.0, 6940}}) {
    ASSERT_GE(d->seek(r.target), 0);
    AVPacket *pkt = av_packet_alloc();
    ASSERT_EQ(d->read(pkt), 0);
    EXPECT_EQ(pkt->dts, r.key) << "target " << r.target;
    EXPECT_TRUE(pkt->flags & AV_PKT_FLAG_KEY);
    av_packet_free(&pkt);
  }
  EXPECT_NEAR(d->durationSec(), 7.84, 0.01);
}

// VP6 and VP6 with alpha, which nothing here encodes: both demuxers hand the
// decoder the same parameters (the crop byte as extradata) and packets (the
// alpha offset kept), as do the legacy sound formats by their flags.
struct LavfCase {
  const char *name;
  std::function<FlvWriter()> write;
  bool sameRateAndChannels; // the flags are all either knows of the sound
};

class LikeLavf : public ::testing::TestWithParam<LavfCase> {};

TEST_P(LikeLavf, SameParametersAndPackets) {
  TempDir dir;
  const std::string path = dir.filePath("case.flv").toStdString();
  ASSERT_TRUE(GetParam().write().save(path));
  mediatest::LavfFlv lavf;
  ASSERT_TRUE(lavf.open(path));
  int err = 0;
  auto d = mediatest::openLocal(path, &err);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->streams().size(), size_t(lavf.ic->nb_streams));
  for (size_t i = 0; i < d->streams().size(); ++i) {
    const AVCodecParameters *a = d->streams()[i].par;
    const AVCodecParameters *b = lavf.ic->streams[i]->codecpar;
    EXPECT_EQ(a->codec_type, b->codec_type);
    EXPECT_EQ(a->codec_id, b->codec_id) << avcodec_get_name(a->codec_id);
    EXPECT_EQ(Bytes(a->extradata, a->extradata + a->extradata_size),
              Bytes(b->extradata, b->extradata + b->extradata_size));
    if (a->codec_type == AVMEDIA_TYPE_AUDIO) {
      EXPECT_EQ(a->bits_per_coded_sample, b->bits_per_coded_sample);
      if (GetParam().sameRateAndChannels) {
        EXPECT_EQ(a->sample_rate, b->sample_rate);
        EXPECT_EQ(a->ch_layout.nb_channels, b->ch_layout.nb_channels);
      }
    }
  }
  const std::vector<Packet> ours = readAll(*d);
  ASSERT_EQ(ours.size(), lavf.packets.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].stream, lavf.packets[i].stream) << "packet " << i;
    EXPECT_EQ(ours[i].data, lavf.packets[i].data) << "packet " << i;
    EXPECT_EQ(ours[i].pts, lavf.packets[i].pts) << "packet " << i;
    EXPECT_EQ(ours[i].dts, lavf.packets[i].dts) << "packet " << i;
    EXPECT_EQ(ours[i].key, lavf.packets[i].key) << "packet " << i;
  }
}

FlvWriter vp6File(uint8_t codec, bool alpha) {
  FlvWriter w;
  w.header(1, 0x01);
  for (int i = 0; i < 6; ++i) {
    const uint8_t frame = i % 3 == 0 ? kKey : kInter;
    Bytes body = alpha ? flv::vp6Alpha(20, 15, 0x48) : flv::vp6(20, 15, 0x48);
    body.push_back(uint8_t(i)); // every picture its own bytes
    w.video(uint32_t(i * 40), uint8_t(frame | codec), body);
  }
  return w;
}

FlvWriter soundFile(uint8_t flags, const Bytes &config = {}) {
  FlvWriter w;
  w.header(1, 0x04);
  if (!config.empty())
    w.audio(0, flags, config);
  for (int i = 0; i < 4; ++i)
    w.audio(uint32_t(i * 23), flags,
            Bytes{uint8_t(config.empty() ? 0x10 + i : 1)} + Bytes(40, uint8_t(i)));
  return w;
}

const LavfCase kLavfCases[] = {
    {"Vp6", [] { return vp6File(4, false); }, true},
    {"Vp6Alpha", [] { return vp6File(5, true); }, true},
    {"PcmPlatform8BitMono", [] { return soundFile(0x00); }, true},
    {"PcmPlatform16BitStereo", [] { return soundFile(0x0F); }, true},
    {"Adpcm22kMono", [] { return soundFile(0x1A); }, true},
    {"PcmLittleEndian11kStereo", [] { return soundFile(0x37); }, true},
    {"Nellymoser16k", [] { return soundFile(0x42); }, true},
    {"Nellymoser8k", [] { return soundFile(0x52); }, true},
    {"Nellymoser44k", [] { return soundFile(0x6E); }, true},
    {"G711ALaw", [] { return soundFile(0x72); }, true},
    {"G711MuLaw", [] { return soundFile(0x82); }, true},
    {"Speex", [] { return soundFile(0xB2); }, true},
    // The sequence header corrects what the flags of AAC say; libavformat
    // learns it later, from the decoder.
    {"Aac", [] { return soundFile(0xAF, flv::aacConfig(7, 1)); }, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LikeLavf, ::testing::ValuesIn(kLavfCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

namespace {

// Damaged copies of a real file (bytes overwritten, pieces cut out or
// repeated, the end cut off) open and read to an end, or fail to open,
// and seek; never a crash or a hang.
TEST(FlvDemuxer, DamagedFilesReadToAnEnd) {
  std::ifstream in(ov::test::fixture("h264_aac.flv"), std::ios::binary);
  const Bytes original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(original.size(), 10000u);
  std::mt19937 rng(20260101);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  TempDir dir;
  const std::string path = dir.filePath("damaged.flv").toStdString();
  for (int round = 0; round < 60; ++round) {
    Bytes b = original;
    switch (round % 4) {
    case 0:
      for (int i = 0; i < 30; ++i)
        b[pick(b.size())] = uint8_t(rng());
      break;
    case 1: {
      const size_t at = pick(b.size() - 2000);
      b.erase(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 1 + pick(1500)));
      break;
    }
    case 2: {
      const size_t at = pick(b.size() - 2000);
      const Bytes piece(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 1 + pick(1500)));
      b.insert(b.begin() + ptrdiff_t(pick(b.size())), piece.begin(), piece.end());
      break;
    }
    default:
      b.resize(13 + pick(b.size() - 13));
      break;
    }
    FlvWriter w;
    w.raw(b);
    ASSERT_TRUE(w.save(path));
    int err = 0;
    auto d = mediatest::openLocal(path, &err);
    if (!d)
      continue;
    int end = 0;
    const size_t first = readAll(*d, &end, 50000).size();
    EXPECT_LT(first, 50000u) << "round " << round;
    EXPECT_LT(end, 0) << "round " << round;
    if (d->canSeek() && d->seek(1.0) >= 0) {
      EXPECT_LT(readAll(*d, &end, 50000).size(), 50000u) << "round " << round;
    }
  }
}

} // namespace
