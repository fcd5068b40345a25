// The reader's record for the FLV of today (Enhanced FLV, HEVC as codec 12)
// and the figures only the stream itself tells right: files rewritten by
// Debian's yamdi and flvmeta, whose metadata copies the tag flags.

#include "FlvProbe.h"
#include "FlvWriter.h"
#include "TestPaths.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace ov::test;

namespace {

constexpr int32_t cc(const char (&s)[5]) {
  return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                 (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

struct RecordCase {
  const char *file;
  int32_t video, audio;
  int sampleRate, channels;
};

class TodaysFlv : public ::testing::TestWithParam<RecordCase> {};

// Sizes from the sequence headers (the files made by our own tool have no
// width or height in their metadata, av1_flac no metadata at all), sound
// from the codecs' own headers.
TEST_P(TodaysFlv, RecordFromTheSequenceHeaders) {
  const RecordCase c = GetParam();
  TFLVInfoRec rec{};
  ASSERT_NE(GetFLVInfoFromFile(fixture(c.file).c_str(), &rec), 0);
  EXPECT_EQ(rec.VideoCodecId, c.video);
  EXPECT_EQ(rec.AudioCodecId, c.audio);
  EXPECT_EQ(rec.Width, 160);
  EXPECT_EQ(rec.Height, 120);
  EXPECT_NEAR(rec.FrameRate, 10.0, 0.01);
  EXPECT_NEAR(rec.Duration, 2.0, 0.11);
  EXPECT_EQ(rec.AudioSampleRate, c.sampleRate);
  EXPECT_EQ(rec.AudioChannels, c.channels);
  EXPECT_GT(rec.VideoDataRate, 0);
  EXPECT_GT(rec.AudioDataRate, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TodaysFlv,
    ::testing::Values(RecordCase{"hevc_opus.flv", cc("hvc1"), cc("Opus"), 48000, 2},
                      RecordCase{"hevc12_aac.flv", 12, 10, 22050, 1},
                      RecordCase{"hevc_eac3.flv", cc("hvc1"), cc("ec-3"), 48000, 2},
                      RecordCase{"av1_flac.flv", cc("av01"), cc("fLaC"), 44100, 2},
                      RecordCase{"vp9_ac3.flv", cc("vp09"), cc("ac-3"), 48000, 2},
                      RecordCase{"multitrack.flv", cc("hvc1"), cc("Opus"), 48000, 2}),
    [](const auto &row) {
      std::string n = row.param.file;
      return n.substr(0, n.find('.'));
    });

// Picture sizes the sequence headers crop (HEVC's conformance window) or
// spell out at odd values, in files without metadata.
TEST(StreamFigures, OddSizesFromTheSequenceHeaders) {
  const struct {
    const char *file;
    int32_t codec;
    int width, height;
  } cases[] = {
      {"hevc_318x238.flv", cc("hvc1"), 318, 238},
      {"hevc12_318x238.flv", 12, 318, 238},
      {"av1_322x242.flv", cc("av01"), 322, 242},
      {"vp9_330x250.flv", cc("vp09"), 330, 250},
  };
  for (const auto &c : cases) {
    TFLVInfoRec rec{};
    ASSERT_NE(GetFLVInfoFromFile(fixture(c.file).c_str(), &rec), 0) << c.file;
    EXPECT_EQ(rec.VideoCodecId, c.codec) << c.file;
    EXPECT_EQ(rec.Width, c.width) << c.file;
    EXPECT_EQ(rec.Height, c.height) << c.file;
    EXPECT_EQ(rec.AudioCodecId, flvlib::kNoStream) << c.file;
  }
}

// A file rewritten by a metadata tool, in a temporary directory.
std::string Rewritten(QTemporaryDir &dir, const char *tool, const std::string &in) {
  const QString exe = QStandardPaths::findExecutable(tool);
  if (exe.isEmpty())
    return {};
  const QString out = dir.filePath(QString::fromLatin1(tool) + ".flv");
  QProcess p;
  const QString src = QString::fromStdString(in);
  p.start(exe, std::string(tool) == "yamdi" ? QStringList{"-i", src, "-o", out}
                                            : QStringList{"-U", src, out});
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return {};
  return out.toStdString();
}

struct RewrittenCase {
  const char *name;
  const char *file; // made with ffmpeg: the stream's own figures
  int sampleRate, channels;
};

class RewrittenMetadata : public ::testing::TestWithParam<RewrittenCase> {};

// yamdi writes 44100 Hz stereo for every AAC file (the flags of AAC say so),
// flvmeta the rate codes (11000 for 11025 Hz), and G.711's flags say
// 5.5 kHz; the record shows what ffprobe shows.
TEST_P(RewrittenMetadata, StreamFiguresWin) {
  const RewrittenCase c = GetParam();
  QTemporaryDir dir;
  std::string source = fixture(c.file);
  if (std::string(c.file) == "alaw") {
    // G.711 at 8 kHz, sound only.
    source = dir.filePath("alaw.flv").toStdString();
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=8000:duration=1", "-c:a",
                                        "pcm_alaw", "-f", "flv", QString::fromStdString(source)});
    ASSERT_TRUE(ff.waitForFinished(30000) && ff.exitCode() == 0);
  }
  for (const char *tool : {"yamdi", "flvmeta"}) {
    const std::string path = Rewritten(dir, tool, source);
    if (path.empty())
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    TFLVInfoRec rec{};
    ASSERT_NE(GetFLVInfoFromFile(path.c_str(), &rec), 0) << tool;
    EXPECT_EQ(rec.AudioSampleRate, c.sampleRate) << tool;
    EXPECT_EQ(rec.AudioChannels, c.channels) << tool;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, RewrittenMetadata,
                         ::testing::Values(RewrittenCase{"AacMono22k", "h264_aac_mono22k.flv",
                                                         22050, 1},
                                           RewrittenCase{"Pcm11k", "pcm_s16le.flv", 11025, 2},
                                           RewrittenCase{"G711", "alaw", 8000, 1}),
                         [](const auto &row) { return std::string(row.param.name); });

// Screen video recorded at one size with metadata of the size asked for:
// the picture's own header tells.
TEST(StreamFigures, ScreenVideoSizeFromItsHeader) {
  FlvWriter w;
  w.header(1, 0x01).script(amf0::onMetaData({{"duration", amf0::number(1)},
                                             {"width", amf0::number(320)},
                                             {"height", amf0::number(240)},
                                             {"videocodecid", amf0::number(3)},
                                             {"framerate", amf0::number(10)},
                                             {"videodatarate", amf0::number(100)}}));
  for (int i = 0; i < 10; ++i)
    w.video(uint32_t(i * 100), i == 0 ? 0x13 : 0x23, flv::screenVideo(320, 256));
  const auto r = flvlib::ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.info.Width, 320);
  EXPECT_EQ(r.info.Height, 256);
  EXPECT_EQ(r.info.AudioCodecId, flvlib::kNoStream);
}

// Files without a stream say so, rather than name codec 0.
TEST(StreamFigures, AStreamTheFileLacksIsNone) {
  TFLVInfoRec rec{};
  ASSERT_NE(GetFLVInfoFromFile(fixture("flashsv.flv").c_str(), &rec), 0);
  EXPECT_EQ(rec.AudioCodecId, flvlib::kNoStream);
  ASSERT_NE(GetFLVInfoFromFile(fixture("speex.flv").c_str(), &rec), 0);
  EXPECT_EQ(rec.VideoCodecId, flvlib::kNoStream);
  EXPECT_EQ(rec.AudioCodecId, 11);
}

TEST(StreamFigures, OtherContainersByTheirFirstBytes) {
  const struct {
    Bytes head;
    const char *name;
  } cases[] = {
      {Bytes{0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}, "MP4"},
      {Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm'}, "WebM"},
      {Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x82, 0x88, 'm', 'a', 't', 'r'}, "Matroska"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "AVI"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, ""},
      {Bytes{'O', 'g', 'g', 'S', 0}, "Ogg"},
      {Bytes{'t', 'h', 'i', 's', ' ', 'i', 's'}, ""},
      {Bytes{}, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(flvlib::ForeignContainerName(c.head), c.name) << c.name;
}

} // namespace
