// The seek bar's previews: the key frame a seek lands on, as the player shows it.

#include "PlayerHarness.h"
#include "SeekPreview.h"

#include <QSignalSpy>

#include <cstdlib>

using mediatest::Harness;

namespace {

struct Answer {
  int64_t requestedMs;
  int64_t keyframeMs;
  QImage picture;
};

Answer Ask(media::SeekPreview &preview, int64_t ms) {
  QSignalSpy spy(&preview, &media::SeekPreview::ready);
  preview.request(ms);
  EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, mediatest::kAnswerMs));
  if (spy.isEmpty())
    return {-1, -1, {}};
  const auto args = spy.takeLast();
  return {args[0].toLongLong(), args[1].toLongLong(), args[2].value<QImage>()};
}

// Mean difference per channel of two pictures of one size.
double Difference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32),
               y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

TEST(SeekPreview, ShowsThePictureASeekThereLandsOn) {
  media::SeekPreview preview;
  preview.setSource(QString::fromStdString(ov::test::fixture("h263_10s.flv")));
  for (int64_t target : {1200, 5500, 8300}) {
    SCOPED_TRACE(target);
    Harness h;
    // The preview's size, so both pictures compare pixel by pixel.
    h.player.setOutputSize(QSize(media::SeekPreview::kWidth, 120));
    h.openFixture("h263_10s.flv", {0.0, true});
    ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
    h.drain();
    h.player.seek(target);
    ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() < target; }));
    h.drain();
    const int64_t landed = h.player.positionMs();
    const QImage shown = h.player.currentFrame();

    const Answer a = Ask(preview, target);
    EXPECT_EQ(a.requestedMs, target);
    EXPECT_EQ(a.keyframeMs, landed);
    ASSERT_FALSE(a.picture.isNull());
    ASSERT_EQ(a.picture.size(), shown.size());
    // The test pattern moves: the key frames a second either side look
    // plainly less like what the player shows.
    const double own = Difference(a.picture, shown);
    for (int64_t other : {landed - 1000, landed + 1000}) {
      const Answer o = Ask(preview, other);
      EXPECT_NE(o.keyframeMs, a.keyframeMs);
      EXPECT_LT(2 * own, Difference(o.picture, shown)) << "the key frame at " << o.keyframeMs;
    }
  }
}

TEST(SeekPreview, AnswersTheNewestOfManyQuestionsWithItsOwnKeyFrame) {
  media::SeekPreview preview;
  preview.setSource(QString::fromStdString(ov::test::fixture("h263_10s.flv")));
  const int64_t first = Ask(preview, 0).keyframeMs;
  QSignalSpy spy(&preview, &media::SeekPreview::ready);
  for (int64_t ms = 0; ms <= 9900; ms += 100)
    preview.request(ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.isEmpty() && spy.last()[0].toLongLong() == 9900; },
                              mediatest::kAnswerMs));
  int64_t lastAsked = -1;
  for (const auto &args : spy) {
    const int64_t asked = args[0].toLongLong(), key = args[1].toLongLong();
    EXPECT_GT(asked, lastAsked) << "answers come in the order asked, stale ones left out";
    EXPECT_LE(key, std::max(asked, first));
    EXPECT_GT(key, asked - 1100) << "a key frame a second apart is at most a second back";
    EXPECT_FALSE(args[2].value<QImage>().isNull());
    lastAsked = asked;
  }
}

TEST(SeekPreview, GivesNoPictureWhereThereIsNone) {
  for (const char *name : {"notflv.flv", "empty.flv", "speex.flv", "no-such-file.flv"}) {
    SCOPED_TRACE(name);
    media::SeekPreview preview;
    preview.setSource(QString::fromStdString(ov::test::fixture(name)));
    EXPECT_TRUE(Ask(preview, 1000).picture.isNull());
  }
  // Without a source nothing is asked and nothing answered.
  media::SeekPreview idle;
  QSignalSpy spy(&idle, &media::SeekPreview::ready);
  idle.request(1000);
  QTest::qWait(50);
  EXPECT_TRUE(spy.isEmpty());
}

TEST(SeekPreview, AFileLeftBeforeItsAnswerCameIsNotAnswered) {
  media::SeekPreview preview;
  QSignalSpy spy(&preview, &media::SeekPreview::ready);
  preview.setSource(QString::fromStdString(ov::test::fixture("h263_10s.flv")));
  preview.request(5000);
  preview.setSource(QString::fromStdString(ov::test::fixture("keyframes.flv")));
  const Answer a = Ask(preview, 2500);
  for (const auto &args : spy)
    EXPECT_EQ(args[0].toLongLong(), 2500) << "an answer about the file left";
  EXPECT_FALSE(a.picture.isNull());
}

} // namespace
