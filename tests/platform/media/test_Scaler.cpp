// The scaler: pictures from the decoder's format into the screen's.

#include "Scaler.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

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
