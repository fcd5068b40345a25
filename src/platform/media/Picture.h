#pragma once

// A picture as the presenter hands it to the screen, and its conversion to
// RGB where it is shown. A 4:2:0 picture (nearly every FLV's) travels in 4:2:0
// at its output size and is converted once, straight into the memory the
// window is drawn in: converted to RGB by the presenter, it would be copied
// whole a second time into the window's backing store, which cost as much as
// the conversion itself at full screen.

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace media {

// A picture shared between the presenter and the UI thread, read-only once
// made; freed (its buffers going back to their pool) with its last owner.
using SharedFrame = std::shared_ptr<const AVFrame>;
SharedFrame shareFrame(AVFrame *owned);

struct Picture {
  SharedFrame yuv; // 4:2:0 at the output size
  QImage rgb;      // any other source format, converted by the presenter
  // Which picture of the media this is, counted from 1 as they are shown;
  // a picture scaled again to a new size keeps its number.
  int64_t number = 0;

  bool isNull() const { return !yuv && rgb.isNull(); }
  QSize size() const;
};

// Converts 4:2:0 pictures to 32-bit RGB (Format_RGB32's bytes, opaque) on
// FFmpeg's vector path. It writes exactly the picture's pixels: the vector
// code converts whole blocks of pixels and pairs of rows, and would write
// past a picture's right edge (or leave its last columns unwritten) and
// needs an even height; the columns and the row that do not fill a block go
// through a scratch buffer instead. For one thread at a time.
class RgbConverter {
public:
  RgbConverter() = default;
  ~RgbConverter();
  RgbConverter(const RgbConverter &) = delete;
  RgbConverter &operator=(const RgbConverter &) = delete;

  // f into dst, stride bytes a row; false (and nothing written) when f is
  // no 4:2:0 picture or the scaler cannot be set up (logged).
  bool convert(const AVFrame &f, uchar *dst, qsizetype stride);
  // The picture as a Format_RGB32 image; null when it cannot be converted.
  QImage toImage(const Picture &p);

private:
  SwsContext *blocks_ = nullptr;  // the whole blocks of rows in pairs
  SwsContext *right_ = nullptr;   // the columns right of the last whole block
  SwsContext *lastRow_ = nullptr; // the last row of an odd height
  std::vector<uint32_t> scratch_;
  std::vector<uint8_t> lastLuma_; // the last row of an odd height, twice
};

} // namespace media
