#include "SingleInstance.h"

#include "PathBytes.h"

#include <QLocalSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(HandOver, RoundTripsEveryNameAndRefusesStrangers) {
  const QString names[] = {
      QString(), QStringLiteral("/v/clip.flv"), QStringLiteral("http://example.org/live.flv"),
      QStringLiteral("/v/a||b \"q\" $x.flv"), desktop::PathFromBytes("/v/caf\xe9.flv")};
  for (const QString &n : names) {
    const std::optional<QString> back = app::DecodeHandOver(app::EncodeHandOver(n));
    ASSERT_TRUE(back) << n.toStdString();
    EXPECT_EQ(desktop::PathToBytes(*back), desktop::PathToBytes(n));
  }
  for (const QByteArray &bad :
       {QByteArray("/v/clip.flv\n"), QByteArray("ORLANVIEW-OPEN 1\n!!notbase64!!\n"),
        QByteArray("ORLANVIEW-OPEN 2\nL3YvYQ==\n"), QByteArray("ORLANVIEW-OPEN 1\nL3YvYQ==")})
    EXPECT_FALSE(app::DecodeHandOver(bad)) << bad.toStdString();
}

TEST(HandOver, NamesDependOnTheDataDirectoryOnly) {
  EXPECT_EQ(app::InstanceName(QStringLiteral("/a")), app::InstanceName(QStringLiteral("/a")));
  EXPECT_NE(app::InstanceName(QStringLiteral("/a")), app::InstanceName(QStringLiteral("/b")));
}

class InstanceTest : public ::testing::Test {
protected:
  // Unique per test process, so parallel runs never meet.
  QString name = app::InstanceName(QStringLiteral("/test/%1/%2")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(reinterpret_cast<quintptr>(this)));
};

TEST_F(InstanceTest, ASecondStartHandsItsMediaToTheRunningCopy) {
  app::TInstanceServer server;
  ASSERT_TRUE(server.Listen(name));
  QStringList received;
  server.OnMedia = [&](const QString &m) { received.append(m); };
  const QString media = desktop::PathFromBytes("/v/\xd6\xd0.flv");
  std::atomic<int> result{-1};
  std::thread second([&] { result = app::HandToRunningCopy(name, media) ? 1 : 0; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 10000));
  second.join();
  EXPECT_EQ(result, 1);
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(desktop::PathToBytes(received[0]), desktop::PathToBytes(media));
  // Only one copy listens under a name.
  app::TInstanceServer other;
  EXPECT_FALSE(other.Listen(name));
}

TEST_F(InstanceTest, WithNoCopyRunningNothingIsHandedOver) {
  EXPECT_FALSE(app::HandToRunningCopy(name, QStringLiteral("/v/a.flv"), 500));
}

TEST_F(InstanceTest, AStrangerGetsNoAnswerAndOpensNothing) {
  app::TInstanceServer server;
  ASSERT_TRUE(server.Listen(name));
  int opened = 0;
  server.OnMedia = [&](const QString &) { ++opened; };
  std::atomic<int> state{0};
  QByteArray answer;
  std::thread peer([&] {
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(3000))
      return void(state = 3);
    s.write("rm -rf /\nsecond line\n");
    s.waitForBytesWritten(3000);
    // The server drops the connection rather than answer.
    s.waitForDisconnected(3000);
    answer = s.readAll();
    state = s.state() == QLocalSocket::UnconnectedState ? 1 : 2;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return state != 0; }, 10000));
  peer.join();
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(answer.isEmpty());
  EXPECT_EQ(opened, 0);
}

TEST_F(InstanceTest, ASocketLeftByACrashedCopyIsTakenOver) {
  {
    // A server that goes away without cleaning up leaves only its file;
    // removeServer is what a crash skips.
    app::TInstanceServer gone;
    ASSERT_TRUE(gone.Listen(name));
  }
  app::TInstanceServer server;
  EXPECT_TRUE(server.Listen(name));
}

} // namespace
