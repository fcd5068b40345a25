#pragma once

// Random-access byte sources the FLV reader runs over: memory (tests, fuzzing)
// and a buffered file that never holds more than one window of it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace flvlib {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Up to n contiguous bytes starting at off, fewer only at the end of the
  // data or when n exceeds maxPeek(). Valid until the next call.
  virtual std::span<const uint8_t> peek(uint64_t off, size_t n) = 0;
  // The largest n peek() serves in full.
  virtual size_t maxPeek() const = 0;
  // Bytes copied into dst from off; fewer than n at the end of the data.
  size_t read(uint64_t off, uint8_t *dst, size_t n);
  // A few bytes far from the current position (a check while looking for the
  // way back after garbage), without giving up the window being walked.
  virtual size_t readAside(uint64_t off, uint8_t *dst, size_t n) { return read(off, dst, n); }
};

class MemorySource final : public ByteSource {
public:
  explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
  uint64_t size() const override { return data_.size(); }
  std::span<const uint8_t> peek(uint64_t off, size_t n) override;
  size_t maxPeek() const override { return SIZE_MAX; }

private:
  std::span<const uint8_t> data_;
};

class FileSource final : public ByteSource {
public:
  // The first fill is small: the header, the script tag and the first tags of
  // an ordinary file fit in it. Later fills are larger, for the full scan.
  static constexpr size_t kFirstRead = 16 * 1024;
  static constexpr size_t kWindow = 128 * 1024;

  // Null when the path is not a readable regular file.
  static std::unique_ptr<FileSource> open(const char *path);
  ~FileSource() override;
  FileSource(const FileSource &) = delete;
  FileSource &operator=(const FileSource &) = delete;

  uint64_t size() const override { return size_; }
  std::span<const uint8_t> peek(uint64_t off, size_t n) override;
  size_t maxPeek() const override { return kWindow; }
  size_t readAside(uint64_t off, uint8_t *dst, size_t n) override;

  // How many bytes came from the disk so far, and in how many reads.
  uint64_t bytesRead() const { return bytesRead_; }
  unsigned reads() const { return reads_; }

private:
  FileSource(std::FILE *f, uint64_t size);
  std::FILE *file_;
  uint64_t size_;
  std::vector<uint8_t> buf_;
  uint64_t bufOff_ = 0;
  size_t bufLen_ = 0;
  uint64_t bytesRead_ = 0;
  unsigned reads_ = 0;
};

} // namespace flvlib
