#include "SkinPictures.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// The scale factor is read when the application starts, which the shared
// test main does after every static object of this executable is built.
const bool scaleFactorSet = qputenv("QT_SCALE_FACTOR", "2");

TEST(SkinLoaderOnA2xScreen, GivesTheTwinWithRatioTwo) {
  ASSERT_TRUE(scaleFactorSet);
  ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
  struct Row {
    const char *path;
    QSize size;
  };
  const Row rows[] = {{":/skin/frame.png", {30, 115}},
                      {":/skin/menu_favorites_hot.png", {64, 18}},
                      {":/skin/about.png", {347, 220}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    const QPixmap pixmap = ov::skin::Picture(QString::fromLatin1(row.path));
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.size(), row.size * 2);
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(row.size));
  }
}

} // namespace
