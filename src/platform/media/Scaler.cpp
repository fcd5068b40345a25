#include "Scaler.h"

#include "MediaLog.h"

extern "C" {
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
  // One row more than shown: a picture of odd height is converted with one
  // (see Scaler::scaleYuv).
  const qsizetype bytes = bytesPerLine * (size.height() + 1) + kWriteSlack;
  auto *data = static_cast<uchar *>(std::malloc(size_t(bytes)));
  if (!data)
    return {};
  return QImage(data, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, std::free,
                data);
}

Scaler::~Scaler() {
  sws_freeContext(sws_);
  sws_freeContext(swsYuv_);
  av_frame_free(&scaledYuv_);
}

const AVFrame *Scaler::scaleYuv(const AVFrame *f, QSize out) {
  if (!scaledYuv_)
    scaledYuv_ = av_frame_alloc();
  if (!scaledYuv_)
    return nullptr;
  // The conversion to RGB takes FFmpeg's vector path only for an even
  // number of rows, and costs four times as much without it (a 419x315
  // window: 0.86 ms against 0.22): a picture of odd height is scaled to its
  // height, and its last row doubled below it for the conversion, whose
  // extra row the output image has room for and does not show.
  const int rows = (out.height() + 1) & ~1;
  if (scaledYuv_->width != out.width() || scaledYuv_->height != rows) {
    av_frame_unref(scaledYuv_);
    scaledYuv_->format = AV_PIX_FMT_YUV420P;
    scaledYuv_->width = out.width();
    scaledYuv_->height = rows;
    if (av_frame_get_buffer(scaledYuv_, 0) < 0) {
      av_frame_unref(scaledYuv_);
      return nullptr;
    }
  }
  // Enlarging, the fast bilinear filter halves the scaling's cost (a full
  // screen's picture spends most of its time here) and looks the same; it
  // filters too little for shrinking, which keeps the plain one.
  const bool enlarging = out.width() >= f->width && out.height() >= f->height;
  swsYuv_ = sws_getCachedContext(
      swsYuv_, f->width, f->height, AV_PIX_FMT_YUV420P, out.width(), out.height(),
      AV_PIX_FMT_YUV420P, enlarging ? SWS_FAST_BILINEAR : SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!swsYuv_)
    return nullptr;
  sws_scale(swsYuv_, f->data, f->linesize, 0, f->height, scaledYuv_->data, scaledYuv_->linesize);
  // The chroma of an odd last row covers the doubled one as well.
  if (rows != out.height())
    std::memcpy(scaledYuv_->data[0] + qsizetype(rows - 1) * scaledYuv_->linesize[0],
                scaledYuv_->data[0] + qsizetype(rows - 2) * scaledYuv_->linesize[0],
                size_t(out.width()));
  return scaledYuv_;
}

QImage Scaler::render(const AVFrame *f, QSize out) {
  if (f->width <= 0 || f->height <= 0)
    return {};
  if (out.isEmpty())
    out = QSize(f->width, f->height);
  out = out.boundedTo(QSize(8192, 8192));
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
  const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
  if (f->format == AV_PIX_FMT_YUV420P && out != QSize(f->width, f->height)) {
    f = scaleYuv(f, out);
    if (!f)
      return {};
  }
  // Converted at the height of f: one row more than shown after scaleYuv.
  sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), out.width(),
                              f == scaledYuv_ ? f->height : out.height(), AV_PIX_FMT_RGB32,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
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
