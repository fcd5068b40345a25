#pragma once

// Pictures from the decoder's format and size into the RGB picture the screen
// shows, at the output size. Used by the presenter thread only.

#include <QImage>
#include <QSize>

#include <array>
#include <cstddef>

struct AVFrame;
struct SwsContext;

namespace media {

// Pictures to scale into: one of the last few that nobody holds any more (the
// UI thread lets go of a picture once it painted a newer one), so a large
// output does not cost a fresh allocation and its page faults every frame. A
// picture leaves the pool while it is written, so that writing does not copy
// it, and goes back with keep().
class ImagePool {
public:
  QImage take(QSize size, size_t &slot);
  void keep(size_t slot, const QImage &img) { pool_[slot] = img; }

private:
  std::array<QImage, 4> pool_;
  size_t next_ = 0;
};

class Scaler {
public:
  Scaler() = default;
  ~Scaler();
  Scaler(const Scaler &) = delete;
  Scaler &operator=(const Scaler &) = delete;

  // f at the size out (its own size when out is empty), as Format_RGB32; null
  // when that fails (logged).
  QImage render(const AVFrame *f, QSize out);

private:
  // f scaled to out in 4:2:0, into scaledYuv_; null when that fails.
  const AVFrame *scaleYuv(const AVFrame *f, QSize out);

  SwsContext *sws_ = nullptr;
  // 4:2:0 pictures are scaled in YUV first, then converted at their output
  // size: the scaler forces its slow full-chroma path on a picture of odd
  // width converted and scaled in one step.
  SwsContext *swsYuv_ = nullptr;
  AVFrame *scaledYuv_ = nullptr;
  ImagePool pool_;
};

// Composites a picture with an alpha channel (Format_ARGB32, straight alpha)
// onto black in place and makes it opaque Format_RGB32.
void compositeOnBlack(QImage &image);

} // namespace media
