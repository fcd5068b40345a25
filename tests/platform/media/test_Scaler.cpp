// The scaler: pictures from the decoder's format into the screen's.

#include "FfmpegLibs.h"
#include "Scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>

namespace {

// A picture of one colour: in YUV formats luma y and both chroma planes c,
// in packed RGB formats the grey y.
AVFrame *flatPicture(AVPixelFormat format, QSize size, uint8_t y, uint8_t c) {
  AVFrame *f = av_frame_alloc();
  f->format = format;
  f->width = size.width();
  f->height = size.height();
  if (av_frame_get_buffer(f, 0) < 0) {
    av_frame_free(&f);
    return nullptr;
  }
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
  for (int p = 0; p < 4 && f->data[p]; ++p) {
    const bool chroma = (desc->flags & AV_PIX_FMT_FLAG_RGB) == 0 && (p == 1 || p == 2);
    const bool alpha = p == 3;
    const int rows = chroma ? AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h) : f->height;
    for (int r = 0; r < rows; ++r)
      std::memset(f->data[p] + r * f->linesize[p],
                  alpha    ? 255
                  : chroma ? c
                           : y,
                  size_t(f->linesize[p]));
  }
  return f;
}

int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

struct EdgeCase {
  AVPixelFormat format;
  QSize source;
  QSize out;
};

// Issue 23 item 13: at widths that are not a multiple of 8, the vector code of
// FFmpeg's YUV to RGB conversion writes no pixel of the last partial block
// when a whole block would not fit in the picture's row, and those columns
// kept whatever the memory held: stray pixels at the right edge. Each picture
// is one colour, so every pixel of the scaled one, the last columns above all,
// must be that colour; a second picture of another colour into the same
// scaler shows whether a column kept the first one's.
TEST(MediaScaler, LastColumnsAreTheSourcesAtTheWindowsSizes) {
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  const EdgeCase cases[] = {
      // 16:9 at the default window size, one wider, after leaving full screen
      // and in full screen; 4:3 at the default size; its own size.
      {AV_PIX_FMT_YUV420P, {640, 360}, {419, 236}},  {AV_PIX_FMT_YUV420P, {640, 360}, {420, 236}},
      {AV_PIX_FMT_YUV420P, {640, 360}, {565, 318}},  {AV_PIX_FMT_YUV420P, {640, 360}, {1854, 1043}},
      {AV_PIX_FMT_YUV420P, {1280, 720}, {419, 236}}, {AV_PIX_FMT_YUV420P, {854, 480}, {853, 480}},
      {AV_PIX_FMT_YUV420P, {426, 240}, {426, 240}},  {AV_PIX_FMT_YUV420P, {320, 240}, {419, 315}},
      {AV_PIX_FMT_YUVA420P, {640, 360}, {419, 236}}, {AV_PIX_FMT_BGR24, {640, 360}, {419, 236}},
      {AV_PIX_FMT_YUV422P, {640, 360}, {421, 237}},
  };
  for (const EdgeCase &ec : cases) {
    media::Scaler scaler;
    for (const auto &[y, c] : {std::pair<uint8_t, uint8_t>{180, 100}, {60, 160}}) {
      AVFrame *f = flatPicture(ec.format, ec.source, y, c);
      ASSERT_NE(f, nullptr);
      const QImage img = scaler.render(f, ec.out);
      av_frame_free(&f);
      ASSERT_EQ(img.size(), ec.out);
      const QRgb want = img.pixel(ec.out.width() / 4, ec.out.height() / 2);
      int stray = 0;
      int firstStray = -1;
      for (int x = 0; x < ec.out.width(); ++x)
        for (int r = 0; r < ec.out.height(); ++r)
          if (distance(img.pixel(x, r), want) > 12) {
            if (firstStray < 0)
              firstStray = x;
            ++stray;
          }
      EXPECT_EQ(stray, 0) << av_get_pix_fmt_name(ec.format) << " " << ec.source.width() << "x"
                          << ec.source.height() << " to " << ec.out.width() << "x"
                          << ec.out.height() << " (luma " << int(y) << "): from column "
                          << firstStray;
    }
  }
}

TEST(MediaCompositeOnBlack, ScalesColourByAlphaAndMakesOpaque) {
  QImage img(3, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(200, 100, 50, 255)); // opaque stays
  img.setPixel(1, 0, qRgba(200, 100, 50, 0));   // transparent becomes black
  img.setPixel(2, 0, qRgba(200, 100, 50, 128)); // half shows half the colour
  media::compositeOnBlack(img);
  EXPECT_EQ(img.format(), QImage::Format_RGB32);
  EXPECT_EQ(img.pixel(0, 0), qRgb(200, 100, 50));
  EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(2, 0), qRgb(100, 50, 25));
}

} // namespace
