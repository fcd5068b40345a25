// The scaler: pictures from the decoder's format into the screen's.

#include "FfmpegLibs.h"
#include "Scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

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

// At widths that are not a multiple of 8, the vector code of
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
    media::RgbConverter converter;
    for (const auto &[y, c] : {std::pair<uint8_t, uint8_t>{180, 100}, {60, 160}}) {
      AVFrame *f = flatPicture(ec.format, ec.source, y, c);
      ASSERT_NE(f, nullptr);
      const QImage img = converter.toImage(scaler.present(f, ec.out));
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

// A 4:2:0 picture whose luma and chroma run smoothly across it, so that the
// ways of scaling it differ by rounding only.
AVFrame *gradientPicture(QSize size) {
  AVFrame *f = av_frame_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = size.width();
  f->height = size.height();
  if (av_frame_get_buffer(f, 0) < 0) {
    av_frame_free(&f);
    return nullptr;
  }
  const int w = size.width(), h = size.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f->data[0][y * f->linesize[0] + x] = uint8_t(30 + 150 * x / w + 50 * y / h);
  for (int y = 0; y < (h + 1) / 2; ++y)
    for (int x = 0; x < (w + 1) / 2; ++x) {
      f->data[1][y * f->linesize[1] + x] = uint8_t(100 + 60 * x / ((w + 1) / 2));
      f->data[2][y * f->linesize[2] + x] = uint8_t(150 - 50 * y / ((h + 1) / 2));
    }
  return f;
}

// f to RGB32 at out in one pass of FFmpeg's scaler.
QImage onePass(const AVFrame *f, QSize out) {
  // Room for the whole vector blocks the scaler writes past a row's end.
  QImage img((out.width() + 31) & ~15, out.height() + 2, QImage::Format_RGB32);
  SwsContext *sws =
      sws_getContext(f->width, f->height, AVPixelFormat(f->format), out.width(), out.height(),
                     AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws)
    return {};
  uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
  int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
  sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
  sws_freeContext(sws);
  return img.copy(0, 0, out.width(), out.height());
}

int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// Where the two images differ most, over every pixel (the last column and
// the last row, which the odd heights' doubled row borders, above all).
struct Worst {
  int distance = 0;
  QPoint at;
};
Worst worstPixel(const QImage &a, const QImage &b) {
  Worst w;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (const int d = channelDistance(a.pixel(x, y), b.pixel(x, y)); d > w.distance)
        w = {d, QPoint(x, y)};
  return w;
}

// The scaler scales 4:2:0 in YUV, and the picture is converted at the output
// size: it must be the one a single pass of FFmpeg's scaler makes, and the
// source's, within rounding, at the sizes the window and full screen use.
TEST(MediaScaler, TwoPassesMatchOnePassAndTheSource) {
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  const std::pair<QSize, QSize> cases[] = {
      {{320, 240}, {419, 315}},     {{640, 360}, {419, 236}},   {{640, 360}, {419, 237}},
      {{1280, 720}, {419, 236}},    {{1920, 1080}, {419, 236}}, {{640, 360}, {565, 318}},
      {{1920, 1080}, {1854, 1043}}, {{640, 360}, {1920, 1080}}, {{320, 240}, {1440, 1080}},
      {{426, 240}, {427, 241}},
  };
  for (const auto &[src, out] : cases) {
    AVFrame *f = gradientPicture(src);
    ASSERT_NE(f, nullptr);
    media::Scaler scaler;
    media::RgbConverter converter;
    const QImage got = converter.toImage(scaler.present(f, out));
    const QImage one = onePass(f, out);
    // The source at its own size, converted without scaling, then scaled.
    const QImage source =
        onePass(f, src).scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    av_frame_free(&f);
    ASSERT_EQ(got.size(), out);
    const std::string name = std::to_string(src.width()) + "x" + std::to_string(src.height()) +
                             " to " + std::to_string(out.width()) + "x" +
                             std::to_string(out.height());
    const Worst vsOne = worstPixel(got, one);
    EXPECT_LE(vsOne.distance, 6) << name << ": against one pass at " << vsOne.at.x() << ","
                                 << vsOne.at.y();
    const Worst vsSource = worstPixel(got, source);
    EXPECT_LE(vsSource.distance, 8)
        << name << ": against the source at " << vsSource.at.x() << "," << vsSource.at.y();
  }
}

// f with its last row doubled below it when its height is odd: what FFmpeg's
// vector conversion, which takes rows in pairs, makes of f's rows.
AVFrame *evenRows(const AVFrame *f) {
  AVFrame *e = av_frame_alloc();
  e->format = f->format;
  e->width = f->width;
  e->height = (f->height + 1) & ~1;
  if (av_frame_get_buffer(e, 0) < 0) {
    av_frame_free(&e);
    return nullptr;
  }
  for (int y = 0; y < e->height; ++y)
    std::memcpy(e->data[0] + y * e->linesize[0],
                f->data[0] + std::min(y, f->height - 1) * f->linesize[0], size_t(f->width));
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < e->height / 2; ++y)
      std::memcpy(e->data[p] + y * e->linesize[p], f->data[p] + y * f->linesize[p],
                  size_t(f->width + 1) / 2);
  return e;
}

// The conversion writes exactly the picture's pixels into memory it shares
// with other pixels (the window's backing store): not one past its right
// edge, where FFmpeg's vector code would complete its last block, nor below
// its last row; and every pixel of it is what that vector code makes of it
// with room to spare.
TEST(MediaRgbConverter, WritesThePictureAndNothingAroundIt) {
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  const QSize cases[] = {{1, 1},     {7, 3},     {8, 2},     {9, 5},      {16, 16},
                         {419, 315}, {420, 236}, {853, 480}, {1854, 1043}};
  constexpr int kGuard = 12;
  constexpr QRgb kUntouched = 0xff123456;
  for (const QSize size : cases) {
    const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
    AVFrame *f = gradientPicture(size);
    ASSERT_NE(f, nullptr);
    QImage screen(size + QSize(2 * kGuard, 2 * kGuard), QImage::Format_RGB32);
    screen.fill(kUntouched);
    media::RgbConverter converter;
    ASSERT_TRUE(converter.convert(*f, screen.bits() + kGuard * screen.bytesPerLine() + kGuard * 4,
                                  screen.bytesPerLine()))
        << name;
    AVFrame *even = evenRows(f);
    ASSERT_NE(even, nullptr);
    const QImage want = onePass(even, {size.width(), even->height}).copy(QRect({}, size));
    av_frame_free(&even);
    av_frame_free(&f);
    int outside = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) {
        const bool inside =
            x >= kGuard && y >= kGuard && x < kGuard + size.width() && y < kGuard + size.height();
        if (!inside)
          outside += screen.pixel(x, y) != kUntouched;
      }
    EXPECT_EQ(outside, 0) << name << ": pixels written around the picture";
    const Worst worst = worstPixel(screen.copy(kGuard, kGuard, size.width(), size.height()), want);
    EXPECT_EQ(worst.distance, 0) << name << ": at " << worst.at.x() << "," << worst.at.y();
  }
}

// What else comes through: no picture, and a picture in another format,
// converts nothing and says so.
TEST(MediaRgbConverter, RefusesWhatIsNotAPicture) {
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  media::RgbConverter converter;
  uint32_t dst[16] = {};
  AVFrame *empty = av_frame_alloc();
  EXPECT_FALSE(converter.convert(*empty, reinterpret_cast<uchar *>(dst), 16));
  av_frame_free(&empty);
  AVFrame *rgb = flatPicture(AV_PIX_FMT_BGR24, {4, 4}, 100, 0);
  ASSERT_NE(rgb, nullptr);
  EXPECT_FALSE(converter.convert(*rgb, reinterpret_cast<uchar *>(dst), 16));
  av_frame_free(&rgb);
  EXPECT_TRUE(std::all_of(std::begin(dst), std::end(dst), [](uint32_t v) { return v == 0; }));
}

// A 4:2:0 picture at its own size is the decoder's own picture, shared; one
// scaled comes from the pool, and its buffers are used again once the
// pictures made before it are let go of.
TEST(MediaScaler, FourTwoZeroStaysInYuvAndReusesItsBuffers) {
  ASSERT_TRUE(media::ffmpeg::waitUntilLoaded().isEmpty());
  AVFrame *f = gradientPicture({64, 48});
  ASSERT_NE(f, nullptr);
  media::Scaler scaler;
  const media::Picture same = scaler.present(f, {});
  ASSERT_TRUE(same.yuv);
  EXPECT_TRUE(same.rgb.isNull());
  EXPECT_EQ(same.yuv->data[0], f->data[0]) << "the decoder's picture, not a copy";
  const uint8_t *first = nullptr;
  const uint8_t *second = nullptr;
  {
    const media::Picture scaled = scaler.present(f, {100, 75});
    ASSERT_TRUE(scaled.yuv);
    EXPECT_EQ(scaled.size(), QSize(100, 75));
    first = scaled.yuv->data[0];
    const media::Picture held = scaler.present(f, {100, 75});
    second = held.yuv->data[0];
    EXPECT_NE(second, first) << "a picture still held is not written over";
  }
  const media::Picture again = scaler.present(f, {100, 75});
  ASSERT_TRUE(again.yuv);
  EXPECT_TRUE(again.yuv->data[0] == first || again.yuv->data[0] == second)
      << "a buffer let go of is used again";
  av_frame_free(&f);
}

} // namespace
