#include "FlvSource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace flvlib {

size_t ByteSource::read(uint64_t off, uint8_t *dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    const size_t want = std::min(n - done, maxPeek());
    const auto part = peek(off + done, want);
    if (part.empty())
      break;
    std::memcpy(dst + done, part.data(), part.size());
    done += part.size();
    if (part.size() < want)
      break;
  }
  return done;
}

std::span<const uint8_t> MemorySource::peek(uint64_t off, size_t n) {
  if (off >= data_.size())
    return {};
  const size_t avail = data_.size() - static_cast<size_t>(off);
  return data_.subspan(static_cast<size_t>(off), std::min(n, avail));
}

std::unique_ptr<FileSource> FileSource::open(const char *path) {
  if (!path || !*path)
    return nullptr;
  std::error_code ec;
  // A directory opens fine with fopen on Linux; only regular files are media.
  if (!std::filesystem::is_regular_file(path, ec) || ec)
    return nullptr;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec)
    return nullptr;
  std::FILE *f = std::fopen(path, "rb");
  if (!f)
    return nullptr;
  // Our own window is the buffer; stdio's would only copy twice.
  std::setvbuf(f, nullptr, _IONBF, 0);
  return std::unique_ptr<FileSource>(new FileSource(f, size));
}

FileSource::FileSource(std::FILE *f, uint64_t size) : file_(f), size_(size) {}

FileSource::~FileSource() {
  std::fclose(file_);
}

std::span<const uint8_t> FileSource::peek(uint64_t off, size_t n) {
  if (off >= size_)
    return {};
  n = std::min<uint64_t>({n, kWindow, size_ - off});
  if (off >= bufOff_ && off + n <= bufOff_ + bufLen_)
    return {buf_.data() + (off - bufOff_), n};
  // The first fill is small; every later one is a whole window.
  const size_t fill = std::max(n, reads_ == 0 ? kFirstRead : kWindow);
  if (buf_.size() < fill)
    buf_.resize(fill);
  bufLen_ = 0;
  bufOff_ = off;
  if (std::fseek(file_, static_cast<long>(off), SEEK_SET) != 0)
    return {};
  const size_t got = std::fread(buf_.data(), 1, fill, file_);
  ++reads_;
  bytesRead_ += got;
  bufLen_ = got;
  return {buf_.data(), std::min(n, got)};
}

size_t FileSource::readAside(uint64_t off, uint8_t *dst, size_t n) {
  if (off >= bufOff_ && off + n <= bufOff_ + bufLen_) {
    std::memcpy(dst, buf_.data() + (off - bufOff_), n);
    return n;
  }
  if (off >= size_ || std::fseek(file_, static_cast<long>(off), SEEK_SET) != 0)
    return 0;
  const size_t got = std::fread(dst, 1, n, file_);
  ++reads_;
  bytesRead_ += got;
  return got;
}

} // namespace flvlib
