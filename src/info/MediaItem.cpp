#include "MediaItem.h"

#include "FlvBody.h"
#include "FlvProbe.h"

#include <cstdio>

namespace {

// The name of the container a file that is not FLV starts like, from its
// first bytes; empty when it looks like none the engine plays.
std::string OtherContainer(const std::string &fileName) {
  std::FILE *f = std::fopen(fileName.c_str(), "rb");
  if (!f)
    return {};
  uint8_t head[64] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return flvlib::ForeignContainerName(std::span<const uint8_t>(head, n));
}

bool IsFourCc(int32_t id) {
  if (id <= 0xFF)
    return false;
  for (int i = 0; i < 4; ++i) {
    const auto c = uint8_t(uint32_t(id) >> (24 - 8 * i));
    if (c < 0x20 || c >= 0x7F)
      return false;
  }
  return true;
}

} // namespace

bool TFLVItem::LoadFromFile(const std::string &fileName) {
  // Read into a record of our own so that a failure leaves Info as it was.
  TFLVInfoRec rec{};
  std::string container;
  if (GetFLVInfoFromFile(fileName.c_str(), &rec) == 0) {
    container = OtherContainer(fileName);
    if (container.empty())
      return false;
    rec = TFLVInfoRec{};
  }
  Info = rec;
  Container = container;
  IsUrl = false;
  FileName = fileName;
  return true;
}

bool TFLVItem::AssignUrl(const std::string &url) {
  IsUrl = true;
  Url = url;
  return true;
}

std::string TFLVItem::VideoCodecName() const {
  return VideoCodecNameOf(Info.VideoCodecId);
}

std::string TFLVItem::AudioCodecName() const {
  return AudioCodecNameOf(Info.AudioCodecId);
}

std::string TFLVItem::VideoCodecNameOf(int32_t id) {
  if (id == flvlib::kNoStream)
    return "None";
  switch (uint32_t(id)) {
  case flvlib::kFourCcHevc:
    return "HEVC";
  case flvlib::kFourCcAv1:
    return "AV1";
  case flvlib::kFourCcVp9:
    return "VP9";
  case flvlib::kFourCcVp8:
    return "VP8";
  case flvlib::kFourCcAvc:
    return "H.264";
  default:
    return IsFourCc(id) ? "Unknown" : VideoCodecToStr(static_cast<uint8_t>(id & 0xFF));
  }
}

std::string TFLVItem::AudioCodecNameOf(int32_t id) {
  if (id == flvlib::kNoStream)
    return "None";
  switch (uint32_t(id)) {
  case flvlib::kFourCcOpus:
    return "Opus";
  case flvlib::kFourCcFlac:
    return "FLAC";
  case flvlib::kFourCcAc3:
    return "AC-3";
  case flvlib::kFourCcEac3:
    return "E-AC-3";
  case flvlib::kFourCcAac:
    return "AAC";
  case flvlib::kFourCcMp3:
    return "MP3";
  default:
    return IsFourCc(id) ? "Unknown" : AudioCodecToStr(static_cast<uint8_t>(id & 0xFF));
  }
}

std::string TFLVItem::CodecIdText(int32_t id) {
  if (id == flvlib::kNoStream)
    return "None";
  if (IsFourCc(id)) {
    char text[5];
    flvlib::FourCcText(uint32_t(id), text);
    return text;
  }
  return std::to_string(id);
}

std::string TFLVItem::VideoCodecToStr(uint8_t id) {
  switch (id) {
  case 2:
    return "H.263";
  case 3:
    return "Screen Video";
  case 4:
    return "VP6";
  case 5:
    return "VP6 Alpha";
  case 6:
    return "Screen Video V2";
  case 7:
    return "H.264";
  case 12: // HEVC in the packets of H.264, as live platforms write it
    return "HEVC";
  default:
    return "Unknown";
  }
}

std::string TFLVItem::AudioCodecToStr(uint8_t id) {
  switch (id) {
  case 0:
    return "Raw";
  case 1:
    return "ADPCM";
  case 2:
    return "MP3";
  case 3:
    return "PCM LE";
  case 4:
    return "Nellymoser 16kHz";
  case 5:
  case 6:
    return "Nellymoser";
  case 7:
    return "G.711 A-law";
  case 8:
    return "G.711 mu-law";
  case 10:
    return "AAC";
  case 11:
    return "Speex";
  case 14:
    return "MP3 8kHz";
  case 15:
    return "Device-specific";
  default: // 9 is reserved, 12 and 13 are not assigned
    return "Unknown";
  }
}

std::string TFLVItem::ChannelsToStr(uint8_t channels) {
  switch (channels) {
  case 1:
    return "Mono";
  case 2:
    return "Stereo";
  default:
    return "Unknown";
  }
}
