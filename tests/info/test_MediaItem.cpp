// TFLVItem: the record of the current item and the names of its values.

#include "MediaItem.h"
#include "PathBytes.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <QFile>

#include <QTemporaryDir>
#include <utility>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

using ov::test::fixture;

namespace {

bool AllZero(const TFLVInfoRec &r) {
  static const TFLVInfoRec zero{};
  return std::memcmp(&r, &zero, sizeof r) == 0;
}

TEST(FLVItem, StartsEmptyWithDefaultNames) {
  TFLVItem item;
  EXPECT_TRUE(AllZero(item.Info));
  EXPECT_TRUE(item.FileName.empty());
  EXPECT_TRUE(item.Url.empty());
  EXPECT_FALSE(item.IsUrl);
  EXPECT_EQ(item.VideoCodecName(), "Unknown");
  EXPECT_EQ(item.AudioCodecName(), "Raw");
  EXPECT_EQ(TFLVItem::ChannelsToStr(item.Info.AudioChannels), "Unknown");
}

TEST(FLVItem, NamesComeFromTheLowByteOfTheWholeId) {
  TFLVItem item;
  item.Info.VideoCodecId = 258;
  item.Info.AudioCodecId = 258;
  EXPECT_EQ(item.VideoCodecName(), "H.263");
  EXPECT_EQ(item.AudioCodecName(), "MP3");
  EXPECT_EQ(item.Info.VideoCodecId, 258);
  item.Info.VideoCodecId = -256 + 6; // low byte 6
  EXPECT_EQ(item.VideoCodecName(), "Screen Video V2");
}

TEST(FLVItem, NameTables) {
  const struct {
    int id;
    const char *video, *audio;
  } rows[] = {
      {0, "Unknown", "Raw"},
      {1, "Unknown", "ADPCM"},
      {2, "H.263", "MP3"},
      {3, "Screen Video", "PCM LE"},
      {4, "VP6", "Nellymoser 16kHz"},
      {5, "VP6 Alpha", "Nellymoser"},
      {6, "Screen Video V2", "Nellymoser"},
      {7, "H.264", "G.711 A-law"},
      {8, "Unknown", "G.711 mu-law"},
      {9, "Unknown", "Unknown"},
      {10, "Unknown", "AAC"},
      {11, "Unknown", "Speex"},
      {12, "HEVC", "Unknown"},
      {13, "Unknown", "Unknown"},
      {14, "Unknown", "MP3 8kHz"},
      {15, "Unknown", "Device-specific"},
      {16, "Unknown", "Unknown"},
      {0x107, "H.264", "G.711 A-law"}, // the low byte counts
      {255, "Unknown", "Unknown"},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(TFLVItem::VideoCodecToStr(uint8_t(r.id)), r.video) << "video " << r.id;
    EXPECT_EQ(TFLVItem::AudioCodecToStr(uint8_t(r.id)), r.audio) << "audio " << r.id;
  }
  const struct {
    int channels;
    const char *name;
  } channels[] = {{0, "Unknown"}, {1, "Mono"}, {2, "Stereo"}, {3, "Unknown"}, {255, "Unknown"}};
  for (const auto &c : channels)
    EXPECT_EQ(TFLVItem::ChannelsToStr(uint8_t(c.channels)), c.name) << c.channels;
}

TEST(FLVItem, LoadFromFileFillsTheRecord) {
  TFLVItem item;
  item.IsUrl = true;
  const std::string path = fixture("h263_mp3.flv");
  ASSERT_TRUE(item.LoadFromFile(path));
  EXPECT_FALSE(item.IsUrl);
  EXPECT_EQ(item.FileName, path);
  EXPECT_EQ(item.Info.Width, 320);
  EXPECT_EQ(item.Info.Height, 240);
  EXPECT_EQ(item.VideoCodecName(), "H.263");
  EXPECT_EQ(item.AudioCodecName(), "MP3");
}

// An MP4 or Matroska file named .flv plays through FFmpeg's demuxers: it
// loads, with its container named and a record that claims nothing; what
// is no media at all still fails.
TEST(FLVItem, OtherContainersLoadWithTheirName) {
  for (const auto &[file, name] :
       {std::pair{"mp4_named.flv", "MP4"}, std::pair{"mkv_named.flv", "Matroska"}}) {
    TFLVItem item;
    ASSERT_TRUE(item.LoadFromFile(fixture(file))) << file;
    EXPECT_EQ(item.Container, name);
    EXPECT_EQ(item.Info.Width, 0);
    EXPECT_EQ(item.Info.Duration, 0.0);
  }
  TFLVItem item;
  ASSERT_TRUE(item.LoadFromFile(fixture("h263_mp3.flv")));
  EXPECT_TRUE(item.Container.empty());
  EXPECT_FALSE(item.LoadFromFile(fixture("notflv.flv")));
  EXPECT_FALSE(item.LoadFromFile(fixture("empty.flv")));
  EXPECT_TRUE(item.Container.empty()) << "a failed load changes nothing";
}

TEST(FLVItem, UrlKeepsThePreviousFilesValues) {
  TFLVItem item;
  ASSERT_TRUE(item.LoadFromFile(fixture("h263_adpcm.flv")));
  const TFLVInfoRec before = item.Info;
  EXPECT_TRUE(item.AssignUrl("http://example.invalid/live.flv"));
  EXPECT_TRUE(item.IsUrl);
  EXPECT_EQ(item.Url, "http://example.invalid/live.flv");
  EXPECT_EQ(std::memcmp(&item.Info, &before, sizeof before), 0);
  EXPECT_EQ(item.FileName, fixture("h263_adpcm.flv"));

  TFLVItem fresh;
  EXPECT_TRUE(fresh.AssignUrl("http://example.invalid/a.flv"));
  EXPECT_TRUE(AllZero(fresh.Info));
}

TEST(FLVItem, FailedLoadChangesNothing) {
  TFLVItem item;
  ASSERT_TRUE(item.LoadFromFile(fixture("h263_adpcm.flv")));
  ASSERT_TRUE(item.AssignUrl("http://example.invalid/live.flv"));
  const TFLVInfoRec before = item.Info;
  for (const char *bad : {"notflv.flv", "empty.flv", "no_such_file.flv"}) {
    EXPECT_FALSE(item.LoadFromFile(fixture(bad))) << bad;
    EXPECT_TRUE(item.IsUrl) << bad;
    EXPECT_EQ(item.FileName, fixture("h263_adpcm.flv")) << bad;
    EXPECT_EQ(std::memcmp(&item.Info, &before, sizeof before), 0) << bad;
  }
}

// Old archives carry Latin-1 names that are not valid UTF-8. The name travels
// through the program escaped and reaches the reader as its original bytes.
TEST(FLVItem, ReadsAFileWhoseNameIsNotValidText) {
  ov::test::TempDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/Vid\xe9o d'\xe9t\xe9.flv";
  {
    std::ifstream in(fixture("h263_mp3.flv"), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(data.empty());
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);
  }
  const QString name = desktop::PathFromBytes(bytes);
  ASSERT_TRUE(desktop::HasEscapedBytes(name));

  TFLVItem item;
  EXPECT_FALSE(item.LoadFromFile(name.toUtf8().toStdString())) << "text encoding loses the bytes";
  const std::string path = desktop::PathToBytes(name).toStdString();
  ASSERT_TRUE(item.LoadFromFile(path));
  EXPECT_EQ(item.FileName, bytes.toStdString());
  EXPECT_EQ(item.Info.Width, 320);
  EXPECT_EQ(item.Info.Height, 240);
  EXPECT_EQ(item.AudioCodecName(), "MP3");
  ::unlink(bytes.constData()); // QTemporaryDir cannot name it
}

} // namespace
