#include "FlvHttpServer.h"
#include "FlvKeyframes.h"
#include "PlayerHarness.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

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
  EXPECT_FALSE(info.seekable) << "a server without ranges cannot seek";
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

} // namespace
