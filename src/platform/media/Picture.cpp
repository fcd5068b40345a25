#include "Picture.h"

#include "MediaLog.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// FFmpeg's vector conversion works in blocks of pixels whose size depends on
// the processor's vector width (16 here with AVX2): it writes up to the end
// of the last block past a row's end when the stride leaves room, and leaves
// the row's last columns unwritten when it does not. A width of a multiple
// of this is whole blocks at every vector width.
constexpr int kWholeBlocks = 64;
// Pixels of scratch after the rows, for what the vector code may write past
// the last one.
constexpr size_t kScratchSlack = 256;

SwsContext *converterFor(SwsContext *cached, int width, int height) {
  return sws_getCachedContext(cached, width, height, AV_PIX_FMT_YUV420P, width, height,
                              AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
}

} // namespace

SharedFrame shareFrame(AVFrame *owned) {
  if (!owned)
    return {};
  return SharedFrame(owned, [](const AVFrame *f) {
    auto *mutableFrame = const_cast<AVFrame *>(f);
    av_frame_free(&mutableFrame);
  });
}

QSize Picture::size() const {
  if (yuv)
    return {yuv->width, yuv->height};
  return rgb.size();
}

RgbConverter::~RgbConverter() {
  sws_freeContext(blocks_);
  sws_freeContext(right_);
  sws_freeContext(lastRow_);
}

bool RgbConverter::convert(const AVFrame &f, uchar *dst, qsizetype stride) {
  const int w = f.width, h = f.height;
  if (w <= 0 || h <= 0 || f.format != AV_PIX_FMT_YUV420P || !dst)
    return false;
  const int wholeW = w / kWholeBlocks * kWholeBlocks;
  const int evenH = h & ~1;
  // The parts through scratch are converted at an even width, a column more
  // than shown where need be: at an odd width the scaler forces its slower
  // full-chroma path, and changes its own flags for it, so that the cached
  // context never matches again and is made anew for every picture.
  const int rightW = (w - wholeW + 1) & ~1;
  const int lastW = (w + 1) & ~1;
  // A scratch row has room for the whole blocks of the widest part it takes.
  const int scratchW = (w + kWholeBlocks - 1) / kWholeBlocks * kWholeBlocks;
  if ((wholeW > 0 && evenH > 0 && !(blocks_ = converterFor(blocks_, wholeW, evenH))) ||
      (wholeW < w && evenH > 0 && !(right_ = converterFor(right_, rightW, evenH))) ||
      (evenH < h && !(lastRow_ = converterFor(lastRow_, lastW, 2)))) {
    qCWarning(lcMedia) << "cannot convert a picture of" << w << "x" << h;
    return false;
  }
  uint8_t *scratch[4] = {nullptr, nullptr, nullptr, nullptr};
  if (wholeW > 0 && evenH > 0) {
    uint8_t *out[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(stride), 0, 0, 0};
    sws_scale(blocks_, f.data, f.linesize, 0, evenH, out, dstStride);
  }
  if (wholeW < w && evenH > 0) {
    const int scratchRow = kWholeBlocks;
    scratch_.resize(std::max(scratch_.size(), size_t(scratchRow) * size_t(evenH) + kScratchSlack));
    scratch[0] = reinterpret_cast<uint8_t *>(scratch_.data());
    const uint8_t *src[4] = {f.data[0] + wholeW, f.data[1] + wholeW / 2, f.data[2] + wholeW / 2,
                             nullptr};
    const int scratchStride[4] = {scratchRow * 4, 0, 0, 0};
    sws_scale(right_, src, f.linesize, 0, evenH, scratch, scratchStride);
    for (int y = 0; y < evenH; ++y)
      std::memcpy(dst + y * stride + qsizetype(wholeW) * 4,
                  scratch_.data() + size_t(y) * scratchRow, size_t(w - wholeW) * 4);
  }
  if (evenH < h) {
    // The conversion takes rows in pairs: the last row twice, with its
    // chroma row, and the first of the two shown.
    const size_t lumaStride = size_t(scratchW) + kWholeBlocks;
    lastLuma_.resize(2 * lumaStride + kScratchSlack);
    for (int r = 0; r < 2; ++r)
      std::memcpy(lastLuma_.data() + r * lumaStride, f.data[0] + qsizetype(h - 1) * f.linesize[0],
                  size_t(w));
    scratch_.resize(std::max(scratch_.size(), size_t(scratchW) * 2 + kScratchSlack));
    scratch[0] = reinterpret_cast<uint8_t *>(scratch_.data());
    const uint8_t *src[4] = {lastLuma_.data(), f.data[1] + qsizetype((h - 1) / 2) * f.linesize[1],
                             f.data[2] + qsizetype((h - 1) / 2) * f.linesize[2], nullptr};
    const int srcStride[4] = {int(lumaStride), f.linesize[1], f.linesize[2], 0};
    const int scratchStride[4] = {scratchW * 4, 0, 0, 0};
    sws_scale(lastRow_, src, srcStride, 0, 2, scratch, scratchStride);
    std::memcpy(dst + qsizetype(h - 1) * stride, scratch_.data(), size_t(w) * 4);
  }
  return true;
}

QImage RgbConverter::toImage(const Picture &p) {
  if (!p.yuv)
    return p.rgb;
  QImage img(p.yuv->width, p.yuv->height, QImage::Format_RGB32);
  if (img.isNull() || !convert(*p.yuv, img.bits(), img.bytesPerLine()))
    return {};
  return img;
}

} // namespace media
