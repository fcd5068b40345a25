#include "FlvHttpServer.h"
#include "FlvKeyframes.h"
#include "LiveEdge.h"
#include "PlayerHarness.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace {

using media::PlayState;
using mediatest::Harness;

using FlvServer = ovtest::FlvHttpServer;

TEST(MediaStream, PlaysAnHttpStreamToItsEnd) {
  FlvServer server("h263_mp3.flv");
  Harness h;
  h.player.open(server.url(), {1.0, false});
  ASSERT_TRUE(h.waitEnd()) << "state " << int(h.player.state());
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
  EXPECT_EQ(h.failed.count(), 0);
  EXPECT_GT(h.frames.count(), 0);
  ASSERT_EQ(h.opened.count(), 1);
  const auto info = h.opened.at(0).at(0).value<media::MediaInfo>();
  EXPECT_TRUE(info.seekable) << "it says its length: it seeks by reading on";
  EXPECT_FALSE(info.live);
  EXPECT_TRUE(info.hasVideo && info.hasAudio);
  EXPECT_NEAR(double(h.player.positionMs()), 3000.0, 150.0);
  // Buffering before the start: reported, and over before the end.
  ASSERT_GE(h.buffering.count(), 2);
  EXPECT_TRUE(h.buffering.first().at(0).toBool());
  EXPECT_FALSE(h.buffering.last().at(0).toBool());
  EXPECT_EQ(h.buffering.last().at(1).toInt(), 100);
}

// Enhanced FLV over http: our demuxer reads it from FFmpeg's I/O as it
// reads a file, without seeking.
TEST(MediaStream, PlaysEnhancedFlvOverHttp) {
  for (const char *file : {"hevc_opus.flv", "multitrack.flv", "av1_flac.flv"}) {
    SCOPED_TRACE(file);
    FlvServer server(file);
    Harness h;
    h.player.open(server.url(), {0.5, false});
    ASSERT_TRUE(h.waitEnd()) << "state " << int(h.player.state());
    h.drain();
    EXPECT_EQ(h.failed.count(), 0);
    EXPECT_EQ(h.player.decodedPictures(), 20);
    EXPECT_NEAR(double(h.player.decodedSoundMs()), 2000.0, 120.0);
    EXPECT_NEAR(double(h.player.positionMs()), 2000.0, 150.0);
  }
}

TEST(MediaStream, StallBuffersThenResumesWhenDataComesAgain) {
  FlvServer server("h263_10s.flv");
  // The hole: everything from the key frame at 5025 ms on.
  const auto keyframes = flvlib::ScanKeyframes(ov::test::fixture("h263_10s.flv"));
  const auto hole = std::find_if(keyframes.begin(), keyframes.end(),
                                 [](const auto &k) { return k.timestampMs == 5025; });
  ASSERT_NE(hole, keyframes.end());
  server.stallAt(hole->position);
  Harness h;
  h.player.open(server.url(), {1.0, false});
  // Played up to the hole, then waiting for data with the clock stopped. On a
  // busy machine the clock (a thousand times faster than the wall's) may
  // also outrun the decoders before the hole and buffer there for a moment
  // while data is at hand, or wait there for a full buffer that cannot come
  // before the server goes on: a stall is the one that is still there once
  // the engine has nothing left to do.
  bool stalled = false;
  for (int tries = 0; tries < 20 && !stalled; ++tries) {
    ASSERT_TRUE(h.waitUntil([&] {
      return h.player.state() == PlayState::Buffering && h.player.bufferedMs() >= 4900 &&
             !h.buffering.isEmpty() && h.buffering.last().at(0).toBool();
    })) << h.player.bufferedMs()
        << " " << h.player.positionMs();
    h.drain();
    stalled = h.player.state() == PlayState::Buffering && h.buffering.last().at(0).toBool();
  }
  ASSERT_TRUE(stalled);
  ASSERT_TRUE(h.states.contains(QVariantList{QVariant::fromValue(PlayState::Playing)}));
  const int64_t stalledAt = h.player.positionMs();
  EXPECT_GT(stalledAt, 1000);
  EXPECT_LT(stalledAt, 6000);
  EXPECT_TRUE(h.buffering.last().at(0).toBool());
  EXPECT_LT(h.buffering.last().at(1).toInt(), 100);
  const int64_t bufferedAtStall = h.player.bufferedMs();
  EXPECT_GE(bufferedAtStall, stalledAt - 100);
  EXPECT_LT(bufferedAtStall, 6000);
  h.drain();
  EXPECT_EQ(h.player.positionMs(), stalledAt);
  EXPECT_EQ(h.ends.count(), 0);

  server.resume();
  ASSERT_TRUE(h.waitUntil(
      [&] { return !h.buffering.last().at(0).toBool() && h.player.positionMs() > stalledAt; }));
  EXPECT_EQ(h.buffering.last().at(1).toInt(), 100);
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.ends.count(), 1);
  EXPECT_NEAR(double(h.player.positionMs()), 10000.0, 150.0);
  EXPECT_EQ(h.player.bufferedMs(), h.player.info().durationMs);
}

TEST(MediaStream, CloseDuringAPendingOpenReturnsAtOnce) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroying the player" : "closing");
    FlvServer server("h263_mp3.flv", FlvServer::Mode::NeverAnswer);
    auto h = std::make_unique<Harness>();
    h->player.open(server.url());
    ASSERT_TRUE(h->waitUntil([&] { return server.connected(); }));
    h->drain();
    EXPECT_EQ(h->player.state(), PlayState::Opening);
    const auto start = std::chrono::steady_clock::now();
    if (destroy)
      h.reset();
    else
      h->player.close();
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(sec, 2.0);
    if (!destroy) {
      EXPECT_EQ(h->player.state(), PlayState::Idle);
      h->drain();
      EXPECT_EQ(h->failed.count(), 0) << "an abort is not a failure";
    }
  }
}

TEST(MediaStream, ServerThatNeverAnswersFailsAfterTheOpenTimeout) {
  FlvServer server("h263_mp3.flv", FlvServer::Mode::NeverAnswer);
  Harness h;
  media::OpenOptions options;
  options.openTimeoutSec = 20.0;
  h.player.open(server.url(), options);
  ASSERT_TRUE(h.waitUntil([&] { return server.connected(); }));
  h.clock->advance(19.0);
  h.drain();
  EXPECT_EQ(h.player.state(), PlayState::Opening) << "still within the time allowed";
  EXPECT_EQ(h.failed.count(), 0);
  h.clock->advance(2.0);
  ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
  EXPECT_EQ(h.failed.at(0).at(0).toString(), QStringLiteral("The server did not answer."));
  EXPECT_EQ(h.player.state(), PlayState::Failed);
}

TEST(MediaStream, MissingStreamFails) {
  FlvServer server("h263_mp3.flv", FlvServer::Mode::NotFound);
  Harness h;
  h.player.open(server.url());
  ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
  EXPECT_EQ(h.failed.at(0).at(0).toString(), QStringLiteral("Stream not found (HTTP 404)."));
  EXPECT_EQ(h.player.state(), PlayState::Failed);
  EXPECT_EQ(h.opened.count(), 0);
}

TEST(MediaStream, RefusedConnectionFails) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close(); // nothing listens there now
  Harness h;
  h.player.open(QStringLiteral("http://127.0.0.1:%1/clip.flv").arg(port));
  ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
  EXPECT_EQ(h.failed.at(0).at(0).toString(), QStringLiteral("Connection refused."));
  EXPECT_EQ(h.player.state(), PlayState::Failed);
}

// Seeks into a stream not read that far, with and without a server that
// takes ranges, and with and without the writer's key frame index: each
// lands at the key frame at most a second before the target and plays on
// from there to the end. Ranges go straight there; without, the engine reads
// on (buffering meanwhile) and asks again from the start to go back.
TEST(MediaStream, SeeksIntoAnUnreadStreamWithAndWithoutRanges) {
  struct Case {
    const char *name;
    const char *fixture;
    bool ranges;
  };
  const Case cases[] = {
      {"ranges, no index: by the byte rate", "h263_10s.flv", true},
      {"ranges, the writer's index", "keyframes.flv", true},
      {"no ranges: reading on", "h263_10s.flv", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FlvServer server(c.fixture);
    server.setRanges(c.ranges);
    Harness h;
    media::OpenOptions options;
    options.bufferTimeSec = 1.0;
    options.pauseAtFirstFrame = true;
    h.player.open(server.url(), options);
    ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Paused; }))
        << int(h.player.state());
    ASSERT_EQ(h.opened.count(), 1);
    const auto info = h.opened.at(0).at(0).value<media::MediaInfo>();
    EXPECT_TRUE(info.seekable);
    EXPECT_FALSE(info.live);
    EXPECT_NEAR(double(info.durationMs), 10000.0, 200.0);
    h.drain();
    ASSERT_LT(h.player.bufferedMs(), 5000) << "the target is not read yet";
    const int requestsBefore = server.requests();
    const auto bufferingBefore = h.buffering.count();

    const int64_t target = 7500;
    const auto framesBefore = h.frames.count();
    h.player.seek(target);
    ASSERT_TRUE(h.waitUntil([&] {
      return h.frames.count() > framesBefore && h.player.positionMs() != target &&
             h.player.state() == PlayState::Paused;
    })) << int(h.player.state())
        << " at " << h.player.positionMs();
    const int64_t landed = h.player.positionMs();
    EXPECT_LE(landed, target);
    EXPECT_GE(landed, target - 1000) << "the key frame before the target, not the start";
    if (c.ranges) {
      ASSERT_GT(server.requests(), requestsBefore);
      EXPECT_GT(server.requestOffsets().back(), server.size() / 2)
          << "asked for the part near the target";
    } else {
      EXPECT_EQ(server.requests(), requestsBefore) << "a forward seek reads on";
    }
    // The bar said "Buffering" while it got there.
    ASSERT_GT(h.buffering.count(), bufferingBefore);
    EXPECT_TRUE(h.buffering.at(bufferingBefore).at(0).toBool());

    // Back near the start: without ranges the stream is asked for again.
    const int before = server.requests();
    const auto framesThen = h.frames.count();
    h.player.seek(1200);
    ASSERT_TRUE(h.waitUntil([&] {
      return h.frames.count() > framesThen && h.player.positionMs() != 1200 &&
             h.player.state() == PlayState::Paused;
    })) << h.player.positionMs();
    EXPECT_LE(h.player.positionMs(), 1200);
    EXPECT_GE(h.player.positionMs(), 200);
    EXPECT_GT(server.requests(), before);
    if (c.ranges)
      EXPECT_LT(server.requestOffsets().back(), server.size() / 3);
    else
      EXPECT_EQ(server.requestOffsets().back(), 0);

    h.player.play();
    ASSERT_TRUE(h.waitEnd());
    h.drain();
    EXPECT_NEAR(double(h.player.positionMs()), 10000.0, 150.0);
    EXPECT_EQ(h.failed.count(), 0);
  }
}

// A live stream: a relay that sends what the publisher has sent so far and
// keeps the connection open. The head is the file header and what precedes
// the first key frame; a client that comes later starts at the newest key
// frame after it.
struct LiveServer {
  FlvServer server{"live_10s.flv", FlvServer::Mode::Growing};
  std::vector<flvlib::KeyframeEntry> keys =
      flvlib::ScanKeyframes(ov::test::fixture("live_10s.flv"));
  LiveServer() {
    std::vector<qsizetype> at;
    for (const auto &k : keys)
      at.push_back(qsizetype(k.position));
    if (!keys.empty())
      server.setJoinPoints(qsizetype(keys.front().position), at);
  }
  // Everything before the first key frame at or after ms.
  void growTo(int64_t ms) {
    for (const auto &k : keys)
      if (k.timestampMs >= ms) {
        server.grow(qsizetype(k.position));
        return;
      }
    server.grow(server.size());
  }
};

TEST(MediaStream, LiveStreamStartsAfterHalfASecondAndSaysItIsLive) {
  LiveServer live;
  ASSERT_GE(live.keys.size(), 8u);
  live.growTo(1000); // a second of media, far less than the buffer time
  Harness h;
  media::OpenOptions options;
  options.bufferTimeSec = 10.0;
  h.player.open(live.server.url(), options);
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0 && h.player.positionMs() > 300; }))
      << int(h.player.state());
  ASSERT_EQ(h.opened.count(), 1);
  const auto info = h.opened.at(0).at(0).value<media::MediaInfo>();
  EXPECT_TRUE(info.live);
  EXPECT_EQ(info.durationMs, 0);
  EXPECT_FALSE(info.seekable);
  EXPECT_TRUE(h.states.contains(QVariantList{QVariant::fromValue(PlayState::Playing)}));
  // Played out what came, it waits for more without ending.
  ASSERT_TRUE(h.waitUntil([&] { return h.player.state() == PlayState::Buffering; }));
  h.drain();
  EXPECT_EQ(h.ends.count(), 0);
  EXPECT_LE(h.player.positionMs(), 1100);
  live.growTo(3000);
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > 2000; }));
  EXPECT_EQ(h.failed.count(), 0);
}

TEST(MediaStream, LiveStreamFarBehindJumpsToTheNewestKeyFrame) {
  LiveServer live;
  live.growTo(1000);
  Harness h;
  QSignalSpy positions(&h.player, &media::MediaPlayer::positionChanged);
  // The clock stands still while eight seconds more come in.
  h.clock->setLimit(h.clock->now());
  h.player.open(live.server.url(), {10.0, false});
  ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
  const int64_t before = h.player.positionMs();
  ASSERT_LT(before, 500);
  live.growTo(9000);
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() >= 7000; }))
      << h.player.positionMs() << " read " << h.player.bufferedMs();
  h.clock->setLimit(std::numeric_limits<double>::infinity());
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() >= 8500; }));
  for (const auto &p : positions) {
    const auto ms = p.at(0).toLongLong();
    EXPECT_FALSE(ms > before + 1500 && ms < 6000) << "played through the backlog at " << ms;
  }
  EXPECT_EQ(h.failed.count(), 0);
}

TEST(MediaStream, LiveStreamAFewSecondsBehindPlaysFasterUntilBack) {
  for (const int64_t behind : {1000, 3500}) {
    SCOPED_TRACE(behind);
    LiveServer live;
    live.growTo(behind); // up to the key frame at or after it
    Harness h;
    h.clock->setLimit(h.clock->now());
    h.player.open(live.server.url(), {10.0, false});
    ASSERT_TRUE(
        h.waitUntil([&] { return h.player.bufferedMs() >= behind - 100 && h.frames.count() > 0; }));
    // It looks at how far behind it is while it plays; a tenth of a second
    // of the clock lets it.
    double t = h.clock->now() + 0.1;
    h.clock->setLimit(t);
    ASSERT_TRUE(h.waitUntil([&] { return h.clock->held(); }));
    h.drain();
    const int64_t from = h.player.positionMs();
    t += 0.5;
    h.clock->setLimit(t);
    ASSERT_TRUE(h.waitUntil([&] { return h.clock->held(); }));
    h.drain();
    const int64_t played = h.player.positionMs() - from;
    if (behind > 1500) {
      EXPECT_GT(played, 515) << "it did not speed up";
      EXPECT_LT(played, 555) << "faster than a catch-up should be";
    } else {
      EXPECT_NEAR(double(played), 500.0, 10.0) << "near the edge it plays at its speed";
    }
    h.clock->setLimit(std::numeric_limits<double>::infinity());
  }
}

TEST(MediaStream, DroppedLiveStreamConnectsAgainAndItsEndStartsNothing) {
  LiveServer live;
  live.growTo(2000);
  Harness h;
  QSignalSpy reconnecting(&h.player, &media::MediaPlayer::reconnecting);
  h.player.open(live.server.url(), {10.0, false});
  ASSERT_TRUE(h.waitUntil([&] { return h.player.positionMs() > 500; }));
  live.server.dropConnections();
  live.growTo(4000);
  ASSERT_TRUE(h.waitUntil([&] { return live.server.requests() >= 2; }));
  ASSERT_TRUE(h.waitUntil([&] {
    return h.player.positionMs() > 2500 && reconnecting.count() >= 2;
  })) << h.player.positionMs();
  EXPECT_EQ(reconnecting.at(0).at(0).toInt(), 1) << "the drop is said";
  EXPECT_EQ(reconnecting.last().at(0).toInt(), 0) << "and that it is back";
  EXPECT_EQ(h.ends.count(), 0);

  // The publisher stops: the relay drops the stream and knows it no more.
  live.server.setNotFound();
  live.server.dropConnections();
  ASSERT_TRUE(h.waitEnd());
  h.drain();
  EXPECT_EQ(h.failed.count(), 0);
  EXPECT_EQ(h.player.state(), PlayState::Ended);
  EXPECT_EQ(h.player.info().durationMs, 0) << "a live end never starts a playlist's next row";
  EXPECT_TRUE(h.player.info().live);
}

// A relay may keep the connection open and send nothing more: after a while
// of silence on the clock that is a drop too, and it connects again.
TEST(MediaStream, SilentLiveStreamCountsAsDropped) {
  LiveServer live;
  live.growTo(1000);
  Harness h;
  QSignalSpy reconnecting(&h.player, &media::MediaPlayer::reconnecting);
  h.player.open(live.server.url(), {10.0, false});
  ASSERT_TRUE(h.waitUntil(
      [&] { return h.player.state() == PlayState::Buffering && h.frames.count() > 0; }));
  h.drain();
  h.clock->advance(media::kLiveSilenceSec - 2.0);
  h.drain();
  EXPECT_EQ(reconnecting.count(), 0) << "a short silence is a stall, waited out";
  h.clock->advance(3.0);
  ASSERT_TRUE(h.waitUntil([&] { return reconnecting.count() > 0; }));
  EXPECT_EQ(reconnecting.at(0).at(0).toInt(), 1);
  live.growTo(3000);
  ASSERT_TRUE(
      h.waitUntil([&] { return live.server.requests() >= 2 && h.player.positionMs() > 1500; }));
  EXPECT_EQ(h.failed.count(), 0);
}

// A server that is gone refuses the connection at once; a relay that has
// the stream no more may hold the request unanswered, which each attempt
// waits out for a while of the clock. Either way it gives up after a few.
TEST(MediaStream, LiveStreamWhoseServerIsGoneFailsAfterAFewTries) {
  for (const bool holds : {false, true}) {
    SCOPED_TRACE(holds ? "the relay holds the requests" : "the server is gone");
    LiveServer live;
    live.growTo(1000);
    Harness h;
    QSignalSpy reconnecting(&h.player, &media::MediaPlayer::reconnecting);
    h.player.open(live.server.url(), {10.0, false});
    ASSERT_TRUE(h.waitUntil([&] { return h.frames.count() > 0; }));
    if (holds) {
      live.server.setNeverAnswer();
      live.server.dropConnections();
      // Each attempt connects, then waits for its answer until the clock
      // says it is too late; the clock moves on once the attempt is made.
      for (int attempt = 1; attempt <= media::kLiveReconnectTries; ++attempt) {
        ASSERT_TRUE(h.waitUntil([&] { return live.server.connections() > attempt; }))
            << "attempt " << attempt;
        h.drain();
        EXPECT_EQ(h.failed.count(), 0);
        h.clock->advance(media::kLiveReconnectTimeoutSec + 1.0);
      }
    } else {
      live.server.shutDown();
    }
    ASSERT_TRUE(h.waitUntil([&] { return h.failed.count() > 0; }));
    EXPECT_EQ(h.failed.at(0).at(0).toString(),
              QStringLiteral("The connection to the live stream was lost."));
    std::vector<int> attempts;
    for (const auto &r : reconnecting)
      attempts.push_back(r.at(0).toInt());
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(h.ends.count(), 0);
  }
}

} // namespace
