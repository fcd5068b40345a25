#include "SkinPictures.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Entry {
  const char *name;
  int width;
  int height;
};

// Every picture the program loads, at its layout size.
const std::vector<Entry> &AllPictures() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e = {{"frame", 30, 115}, {"dialog", 30, 74},  {"logo", 234, 27},
                            {"menubar", 8, 26}, {"about", 347, 220}, {"icon", 256, 256}};
    const char *states[] = {"normal", "hot", "down"};
    static std::vector<QByteArray> names; // keeps the composed names alive
    struct Button {
      const char *stem;
      int width;
      int height;
    };
    const Button buttons[] = {{"min", 19, 19},          {"max", 19, 19},
                              {"restore", 19, 19},      {"close", 19, 19},
                              {"menu_file", 33, 18},    {"menu_view", 39, 18},
                              {"menu_control", 49, 18}, {"menu_favorites", 64, 18},
                              {"menu_help", 38, 18},    {"pl_left", 32, 16},
                              {"pl_right", 32, 16}};
    names.reserve(std::size(buttons) * std::size(states));
    for (const Button &b : buttons)
      for (const char *s : states) {
        names.push_back(QByteArray(b.stem) + '_' + s);
        e.push_back({names.back().constData(), b.width, b.height});
      }
    return e;
  }();
  return entries;
}

QString PathOf(const char *name) {
  return QStringLiteral(":/skin/%1.png").arg(name);
}

QImage Load(const QString &path) {
  return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
}

TEST(SkinResources, EveryPictureHasItsSizeAndATwinOfTwiceIt) {
  for (const Entry &e : AllPictures()) {
    SCOPED_TRACE(e.name);
    const QImage one = Load(PathOf(e.name));
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(e.width, e.height));
    const QImage two = Load(ov::skin::TwinPath(PathOf(e.name)));
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two.size(), QSize(2 * e.width, 2 * e.height));
  }
}

TEST(SkinResources, HoldNothingBesidesThePicturesAndTheirTwins) {
  QSet<QString> expected;
  for (const Entry &e : AllPictures()) {
    expected.insert(PathOf(e.name));
    expected.insert(ov::skin::TwinPath(PathOf(e.name)));
  }
  QSet<QString> found;
  QDirIterator it(QStringLiteral(":/skin"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    found.insert(it.next());
  EXPECT_EQ(found, expected);
}

TEST(SkinResources, TheThreeStatesOfEveryButtonDiffer) {
  const char *stems[] = {"min",       "max",       "restore",      "close",
                         "menu_file", "menu_view", "menu_control", "menu_favorites",
                         "menu_help", "pl_left",   "pl_right"};
  for (const char *stem : stems) {
    SCOPED_TRACE(stem);
    const QString base = QStringLiteral(":/skin/%1_").arg(stem);
    for (const char *suffix : {".png", "@2x.png"}) {
      const QImage normal = Load(base + "normal" + suffix);
      const QImage hot = Load(base + "hot" + suffix);
      const QImage down = Load(base + "down" + suffix);
      EXPECT_NE(normal, hot) << suffix;
      EXPECT_NE(normal, down) << suffix;
      EXPECT_NE(hot, down) << suffix;
    }
  }
}

TEST(SkinLoader, TwinPathPutsTheSuffixBeforeTheExtension) {
  EXPECT_EQ(ov::skin::TwinPath(QStringLiteral(":/skin/frame.png")),
            QStringLiteral(":/skin/frame@2x.png"));
  EXPECT_EQ(ov::skin::TwinPath(QStringLiteral(":/skin.d/frame")),
            QStringLiteral(":/skin.d/frame@2x"));
}

TEST(SkinLoader, PicksTheTwinAboveRatioOneAndKeepsTheLogicalSize) {
  struct Row {
    qreal ratio;
    int scale;
  };
  const Row rows[] = {{1.0, 1}, {0.5, 1}, {1.25, 2}, {1.5, 2}, {2.0, 2}, {3.0, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.ratio);
    const QPixmap frame = ov::skin::Picture(QStringLiteral(":/skin/frame.png"), row.ratio);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(30 * row.scale, 115 * row.scale));
    EXPECT_EQ(frame.devicePixelRatio(), row.scale);
    EXPECT_EQ(frame.deviceIndependentSize(), QSizeF(30, 115));
  }
  // The twin is really the other file, not the 1x picture scaled up.
  const QImage twin = Load(QStringLiteral(":/skin/logo@2x.png"));
  EXPECT_EQ(ov::skin::Picture(QStringLiteral(":/skin/logo.png"), 2.0)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32),
            twin);
}

TEST(SkinLoader, AtTheApplicationsRatioOfOneGivesThe1xPicture) {
  ASSERT_EQ(qGuiApp->devicePixelRatio(), 1.0);
  const QPixmap close = ov::skin::Picture(QStringLiteral(":/skin/close_hot.png"));
  EXPECT_EQ(close.size(), QSize(19, 19));
  EXPECT_EQ(close.devicePixelRatio(), 1.0);
}

TEST(SkinLoader, AnUnknownPictureIsNullAtEitherRatio) {
  EXPECT_TRUE(ov::skin::Picture(QStringLiteral(":/skin/nothing.png"), 1.0).isNull());
  EXPECT_TRUE(ov::skin::Picture(QStringLiteral(":/skin/nothing.png"), 2.0).isNull());
}

// Image plug-ins mapped into this process (Qt keeps those it loaded).
bool ImagePluginsMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The pictures are read at start-up while FFmpeg loads on another thread:
// a plug-in loaded then waits behind the loader's lock, and Qt loads every
// one of them when it is left to guess a picture's format.
TEST(SkinLoader, ReadingEveryPictureLoadsNoImagePlugin) {
  if (ImagePluginsMapped())
    GTEST_SKIP() << "an earlier test in this process loaded the image plug-ins";
  for (const Entry &e : AllPictures())
    for (qreal ratio : {1.0, 2.0})
      ASSERT_FALSE(ov::skin::Picture(PathOf(e.name), ratio).isNull()) << e.name;
  EXPECT_FALSE(ImagePluginsMapped());
  // The check can fail: a picture read the ordinary way does load them.
  (void)QImage(PathOf("frame"));
  EXPECT_TRUE(ImagePluginsMapped());
}

// The frames are cut at their insets and the edge pieces stretched pixel by
// pixel: a piece that changes along its stretch direction would show smeared
// steps. Every row of the top and bottom edges, and every column of the side
// edges, must be one colour.
TEST(SkinFrames, EdgePiecesAreUniformAlongTheirStretch) {
  struct Frame {
    const char *name;
    int il, ir, it, ib;
  };
  const Frame frames[] = {{"frame", 5, 5, 38, 47}, {"dialog", 5, 5, 38, 6}};
  for (const Frame &f : frames) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << f.name << " at " << scale << "x");
      const QString path = PathOf(f.name);
      const QImage img = Load(scale == 1 ? path : ov::skin::TwinPath(path));
      const int w = img.width(), h = img.height();
      const int il = f.il * scale, ir = f.ir * scale, it = f.it * scale, ib = f.ib * scale;
      const QRect horizontal[] = {QRect(QPoint(il, 0), QPoint(w - ir - 1, it - 1)),
                                  QRect(QPoint(il, h - ib), QPoint(w - ir - 1, h - 1))};
      for (const QRect &piece : horizontal)
        for (int y = piece.top(); y <= piece.bottom(); ++y)
          for (int x = piece.left(); x <= piece.right(); ++x)
            ASSERT_EQ(img.pixel(x, y), img.pixel(piece.left(), y)) << "row " << y << " x " << x;
      const QRect vertical[] = {QRect(QPoint(0, it), QPoint(il - 1, h - ib - 1)),
                                QRect(QPoint(w - ir, it), QPoint(w - 1, h - ib - 1))};
      for (const QRect &piece : vertical)
        for (int x = piece.left(); x <= piece.right(); ++x)
          for (int y = piece.top(); y <= piece.bottom(); ++y)
            ASSERT_EQ(img.pixel(x, y), img.pixel(x, piece.top())) << "column " << x << " y " << y;
    }
  }
}

TEST(SkinFrames, TheMenuBarIsUniformAlongEachRow) {
  for (const char *path : {":/skin/menubar.png", ":/skin/menubar@2x.png"}) {
    SCOPED_TRACE(path);
    const QImage img = Load(QString::fromLatin1(path));
    for (int y = 0; y < img.height(); ++y)
      for (int x = 1; x < img.width(); ++x)
        ASSERT_EQ(img.pixel(x, y), img.pixel(0, y)) << "row " << y;
  }
}

TEST(SkinFrames, PicturesOpaqueWhereTheyCoverTheWindow) {
  for (const char *name : {"frame", "dialog", "menubar", "logo", "about"})
    for (const bool twin : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (twin ? "@2x" : ""));
      const QImage img = Load(twin ? ov::skin::TwinPath(PathOf(name)) : PathOf(name));
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          ASSERT_EQ(qAlpha(img.pixel(x, y)), 255) << x << "," << y;
    }
}

// The buttons and the logo carry the band they sit on baked into their
// corners (so they are opaque wherever they are drawn). Their backgrounds are
// separate copies of the caption band's and the menu bar's shading: they must
// stay in step with the frame and the bar.
TEST(SkinFrames, BakedBackgroundsMatchTheBandBeneath) {
  struct Row {
    const char *picture;
    const char *band;
    int bandX, bandY; // where the picture's top-left pixel lies on the band picture
  };
  const Row rows[] = {
      {"min_normal", "frame", 15, 10},       {"max_hot", "frame", 15, 10},
      {"restore_down", "frame", 15, 10},     {"close_normal", "frame", 15, 10},
      {"close_hot", "dialog", 15, 10},       {"logo", "frame", 15, 5},
      {"menu_file_normal", "menubar", 0, 4}, {"menu_favorites_down", "menubar", 0, 4},
      {"menu_help_hot", "menubar", 0, 4},    {"pl_left_normal", "menubar", 0, 4},
      {"pl_right_down", "menubar", 0, 4},
  };
  for (const Row &row : rows)
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << row.picture << " at " << scale << "x");
      const QImage pic =
          Load(scale == 1 ? PathOf(row.picture) : ov::skin::TwinPath(PathOf(row.picture)));
      const QImage band =
          Load(scale == 1 ? PathOf(row.band) : ov::skin::TwinPath(PathOf(row.band)));
      // the corner pixels lie outside the rounded key and the mark
      const int right = pic.width() - 1, bottom = pic.height() - 1;
      for (const QPoint corner :
           {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        EXPECT_LE(Distance(pic.pixel(corner),
                           band.pixel(row.bandX * scale, row.bandY * scale + corner.y())),
                  3)
            << "corner " << corner.x() << "," << corner.y();
    }
}

TEST(SkinFrames, TheMenuWordsAreDrawn) {
  // A word that the renderer could not set leaves the rest state blank on
  // the bar: the word must stand out in the middle of the button.
  for (const char *stem : {"menu_file", "menu_view", "menu_control", "menu_favorites", "menu_help"})
    for (const bool twin : {false, true}) {
      SCOPED_TRACE(testing::Message() << stem << (twin ? "@2x" : ""));
      const QString path = QStringLiteral(":/skin/%1_normal.png").arg(stem);
      const QImage img = Load(twin ? ov::skin::TwinPath(path) : path);
      int bright = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (qGray(img.pixel(x, y)) > 160)
            ++bright;
      // the bar itself has no pixel that light
      const int scale = twin ? 2 : 1;
      EXPECT_GT(bright, 15 * scale * scale);
    }
}

TEST(AppIcon, InstallableCopiesHaveTheirSizes) {
  for (const int n : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(n);
    const QString path =
        QStringLiteral(OV_ASSETS_DIR "/icons/hicolor/%1x%1/apps/orlanview.png").arg(n);
    const QImage img(path);
    ASSERT_FALSE(img.isNull()) << path.toStdString();
    EXPECT_EQ(img.size(), QSize(n, n));
    // see-through round the tile's corners, solid at its centre
    EXPECT_LT(qAlpha(img.pixel(0, 0)), 64);
    EXPECT_EQ(qAlpha(img.pixel(n / 2, n / 2)), 255);
  }
  QFile svg(QStringLiteral(OV_ASSETS_DIR "/icons/hicolor/scalable/apps/orlanview.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
}

} // namespace
