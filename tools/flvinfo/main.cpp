// flvinfo FILE...: the FLV information window's values, on the terminal.

#include "FlvInfoText.h"
#include "MediaItem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char kUsage[] = "usage: flvinfo FILE...\n"
                      "Prints the FLV information of each file: version, duration, video and\n"
                      "audio codecs, dimensions, frame rate, bit rates, sample rate and size,\n"
                      "channels and audio delay.\n";

// Why a file gave no information, in the words of the system where it can.
std::string Reason(const char *path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec)
    return ec.message();
  if (std::filesystem::is_directory(st))
    return std::strerror(EISDIR);
  if (!std::filesystem::is_regular_file(st))
    return "not a regular file";
  if (std::FILE *f = std::fopen(path, "rb")) {
    std::fclose(f);
    return std::filesystem::file_size(path, ec) == 0 ? "empty file" : "not an FLV file";
  }
  return std::strerror(errno);
}

void Print(const TFLVItem &item, const char *indent) {
  std::string out;
  info::Section section = info::Section::Top;
  for (const auto &row : info::FlvInfoRows(item.Info, ".", item.Container)) {
    if (row.section != section) {
      section = row.section;
      out += indent;
      out += info::SectionName(section);
      out += '\n';
    }
    const bool nested = row.section != info::Section::Top;
    std::string line = indent;
    if (nested)
      line += "  ";
    line += row.caption;
    line.resize(std::max(line.size() + 1, std::strlen(indent) + (nested ? 2 : 0) + 14), ' ');
    out += line + row.value + '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

int main(int argc, char **argv) {
  int first = 1;
  if (argc >= 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "--"))
    first = 2;
  if (first >= argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const bool many = argc - first > 1;
  int status = 0;
  bool printed = false;
  for (int i = first; i < argc; ++i) {
    TFLVItem item;
    if (!item.LoadFromFile(argv[i])) {
      std::fflush(stdout);
      std::fprintf(stderr, "flvinfo: %s: %s\n", argv[i], Reason(argv[i]).c_str());
      status = 1;
      continue;
    }
    if (many) {
      std::printf("%s%s:\n", printed ? "\n" : "", argv[i]);
    }
    Print(item, many ? "  " : "");
    printed = true;
  }
  return status;
}
