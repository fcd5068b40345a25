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

std::vector<InfoRow> FlvInfoRows(const TFLVInfoRec &rec, const std::string &dp) {
  const auto i = [](int32_t v) { return std::to_string(v); };
  // "%f" of the window's formatting has two digits.
  return {
      {Section::Top, "Flv version:", i(rec.Version)},
      {Section::Top, "Duration:", FormatFixed(rec.Duration, 2, dp) + " s"},
      {Section::Video, "Codec ID:", i(rec.VideoCodecId)},
      {Section::Video,
       "Codec Name:", TFLVItem::VideoCodecToStr(static_cast<uint8_t>(rec.VideoCodecId & 0xFF))},
      {Section::Video, "Dimensions:", i(rec.Width) + " x " + i(rec.Height) + " pixels"},
      {Section::Video, "Frame Rate:", FormatFixed(rec.FrameRate, 3, dp) + " fps"},
      {Section::Video, "Bits Rate:", FormatFixed(rec.VideoDataRate / 1000.0, 3, dp) + " kbps"},
      {Section::Audio, "Codec ID:", i(rec.AudioCodecId)},
      {Section::Audio,
       "Codec Name:", TFLVItem::AudioCodecToStr(static_cast<uint8_t>(rec.AudioCodecId & 0xFF))},
      {Section::Audio, "Sample Rate:", i(rec.AudioSampleRate) + " hz"},
      {Section::Audio, "Bits Rate:", i(rec.AudioDataRate) + " bps"},
      // The window shows the sample size with the sample rate's unit.
      {Section::Audio, "Sample Bits:", i(rec.AudioSampleSize) + " hz"},
      {Section::Audio, "Channels:", TFLVItem::ChannelsToStr(rec.AudioChannels)},
      {Section::Audio, "Audio delay:", FormatFixed(rec.AudioDelay, 2, dp) + " s"},
  };
}

} // namespace info
