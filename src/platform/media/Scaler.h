#pragma once

// Pictures from the decoder's format and size into the picture the screen
// shows, at the output size. Used by the presenter thread only.

#include "Picture.h"

#include <QImage>
#include <QSize>

#include <array>
#include <cstddef>

struct AVBufferPool;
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

// 4:2:0 pictures at one size, their buffers taken from a pool they go back
// to when the picture's last owner lets go of it: a full screen's pictures
// cost no fresh allocation and its page faults every frame.
class YuvPool {
public:
  YuvPool() = default;
  ~YuvPool();
  YuvPool(const YuvPool &) = delete;
  YuvPool &operator=(const YuvPool &) = delete;

  // A picture to write of that size; null when out of memory.
  AVFrame *get(QSize size);

private:
  AVBufferPool *pool_ = nullptr;
  QSize size_;
  int lumaStride_ = 0;
  int chromaStride_ = 0;
  size_t chromaOffset_ = 0; // of each chroma plane after the one before it
  size_t lumaBytes_ = 0;
};

class Scaler {
public:
  Scaler() = default;
  ~Scaler();
  Scaler(const Scaler &) = delete;
  Scaler &operator=(const Scaler &) = delete;

  // f at the size out (its own size when out is empty): a 4:2:0 picture
  // stays 4:2:0 (the decoder's own picture, shared, at its own size), any
  // other one is converted to Format_RGB32. Null when that fails (logged).
  Picture present(const AVFrame *f, QSize out);

private:
  QImage toRgb(const AVFrame *f, QSize out);

  SwsContext *sws_ = nullptr;    // into RGB, for formats other than 4:2:0
  SwsContext *swsYuv_ = nullptr; // 4:2:0 scaled
  YuvPool yuvPool_;
  ImagePool pool_;
};

// Composites a picture with an alpha channel (Format_ARGB32, straight alpha)
// onto black in place and makes it opaque Format_RGB32.
void compositeOnBlack(QImage &image);

} // namespace media
