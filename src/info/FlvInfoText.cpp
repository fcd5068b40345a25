#include "FlvInfoText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace info {

std::string FormatFixed(double value, int digits, const std::string &decimalPoint) {
  // to_chars ignores the C locale, so "." is always what it writes.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
  if (decimalPoint != ".")
    if (const auto dot = s.find('.'); dot != std::string::npos)
      s.replace(dot, 1, decimalPoint);
  return s;
}

const char *SectionName(Section s) {
  switch (s) {
  case Section::Top:
    return "";
  case Section::Video:
    return "Video";
  case Section::Audio:
    return "Audio";
  }
  return "";
}

std::vector<InfoRow> FlvInfoRows(const TFLVInfoRec &rec, const std::string &dp,
                                 const std::string &container) {
  const auto i = [](int32_t v) { return std::to_string(v); };
  const std::string videoName = TFLVItem::VideoCodecNameOf(rec.VideoCodecId);
  const std::string audioName = TFLVItem::AudioCodecNameOf(rec.AudioCodecId);
  // "%f" of the window's formatting has two digits.
  return {
      container.empty() ? InfoRow{Section::Top, "lblFlvVer", "Flv version:", i(rec.Version)}
                        : InfoRow{Section::Top, "lblFlvVer", "Container:", container},
      {Section::Top, "lblDuration", "Duration:", FormatFixed(rec.Duration, 2, dp) + " s"},
      {Section::Video, "lblVideoCodecId", "Codec ID:", TFLVItem::CodecIdText(rec.VideoCodecId)},
      {Section::Video, "lblVCodecName", "Codec Name:", videoName},
      {Section::Video, "lblDimensition",
       "Dimensions:", i(rec.Width) + " x " + i(rec.Height) + " pixels"},
      {Section::Video, "lblFramerate", "Frame Rate:", FormatFixed(rec.FrameRate, 3, dp) + " fps"},
      {Section::Video, "lblVDatarate",
       "Bits Rate:", FormatFixed(rec.VideoDataRate / 1000.0, 3, dp) + " kbps"},
      {Section::Audio, "lblAudioCodecId", "Codec ID:", TFLVItem::CodecIdText(rec.AudioCodecId)},
      {Section::Audio, "lblACodecName", "Codec Name:", audioName},
      {Section::Audio, "lblASamplerate", "Sample Rate:", i(rec.AudioSampleRate) + " hz"},
      {Section::Audio, "lblADataRate", "Bits Rate:", i(rec.AudioDataRate) + " bps"},
      // The window shows the sample size with the sample rate's unit.
      {Section::Audio, "lbSampleBits", "Sample Bits:", i(rec.AudioSampleSize) + " hz"},
      {Section::Audio, "lbChannelsName", "Channels:", TFLVItem::ChannelsToStr(rec.AudioChannels)},
      {Section::Audio, "lblADelay", "Audio delay:", FormatFixed(rec.AudioDelay, 2, dp) + " s"},
  };
}

} // namespace info
