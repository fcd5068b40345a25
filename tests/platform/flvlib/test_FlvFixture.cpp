// The reader on real files from an independent producer, checked against
// ffprobe's reading of the same files.

#include "FfprobeOracle.h"
#include "FlvInfoRec.h"
#include "FlvKeyframes.h"
#include "FlvProbe.h"
#include "FlvWriter.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace ov::test;

namespace {

struct FixtureCase {
  const char *file;
  bool hasVideo;
  bool hasAudio;
};

const FixtureCase kFixtures[] = {
    {"h263_mp3.flv", true, true}, {"h263_adpcm.flv", true, true},
    {"flashsv.flv", true, false}, {"flashsv2_nelly.flv", true, true},
    {"h264_aac.flv", true, true}, {"h264_aac_mono22k.flv", true, true},
    {"speex.flv", false, true},   {"pcm_s16le.flv", false, true},
    {"nometa.flv", true, true},   {"keyframes.flv", true, true},
    {"h263_10s.flv", true, true}, {"truncated.flv", true, true},
};

// Every value ffprobe also knows, compared.
void ExpectAgreesWithFfprobe(const std::string &path, bool hasVideo, bool hasAudio) {
  const ProbeFacts facts = Ffprobe(path);
  ASSERT_TRUE(facts.ok) << "ffprobe failed on " << path;

  TFLVInfoRec rec{};
  ASSERT_NE(GetFLVInfoFromFile(path.c_str(), &rec), 0);
  EXPECT_EQ(rec.Version, 1);

  ASSERT_EQ(!facts.videoCodec.isEmpty(), hasVideo);
  if (hasVideo) {
    EXPECT_EQ(rec.VideoCodecId, FlvVideoId(facts.videoCodec)) << facts.videoCodec.toStdString();
    EXPECT_EQ(rec.Width, facts.width);
    EXPECT_EQ(rec.Height, facts.height);
    EXPECT_NEAR(rec.FrameRate, facts.frameRate, 0.05);
    EXPECT_GT(rec.VideoDataRate, 0);
  } else {
    EXPECT_EQ(rec.VideoCodecId, flvlib::kNoStream);
    EXPECT_EQ(rec.Width, 0);
    EXPECT_EQ(rec.Height, 0);
  }
  ASSERT_EQ(!facts.audioCodec.isEmpty(), hasAudio);
  if (hasAudio) {
    EXPECT_EQ(rec.AudioCodecId, FlvAudioId(facts.audioCodec, facts.sampleRate))
        << facts.audioCodec.toStdString();
    EXPECT_EQ(rec.AudioSampleRate, facts.sampleRate);
    EXPECT_EQ(rec.AudioChannels, facts.channels);
    // ffprobe knows the sample size of plain PCM only; everything else is
    // decoded to 16 bits.
    EXPECT_EQ(rec.AudioSampleSize, facts.audioCodec.startsWith("pcm_") ? facts.bitsPerSample : 16);
    EXPECT_GT(rec.AudioDataRate, 0);
  } else {
    EXPECT_EQ(rec.AudioCodecId, flvlib::kNoStream);
    EXPECT_EQ(rec.AudioSampleRate, 0);
  }
  // Within one frame: without metadata ffprobe gives the last tag's time,
  // the reader the end of the last frame (as the metadata would).
  const double videoFrame = hasVideo && facts.frameRate > 0 ? 1.0 / facts.frameRate : 0.0;
  const double frame = std::max({videoFrame, facts.audioFrame, 0.001});
  EXPECT_NEAR(rec.Duration, facts.duration, frame + 1e-3);
}

std::string CaseName(std::string n) {
  for (auto &ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  return n;
}

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, AgreesWithFfprobe) {
  ExpectAgreesWithFfprobe(fixture(GetParam().file), GetParam().hasVideo, GetParam().hasAudio);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto &param_info) { return CaseName(param_info.param.file); });

// The extra media: no metadata, so these are the tag paths against ffprobe.
const FixtureCase kTagMedia[] = {
    {"h263_200x150.flv", true, false}, {"h263_400x300.flv", true, false},
    {"h264_422.flv", true, false},     {"h264_444.flv", true, false},
    {"h264_gray.flv", true, false},    {"h264_interlaced.flv", true, false},
    {"mp3_48k.flv", false, true},      {"mp3_22k_mono.flv", false, true},
    {"mp3_11k.flv", false, true},      {"nelly16k.flv", false, true},
    {"nelly8k.flv", false, true},      {"pcm_u8.flv", false, true},
    {"adpcm_44k.flv", false, true},    {"aac_48k.flv", false, true},
    {"aac_8k_mono.flv", false, true},
};

class TagMediaTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(TagMediaTest, AgreesWithFfprobe) {
  ExpectAgreesWithFfprobe(std::string(OV_FLVLIB_MEDIA_DIR) + "/" + GetParam().file,
                          GetParam().hasVideo, GetParam().hasAudio);
}

INSTANTIATE_TEST_SUITE_P(TagMedia, TagMediaTest, ::testing::ValuesIn(kTagMedia),
                         [](const auto &param_info) { return CaseName(param_info.param.file); });

// Without metadata everything comes from the tags, and must match the same
// content written with metadata.
TEST(FixtureNoMetaData, MatchesTheFileWithMetaData) {
  TFLVInfoRec with{}, without{};
  ASSERT_NE(GetFLVInfoFromFile(fixture("h263_mp3.flv").c_str(), &with), 0);
  ASSERT_NE(GetFLVInfoFromFile(fixture("nometa.flv").c_str(), &without), 0);
  EXPECT_EQ(without.Width, with.Width);
  EXPECT_EQ(without.Height, with.Height);
  EXPECT_EQ(without.VideoCodecId, with.VideoCodecId);
  EXPECT_EQ(without.AudioCodecId, with.AudioCodecId);
  EXPECT_EQ(without.AudioSampleRate, with.AudioSampleRate);
  EXPECT_EQ(without.AudioChannels, with.AudioChannels);
  EXPECT_NEAR(without.Duration, with.Duration, 0.04 + 1e-3);
  EXPECT_NEAR(without.FrameRate, with.FrameRate, 0.05);
  // The encoder's data rate target is 64 kbit/s of MP3; the tags' own count
  // must come out close to it.
  EXPECT_NEAR(without.AudioDataRate, 64000, 3000);
}

TEST(FixtureReads, CompleteMetaDataNeedsOneSmallRead) {
  auto src = flvlib::FileSource::open(fixture("h263_10s.flv").c_str());
  ASSERT_TRUE(src);
  const auto r = flvlib::ProbeFlv(*src);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.metaDataFound);
  EXPECT_FALSE(r.scannedAll);
  EXPECT_EQ(src->reads(), 1u);
  EXPECT_LE(src->bytesRead(), flvlib::FileSource::kFirstRead);
}

TEST(FixtureReads, MissingMetaDataScansAllTagsInWindows) {
  auto src = flvlib::FileSource::open(fixture("nometa.flv").c_str());
  ASSERT_TRUE(src);
  const auto r = flvlib::ProbeFlv(*src);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.metaDataFound);
  EXPECT_TRUE(r.scannedAll);
  EXPECT_EQ(r.tagError, flvlib::TagError::None);
  // Buffered: far fewer reads than tags, and no byte read twice.
  EXPECT_LT(src->reads(), r.tagsRead / 4);
  EXPECT_LE(src->bytesRead(), src->size() + flvlib::FileSource::kWindow);
}

TEST(FixtureReads, TruncatedFileGivesWhatItHolds) {
  auto src = flvlib::FileSource::open(fixture("truncated.flv").c_str());
  ASSERT_TRUE(src);
  const auto r = flvlib::ProbeFlv(*src);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.metaDataFound);
}

// Garbage full of near-tags whose sizes point far ahead: checking each must
// not cost a window of reading, or a corrupt file takes minutes.
TEST(FixtureReads, GarbageIsCheckedWithSmallReads) {
  std::vector<uint8_t> data = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0, 0xFF};
  const uint8_t nearTag[] = {0x08, 0x0F, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0xAA};
  while (data.size() < (2u << 20))
    data.insert(data.end(), std::begin(nearTag), std::end(nearTag));
  const std::string path = ::testing::TempDir() + "/flvlib_neartags.flv";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
  auto src = flvlib::FileSource::open(path.c_str());
  ASSERT_TRUE(src);
  const auto r = flvlib::ProbeFlv(*src);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.tagError, flvlib::TagError::Garbage);
  EXPECT_LT(src->bytesRead(), 8u << 20) << "in " << src->reads() << " reads";
}

struct BadPath {
  const char *name;
  std::string path;
};

TEST(FixtureFailures, UnreadableInputsGiveZero) {
  const std::string dir = ::testing::TempDir() + "/flvlib_dir.flv";
  std::filesystem::create_directories(dir);
  const BadPath cases[] = {
      {"empty", fixture("empty.flv")},
      {"not FLV", fixture("notflv.flv")},
      {"directory", dir},
      {"missing", fixture("no_such_file.flv")},
      {"empty path", ""},
  };
  for (const auto &c : cases) {
    TFLVInfoRec rec{};
    rec.Width = 1234;
    EXPECT_EQ(GetFLVInfoFromFile(c.path.c_str(), &rec), 0) << c.name;
    EXPECT_EQ(rec.Width, 1234) << c.name << ": a failure must leave the record alone";
  }
  TFLVInfoRec rec{};
  EXPECT_EQ(GetFLVInfoFromFile(nullptr, &rec), 0);
  EXPECT_EQ(GetFLVInfoFromFile(fixture("h263_mp3.flv").c_str(), nullptr), 0);
}

TEST(FixtureFailures, FileWithoutReadPermissionGivesZero) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file";
  const std::string path = ::testing::TempDir() + "/flvlib_noread.flv";
  std::filesystem::copy_file(fixture("h263_mp3.flv"), path,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(path, std::filesystem::perms::none);
  TFLVInfoRec rec{};
  EXPECT_EQ(GetFLVInfoFromFile(path.c_str(), &rec), 0);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Seek points: every key frame ffprobe flags, at the same byte offsets. The
// tag's time is the decoding time (H.264 adds a composition offset for display).
class KeyframeTest : public ::testing::TestWithParam<const char *> {};

TEST_P(KeyframeTest, MatchesFfprobeKeyPackets) {
  const std::string path = fixture(GetParam());
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                      "packet=dts,pos,flags", "-of", "csv=p=0", QString::fromStdString(path)});
  ASSERT_TRUE(p.waitForFinished(30000));
  std::vector<flvlib::KeyframeEntry> expected;
  for (const auto &line : QString(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const auto f = line.split(',');
    if (f.size() >= 3 && f[2].startsWith('K'))
      expected.push_back({f[0].toLongLong(), f[1].toLongLong()});
  }
  ASSERT_FALSE(expected.empty());
  const auto got = flvlib::ScanKeyframes(path);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].timestampMs, expected[i].timestampMs) << "entry " << i;
    EXPECT_EQ(got[i].position, expected[i].position) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KeyframeTest,
                         ::testing::Values("h263_10s.flv", "keyframes.flv", "h264_aac.flv",
                                           "flashsv.flv", "flashsv2_nelly.flv"),
                         [](const auto &param_info) {
                           std::string n = param_info.param;
                           return n.substr(0, n.find('.'));
                         });

TEST(Keyframes, OnlyPicturesThatAreKeyFrames) {
  FlvWriter w;
  w.header(1, 0x05)
      .audio(0, 0x2F)
      .video(0, 0x17, flv::avcConfig(flv::h264Sps(320, 240))) // sequence header: no picture
      .video(0, 0x17, Bytes{0x01, 0, 0, 0, 0x65})             // the first key frame
      .video(40, 0x27, Bytes{0x01, 0, 0, 0, 0x41})
      .video(80, 0x57, Bytes{0x00})                        // a command frame
      .video(0x01000000, 0x17, Bytes{0x01, 0, 0, 0, 0x65}) // time in the extension byte
      .video(0x01000040, 0x37, Bytes{0x01, 0, 0, 0, 0x41});
  const std::string path = ::testing::TempDir() + "/flvlib_keys.flv";
  ASSERT_TRUE(w.save(path));
  const auto k = flvlib::ScanKeyframes(path);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].timestampMs, 0);
  EXPECT_EQ(k[1].timestampMs, 0x01000000);
  // The tags' offsets: header 9, size 4, audio 11+17+4, config 11+len+4.
  const int64_t config = 13 + 11 + 17 + 4;
  const int64_t firstKey =
      config + 11 + 1 + int64_t(flv::avcConfig(flv::h264Sps(320, 240)).size()) + 4;
  EXPECT_EQ(k[0].position, firstKey);
  EXPECT_GT(k[1].position, k[0].position);
}

TEST(Keyframes, SoundOnlyFilesGetPointsAboutASecondApart) {
  for (const char *name : {"speex.flv", "pcm_s16le.flv"}) {
    const auto k = flvlib::ScanKeyframes(fixture(name));
    ASSERT_GE(k.size(), 2u) << name;
    EXPECT_EQ(k[0].timestampMs, 0) << name;
    for (size_t i = 1; i < k.size(); ++i) {
      EXPECT_GE(k[i].timestampMs - k[i - 1].timestampMs, 1000) << name;
      EXPECT_LT(k[i].timestampMs - k[i - 1].timestampMs, 1200) << name;
      EXPECT_GT(k[i].position, k[i - 1].position) << name;
    }
  }
}

TEST(Keyframes, NothingForUnreadableFiles) {
  for (const char *name : {"empty.flv", "notflv.flv", "no_such_file.flv"})
    EXPECT_TRUE(flvlib::ScanKeyframes(fixture(name)).empty()) << name;
  EXPECT_TRUE(flvlib::ScanKeyframes(::testing::TempDir()).empty());
}

TEST(Keyframes, TruncatedFileKeepsThePointsBeforeTheCut) {
  const auto k = flvlib::ScanKeyframes(fixture("truncated.flv"));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].position, flvlib::ScanKeyframes(fixture("h263_mp3.flv"))[0].position);
}

} // namespace
