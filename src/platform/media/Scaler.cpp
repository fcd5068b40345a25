#include "Scaler.h"

#include "MediaLog.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <utility>

namespace media {

namespace {

// Bytes after a picture's last row that the scaler may write to.
constexpr qsizetype kWriteSlack = 256;
// A row's bytes are a multiple of this: 16 pixels, more than any of the
// scaler's vector blocks.
constexpr qsizetype kRowAlign = 64;

} // namespace

QImage ImagePool::take(QSize size, size_t &slot) {
  for (size_t i = 0; i < pool_.size(); ++i) {
    if (pool_[i].size() == size && pool_[i].isDetached()) {
      slot = i;
      return std::exchange(pool_[i], QImage());
    }
  }
  slot = next_;
  next_ = (next_ + 1) % pool_.size();
  pool_[slot] = QImage();
  // The scaler's vector code converts whole blocks of pixels: a row holds a
  // whole number of them (where a last block would not fit, FFmpeg's YUV to
  // RGB conversion leaves the last columns unwritten), and the slack after
  // the rows takes what it may write past the end of the last one.
  const qsizetype bytesPerLine =
      (qsizetype(size.width()) * 4 + kRowAlign - 1) / kRowAlign * kRowAlign;
  const qsizetype bytes = bytesPerLine * size.height() + kWriteSlack;
  auto *data = static_cast<uchar *>(std::malloc(size_t(bytes)));
  if (!data)
    return {};
  return QImage(data, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, std::free,
                data);
}

YuvPool::~YuvPool() {
  av_buffer_pool_uninit(&pool_);
}

AVFrame *YuvPool::get(QSize size) {
  if (size != size_ || !pool_) {
    // Frames still out keep the old pool alive until they are freed.
    av_buffer_pool_uninit(&pool_);
    size_ = size;
    lumaStride_ = int((qsizetype(size.width()) + kRowAlign - 1) / kRowAlign * kRowAlign);
    chromaStride_ = int((qsizetype(size.width() + 1) / 2 + kRowAlign - 1) / kRowAlign * kRowAlign);
    // Each plane followed by slack for what the scaler's vector code
    // writes past the end of its last row.
    lumaBytes_ = size_t(lumaStride_) * size_t(size.height()) + kWriteSlack;
    chromaOffset_ = size_t(chromaStride_) * size_t((size.height() + 1) / 2) + kWriteSlack;
    pool_ = av_buffer_pool_init(lumaBytes_ + 2 * chromaOffset_, nullptr);
    if (!pool_)
      return nullptr;
  }
  AVBufferRef *buf = av_buffer_pool_get(pool_);
  if (!buf)
    return nullptr;
  AVFrame *f = av_frame_alloc();
  if (!f) {
    av_buffer_unref(&buf);
    return nullptr;
  }
  f->format = AV_PIX_FMT_YUV420P;
  f->width = size.width();
  f->height = size.height();
  f->buf[0] = buf;
  f->data[0] = buf->data;
  f->data[1] = buf->data + lumaBytes_;
  f->data[2] = f->data[1] + chromaOffset_;
  f->linesize[0] = lumaStride_;
  f->linesize[1] = f->linesize[2] = chromaStride_;
  return f;
}

Scaler::~Scaler() {
  sws_freeContext(sws_);
  sws_freeContext(swsYuv_);
}

Picture Scaler::present(const AVFrame *f, QSize out) {
  if (f->width <= 0 || f->height <= 0)
    return {};
  if (out.isEmpty())
    out = QSize(f->width, f->height);
  out = out.boundedTo(QSize(8192, 8192));
  if (f->format != AV_PIX_FMT_YUV420P)
    return {{}, toRgb(f, out)};
  if (out == QSize(f->width, f->height))
    return {shareFrame(av_frame_clone(f)), {}};
  // Enlarging, the fast bilinear filter halves the scaling's cost (a full
  // screen's picture spends most of its time here) and looks the same; it
  // filters too little for shrinking. Shrinking averages the source pixels
  // each output pixel covers: no aliasing, at half the plain bilinear
  // filter's cost when a window shows a large picture small (1080p into a
  // 419x236 window: 0.5 ms against 1.1).
  const bool enlarging = out.width() >= f->width && out.height() >= f->height;
  swsYuv_ = sws_getCachedContext(
      swsYuv_, f->width, f->height, AV_PIX_FMT_YUV420P, out.width(), out.height(),
      AV_PIX_FMT_YUV420P, enlarging ? SWS_FAST_BILINEAR : SWS_AREA, nullptr, nullptr, nullptr);
  if (!swsYuv_) {
    qCWarning(lcMedia) << "cannot scale" << f->width << "x" << f->height << "to" << out;
    return {};
  }
  AVFrame *scaled = yuvPool_.get(out);
  if (!scaled) {
    qCWarning(lcMedia) << "out of memory for a picture of" << out;
    return {};
  }
  sws_scale(swsYuv_, f->data, f->linesize, 0, f->height, scaled->data, scaled->linesize);
  return {shareFrame(scaled), {}};
}

QImage Scaler::toRgb(const AVFrame *f, QSize out) {
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
  const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
  // At an odd width the scaler takes its full-chroma path whatever it is
  // told; asked for it, its cached context keeps matching instead of being
  // made anew for every picture.
  const int flags = SWS_BILINEAR | (out.width() % 2 ? SWS_FULL_CHR_H_INT : 0);
  sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), out.width(),
                              out.height(), AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr);
  if (!sws_) {
    qCWarning(lcMedia) << "cannot scale" << (desc ? desc->name : "?") << f->width << "x"
                       << f->height << "to" << out;
    return {};
  }
  size_t slot = 0;
  QImage img = pool_.take(out, slot);
  if (img.isNull()) {
    qCWarning(lcMedia) << "out of memory for a picture of" << out;
    return {};
  }
  if (alpha)
    img.reinterpretAsFormat(QImage::Format_ARGB32);
  uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
  int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
  sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, stride);
  if (alpha)
    compositeOnBlack(img);
  pool_.keep(slot, img);
  return img;
}

void compositeOnBlack(QImage &image) {
  if (image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const int a = qAlpha(p);
      line[x] = qRgb(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255);
    }
  }
  image.reinterpretAsFormat(QImage::Format_RGB32);
}

} // namespace media
