#pragma once

// The texts of the FLV information window, row by row, from the record. The
// window and the command-line tool both show these, so they never disagree.

#include "MediaItem.h"

#include <string>
#include <vector>

namespace info {

enum class Section { Top, Video, Audio };

struct InfoRow {
  Section section;
  const char *label;   // the window's value label: "lblDuration", ...
  std::string caption; // "Duration:", ...
  std::string value;   // "83.50 s", ...
};

// The rows in the window's order. decimalPoint is the user's numeric
// separator ("." in the C locale). container: empty for FLV, else the name
// of the file's container, which then takes the version's row.
std::vector<InfoRow> FlvInfoRows(const TFLVInfoRec &rec, const std::string &decimalPoint = ".",
                                 const std::string &container = {});

// "%.<digits>f" with decimalPoint in place of the period, independent of the
// process's C locale.
std::string FormatFixed(double value, int digits, const std::string &decimalPoint);

const char *SectionName(Section s);

} // namespace info
