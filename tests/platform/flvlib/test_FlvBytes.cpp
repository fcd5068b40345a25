// The reader on hand-made files: the cases no encoder writes.

#include "FlvProbe.h"
#include "FlvWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ov::test;
using flvlib::ProbeFlvBytes;

namespace {

// Flags bytes of audio and video tags.
constexpr uint8_t kMp3_44kStereo = 0x2F;
constexpr uint8_t kAdpcm22kMono = 0x1A;
constexpr uint8_t kH263Key = 0x12;
constexpr uint8_t kH263Inter = 0x22;

// A small valid body: one second of 25 fps H.263 320x240 and MP3 frames
// every 26 ms, sizes chosen so the data rates are round.
FlvWriter &Body(FlvWriter &w, int frames = 25) {
  for (int i = 0; i < frames; ++i) {
    Bytes pic = flv::h263Picture(320, 240);
    pic.resize(499, 0); // 500 bytes with the flags byte
    w.video(uint32_t(i * 40), i == 0 ? kH263Key : kH263Inter, pic);
    w.audio(uint32_t(i * 40), kMp3_44kStereo, Bytes{0xFF, 0xFB, 0x90, 0x64} + Bytes(196, 0));
  }
  return w;
}

std::vector<amf0::Property> FullMeta() {
  return {{"duration", amf0::number(83.5)},      {"width", amf0::number(640)},
          {"height", amf0::number(360)},         {"videodatarate", amf0::number(409.6)},
          {"framerate", amf0::number(29.97)},    {"videocodecid", amf0::number(4)},
          {"audiodatarate", amf0::number(64)},   {"audiosamplerate", amf0::number(22050)},
          {"audiosamplesize", amf0::number(16)}, {"stereo", amf0::boolean(false)},
          {"audiocodecid", amf0::number(2)},     {"audiodelay", amf0::number(0.038)}};
}

TEST(FlvBytes, MetaDataFillsTheRecordAndStopsTheWalk) {
  FlvWriter w;
  w.header().script(amf0::onMetaData(FullMeta()));
  Body(w);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.metaDataFound);
  EXPECT_FALSE(r.scannedAll);
  EXPECT_EQ(r.tagsRead, 1u);
  const auto &i = r.info;
  EXPECT_EQ(i.Version, 1);
  EXPECT_DOUBLE_EQ(i.Duration, 83.5);
  EXPECT_EQ(i.Width, 640);
  EXPECT_EQ(i.Height, 360);
  EXPECT_EQ(i.VideoDataRate, 409600); // kilobits in the file, bits in the record
  EXPECT_DOUBLE_EQ(i.FrameRate, 29.97);
  EXPECT_EQ(i.VideoCodecId, 4);
  EXPECT_EQ(i.AudioDataRate, 64000);
  EXPECT_EQ(i.AudioSampleRate, 22050);
  EXPECT_EQ(i.AudioSampleSize, 16);
  EXPECT_EQ(i.AudioChannels, 1);
  EXPECT_EQ(i.AudioCodecId, 2);
  EXPECT_DOUBLE_EQ(i.AudioDelay, 0.038);
}

TEST(FlvBytes, TagsGiveWhatMetaDataLacks) {
  FlvWriter w;
  w.header();
  Body(w);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.metaDataFound);
  EXPECT_TRUE(r.scannedAll);
  const auto &i = r.info;
  EXPECT_EQ(i.VideoCodecId, 2);
  EXPECT_EQ(i.Width, 320);
  EXPECT_EQ(i.Height, 240);
  EXPECT_NEAR(i.FrameRate, 25.0, 1e-9);
  EXPECT_NEAR(i.Duration, 1.0, 1e-9); // last tag at 960 ms, plus one 40 ms frame
  EXPECT_EQ(i.VideoDataRate, 25 * 499 * 8);
  EXPECT_EQ(i.AudioCodecId, 2);
  EXPECT_EQ(i.AudioSampleRate, 44100);
  EXPECT_EQ(i.AudioChannels, 2);
  EXPECT_EQ(i.AudioSampleSize, 16);
  EXPECT_EQ(i.AudioDataRate, 25 * 200 * 8);
  EXPECT_EQ(i.AudioDelay, 0.0);
}

TEST(FlvBytes, CodecIdsKeepTheirWholeValue) {
  FlvWriter w;
  w.header().script(
      amf0::onMetaData({{"videocodecid", amf0::number(258)}, {"audiocodecid", amf0::number(258)}}));
  Body(w, 2);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.info.VideoCodecId, 258);
  EXPECT_EQ(r.info.AudioCodecId, 258);
}

// Metadata values of the wrong type or out of range are left out; the tags
// then give them.
struct OddValue {
  const char *name;
  amf0::Property prop;
};

class OddMetaValue : public ::testing::TestWithParam<OddValue> {};

TEST_P(OddMetaValue, IsIgnoredAndTheTagsDecide) {
  FlvWriter w;
  w.header().script(amf0::onMetaData({GetParam().prop}));
  Body(w);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.metaDataFound);
  EXPECT_EQ(r.info.Width, 320);
  EXPECT_EQ(r.info.Height, 240);
  EXPECT_NEAR(r.info.Duration, 1.0, 1e-9);
  EXPECT_EQ(r.info.VideoCodecId, 2);
  EXPECT_EQ(r.info.AudioSampleRate, 44100);
  EXPECT_EQ(r.info.VideoDataRate, 25 * 499 * 8);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const OddValue kOddValues[] = {
    {"WidthAsString", {"width", amf0::string("640")}},
    {"DurationAsString", {"duration", amf0::string("83.5")}},
    {"CodecAsString", {"videocodecid", amf0::string("avc1")}},
    {"WidthAsBoolean", {"width", amf0::boolean(true)}},
    {"WidthNaN", {"width", amf0::number(kNaN)}},
    {"HeightInfinite", {"height", amf0::number(kInf)}},
    {"WidthNegative", {"width", amf0::number(-320)}},
    {"WidthHuge", {"width", amf0::number(1e12)}},
    {"DurationZero", {"duration", amf0::number(0)}},
    {"DurationNaN", {"duration", amf0::number(kNaN)}},
    {"RateAsNull", {"audiosamplerate", amf0::null()}},
    {"RateAsObject", {"audiosamplerate", amf0::object({{"value", amf0::number(8000)}})}},
    {"DataRateHuge", {"videodatarate", amf0::number(1e9)}},
    {"DataRateAsDate", {"videodatarate", amf0::date(1.2e12, 60)}},
};

INSTANTIATE_TEST_SUITE_P(FlvBytes, OddMetaValue, ::testing::ValuesIn(kOddValues),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// Every AMF0 type in the metadata is walked over and the values after it
// still count.
TEST(FlvBytes, AllAmf0TypesInMetaData) {
  const Bytes keyframes =
      amf0::object({{"filepositions", amf0::strictArray({amf0::number(13), amf0::number(4000)})},
                    {"times", amf0::strictArray({amf0::number(0), amf0::number(1)})}});
  const Bytes typed = Bytes{0x10} + amf0::name("Klass") + amf0::properties({{"x", amf0::null()}});
  const Bytes xml = Bytes{0x0F, 0, 0, 0, 3, '<', 'a', '>'};
  FlvWriter w;
  w.header().script(amf0::onMetaData({{"keyframes", keyframes},
                                      {"creationdate", amf0::date(1.2e12, -120)},
                                      {"title", amf0::longString("long")},
                                      {"nothing", amf0::null()},
                                      {"undef", amf0::undefined()},
                                      {"ref", amf0::reference(0)},
                                      {"xml", xml},
                                      {"typed", typed},
                                      {"unsupported", Bytes{0x0D}},
                                      {"cues", amf0::ecmaArray({{"0", amf0::number(1)}}, 99)},
                                      {"width", amf0::number(1280)},
                                      {"height", amf0::number(720)},
                                      {"stereo", amf0::number(1)}}));
  Body(w, 2);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.metaDataFound);
  EXPECT_EQ(r.metaDataError, flvlib::Amf0Error::None);
  EXPECT_EQ(r.info.Width, 1280);
  EXPECT_EQ(r.info.Height, 720);
  EXPECT_EQ(r.info.AudioChannels, 2); // a number for stereo counts as true when not zero
}

TEST(FlvBytes, MetaDataAsObjectAndAfterAnotherScriptTag) {
  FlvWriter w;
  w.header()
      .script(amf0::string("onCuePoint") + amf0::object({{"name", amf0::string("x")}}))
      .script(amf0::string("onMetaData") + amf0::object({{"width", amf0::number(800)}}));
  Body(w, 2);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.metaDataFound);
  EXPECT_EQ(r.info.Width, 800);
}

TEST(FlvBytes, DeepNestingStopsTheMetaDataButKeepsWhatCameBefore) {
  FlvWriter w;
  w.header().script(amf0::onMetaData(
      {{"width", amf0::number(1000)}, {"deep", amf0::nested(200)}, {"height", amf0::number(700)}}));
  Body(w, 2);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.metaDataError, flvlib::Amf0Error::TooDeep);
  EXPECT_EQ(r.info.Width, 1000);
  EXPECT_EQ(r.info.Height, 240); // from the picture header: the metadata stopped before it
}

TEST(FlvBytes, MetaDataCutShortKeepsItsFirstValues) {
  Bytes meta = amf0::onMetaData({{"width", amf0::number(1000)}, {"height", amf0::number(700)}});
  meta.resize(meta.size() - 8); // into the height number
  FlvWriter w;
  w.header().script(meta);
  Body(w, 2);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.metaDataError, flvlib::Amf0Error::Truncated);
  EXPECT_EQ(r.info.Width, 1000);
  EXPECT_EQ(r.info.Height, 240);
}

// Container oddities ----------------------------------------------------------

TEST(FlvBytes, HeaderVersionAndSizes) {
  struct Case {
    const char *name;
    uint8_t version;
    uint32_t dataOffset;
    bool tagsFound;
  };
  const Case cases[] = {
      {"version 1", 1, 9, true},
      {"version 0", 0, 9, true},
      {"version 2", 2, 9, true},
      {"version 255", 255, 9, true},
      {"header size below nine is read as nine", 1, 5, true},
      {"header size past the end", 1, 0x7FFFFFFF, false},
  };
  for (const auto &c : cases) {
    FlvWriter w;
    w.header(c.version, 0x05, c.dataOffset);
    Body(w, 2);
    const auto r = ProbeFlvBytes(w.bytes());
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.info.Version, c.version) << c.name;
    EXPECT_EQ(r.info.Width, c.tagsFound ? 320 : 0) << c.name;
  }
}

TEST(FlvBytes, LongerHeaderIsSkipped) {
  FlvWriter w;
  w.header(1, 0x05, 9 + 7, false).raw(Bytes(7, 0xEE)).raw(be::u32(0));
  Body(w, 2);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.resyncs, 0u);
  EXPECT_EQ(r.info.Width, 320);
}

TEST(FlvBytes, WhatIsNotFlvFails) {
  const Bytes cases[] = {
      {}, {'F', 'L'}, {'F', 'L', 'V', 1, 5, 0, 0, 0}, {'f', 'l', 'v', 1, 5, 0, 0, 0, 9}};
  for (const auto &b : cases)
    EXPECT_FALSE(ProbeFlvBytes(b).ok) << b.size() << " bytes";
}

TEST(FlvBytes, HeaderAloneIsAnEmptyFile) {
  FlvWriter w;
  w.header(1, 0x05, 9, false);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.info.Version, 1);
  EXPECT_EQ(r.info.Width, 0);
  EXPECT_EQ(r.info.Duration, 0.0);
}

TEST(FlvBytes, WrongPreviousTagSizesAreTolerated) {
  FlvWriter w;
  w.header();
  FlvWriter::TagOptions lie;
  lie.prevTagSize = 12345;
  for (int i = 0; i < 10; ++i)
    w.video(uint32_t(i * 100), kH263Key, flv::h263Picture(176, 144), lie);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.tagsRead, 10u);
  EXPECT_EQ(r.info.Width, 176);
  EXPECT_NEAR(r.info.FrameRate, 10.0, 1e-9);
}

TEST(FlvBytes, GarbageAfterTheHeaderIsSkippedToTheFirstTag) {
  FlvWriter w;
  w.header().raw(Bytes{0x09, 0x13, 0x37, 0, 0, 0, 0, 0, 0, 0, 0x42, 0x99, 0x17});
  Body(w);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.resyncs, 1u);
  EXPECT_EQ(r.info.Width, 320);
  EXPECT_NEAR(r.info.Duration, 1.0, 1e-9);
}

TEST(FlvBytes, OnlyGarbageEndsTheWalk) {
  FlvWriter w;
  w.header().raw(Bytes(5000, 0xAB));
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.tagError, flvlib::TagError::Garbage);
}

TEST(FlvBytes, WrongDataSizeIsRecoveredFrom) {
  FlvWriter w;
  w.header();
  FlvWriter::TagOptions shortSize;
  shortSize.dataSize = 3;
  w.video(0, kH263Key, flv::h263Picture(320, 240) + Bytes(100, 0), shortSize);
  Body(w, 10);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_GE(r.resyncs, 1u);
  EXPECT_EQ(r.info.Width, 320);
  EXPECT_EQ(r.info.AudioSampleRate, 44100);
}

TEST(FlvBytes, DataSizePastTheEndIsATruncatedLastTag) {
  FlvWriter w;
  w.header();
  Body(w, 3);
  FlvWriter::TagOptions huge;
  huge.dataSize = 0xFFFFFF;
  huge.writePrevTagSize = false;
  w.audio(200, kMp3_44kStereo, Bytes{0xFF, 0xFB, 0x90, 0x64}, huge);
  const auto r = ProbeFlvBytes(w.bytes());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.tagError, flvlib::TagError::Truncated);
  EXPECT_EQ(r.tagsRead, 7u);
  EXPECT_EQ(r.info.Width, 320);
}

TEST(FlvBytes, TagHeaderCutOff) {
  FlvWriter w;
  w.header();
  Body(w, 3);
  w.raw(Bytes{0x08, 0x00, 0x00});
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.tagError, flvlib::TagError::Truncated);
  EXPECT_EQ(r.tagsRead, 6u);
}

TEST(FlvBytes, ZeroLengthTagsSayNothing) {
  FlvWriter w;
  w.header().tag(9, 0, {}).tag(8, 0, {}).tag(18, 0, {});
  w.video(40, kH263Key, flv::h263Picture(128, 96)).audio(40, kAdpcm22kMono);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.tagsRead, 5u);
  EXPECT_EQ(r.info.VideoCodecId, 2);
  EXPECT_EQ(r.info.Width, 128);
  EXPECT_EQ(r.info.AudioCodecId, 1);
  EXPECT_EQ(r.info.AudioSampleRate, 22050);
  EXPECT_EQ(r.info.AudioChannels, 1);
}

TEST(FlvBytes, TimestampExtensionByte) {
  FlvWriter w;
  w.header(1, 0x04);
  const uint32_t base = 0x01000000; // 16777.216 s, only reachable with the extension
  for (uint32_t i = 0; i < 3; ++i)
    w.audio(base + i * 1000, kAdpcm22kMono);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_NEAR(r.info.Duration, 3.0, 1e-9);
  FlvWriter w2;
  w2.header(1, 0x04).audio(0, kAdpcm22kMono).audio(base, kAdpcm22kMono);
  EXPECT_NEAR(ProbeFlvBytes(w2.bytes()).info.Duration, 2 * 16777.216, 1e-6);
}

// Sound parameters where the flags do not tell the truth.
struct SoundCase {
  const char *name;
  uint8_t flags;
  Bytes body;
  int rate, size, channels, codec;
};

class SoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundTest, RateSizeAndChannels) {
  const auto &c = GetParam();
  FlvWriter w;
  w.header(1, 0x04).audio(0, c.flags, c.body).audio(20, c.flags, c.body);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.info.AudioSampleRate, c.rate);
  EXPECT_EQ(r.info.AudioSampleSize, c.size);
  EXPECT_EQ(r.info.AudioChannels, c.channels);
  EXPECT_EQ(r.info.AudioCodecId, c.codec);
}

const SoundCase kSounds[] = {
    {"PcmFlags11kStereo8bit", 0x35, Bytes(8, 0), 11025, 8, 2, 3},
    {"Raw5kMono16bit", 0x02, Bytes(8, 0), 5512, 16, 1, 0},
    {"AdpcmFlags44kStereo", 0x1F, Bytes(8, 0), 44100, 16, 2, 1},
    {"AacConfig22kMono", 0xAF, flv::aacConfig(7, 1), 22050, 16, 1, 10},
    {"AacConfig48kStereo", 0xAF, flv::aacConfig(3, 2), 48000, 16, 2, 10},
    {"HeAacPlaysAtTheExtensionRate", 0xAF, flv::heAacConfig(5, 6, 2, 3), 48000, 16, 2, 10},
    {"HeAacV2MakesMonoStereo", 0xAF, flv::heAacConfig(29, 7, 1, 4), 44100, 16, 2, 10},
    {"AacWithoutConfigFallsBackToFlags", 0xAF, Bytes{0x01, 0x21, 0x10}, 44100, 16, 2, 10},
    {"SpeexAlways16kMono", 0xB2, Bytes(8, 0), 16000, 16, 1, 11},
    {"Nellymoser16k", 0x46, Bytes(8, 0), 16000, 16, 1, 4},
    {"Nellymoser8k", 0x56, Bytes(8, 0), 8000, 16, 1, 5},
    {"NellymoserFlags", 0x6A, Bytes(8, 0), 22050, 16, 1, 6},
    {"Mp3At8k", 0xE2, Bytes(8, 0), 8000, 16, 1, 14},
    {"Mp3FrameSays48kMono", 0x2F, Bytes{0xFF, 0xFB, 0x94, 0xC4, 0, 0}, 48000, 16, 1, 2},
    {"Mp3Mpeg2Says24k", 0x2F, Bytes{0xFF, 0xF3, 0x94, 0x44, 0, 0}, 24000, 16, 2, 2},
    {"Mp3WithoutSyncUsesFlags", 0x2B, Bytes{0x00, 0x11, 0x22, 0x33}, 22050, 16, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(FlvBytes, SoundTest, ::testing::ValuesIn(kSounds),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

struct PictureCase {
  const char *name;
  uint8_t flags;
  std::vector<Bytes> bodies; // tags of the stream, in order
  int width, height;
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, Dimensions) {
  const auto &c = GetParam();
  FlvWriter w;
  w.header(1, 0x01);
  uint32_t ts = 0;
  for (const auto &b : c.bodies)
    w.video(ts += 40, c.flags, b);
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_EQ(r.info.VideoCodecId, c.flags & 0x0F);
  EXPECT_EQ(r.info.Width, c.width);
  EXPECT_EQ(r.info.Height, c.height);
}

const PictureCase kPictures[] = {
    {"H263Cif", 0x12, {flv::h263Picture(352, 288)}, 352, 288},
    {"H263Qcif", 0x12, {flv::h263Picture(176, 144)}, 176, 144},
    {"H263Custom8bit", 0x12, {flv::h263Picture(200, 150)}, 200, 150},
    {"H263Custom16bit", 0x12, {flv::h263Picture(1280, 720)}, 1280, 720},
    {"H263BadStartCodeThenGood", 0x12, {Bytes(8, 0xFF), flv::h263Picture(160, 120)}, 160, 120},
    {"ScreenVideo", 0x13, {flv::screenVideo(640, 480)}, 640, 480},
    {"ScreenVideo2", 0x16, {flv::screenVideo(1024, 768, 32)}, 1024, 768},
    {"Vp6Uncropped", 0x14, {flv::vp6(20, 15)}, 320, 240},
    {"Vp6Adjusted", 0x14, {flv::vp6(20, 15, 0x48)}, 316, 232},
    {"Vp6InterFrameHasNoSize", 0x24, {Bytes{0x00, 0x80, 0, 0, 0}, flv::vp6(40, 30)}, 640, 480},
    {"Vp6Alpha", 0x15, {flv::vp6Alpha(10, 8)}, 160, 128},
    {"AvcConfig1080p", 0x17, {flv::avcConfig(flv::h264Sps(1920, 1080))}, 1920, 1080},
    {"AvcConfig320x180", 0x17, {flv::avcConfig(flv::h264Sps(320, 180))}, 320, 180},
    {"AvcPictureBeforeConfig",
     0x17,
     {Bytes{0x01, 0, 0, 0, 0, 0, 0, 1}, flv::avcConfig(flv::h264Sps(640, 360))},
     640,
     360},
    {"AvcConfigCutShort",
     0x17,
     {Bytes{0x00, 0, 0, 0, 0x01, 0x42, 0, 30, 0xFF, 0xE1, 0x00, 0x40, 0x67}},
     0,
     0},
    {"UnknownCodec", 0x1D, {Bytes(8, 0x11)}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(FlvBytes, PictureTest, ::testing::ValuesIn(kPictures),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(FlvBytes, AvcSequenceHeadersAreNotFrames) {
  FlvWriter w;
  w.header(1, 0x01).video(0, 0x17, flv::avcConfig(flv::h264Sps(320, 240)));
  for (int i = 0; i < 11; ++i)
    w.video(uint32_t(i * 100), i ? 0x27 : 0x17, Bytes{0x01, 0, 0, 0} + Bytes(95, 0));
  w.video(1100, 0x17, Bytes{0x02, 0, 0, 0});
  const auto r = ProbeFlvBytes(w.bytes());
  EXPECT_NEAR(r.info.FrameRate, 10.0, 1e-9);
  EXPECT_NEAR(r.info.Duration, 1.1, 1e-9);
  EXPECT_EQ(r.info.VideoDataRate, int(std::lround(11 * 95 * 8 / 1.1)));
}

} // namespace
