#pragma once

// The media information of the current item: the record the FLV reader fills
// for a local file, or the note that the item is a stream URL. Standard
// library only, so the command-line tool can use it without a toolkit.

#include "FlvInfoRec.h"

#include <cstdint>
#include <string>

// The reader's record, one type for the library and its users.
using TFLVInfoRec = ::TFLVInfoRec;

class TFLVItem {
public:
  TFLVItem() = default;
  virtual ~TFLVItem() = default;

  TFLVInfoRec Info{}; // all zero until a file was read
  std::string FileName;
  // Empty for FLV; otherwise the container of a file that is not FLV but
  // that the engine plays all the same (an MP4 named .flv), whose Info then
  // stays zero.
  std::string Container;
  bool IsUrl = false;
  std::string Url;

  // Reads the file's information into Info. On failure IsUrl, FileName and
  // Info keep their values.
  bool LoadFromFile(const std::string &fileName);
  // Records a stream URL; reads nothing, Info keeps its values.
  bool AssignUrl(const std::string &url);

  std::string VideoCodecName() const;
  std::string AudioCodecName() const;

  // Names by the FLV codec numbers; only the low byte of an id counts, and an
  // id the format does not assign reads "Unknown".
  static std::string VideoCodecToStr(uint8_t id);
  static std::string AudioCodecToStr(uint8_t id);
  static std::string ChannelsToStr(uint8_t channels);
  // Names by the record's whole id: an Enhanced FLV FourCC ("hvc1") by its
  // codec, a stream the file lacks (flvlib::kNoStream) as "None", anything
  // else by its low byte as above.
  static std::string VideoCodecNameOf(int32_t id);
  static std::string AudioCodecNameOf(int32_t id);
  // The "Codec ID" text: a FourCC as its four letters, none as "None", a
  // number as it is.
  static std::string CodecIdText(int32_t id);
};
