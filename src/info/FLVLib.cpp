#include "FLVLib.h"

bool TFLVItem::LoadFromFile(const std::string &fileName) {
  // Read into a record of our own so that a failure leaves Info as it was.
  TFLVInfoRec rec{};
  if (GetFLVInfoFromFile(fileName.c_str(), &rec) == 0)
    return false;
  Info = rec;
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
  return VideoCodecToStr(static_cast<uint8_t>(Info.VideoCodecId & 0xFF));
}

std::string TFLVItem::AudioCodecName() const {
  return AudioCodecToStr(static_cast<uint8_t>(Info.AudioCodecId & 0xFF));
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
