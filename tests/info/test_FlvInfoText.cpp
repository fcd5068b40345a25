// The information window's texts, as the window and flvinfo show them.

#include "FlvInfoText.h"
#include "SampleFlvInfo.h"

#include <gtest/gtest.h>

using info::FlvInfoRows;
using info::Section;

namespace {

TEST(FlvInfoText, RowsInTheWindowsOrder) {
  const auto rows = FlvInfoRows(ovtest::SampleFlvInfo());
  const struct {
    Section section;
    const char *label, *caption, *value;
  } expected[] = {
      {Section::Top, "lblFlvVer", "Flv version:", "1"},
      {Section::Top, "lblDuration", "Duration:", "83.50 s"},
      {Section::Video, "lblVideoCodecId", "Codec ID:", "258"},
      {Section::Video, "lblVCodecName", "Codec Name:", "H.263"},
      {Section::Video, "lblDimensition", "Dimensions:", "640 x 360 pixels"},
      {Section::Video, "lblFramerate", "Frame Rate:", "29.970 fps"},
      {Section::Video, "lblVDatarate", "Bits Rate:", "409.600 kbps"},
      {Section::Audio, "lblAudioCodecId", "Codec ID:", "258"},
      {Section::Audio, "lblACodecName", "Codec Name:", "MP3"},
      {Section::Audio, "lblASamplerate", "Sample Rate:", "44100 hz"},
      {Section::Audio, "lblADataRate", "Bits Rate:", "64000 bps"},
      {Section::Audio, "lbSampleBits", "Sample Bits:", "16 hz"},
      {Section::Audio, "lbChannelsName", "Channels:", "Stereo"},
      {Section::Audio, "lblADelay", "Audio delay:", "0.04 s"},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].section, expected[i].section) << "row " << i;
    EXPECT_STREQ(rows[i].label, expected[i].label) << "row " << i;
    EXPECT_EQ(rows[i].caption, expected[i].caption) << "row " << i;
    EXPECT_EQ(rows[i].value, expected[i].value) << "row " << i << " " << rows[i].caption;
  }
}

// The row of a caption in a section.
std::string Value(const TFLVInfoRec &r, Section s, const std::string &caption,
                  const std::string &dp = ".") {
  for (const auto &row : FlvInfoRows(r, dp))
    if (row.section == s && row.caption == caption)
      return row.value;
  return "<no row>";
}

// A file that is not FLV names its container where the version stands.
TEST(FlvInfoText, OtherContainerTakesTheVersionsRow) {
  const auto rows = FlvInfoRows(TFLVInfoRec{}, ".", "Matroska");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].caption, "Container:");
  EXPECT_EQ(rows[0].value, "Matroska");
  EXPECT_EQ(FlvInfoRows(TFLVInfoRec{}, ".")[0].caption, "Flv version:");
}

TEST(FlvInfoText, Formats) {
  TFLVInfoRec r{};
  const struct {
    const char *name;
    void (*set)(TFLVInfoRec &);
    Section section;
    const char *caption, *value;
  } cases[] = {
      {"zero duration", [](TFLVInfoRec &) {}, Section::Top, "Duration:", "0.00 s"},
      {"duration rounds", [](TFLVInfoRec &x) { x.Duration = 2.999; }, Section::Top,
       "Duration:", "3.00 s"},
      {"long duration", [](TFLVInfoRec &x) { x.Duration = 36000.125; }, Section::Top,
       "Duration:", "36000.12 s"},
      {"odd data rate", [](TFLVInfoRec &x) { x.VideoDataRate = 1; }, Section::Video,
       "Bits Rate:", "0.001 kbps"},
      {"negative id", [](TFLVInfoRec &x) { x.VideoCodecId = -2; }, Section::Video,
       "Codec ID:", "-2"},
      {"no video", [](TFLVInfoRec &x) { x.VideoCodecId = -1; }, Section::Video,
       "Codec ID:", "None"},
      {"no video's name", [](TFLVInfoRec &x) { x.VideoCodecId = -1; }, Section::Video,
       "Codec Name:", "None"},
      {"no sound", [](TFLVInfoRec &x) { x.AudioCodecId = -1; }, Section::Audio,
       "Codec Name:", "None"},
      {"FourCC as letters", [](TFLVInfoRec &x) { x.VideoCodecId = 0x61763031; }, Section::Video,
       "Codec ID:", "av01"},
      {"FourCC's codec", [](TFLVInfoRec &x) { x.VideoCodecId = 0x61763031; }, Section::Video,
       "Codec Name:", "AV1"},
      {"sound FourCC", [](TFLVInfoRec &x) { x.AudioCodecId = 0x65632D33; }, Section::Audio,
       "Codec ID:", "ec-3"},
      {"sound FourCC's codec", [](TFLVInfoRec &x) { x.AudioCodecId = 0x65632D33; }, Section::Audio,
       "Codec Name:", "E-AC-3"},
      {"unknown FourCC", [](TFLVInfoRec &x) { x.AudioCodecId = 0x78797A77; }, Section::Audio,
       "Codec Name:", "Unknown"},
      {"codec 12", [](TFLVInfoRec &x) { x.VideoCodecId = 12; }, Section::Video,
       "Codec Name:", "HEVC"},
      {"mono", [](TFLVInfoRec &x) { x.AudioChannels = 1; }, Section::Audio, "Channels:", "Mono"},
      {"no channels", [](TFLVInfoRec &) {}, Section::Audio, "Channels:", "Unknown"},
      {"negative delay", [](TFLVInfoRec &x) { x.AudioDelay = -0.5; }, Section::Audio,
       "Audio delay:", "-0.50 s"},
      {"frame rate", [](TFLVInfoRec &x) { x.FrameRate = 25; }, Section::Video,
       "Frame Rate:", "25.000 fps"},
      {"dimensions", [](TFLVInfoRec &x) { x.Width = 0, x.Height = 0; }, Section::Video,
       "Dimensions:", "0 x 0 pixels"},
  };
  for (const auto &c : cases) {
    r = TFLVInfoRec{};
    c.set(r);
    EXPECT_EQ(Value(r, c.section, c.caption), c.value) << c.name;
  }
}

TEST(FlvInfoText, DecimalSeparatorIsTheCallers) {
  const auto r = ovtest::SampleFlvInfo();
  EXPECT_EQ(Value(r, Section::Top, "Duration:", ","), "83,50 s");
  EXPECT_EQ(Value(r, Section::Video, "Bits Rate:", ","), "409,600 kbps");
  EXPECT_EQ(Value(r, Section::Video, "Frame Rate:", "\xD9\xAB"), "29\xD9\xAB"
                                                                 "970 fps");
  // Integers carry no separator at all.
  EXPECT_EQ(Value(r, Section::Audio, "Sample Rate:", ","), "44100 hz");
}

} // namespace
