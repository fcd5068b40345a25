#include "ControlBar.h"
#include "MouseMessages.h"
#include "PlayerLayout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <ostream>

using namespace flash;

namespace {

std::vector<std::pair<const char *, QRect>> parts(const BarLayout &l) {
  return {{"playPause", l.playPause}, {"stop", l.stop}, {"seekTrack", l.seekTrack},
          {"time", l.time},           {"mute", l.mute}, {"volumeTrack", l.volumeTrack}};
}

TEST(BarLayout, PartsLieInsideTheBarWithoutOverlapAtEveryWidth) {
  for (int width : {120, 219, 220, 299, 300, 480, 640, 1920}) {
    for (bool longTimes : {false, true}) {
      const BarLayout l = layoutBar(width, 0, longTimes);
      SCOPED_TRACE("width " + std::to_string(width) + (longTimes ? " long" : ""));
      EXPECT_EQ(l.bar, QRect(0, 0, width, kBarHeight));
      const auto ps = parts(l);
      for (size_t i = 0; i < ps.size(); ++i) {
        if (ps[i].second.isEmpty())
          continue;
        EXPECT_TRUE(l.bar.contains(ps[i].second)) << ps[i].first;
        for (size_t j = i + 1; j < ps.size(); ++j)
          EXPECT_FALSE(ps[i].second.intersects(ps[j].second))
              << ps[i].first << " and " << ps[j].first;
      }
      // Every width keeps the buttons and the mute switch.
      EXPECT_FALSE(l.playPause.isEmpty());
      EXPECT_FALSE(l.stop.isEmpty());
      EXPECT_FALSE(l.mute.isEmpty());
    }
  }
}

TEST(BarLayout, NarrowWidthsGiveUpVolumeThenTime) {
  EXPECT_FALSE(layoutBar(640, 0, false).volumeTrack.isEmpty());
  EXPECT_FALSE(layoutBar(640, 0, false).time.isEmpty());
  EXPECT_TRUE(layoutBar(260, 0, false).volumeTrack.isEmpty());
  EXPECT_FALSE(layoutBar(260, 0, false).time.isEmpty());
  EXPECT_TRUE(layoutBar(200, 0, false).time.isEmpty());
  EXPECT_FALSE(layoutBar(200, 0, false).seekTrack.isEmpty());
}

TEST(BarLayout, MinWidthIsTheNarrowestLayout) {
  const BarLayout narrow = layoutBar(150, 240, false);
  EXPECT_EQ(narrow.bar.width(), 240);
  EXPECT_EQ(narrow.seekTrack, layoutBar(240, 0, false).seekTrack);
  EXPECT_EQ(layoutBar(500, 240, false).bar.width(), 500);
  // Long times take room from the seek bar.
  EXPECT_LT(layoutBar(500, 0, true).seekTrack.width(), layoutBar(500, 0, false).seekTrack.width());
}

TEST(BarHitTest, CentresOfPartsHitThemAndTheGapsHitNothing) {
  const BarLayout l = layoutBar(640, 0, false);
  EXPECT_EQ(hitTest(l, l.playPause.center()), BarPart::PlayPause);
  EXPECT_EQ(hitTest(l, l.stop.center()), BarPart::Stop);
  EXPECT_EQ(hitTest(l, l.seekTrack.center()), BarPart::Seek);
  // The seek bar takes clicks a few pixels above and below its groove.
  EXPECT_EQ(hitTest(l, l.seekTrack.center() + QPoint(0, 8)), BarPart::Seek);
  EXPECT_EQ(hitTest(l, l.time.center()), BarPart::Time);
  EXPECT_EQ(hitTest(l, l.mute.center()), BarPart::Mute);
  EXPECT_EQ(hitTest(l, l.volumeTrack.center()), BarPart::Volume);
  EXPECT_EQ(hitTest(l, QPoint(l.bar.right(), 1)), BarPart::None);
  EXPECT_EQ(hitTest(l, QPoint(10, -1)), BarPart::None);
  EXPECT_EQ(hitTest(l, QPoint(10, kBarHeight)), BarPart::None);
}

TEST(TrackFraction, RunsFromZeroToOneAndClamps) {
  const QRect t(100, 10, 201, 5);
  EXPECT_DOUBLE_EQ(trackFraction(t, 100), 0.0);
  EXPECT_DOUBLE_EQ(trackFraction(t, 200), 0.5);
  EXPECT_DOUBLE_EQ(trackFraction(t, 300), 1.0);
  EXPECT_DOUBLE_EQ(trackFraction(t, 20), 0.0);
  EXPECT_DOUBLE_EQ(trackFraction(t, 900), 1.0);
  EXPECT_DOUBLE_EQ(trackFraction(QRect(), 5), 0.0);
}

TEST(FormatTime, MinutesBelowAnHourAndHoursFromThere) {
  const std::pair<int64_t, const char *> rows[] = {
      {0, "0:00"},        {999, "0:00"},        {1000, "0:01"},
      {59999, "0:59"},    {60000, "1:00"},      {600000, "10:00"},
      {3599999, "59:59"}, {3600000, "1:00:00"}, {36061000, "10:01:01"},
      {-5000, "0:00"},
  };
  for (const auto &[ms, text] : rows)
    EXPECT_EQ(formatTime(ms).toStdString(), text) << ms << " ms";
}

// The bar takes its look from the panel colour: a dark body of that hue.
TEST(BarPainting, BodyIsADarkShadeOfThePanelColour) {
  const BarLayout l = layoutBar(400, 0, false);
  for (const QColor &panel : {QColor(255, 0, 0), QColor(0, 0, 255), QColor(204, 222, 242)}) {
    QImage img(l.bar.size(), QImage::Format_RGB32);
    img.fill(Qt::green);
    QPainter p(&img);
    BarState s;
    s.panelColor = panel;
    s.hasMedia = true;
    paintBar(p, l, s);
    p.end();
    // A spot of plain body between the seek bar and the time text.
    const QColor body = img.pixelColor(l.time.left() - 4, kBarHeight - 4);
    SCOPED_TRACE(panel.name().toStdString());
    EXPECT_LT(body.lightness(), 90);
    EXPECT_GT(body.lightness(), 3);
    if (panel.red() > panel.blue())
      EXPECT_GT(body.red(), body.blue());
    else
      EXPECT_GT(body.blue(), body.red());
    // No pixel of the bar is left unpainted.
    bool untouched = false;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        untouched |= img.pixel(x, y) == QColor(Qt::green).rgb();
    EXPECT_FALSE(untouched);
  }
}

TEST(BarPainting, PlayedPartOfTheSeekBarIsLitInTheAccent) {
  const BarLayout l = layoutBar(400, 0, false);
  QImage img(l.bar.size(), QImage::Format_RGB32);
  QPainter p(&img);
  BarState s;
  s.panelColor = QColor(255, 140, 0);
  s.hasMedia = true;
  s.durationMs = 10000;
  s.positionMs = 5000;
  paintBar(p, l, s);
  p.end();
  const int y = l.seekTrack.center().y();
  const QColor played = img.pixelColor(l.seekTrack.left() + l.seekTrack.width() / 4, y);
  const QColor ahead = img.pixelColor(l.seekTrack.left() + l.seekTrack.width() * 3 / 4, y);
  EXPECT_GT(played.lightness(), ahead.lightness() + 60);
}

// Playing repaints only the seek bar's area and the time text, over what the
// bar showed before: the result must be the bar as a whole repaint would
// draw it, knob and its shadow included, at any step of the knob.
TEST(BarPainting, RepaintingWhatPlayingMovesEqualsAWholeRepaint) {
  const BarLayout l = layoutBar(419, 0, false);
  const QRect moving = seekPaintArea(l).united(l.time);
  EXPECT_TRUE(l.bar.contains(seekPaintArea(l)));
  struct Step {
    int64_t from, to;
    bool hot;
  };
  for (const Step &step : {Step{0, 300, false}, Step{4000, 4300, false}, Step{9700, 10000, true},
                           Step{6000, 1000, true}}) {
    SCOPED_TRACE(std::to_string(step.from) + " -> " + std::to_string(step.to));
    BarState s;
    s.panelColor = QColor(255, 140, 0);
    s.hasMedia = true;
    s.seekable = true;
    s.durationMs = 10000;
    s.positionMs = step.from;
    if (step.hot)
      s.hover = BarPart::Seek;
    QImage partial(l.bar.size(), QImage::Format_RGB32);
    {
      QPainter p(&partial);
      paintBar(p, l, s);
      s.positionMs = step.to;
      p.setClipRect(moving);
      paintBar(p, l, s, moving);
    }
    QImage whole(l.bar.size(), QImage::Format_RGB32);
    {
      QPainter p(&whole);
      paintBar(p, l, s);
    }
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x)
        differing += partial.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

struct FitCase {
  const char *name;
  QRect area;
  QSize picture;
  bool keep;
  QRect expected;
};

void PrintTo(const FitCase &c, std::ostream *os) {
  *os << c.name;
}

class PictureFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, ShowsAllKeepingTheShape) {
  EXPECT_EQ(fitPicture(GetParam().area, GetParam().picture, GetParam().keep), GetParam().expected);
}

const FitCase kFits[] = {
    {"SameShape", QRect(0, 0, 640, 480), QSize(320, 240), true, QRect(0, 0, 640, 480)},
    {"WiderArea", QRect(0, 0, 800, 400), QSize(320, 240), true, QRect(133, 0, 533, 400)},
    {"TallerArea", QRect(0, 0, 640, 480), QSize(320, 120), true, QRect(0, 120, 640, 240)},
    {"Stretch", QRect(0, 0, 800, 400), QSize(320, 240), false, QRect(0, 0, 800, 400)},
    {"UnknownShape", QRect(0, 0, 800, 400), QSize(0, 0), true, QRect(0, 0, 800, 400)},
    {"ZeroWidthShape", QRect(0, 0, 800, 400), QSize(0, 240), true, QRect(0, 0, 800, 400)},
    {"FullScreen169", QRect(0, 0, 1920, 1080), QSize(640, 360), true, QRect(0, 0, 1920, 1080)},
    {"EmptyArea", QRect(0, 0, 0, 0), QSize(320, 240), true, QRect(0, 0, 0, 0)},
};

INSTANTIATE_TEST_SUITE_P(Table, PictureFit, ::testing::ValuesIn(kFits),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(PictureArea, AboveTheBarOrTheWholeControl) {
  EXPECT_EQ(pictureArea(QSize(640, 517), false), QRect(0, 0, 640, 480));
  EXPECT_EQ(pictureArea(QSize(640, 517), true), QRect(0, 0, 640, 517));
  EXPECT_EQ(pictureArea(QSize(100, 20), false), QRect(0, 0, 100, 0));
}

TEST(AutoHide, HidesAfterTheDelayWithoutMovementAndNotWhileHeld) {
  AutoHide h;
  EXPECT_FALSE(h.hidden(1'000'000)); // off until configured
  h.configure(true, 8000, 1000);
  EXPECT_EQ(h.deadline(), 9000);
  EXPECT_FALSE(h.hidden(8999));
  EXPECT_TRUE(h.hidden(9000));
  h.activity(9500); // the mouse moves: shown again, a new delay starts
  EXPECT_FALSE(h.hidden(9500));
  EXPECT_EQ(h.deadline(), 17500);
  h.setHeld(true, 10000); // the pointer rests on the bar
  EXPECT_FALSE(h.hidden(100000));
  EXPECT_EQ(h.deadline(), -1);
  h.setHeld(false, 100000); // leaving it starts the delay anew
  EXPECT_FALSE(h.hidden(107999));
  EXPECT_TRUE(h.hidden(108000));
  h.configure(false, 8000, 0);
  EXPECT_FALSE(h.hidden(1'000'000));
}

TEST(MouseMessages, PositionsAreSigned16BitWords) {
  const std::pair<int, int> rows[] = {{0, 0}, {320, 240}, {-1, -1}, {-200, 5}, {32767, -32768}};
  for (const auto &[x, y] : rows) {
    const intptr_t l = makeLParam(x, y);
    EXPECT_EQ(lParamX(l), x);
    EXPECT_EQ(lParamY(l), y);
  }
  EXPECT_EQ(makeLParam(1, 2), intptr_t(0x00020001));
  EXPECT_EQ(lParamX(0xFFFF), -1);
}

TEST(MouseMessages, KeyFlagsCarryButtonsAndModifiers) {
  EXPECT_EQ(keyFlags(Qt::LeftButton, Qt::NoModifier), MK_LBUTTON);
  EXPECT_EQ(keyFlags(Qt::RightButton | Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier),
            MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(shiftFromKeyFlags(MK_SHIFT | MK_LBUTTON), Qt::KeyboardModifiers(Qt::ShiftModifier));
  EXPECT_EQ(shiftFromKeyFlags(MK_CONTROL), Qt::KeyboardModifiers(Qt::ControlModifier));
  EXPECT_EQ(buttonsFromKeyFlags(MK_LBUTTON | MK_MBUTTON), Qt::LeftButton | Qt::MiddleButton);
  EXPECT_TRUE(isMouseMessage(WM_MOUSEMOVE));
  EXPECT_TRUE(isMouseMessage(WM_MOUSEWHEEL));
  EXPECT_FALSE(isMouseMessage(0x1FF));
  EXPECT_FALSE(isMouseMessage(0x20B));
}

} // namespace

namespace {

struct OsdCase {
  const char *name;
  flash::BarState state;
  QString seek, volume, play;
};

flash::BarState osdState(int64_t pos, int64_t dur, double vol, bool muted, bool playing) {
  flash::BarState s;
  s.positionMs = pos;
  s.durationMs = dur;
  s.volume = vol;
  s.muted = muted;
  s.playing = playing;
  return s;
}

class OsdTexts : public ::testing::TestWithParam<OsdCase> {};

TEST_P(OsdTexts, ComeFromTheBarsState) {
  const OsdCase &c = GetParam();
  EXPECT_EQ(flash::osdSeekText(c.state), c.seek);
  EXPECT_EQ(flash::osdVolumeText(c.state), c.volume);
  EXPECT_EQ(flash::osdPlayText(c.state), c.play);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OsdTexts,
    ::testing::Values(OsdCase{"Start", osdState(0, 10025, 1.0, false, true), "0:00 / 0:10",
                              "Volume 100%", "Play"},
                      OsdCase{"Paused", osdState(83000, 296000, 0.4, false, false), "1:23 / 4:56",
                              "Volume 40%", "Pause"},
                      OsdCase{"Muted", osdState(5000, 0, 0.7, true, true), "0:05", "Mute", "Play"},
                      OsdCase{"Hours", osdState(3723000, 7200000, 0.005, false, false),
                              "1:02:03 / 2:00:00", "Volume 1%", "Pause"},
                      OsdCase{"Silent", osdState(0, 0, 0.0, false, false), "0:00", "Volume 0%",
                              "Pause"},
                      OsdCase{"Live",
                              [] {
                                auto s = osdState(75000, 0, 1.0, false, true);
                                s.live = true;
                                return s;
                              }(),
                              "1:15 / LIVE", "Volume 100%", "Play"}),
    [](const auto &row) { return std::string(row.param.name); });

// The speed keys: `]` six times from 1, `[` six times from 2, and speeds off
// the steps go to the next step in the key's direction.
TEST(SpeedSteps, RunThroughTheStepsAndStayAtEitherEnd) {
  std::vector<double> up, down;
  double v = 1.0;
  for (int i = 0; i < 6; ++i)
    up.push_back(v = flash::nextSpeed(v, +1));
  EXPECT_EQ(up, (std::vector<double>{1.25, 1.5, 2.0, 2.0, 2.0, 2.0}));
  v = 2.0;
  for (int i = 0; i < 6; ++i)
    down.push_back(v = flash::nextSpeed(v, -1));
  EXPECT_EQ(down, (std::vector<double>{1.5, 1.25, 1.0, 0.75, 0.5, 0.5}));
  struct Off {
    double from;
    int dir;
    double to;
  };
  for (const Off &c : {Off{1.1, +1, 1.25}, Off{1.1, -1, 1.0}, Off{0.6, -1, 0.5}, Off{0.6, +1, 0.75},
                       Off{3.0, +1, 3.0}, Off{0.5, -1, 0.5}, Off{1.0, 0, 1.0}})
    EXPECT_EQ(flash::nextSpeed(c.from, c.dir), c.to) << c.from << " by " << c.dir;
}

TEST(OsdTexts, SpeedAndFrameStep) {
  flash::BarState s;
  for (const auto &[speed, text] : std::vector<std::pair<double, QString>>{{0.5, "Speed 0.5x"},
                                                                           {0.75, "Speed 0.75x"},
                                                                           {1.0, "Speed 1x"},
                                                                           {1.25, "Speed 1.25x"},
                                                                           {1.5, "Speed 1.5x"},
                                                                           {2.0, "Speed 2x"}}) {
    s.speed = speed;
    EXPECT_EQ(flash::osdSpeedText(s), text);
  }
  for (const auto &[ms, text] : std::vector<std::pair<int64_t, QString>>{
           {65, "Frame 0:00.065"}, {83040, "Frame 1:23.040"}, {3723500, "Frame 1:02:03.500"}}) {
    s.positionMs = ms;
    EXPECT_EQ(flash::osdFrameText(s), text);
  }
}

} // namespace

TEST(SeekPreviewBox, StandsAboveTheBarCentredOnThePointerAndInsideTheControl) {
  const flash::BarLayout l = flash::layoutBar(500, 240, false);
  const QFont font;
  const QSize picture(160, 90);
  struct Case {
    const char *name;
    int x;
  } cases[] = {{"the middle", 250},
               {"the track's left end", l.seekTrack.left()},
               {"left of the track", 0},
               {"the track's right end", l.seekTrack.right()},
               {"past the bar", 900}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QRect box = flash::seekPreviewBox(l, c.x, picture, 300, font);
    EXPECT_LT(box.bottom(), 300) << "above the bar";
    EXPECT_GE(box.left(), 0);
    EXPECT_LE(box.right(), l.bar.width() - 1);
    EXPECT_GE(box.width(), picture.width());
    EXPECT_GT(box.height(), picture.height()) << "room for the time under the picture";
    const int centre = std::clamp(c.x, l.seekTrack.left(), l.seekTrack.right());
    if (centre - box.width() / 2 >= 0 && centre + box.width() / 2 < l.bar.width()) {
      EXPECT_LE(std::abs(box.center().x() - centre), 1);
    }
  }
  // Without a picture (a stream) the box holds the time alone.
  const QRect timeOnly = flash::seekPreviewBox(l, 250, QSize(), 300, font);
  EXPECT_LT(timeOnly.height(), 40);
  EXPECT_LT(timeOnly.bottom(), 300);
}
