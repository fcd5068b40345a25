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
};
