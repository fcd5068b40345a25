#pragma once

// A player on the test clock with no sound device, and the signals it sent.

#include "MediaPlayer.h"
#include "TestPaths.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace mediatest {

// Generous bounds for the engine's worker threads to answer; a test never
// waits this long unless the engine hangs.
constexpr int kAnswerMs = 10000;

struct Harness {
  std::shared_ptr<media::TestClock> clock = std::make_shared<media::TestClock>(1000.0);
  media::MediaPlayer player;
  QSignalSpy opened{&player, &media::MediaPlayer::opened};
  QSignalSpy failed{&player, &media::MediaPlayer::failed};
  QSignalSpy frames{&player, &media::MediaPlayer::frameChanged};
  QSignalSpy ends{&player, &media::MediaPlayer::endOfMedia};
  QSignalSpy states{&player, &media::MediaPlayer::stateChanged};
  QSignalSpy buffering{&player, &media::MediaPlayer::bufferingChanged};

  Harness() {
    player.setClock(clock);
    player.setAudioOutputEnabled(false);
  }

  void openFixture(const std::string &name, media::OpenOptions options = {}) {
    player.open(QString::fromStdString(ov::test::fixture(name)), options);
  }

  template <class P> bool waitUntil(P pred, int ms = kAnswerMs) {
    return QTest::qWaitFor(pred, ms);
  }
  bool waitEnd() {
    return waitUntil([&] { return ends.count() > 0; });
  }
  // Waits until the engine has nothing more to do and every signal it sent
  // has arrived, so a check that nothing (more) happened can fail.
  void drain() {
    const media::MediaPlayer::SettleMark mark = player.settleMark();
    EXPECT_TRUE(waitUntil([&] { return player.isSettled(mark); })) << "the engine never settled";
  }
};

// How many colours a picture has: a test pattern has many, a black or blank
// picture one.
inline int colourCount(const QImage &img) {
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      colours.insert(img.pixel(x, y));
  return static_cast<int>(colours.size());
}

} // namespace mediatest
