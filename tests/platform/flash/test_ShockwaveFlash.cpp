#include "FlvHttpServer.h"
#include "ShockwaveFlash.h"
#include "TestPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

namespace {

using media::PlayState;

// Generous bound for the engine's threads to answer; reached only on a hang.
constexpr int kAnswerMs = 10000;
const QString kMoviePath = QStringLiteral("/opt/orlanview/ControlBar.swf");

// The host's escaping of the target, as it sends it.
QString escapeLikeTheHost(QString t) {
  t.replace("%", "%25");
  t.replace("+", "%2B");
  t.replace(" ", "+");
  t.replace("&", "%26");
  return t;
}

int colourCount(const QImage &img, const QRect &r) {
  std::set<QRgb> colours;
  for (int y = r.top(); y <= r.bottom(); y += 2)
    for (int x = r.left(); x <= r.right(); x += 2)
      colours.insert(img.pixel(x, y));
  return int(colours.size());
}

using FlvServer = ovtest::FlvHttpServer;
// A blank in the stream's name: the control hands it on un-escaped.
const QString kLiveClip = QStringLiteral("live clip.flv");

class PlayerControl : public ::testing::Test {
protected:
  void SetUp() override {
    flash.setEngineClock(clock);
    flash.setAudioOutputEnabled(false);
    flash.setTickSource([this] { return ticks; });
    flash.resize(320, 240 + flash::kBarHeight);
    flash.show();
    QObject::connect(&flash, &TShockwaveFlash::OnFSCommand,
                     [this](const QString &c, const QString &a) {
                       commands.append({c, a});
                     });
  }

  void loadTarget(const QString &target, const QString &items) {
    flash.setFlashVars(QStringLiteral("playerOpts=targetClip*") + escapeLikeTheHost(target) +
                       QStringLiteral("*s||") + items);
    flash.setMovie(kMoviePath);
    flash.Play();
  }
  void load(const std::string &fixture, const QString &items = "fscEvent*true*b||") {
    loadTarget(QString::fromStdString(ov::test::fixture(fixture)), items);
  }
  void setParam(const QString &item) {
    flash.SetVariable("varValue", item);
    flash.TCallLabel("Controler", "setparam");
  }
  template <class P> bool waitFor(P pred, int ms = kAnswerMs) { return QTest::qWaitFor(pred, ms); }
  PlayState state() { return flash.engine().state(); }
  bool waitState(PlayState s) {
    return waitFor([&] { return state() == s; });
  }
  // The control knows the media and the engine has a picture.
  bool waitFrame() {
    return waitFor([&] { return flash.hasMediaInfo() && !flash.engine().currentFrame().isNull(); });
  }
  int playEnds() const {
    int n = 0;
    for (const auto &c : commands)
      n += c.second == "onPlayEnd";
    return n;
  }
  // Waits until the engine has nothing more to do and every signal it sent
  // has reached the control, so a check that nothing (more) happened can fail.
  void drain() {
    const media::MediaPlayer::SettleMark mark = flash.engine().settleMark();
    EXPECT_TRUE(waitFor([&] { return flash.engine().isSettled(mark); }))
        << "the engine never settled";
  }
  // The test clock runs as fast as the engine decodes, so a clip may reach its
  // end between two looks of a test; this holds it at most `seconds` ahead.
  void holdClock(double seconds) { clock->setLimit(clock->now() + seconds); }
  void releaseClock() { clock->setLimit(std::numeric_limits<double>::infinity()); }
  QPoint barPoint(const QRect &part, double fx = 0.5) const {
    return flash.barRect().topLeft() +
           QPoint(part.left() + int(fx * (part.width() - 1)), part.center().y());
  }
  void click(const QPoint &p) { QTest::mouseClick(&flash, Qt::LeftButton, {}, p); }

  std::shared_ptr<media::TestClock> clock = std::make_shared<media::TestClock>(1000.0);
  int64_t ticks = 0;
  TShockwaveFlash flash;
  QList<QPair<QString, QString>> commands;
};

TEST_F(PlayerControl, LoadShowsTheFirstFrameAboveTheBar) {
  load("h263_mp3.flv", "pauseAtFirstFrame*true*b||fscEvent*true*b||videoWidth*320*i||"
                       "videoHeight*240*i||");
  ASSERT_TRUE(waitFrame());
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  const QImage img = flash.renderImage();
  EXPECT_EQ(img.size(), flash.size());
  EXPECT_EQ(flash.pictureRect(), QRect(0, 0, 320, 240));
  // The test pattern fills the picture area.
  EXPECT_GT(colourCount(img, QRect(0, 0, 320, 240)), 30);
  // The bottom 37 rows are the bar: dark, tinted by the default panel colour.
  for (int y = 240; y < 277; y += 6) {
    const QColor c = img.pixelColor(flash.barLayout().time.left() - 4, y);
    EXPECT_LT(c.lightness(), 90) << "row " << y;
    EXPECT_GE(c.blue(), c.red()) << "row " << y;
  }
  drain();
  EXPECT_TRUE(commands.isEmpty());
}

TEST_F(PlayerControl, EngineScalesStraightToTheShownSize) {
  flash.resize(480, 300 + flash::kBarHeight);
  load("h263_mp3.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitFrame());
  // A 4:3 picture in a 480 x 300 area: 400 x 300, centred.
  EXPECT_EQ(flash.pictureRect(), QRect(40, 0, 400, 300));
  ASSERT_TRUE(waitFor([&] { return flash.engine().currentFrame().size() == QSize(400, 300); }));
  const QImage img = flash.renderImage();
  EXPECT_EQ(img.pixelColor(10, 150), QColor(Qt::black)); // side bars
  EXPECT_GT(colourCount(img, QRect(40, 0, 400, 300)), 30);
}

// On a screen of two device pixels per pixel (run with QT_SCALE_FACTOR=2 in
// a test entry of its own) the engine makes the picture at the screen's
// pixels, and the window shows exactly those, not the picture enlarged.
TEST_F(PlayerControl, HighDpiScreenGetsThePictureAtItsOwnPixels) {
  if (flash.devicePixelRatioF() != 2.0)
    GTEST_SKIP() << "runs on a screen of two device pixels per pixel (QT_SCALE_FACTOR=2)";
  load("h263_mp3.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  const QSize device = flash.pictureRect().size() * 2;
  ASSERT_TRUE(waitFor([&] { return flash.engine().frameSize() == device; }));
  const QImage picture = flash.engine().currentFrame();
  ASSERT_EQ(picture.size(), device);
  const QImage shown = flash.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), flash.size() * 2);
  const QPoint origin = flash.pictureRect().topLeft() * 2;
  int wrong = 0;
  for (int y = 0; y < device.height(); ++y)
    for (int x = 0; x < device.width(); ++x)
      wrong += shown.pixel(origin + QPoint(x, y)) != picture.pixel(x, y);
  EXPECT_EQ(wrong, 0) << "pixels of the shown picture that are not the engine's";
  EXPECT_GT(colourCount(shown, QRect(origin, device)), 30);
}

TEST_F(PlayerControl, PlayingToTheEndReportsOnce) {
  load("h263_mp3.flv");
  ASSERT_TRUE(waitState(PlayState::Ended));
  drain();
  ASSERT_EQ(commands.size(), 1);
  EXPECT_EQ(commands[0].second, "onPlayEnd");
  EXPECT_NE(commands[0].first, "onPlayEnd"); // the host reads only the argument
}

TEST_F(PlayerControl, AutoRewindPlaysAgainAndReportsEachEnd) {
  load("h263_mp3.flv", "fscEvent*true*b||autoRewind*true*b||");
  ASSERT_TRUE(waitFor([&] { return playEnds() >= 2; }));
  setParam("autoRewind*false*b");
  ASSERT_TRUE(waitState(PlayState::Ended))
      << "state " << int(state()) << " at " << flash.engine().positionMs() << " ms after "
      << playEnds() << " ends";
  drain();
  const int ends = playEnds();
  drain();
  EXPECT_EQ(playEnds(), ends);
  EXPECT_EQ(state(), PlayState::Ended);
}

TEST_F(PlayerControl, FscEventFalseRaisesNothing) {
  load("h263_mp3.flv", "fscEvent*false*b||");
  ASSERT_TRUE(waitState(PlayState::Ended));
  drain();
  EXPECT_TRUE(commands.isEmpty());
}

TEST_F(PlayerControl, ControlerLabelsPlayPauseAndStop) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||fscEvent*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  drain();
  const int64_t first = flash.engine().positionMs();
  // Other clips and labels do nothing.
  flash.TCallLabel("controler", "play");
  flash.TCallLabel("Controler", "rewind");
  flash.TCallLabel("Controler", "");
  drain();
  EXPECT_EQ(state(), PlayState::Paused);
  EXPECT_EQ(flash.engine().positionMs(), first);

  holdClock(2.0); // the pause comes before the end
  flash.TCallLabel("Controler", "play");
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() >= 1000; }));
  flash.TCallLabel("Controler", "pause");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  drain();
  const int64_t pausedAt = flash.engine().positionMs();
  drain();
  EXPECT_EQ(flash.engine().positionMs(), pausedAt);
  EXPECT_LT(pausedAt, 10000);

  // Back at the start: the first picture again, at its own time (0:00).
  flash.TCallLabel("Controler", "stop");
  ASSERT_TRUE(waitFor(
      [&] { return state() == PlayState::Stopped && flash.engine().positionMs() == first; }));
  drain();
  EXPECT_EQ(state(), PlayState::Stopped);
  EXPECT_EQ(flash.engine().positionMs(), first);
  EXPECT_TRUE(commands.isEmpty());

  releaseClock();
  flash.TCallLabel("Controler", "play");
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
}

struct ParamCase {
  const char *name;
  const char *item;
  std::function<bool(const TShockwaveFlash &)> effect;
};

void PrintTo(const ParamCase &c, std::ostream *os) {
  *os << c.name;
}

class SetParamItems : public PlayerControl, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(SetParamItems, ApplyToTheRunningMovie) {
  flash.resize(480, 300 + flash::kBarHeight);
  load("h263_mp3.flv", "pauseAtFirstFrame*true*b||autoLoad*true*b||");
  ASSERT_TRUE(waitFrame());
  EXPECT_FALSE(GetParam().effect(flash)) << "already so before the item";
  setParam(GetParam().item);
  EXPECT_TRUE(GetParam().effect(flash));
}

QColor barBody(const TShockwaveFlash &f) {
  return f.renderImage().pixelColor(f.barLayout().time.left() - 4, f.height() - 4);
}

const ParamCase kParams[] = {
    {"PlayerOverMovie", "playerOverMovie*true*b",
     [](const auto &f) { return f.pictureRect() == QRect(15, 0, 449, 337); }},
    {"KeepAspectOff", "keepAspect*false*b",
     [](const auto &f) { return f.pictureRect() == QRect(0, 0, 480, 300); }},
    {"PanelColor", "panelColor*255,0,0*c",
     [](const auto &f) {
       const QColor c = barBody(f);
       return c.red() > 2 * c.blue() + 5;
     }},
    {"MinWidth", "minWidth*600*i", [](const auto &f) { return f.barLayout().bar.width() == 600; }},
    {"BufferTime", "bufferTime*2,5*f",
     [](const auto &f) { return f.options().bufferTimeSec == 2.5; }},
    {"AutoRewind", "autoRewind*true*b", [](const auto &f) { return f.options().autoRewind; }},
    {"FscEvent", "fscEvent*true*b", [](const auto &f) { return f.options().fscEvent; }},
    {"HideDelay", "hideDelay*8000*i",
     [](const auto &f) { return f.options().hideDelayMs == 8000; }},
    {"PlayerAutoHide", "playerAutoHide*true*b",
     [](const auto &f) { return f.options().playerAutoHide; }},
    {"AutoHideMouse", "autoHideMouse*true*b",
     [](const auto &f) { return f.options().autoHideMouse; }},
    {"VideoShapeUnusedOnceTheFrameIsKnown", "videoHeight*100*i",
     [](const auto &f) {
       return f.options().videoHeight == 100 && f.pictureRect() == QRect(40, 0, 400, 300);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, SetParamItems, ::testing::ValuesIn(kParams),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PlayerControl, OnScreenDisplayShowsSeekVolumeAndPauseButNotInTheSnapshot) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitFrame());
  drain();
  flash.setFocus();
  EXPECT_EQ(flash.osdText(), QString());
  const QImage before = flash.renderImage();
  QTest::keyClick(&flash, Qt::Key_Right);
  EXPECT_EQ(flash.osdText(), "0:05 / 0:" + QString::number(flash.mediaInfo().durationMs / 1000));
  drain();
  // The widget on screen shows the display; the snapshot's picture does not.
  const QImage shown = flash.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage snap = flash.renderImage();
  ASSERT_EQ(shown.size(), snap.size());
  const QRect corner(flash.pictureRect().topLeft() + QPoint(12, 12), QSize(40, 20));
  int differing = 0;
  for (int y = corner.top(); y < corner.bottom(); ++y)
    for (int x = corner.left(); x < corner.right(); ++x)
      differing += shown.pixel(x, y) != snap.pixel(x, y);
  EXPECT_GT(differing, 50) << "the display is not drawn over the picture";
  (void)before;
  QTest::keyClick(&flash, Qt::Key_M);
  EXPECT_EQ(flash.osdText(), "Mute");
  QTest::keyClick(&flash, Qt::Key_M);
  EXPECT_EQ(flash.osdText(), "Volume 100%");
  QTest::keyClick(&flash, Qt::Key_Down);
  EXPECT_EQ(flash.osdText(), "Volume 90%");
  QTest::keyClick(&flash, Qt::Key_Space);
  EXPECT_EQ(flash.osdText(), "Play");
  QTest::keyClick(&flash, Qt::Key_Space);
  EXPECT_EQ(flash.osdText(), "Pause");
  // About a second later it has gone.
  EXPECT_TRUE(waitFor([&] { return flash.osdText().isEmpty(); }, 3000));
}

TEST_F(PlayerControl, VideoShapeShapesThePictureBeforeTheFirstFrame) {
  flash.resize(480, 300 + flash::kBarHeight);
  load("h263_mp3.flv", "autoLoad*false*b||videoWidth*160*i||videoHeight*120*i||");
  EXPECT_EQ(flash.pictureRect(), QRect(40, 0, 400, 300));
  setParam("videoWidth*400*i");
  setParam("videoHeight*100*i");
  EXPECT_EQ(flash.pictureRect(), QRect(0, 90, 480, 120));
  // Nothing was opened: autoLoad waits for the play button.
  drain();
  EXPECT_EQ(state(), PlayState::Idle);
  click(barPoint(flash.barLayout().playPause));
  ASSERT_TRUE(waitFrame());
}

TEST_F(PlayerControl, FullScreenBarHidesAfterTheDelayAndComesBackOnMovement) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitFrame());
  for (const char *item : {"hideDelay*8000*i", "playerAutoHide*true*b", "autoHideMouse*true*b",
                           "playerOverMovie*true*b"})
    setParam(item);
  // The bar lies over the movie: the picture is fitted into the whole control.
  EXPECT_EQ(flash.pictureRect(), QRect(0, 18, 320, 240));
  ticks += 7999;
  flash.updateAutoHide();
  EXPECT_TRUE(flash.isBarVisible());
  ticks += 1;
  flash.updateAutoHide();
  EXPECT_FALSE(flash.isBarVisible());
  EXPECT_EQ(flash.cursor().shape(), Qt::BlankCursor);
  // The picture shows through where the bar was.
  const QImage hidden = flash.renderImage();
  EXPECT_GT(colourCount(hidden, QRect(0, flash.height() - 30, flash.width(), 30)), 10);

  QMouseEvent move(QEvent::MouseMove, QPointF(100, 50), flash.mapToGlobal(QPointF(100, 50)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&flash, &move);
  EXPECT_TRUE(flash.isBarVisible());
  EXPECT_NE(flash.cursor().shape(), Qt::BlankCursor);

  // Leaving full screen: the bar goes back below the picture and stays.
  for (const char *item :
       {"playerAutoHide*false*b", "autoHideMouse*false*b", "playerOverMovie*false*b"})
    setParam(item);
  ticks += 100000;
  flash.updateAutoHide();
  EXPECT_TRUE(flash.isBarVisible());
  EXPECT_EQ(flash.pictureRect(), QRect(0, 0, 320, 240));
}

TEST_F(PlayerControl, BarStaysWhileThePointerRestsOnIt) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||hideDelay*1000*i||playerAutoHide*true*b||"
                       "playerOverMovie*true*b||");
  ASSERT_TRUE(waitFrame());
  const QPoint onBar = barPoint(flash.barLayout().time);
  QMouseEvent move(QEvent::MouseMove, onBar, flash.mapToGlobal(onBar), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&flash, &move);
  ticks += 5000;
  flash.updateAutoHide();
  EXPECT_TRUE(flash.isBarVisible());
}

// The pointer rests; full screen lays the bar over the movie at the bottom of
// a larger control. The first row's pointer was on the bar below the picture
// and is now over the picture; the second's is where the new bar comes.
TEST_F(PlayerControl, FullScreenBarHidesAfterItsDelayUnlessThePointerRestsOnIt) {
  const struct {
    const char *name;
    bool onBarAfter;
    bool hiddenAt8s;
  } rows[] = {{"pointer now over the picture", false, true},
              {"pointer still on the bar", true, false}};
  for (const auto &r : rows) {
    flash.resize(320, 240 + flash::kBarHeight);
    load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
    ASSERT_TRUE(waitFrame()) << r.name;
    const QPoint pointer = r.onBarAfter ? flash.mapToGlobal(QPoint(100, 470))
                                        : flash.mapToGlobal(barPoint(flash.barLayout().time));
    flash.setPointerSource([&pointer] { return pointer; });
    QMouseEvent rest(QEvent::MouseMove, flash.mapFromGlobal(pointer), pointer, Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&flash, &rest);
    // Full screen: a larger control, then the options of the full-screen look.
    flash.resize(640, 480);
    for (const char *item : {"hideDelay*8000*i", "playerAutoHide*true*b", "autoHideMouse*true*b",
                             "playerOverMovie*true*b"})
      setParam(item);
    ASSERT_EQ(flash.barRect().bottom(), 479) << r.name;
    ASSERT_EQ(flash.barRect().contains(flash.mapFromGlobal(pointer)), r.onBarAfter) << r.name;
    // Nothing moves the pointer from here on; a layout that does not move the
    // bar (a repaint, a size that stays) keeps the count going.
    flash.resize(640, 480);
    flash.repaint();
    ticks += 7999;
    flash.updateAutoHide();
    EXPECT_TRUE(flash.isBarVisible()) << r.name;
    ticks += 1;
    flash.updateAutoHide();
    EXPECT_EQ(!flash.isBarVisible(), r.hiddenAt8s) << r.name;
    ticks += 30000;
    flash.updateAutoHide();
    EXPECT_EQ(!flash.isBarVisible(), r.hiddenAt8s) << r.name << ", long after";
    flash.setPointerSource(nullptr);
    for (const char *item :
         {"playerAutoHide*false*b", "autoHideMouse*false*b", "playerOverMovie*false*b"})
      setParam(item);
  }
}

struct BadFileCase {
  const char *name;
  const char *fixture;
};
void PrintTo(const BadFileCase &c, std::ostream *os) {
  *os << c.name;
}
class BadFiles : public PlayerControl, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, ShowAShortErrorInThePictureArea) {
  load(GetParam().fixture);
  ASSERT_TRUE(waitFor([&] { return !flash.errorText().isEmpty(); }));
  const QImage img = flash.renderImage();
  EXPECT_GT(colourCount(img, flash.pictureRect()), 1); // the text is drawn
  drain();
  EXPECT_TRUE(commands.isEmpty());
  EXPECT_TRUE(flash.isMovieLoaded());
  flash.setMovie(" ");
  EXPECT_FALSE(flash.isMovieLoaded());
}

const BadFileCase kBadFiles[] = {
    {"NotFlv", "notflv.flv"},
    {"Empty", "empty.flv"},
    {"Missing", "no-such-file.flv"},
};
INSTANTIATE_TEST_SUITE_P(Table, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PlayerControl, TruncatedFilePlaysWhatItHasAndEnds) {
  load("truncated.flv");
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  EXPECT_TRUE(flash.errorText().isEmpty());
  drain();
  EXPECT_EQ(playEnds(), 1);
}

TEST_F(PlayerControl, LoadWithoutATargetThrowsAndLeavesTheControlUnloaded) {
  flash.setFlashVars("playerOpts=fscEvent*true*b||");
  EXPECT_THROW(flash.setMovie(kMoviePath), EFlashError);
  EXPECT_FALSE(flash.isMovieLoaded());
  try {
    flash.setMovie(kMoviePath);
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("targetClip"), std::string::npos);
  }
}

TEST_F(PlayerControl, UnloadingDuringAPendingOpenReturnsAtOnce) {
  FlvServer server("h263_mp3.flv", FlvServer::Mode::NeverAnswer);
  loadTarget(server.url(kLiveClip), "fscEvent*true*b||");
  ASSERT_TRUE(waitFor([&] { return server.connected(); }));
  QElapsedTimer t;
  t.start();
  flash.Stop();
  flash.setFlashVars("");
  flash.setMovie(" ");
  EXPECT_LT(t.elapsed(), 1000); // a bound on a hang, not a speed goal
  EXPECT_FALSE(flash.isMovieLoaded());
  EXPECT_EQ(state(), PlayState::Idle);
}

TEST_F(PlayerControl, HttpStreamPlaysToItsEnd) {
  FlvServer server("h263_mp3.flv");
  loadTarget(server.url(kLiveClip), "fscEvent*true*b||bufferTime*1.00*f||");
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  // The un-escaped target went out: the blank in the path, encoded by the client.
  EXPECT_TRUE(server.request().contains("live%20clip.flv")) << server.request().toStdString();
  EXPECT_FALSE(flash.engine().currentFrame().isNull());
}

TEST_F(PlayerControl, StalledStreamBuffersThenGoesOn) {
  FlvServer server("h263_10s.flv");
  server.stallAt(server.size() / 3);
  loadTarget(server.url(kLiveClip), "fscEvent*true*b||bufferTime*1.00*f||");
  ASSERT_TRUE(waitFrame());
  ASSERT_TRUE(waitFor(
      [&] { return state() == PlayState::Buffering && flash.engine().positionMs() > 500; }));
  ASSERT_TRUE(waitFor([&] { return flash.overlayText().startsWith("Buffering"); }));
  EXPECT_TRUE(commands.isEmpty());
  server.resume();
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  EXPECT_TRUE(flash.overlayText().isEmpty());
}

// A live stream (no length, it grows) shows "LIVE" for its duration and no
// knob; a dropped connection is said over the picture until it is back.
TEST_F(PlayerControl, LiveStreamShowsLiveAndSaysWhenItReconnects) {
  FlvServer server("live_10s.flv", FlvServer::Mode::Growing);
  server.grow(server.size() / 3);
  loadTarget(server.url(kLiveClip), "fscEvent*true*b||bufferTime*10.00*f||");
  ASSERT_TRUE(waitFrame());
  ASSERT_TRUE(waitFor([&] { return flash.hasMediaInfo(); }));
  EXPECT_TRUE(flash.mediaInfo().live);
  EXPECT_FALSE(flash.mediaInfo().seekable);
  EXPECT_TRUE(flash::timeText(flash.barState()).endsWith(" / LIVE"))
      << flash::timeText(flash.barState()).toStdString();
  QSignalSpy reconnecting(&flash.engine(), &media::MediaPlayer::reconnecting);
  server.setNotFound();
  holdClock(0.0); // the wait before connecting again lasts while the clock stands
  server.dropConnections();
  ASSERT_TRUE(waitFor([&] { return reconnecting.count() > 0; }));
  EXPECT_EQ(reconnecting.at(0).at(0).toInt(), 1);
  ASSERT_TRUE(waitFor([&] { return flash.overlayText() == "Connection lost. Reconnecting..."; }))
      << flash.overlayText().toStdString();
  EXPECT_EQ(playEnds(), 0);
  releaseClock();
  // The relay knows the stream no more: it has ended, and says so once.
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  EXPECT_FALSE(flash.overlayText().startsWith("Connection lost"));
}

TEST_F(PlayerControl, ClickingAndDraggingTheSeekBarSeeks) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  ASSERT_TRUE(flash.mediaInfo().seekable);
  drain();
  // The engine lands on the key frame at or before the place (this clip has
  // one each second from 25 ms); the places lie well inside a key frame's
  // second, so a pixel either way does not change which.
  const QRect track = flash.barLayout().seekTrack;
  click(barPoint(track, 0.45)); // about 4.5 s
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() == 4025; }))
      << flash.engine().positionMs();
  EXPECT_EQ(state(), PlayState::Paused);

  QTest::mousePress(&flash, Qt::LeftButton, {}, barPoint(track, 0.2));
  QMouseEvent move(QEvent::MouseMove, barPoint(track, 0.75),
                   flash.mapToGlobal(QPointF(barPoint(track, 0.75))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&flash, &move);
  QTest::mouseRelease(&flash, Qt::LeftButton, {}, barPoint(track, 0.75)); // about 7.5 s
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() == 7025; }))
      << flash.engine().positionMs();
  drain();
  EXPECT_EQ(flash.engine().positionMs(), 7025);
  EXPECT_EQ(state(), PlayState::Paused);
}

TEST_F(PlayerControl, HoveringTheSeekBarShowsTheKeyFrameItWouldLandOnButNotInTheSnapshot) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  drain();
  const int64_t before = flash.engine().positionMs();
  const QRect track = flash.barLayout().seekTrack;
  const QPoint at = barPoint(track, 0.45); // about 4.5 s: the key frame at 4.025 s
  QTest::mouseMove(&flash, at);
  // The box above the bar, with the picture's room once it has come.
  const QSize picture(media::SeekPreview::kWidth, 120);
  const QRect box = flash::seekPreviewBox(flash.barLayout(), at.x() - flash.barRect().left(),
                                          picture, 0, flash.font())
                        .translated(flash.barRect().topLeft());
  ASSERT_TRUE(waitFor([&] {
    const QImage shown = flash.grab().toImage();
    return colourCount(shown, box.adjusted(4, 4, -4, -24)) > 30 &&
           shown.copy(box) != flash.renderImage().copy(box);
  })) << "no picture in the preview";
  // The engine did not move: a preview is no seek.
  EXPECT_EQ(flash.engine().positionMs(), before);
  // Leaving the bar takes it away.
  QTest::mouseMove(&flash, QPoint(10, 10));
  ASSERT_TRUE(
      waitFor([&] { return flash.grab().toImage().copy(box) == flash.renderImage().copy(box); }));
}

TEST_F(PlayerControl, ADraggedSeekBarIsNotMovedByPositionUpdates) {
  holdClock(0.5); // far from the end until the press
  load("h263_10s.flv", "");
  ASSERT_TRUE(waitFrame());
  const QRect track = flash.barLayout().seekTrack;
  const QPoint at = barPoint(track, 0.2); // about 2 s: the key frame at 1025 ms
  QTest::mousePress(&flash, Qt::LeftButton, {}, at);
  // The engine plays on from the new place while the button is held.
  holdClock(5.5);
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() > 6000; }));
  drain();
  // The knob is the right end of the lit part of the groove.
  const QImage img = flash.renderImage();
  int lit = -1;
  for (int x = track.left(); x <= track.right(); ++x)
    if (img.pixelColor(flash.barRect().left() + x, at.y()).lightness() > 150)
      lit = flash.barRect().left() + x;
  EXPECT_NEAR(lit, at.x(), 10);
  // Released: back to the key frame at 1025 ms, playing on from there.
  holdClock(3.0);
  QTest::mouseRelease(&flash, Qt::LeftButton, {}, at);
  ASSERT_TRUE(waitFor([&] {
    const int64_t ms = flash.engine().positionMs();
    return ms >= 3000 && ms < 6000;
  })) << flash.engine().positionMs();
  EXPECT_EQ(state(), PlayState::Playing);
}

TEST_F(PlayerControl, ControlStopHoldsTheMovieAndPlayGoesOn) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||fscEvent*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  holdClock(2.0); // Stop comes before the end
  flash.TCallLabel("Controler", "play");
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() > 1000; }));
  flash.Stop();
  ASSERT_TRUE(waitState(PlayState::Paused));
  drain();
  const int64_t held = flash.engine().positionMs();
  EXPECT_LT(held, 10000);
  releaseClock();
  flash.Play();
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() > held; }));
  // Play right after Stop, before the engine said it paused, still goes on.
  flash.Stop();
  flash.Play();
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
}

TEST_F(PlayerControl, AControlTooSmallForAPictureStillPlaysToTheEnd) {
  flash.resize(100, 20); // no room above the bar
  load("h263_mp3.flv");
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  EXPECT_EQ(flash.pictureRect().height(), 0);
  EXPECT_EQ(flash.renderImage().size(), QSize(100, 20));
  flash.resize(320, 277); // and grows back
  flash.TCallLabel("Controler", "play");
  ASSERT_TRUE(waitFor([&] { return flash.engine().currentFrame().size() == QSize(320, 240); }));
}

TEST_F(PlayerControl, WheelChangesTheVolumeAndTheOwnMenuPlaysAndMutes) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), flash.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&flash, &e);
  };
  wheel(-240); // two notches down
  EXPECT_NEAR(flash.volume(), 0.9, 1e-9);
  wheel(120);
  EXPECT_NEAR(flash.volume(), 0.95, 1e-9);

  // Without Menu a right press opens nothing of the control's own.
  QTest::mousePress(&flash, Qt::RightButton, {}, QPoint(60, 60));
  QTest::mouseRelease(&flash, Qt::RightButton, {}, QPoint(60, 60));
  EXPECT_EQ(flash.ownMenu(), nullptr);
  flash.setMenu(true);
  QTest::mousePress(&flash, Qt::RightButton, {}, QPoint(60, 60));
  QTest::mouseRelease(&flash, Qt::RightButton, {}, QPoint(60, 60));
  ASSERT_NE(flash.ownMenu(), nullptr);
  ASSERT_TRUE(flash.ownMenu()->isVisible());
  const QList<QAction *> items = flash.ownMenu()->actions();
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items[0]->text(), "Play");
  items[3]->trigger(); // Mute
  EXPECT_TRUE(flash.muted());
  items[0]->trigger();
  flash.ownMenu()->hide();
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() > 500; }));
}

TEST_F(PlayerControl, KeysPlaySeekAndChangeTheVolume) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  ASSERT_TRUE(flash.mediaInfo().seekable);
  drain(); // the keys step from the position last reported: the first frame's, 25 ms
  flash.setFocus();
  QTest::keyClick(&flash, Qt::Key_Right);
  ASSERT_TRUE(waitFor([&] { return std::abs(flash.engine().positionMs() - 5000) < 600; }));
  QTest::keyClick(&flash, Qt::Key_Left);
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() < 600; }));
  QTest::keyClick(&flash, Qt::Key_Down);
  QTest::keyClick(&flash, Qt::Key_Down);
  EXPECT_NEAR(flash.volume(), 0.8, 1e-9);
  QTest::keyClick(&flash, Qt::Key_Up);
  EXPECT_NEAR(flash.volume(), 0.9, 1e-9);
  QTest::keyClick(&flash, Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return state() == PlayState::Playing || playEnds() > 0; }));
}

TEST_F(PlayerControl, BarButtonsPlayPauseStopAndMute) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||fscEvent*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  drain();
  const int64_t first = flash.engine().positionMs();
  const flash::BarLayout &l = flash.barLayout();
  click(barPoint(l.mute));
  EXPECT_TRUE(flash.muted());
  click(barPoint(l.mute));
  EXPECT_FALSE(flash.muted());
  click(barPoint(l.volumeTrack, 0.5));
  EXPECT_NEAR(flash.volume(), 0.5, 0.05);

  holdClock(2.0); // the pause comes before the end
  click(barPoint(l.playPause));
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() > 500; }));
  click(barPoint(l.playPause));
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  click(barPoint(l.stop));
  ASSERT_TRUE(waitFor(
      [&] { return state() == PlayState::Stopped && flash.engine().positionMs() == first; }));
  // A press that leaves the button before its release does nothing.
  QTest::mousePress(&flash, Qt::LeftButton, {}, barPoint(l.playPause));
  QTest::mouseRelease(&flash, Qt::LeftButton, {}, QPoint(100, 100));
  drain();
  EXPECT_NE(state(), PlayState::Playing);
}

TEST_F(PlayerControl, PlayPausePressedAgainBeforeTheEngineReportsPauses) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  drain();
  holdClock(1.0);
  const QPoint button = barPoint(flash.barLayout().playPause);
  // No event is handled between the presses: the engine's report that it
  // plays has not arrived when the second one comes.
  click(button);
  EXPECT_EQ(state(), PlayState::Playing);
  click(button);
  EXPECT_EQ(state(), PlayState::Paused);
  drain();
  EXPECT_EQ(state(), PlayState::Paused);
  // And the other way round: play again before the pause was reported.
  click(button);
  click(button);
  click(button);
  drain();
  EXPECT_EQ(state(), PlayState::Playing);
}

TEST_F(PlayerControl, PlayAfterASeekAtTheEndGoesOnFromTheSoughtPlace) {
  load("h263_10s.flv", "fscEvent*true*b||");
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  holdClock(1.0);
  // Both before the engine reported anything of the seek.
  click(barPoint(flash.barLayout().seekTrack, 0.45)); // about 4.5 s: the key frame at 4025
  click(barPoint(flash.barLayout().playPause));
  ASSERT_TRUE(waitFor([&] { return flash.engine().positionMs() >= 5000; }))
      << flash.engine().positionMs();
  drain();
  EXPECT_NEAR(double(flash.engine().positionMs()), 5025.0, 40.0); // a second held
  EXPECT_EQ(state(), PlayState::Playing);
  EXPECT_EQ(playEnds(), 1);
  releaseClock();
  ASSERT_TRUE(waitFor([&] { return playEnds() == 2; }));
  drain();
  EXPECT_EQ(playEnds(), 2);
}

TEST_F(PlayerControl, HostMayUnloadFromInsideTheEndReport) {
  QObject::connect(&flash, &TShockwaveFlash::OnFSCommand, [this] {
    flash.Stop();
    flash.setFlashVars("");
    flash.setMovie(" ");
  });
  load("h263_mp3.flv", "fscEvent*true*b||autoRewind*true*b||");
  ASSERT_TRUE(waitFor([&] { return playEnds() == 1; }));
  drain();
  EXPECT_FALSE(flash.isMovieLoaded());
  EXPECT_EQ(playEnds(), 1); // no rewind after the host unloaded
}

TEST_F(PlayerControl, SpeedKeysStepTheEngineRateAndShowIt) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitFrame());
  drain();
  flash.setFocus();
  std::vector<double> rates;
  std::vector<QString> shown;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(&flash, Qt::Key_BracketRight);
    rates.push_back(flash.engine().rate());
    shown.push_back(flash.osdText());
  }
  EXPECT_EQ(rates, (std::vector<double>{1.25, 1.5, 2.0, 2.0, 2.0, 2.0}));
  EXPECT_EQ(shown.front(), "Speed 1.25x");
  EXPECT_EQ(shown.back(), "Speed 2x");
  QTest::keyClick(&flash, Qt::Key_Backspace);
  EXPECT_EQ(flash.engine().rate(), 1.0);
  EXPECT_EQ(flash.osdText(), "Speed 1x");
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(&flash, Qt::Key_BracketLeft);
  EXPECT_EQ(flash.engine().rate(), 0.5) << "below 0.5 it stays";
  EXPECT_EQ(flash.osdText(), "Speed 0.5x");
  // With Ctrl the keys are not the player's.
  QTest::keyClick(&flash, Qt::Key_BracketRight, Qt::ControlModifier);
  EXPECT_EQ(flash.engine().rate(), 0.5);
  // The speed stays for the next media.
  load("h263_mp3.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitFrame());
  EXPECT_EQ(flash.speed(), 0.5);
}

TEST_F(PlayerControl, PeriodStepsOneFrameWhilePausedAndNotWhilePlaying) {
  load("h263_10s.flv", "pauseAtFirstFrame*true*b||");
  ASSERT_TRUE(waitState(PlayState::Paused));
  ASSERT_TRUE(waitFrame());
  drain();
  flash.setFocus();
  const int64_t first = flash.positionMs();
  QTest::keyClick(&flash, Qt::Key_Period);
  ASSERT_TRUE(waitFor([&] { return flash.positionMs() == first + 40; }));
  drain();
  EXPECT_EQ(flash.positionMs(), first + 40);
  // The display shows the time of the picture reached.
  flash::BarState reached;
  reached.positionMs = first + 40;
  EXPECT_EQ(flash.osdText(), flash::osdFrameText(reached));
  holdClock(0.0);
  QTest::keyClick(&flash, Qt::Key_Space);
  ASSERT_TRUE(waitState(PlayState::Playing));
  drain();
  const int64_t playing = flash.positionMs();
  QTest::keyClick(&flash, Qt::Key_Period);
  drain();
  EXPECT_EQ(flash.positionMs(), playing);
  EXPECT_EQ(flash.osdText(), "Play") << "a step while playing shows nothing";
  releaseClock();
}

} // namespace
