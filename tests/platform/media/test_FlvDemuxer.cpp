#include "DemuxHelpers.h"
#include "FlvDemuxer.h"
#include "FlvWriter.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

using namespace ov::test;
using mediatest::Packet;
using mediatest::readAll;
using mediatest::streamOf;

// Files written by FFmpeg's encoders and wrapped into Enhanced FLV (or HEVC
// under codec id 12) by make_enhanced_flv: each plays every picture and all
// its sound, with the parameters the stream itself has.
struct RealCase {
  const char *file;
  AVCodecID video, audio;
  int sampleRate, channels;
};

class EnhancedFixture : public ::testing::TestWithParam<RealCase> {};

TEST_P(EnhancedFixture, DecodesEveryPictureAndAllTheSound) {
  const RealCase c = GetParam();
  int err = 0;
  auto d = mediatest::openLocal(fixture(c.file), &err);
  ASSERT_TRUE(d) << "error " << err;
  EXPECT_EQ(d->containerName(), "FLV");
  const int v = streamOf(*d, AVMEDIA_TYPE_VIDEO), a = streamOf(*d, AVMEDIA_TYPE_AUDIO);
  ASSERT_GE(v, 0);
  ASSERT_GE(a, 0);
  const AVCodecParameters *vp = d->streams()[size_t(v)].par;
  const AVCodecParameters *ap = d->streams()[size_t(a)].par;
  EXPECT_EQ(vp->codec_id, c.video) << avcodec_get_name(vp->codec_id);
  EXPECT_EQ(ap->codec_id, c.audio) << avcodec_get_name(ap->codec_id);
  // From the configuration records and frame headers, before any decoding.
  EXPECT_EQ(vp->width, 160);
  EXPECT_EQ(vp->height, 120);
  EXPECT_EQ(ap->sample_rate, c.sampleRate);
  EXPECT_EQ(ap->ch_layout.nb_channels, c.channels);
  EXPECT_NEAR(d->durationSec(), 2.0, 0.15);
  // Reordered pictures start later than their decoding, as ffmpeg wrote them.
  EXPECT_LT(d->startSec(), 0.25);

  const mediatest::Decoded got = mediatest::decodeAll(*d);
  EXPECT_EQ(got.pictures, 20); // two seconds at 10 a second
  EXPECT_EQ(got.pictureErrors, 0);
  EXPECT_EQ(got.width, 160);
  EXPECT_EQ(got.height, 120);
  EXPECT_EQ(got.soundErrors, 0);
  EXPECT_NEAR(got.soundSec(), 2.0, 0.12);
  EXPECT_EQ(got.sampleRate, c.sampleRate);
  EXPECT_EQ(got.channels, c.channels);
}

// After a seek, reading starts at the key frame at or before the target,
// the one a full read finds there, and decodes from there.
TEST_P(EnhancedFixture, SeeksToTheKeyFrameBeforeTheTarget) {
  const RealCase c = GetParam();
  int err = 0;
  auto d = mediatest::openLocal(fixture(c.file), &err);
  ASSERT_TRUE(d);
  const int v = streamOf(*d, AVMEDIA_TYPE_VIDEO);
  std::vector<int64_t> keys;
  for (const Packet &p : readAll(*d))
    if (p.stream == v && p.key)
      keys.push_back(p.dts);
  ASSERT_GE(keys.size(), 2u);
  for (const double target : {1.5, 0.3, 1.0, 0.0, 1.95}) {
    const auto targetMs = int64_t(target * 1000);
    auto after = std::upper_bound(keys.begin(), keys.end(), targetMs);
    const int64_t want = after == keys.begin() ? keys.front() : *(after - 1);
    ASSERT_GE(d->seek(target), 0);
    const std::vector<Packet> read = readAll(*d);
    auto firstVideo =
        std::find_if(read.begin(), read.end(), [&](const Packet &p) { return p.stream == v; });
    ASSERT_NE(firstVideo, read.end());
    EXPECT_TRUE(firstVideo->key) << "target " << target;
    EXPECT_EQ(firstVideo->dts, want) << "target " << target;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EnhancedFixture,
    ::testing::Values(RealCase{"hevc_opus.flv", AV_CODEC_ID_HEVC, AV_CODEC_ID_OPUS, 48000, 2},
                      RealCase{"hevc12_aac.flv", AV_CODEC_ID_HEVC, AV_CODEC_ID_AAC, 22050, 1},
                      RealCase{"hevc_eac3.flv", AV_CODEC_ID_HEVC, AV_CODEC_ID_EAC3, 48000, 2},
                      RealCase{"av1_flac.flv", AV_CODEC_ID_AV1, AV_CODEC_ID_FLAC, 44100, 2},
                      RealCase{"vp9_ac3.flv", AV_CODEC_ID_VP9, AV_CODEC_ID_AC3, 48000, 2},
                      RealCase{"multitrack.flv", AV_CODEC_ID_HEVC, AV_CODEC_ID_OPUS, 48000, 2}),
    [](const auto &row) {
      std::string n = row.param.file;
      return n.substr(0, n.find('.'));
    });

// The NAL units of HEVC under codec id 12, pulled back out and written as an
// Annex B stream, are what Debian's ffmpeg decodes on its own: the fixture
// (and so what the demuxer reads) is real HEVC.
TEST(FlvDemuxer, Codec12NalUnitsDecodeWithFfmpegItself) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "no ffprobe";
  int err = 0;
  auto d = mediatest::openLocal(fixture("hevc12_aac.flv"), &err);
  ASSERT_TRUE(d);
  const int v = streamOf(*d, AVMEDIA_TYPE_VIDEO);
  ASSERT_GE(v, 0);
  const AVCodecParameters *par = d->streams()[size_t(v)].par;
  std::vector<uint8_t> annexB;
  const uint8_t start[] = {0, 0, 0, 1};
  // The parameter sets of the HEVCDecoderConfigurationRecord first.
  const uint8_t *rec = par->extradata;
  ASSERT_GT(par->extradata_size, 23);
  size_t at = 23;
  const unsigned arrays = rec[22];
  for (unsigned i = 0; i < arrays; ++i) {
    const unsigned count = (rec[at + 1] << 8) | rec[at + 2];
    at += 3;
    for (unsigned n = 0; n < count; ++n) {
      const size_t len = (size_t(rec[at]) << 8) | rec[at + 1];
      at += 2;
      annexB.insert(annexB.end(), start, start + 4);
      annexB.insert(annexB.end(), rec + at, rec + at + len);
      at += len;
    }
  }
  const int lengthSize = (rec[21] & 3) + 1;
  int pictures = 0;
  for (const Packet &p : readAll(*d)) {
    if (p.stream != v)
      continue;
    ++pictures;
    for (size_t i = 0; i + size_t(lengthSize) <= p.data.size();) {
      size_t len = 0;
      for (int k = 0; k < lengthSize; ++k)
        len = (len << 8) | p.data[i + size_t(k)];
      i += size_t(lengthSize);
      ASSERT_LE(i + len, p.data.size());
      annexB.insert(annexB.end(), start, start + 4);
      annexB.insert(annexB.end(), p.data.begin() + ptrdiff_t(i),
                    p.data.begin() + ptrdiff_t(i + len));
      i += len;
    }
  }
  EXPECT_EQ(pictures, 20);
  TempDir dir;
  const QString path = dir.filePath("pulled.hevc");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(annexB.data()), qint64(annexB.size()));
  }
  QProcess probe;
  probe.start(ffprobe,
              {"-v", "error", "-f", "hevc", "-count_frames", "-select_streams", "v:0",
               "-show_entries", "stream=nb_read_frames,width,height", "-of", "default=nw=1", path});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_TRUE(out.contains("nb_read_frames=20")) << out.toStdString();
  EXPECT_TRUE(out.contains("width=160")) << out.toStdString();
}

// Legacy FLV, as the fixtures have it: the same packets and parameters as
// libavformat's FLV demuxer hands the decoders, so nothing that played
// before plays differently.
class LegacyLikeLavf : public ::testing::TestWithParam<const char *> {};

TEST_P(LegacyLikeLavf, SamePacketsAndParameters) {
  const std::string path = fixture(GetParam());
  mediatest::LavfFlv lavf;
  ASSERT_TRUE(lavf.open(path));
  int err = 0;
  auto d = mediatest::openLocal(path, &err);
  ASSERT_TRUE(d);
  // Streams by type: the two may number them differently.
  for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
    int theirs = -1;
    for (unsigned i = 0; i < lavf.ic->nb_streams; ++i)
      if (lavf.ic->streams[i]->codecpar->codec_type == type)
        theirs = int(i);
    const int ours = streamOf(*d, type);
    ASSERT_EQ(ours >= 0, theirs >= 0) << av_get_media_type_string(type);
    if (ours < 0)
      continue;
    const AVCodecParameters *a = d->streams()[size_t(ours)].par;
    const AVCodecParameters *b = lavf.ic->streams[theirs]->codecpar;
    EXPECT_EQ(a->codec_id, b->codec_id) << avcodec_get_name(a->codec_id);
    EXPECT_EQ(std::vector<uint8_t>(a->extradata, a->extradata + a->extradata_size),
              std::vector<uint8_t>(b->extradata, b->extradata + b->extradata_size));
    if (type == AVMEDIA_TYPE_AUDIO) {
      EXPECT_EQ(a->bits_per_coded_sample, b->bits_per_coded_sample);
    }
  }
  std::vector<Packet> ours = readAll(*d);
  // Compared stream by stream, in order.
  for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
    const int o = streamOf(*d, type);
    int t = -1;
    for (unsigned i = 0; i < lavf.ic->nb_streams; ++i)
      if (lavf.ic->streams[i]->codecpar->codec_type == type)
        t = int(i);
    if (o < 0)
      continue;
    std::vector<const Packet *> a, b;
    for (const Packet &p : ours)
      if (p.stream == o)
        a.push_back(&p);
    for (const Packet &p : lavf.packets)
      if (p.stream == t)
        b.push_back(&p);
    // A tag cut off by the end of the file: libavformat hands out what there
    // is of it, ours ends at the last whole tag.
    if (std::string(GetParam()) == "truncated.flv" && b.size() == a.size() + 1)
      b.pop_back();
    ASSERT_EQ(a.size(), b.size()) << av_get_media_type_string(type);
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i]->data, b[i]->data) << av_get_media_type_string(type) << " packet " << i;
      ASSERT_EQ(a[i]->dts, b[i]->dts) << av_get_media_type_string(type) << " packet " << i;
      ASSERT_EQ(a[i]->pts, b[i]->pts) << av_get_media_type_string(type) << " packet " << i;
      ASSERT_EQ(a[i]->key, b[i]->key) << av_get_media_type_string(type) << " packet " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyLikeLavf,
                         ::testing::Values("h263_mp3.flv", "h263_adpcm.flv", "flashsv.flv",
                                           "flashsv2_nelly.flv", "h264_aac.flv",
                                           "h264_aac_mono22k.flv", "speex.flv", "pcm_s16le.flv",
                                           "nometa.flv", "keyframes.flv", "truncated.flv"),
                         [](const auto &row) {
                           std::string n = row.param;
                           return n.substr(0, n.find('.'));
                         });

} // namespace
