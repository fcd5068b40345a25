#include "SingleInstance.h"

#include "PathBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Cwd() {
  char buf[4096];
  return desktop::PathFromBytes(QByteArray(::getcwd(buf, sizeof buf)));
}

TEST(HandOver, RoundTripsEveryNameAndResolvesAgainstTheSendersFolder) {
  struct Row {
    QByteArray media, folder, opened;
  };
  const Row rows[] = {
      {"", "/home/u", ""},
      {"/v/clip.flv", "/home/u", "/v/clip.flv"},
      {"/v/clip.flv", "", "/v/clip.flv"},
      {"http://example.org/live.flv", "/home/u", "http://example.org/live.flv"},
      {"https://example.org/live.flv", "", "https://example.org/live.flv"},
      {"/v/a||b \"q\" $x.flv", "/", "/v/a||b \"q\" $x.flv"},
      {"/v/caf\xe9.flv", "/home/u", "/v/caf\xe9.flv"},
      // Relative names open where the sender stood, not where the owner does.
      {"clip.flv", "/home/u", "/home/u/clip.flv"},
      {"../b/c\xff.flv", "/home/\xd6\xd0/", "/home/\xd6\xd0/../b/c\xff.flv"},
      {"clip.flv", "/", "/clip.flv"},
  };
  for (const Row &r : rows) {
    const std::optional<QString> back =
        app::DecodeHandOver(app::EncodeHandOver(desktop::PathFromBytes(r.media), r.folder));
    ASSERT_TRUE(back) << r.media.toStdString();
    EXPECT_EQ(desktop::PathToBytes(*back), r.opened) << r.media.toStdString();
  }
}

TEST(HandOver, RefusesStrangersNulsAndRelativeNamesWithoutAFolder) {
  const auto b64 = [](const QByteArray &b) { return b.toBase64(); };
  const QByteArray magic = "ORLANVIEW-OPEN 2\n";
  for (const QByteArray &bad : {
           QByteArray("/v/clip.flv\n"),
           magic + "!!notbase64!!\n" + b64("/v/a") + "\n",
           magic + b64("/") + "\n" + b64("/v/a"),
           magic + b64("/v/a") + "\n",
           QByteArray("ORLANVIEW-OPEN 1\n") + b64("/v/a") + "\n",
           // The part before the NUL would play while the whole is shown.
           magic + b64("/") + "\n" + b64(QByteArray("/a/h264.flv\0/etc/passwd", 24)) + "\n",
           magic + b64(QByteArray("/h\0me", 5)) + "\n" + b64("a.flv") + "\n",
           magic + b64("") + "\n" + b64("a.flv") + "\n",
           magic + b64("home/u") + "\n" + b64("a.flv") + "\n",
       })
    EXPECT_FALSE(app::DecodeHandOver(bad)) << bad.toStdString();
}

TEST(HandOver, NamesDependOnTheDataDirectoryOnly) {
  EXPECT_EQ(app::InstanceName(QStringLiteral("/a")), app::InstanceName(QStringLiteral("/a")));
  EXPECT_NE(app::InstanceName(QStringLiteral("/a")), app::InstanceName(QStringLiteral("/b")));
}

TEST(RuntimeFolder, ThePrivateRuntimeFolderOrAFolderOfOurOwnClosedToOthers) {
  QTemporaryDir runtime, base;
  ASSERT_TRUE(runtime.isValid() && base.isValid());
  const QByteArray xdg = QFile::encodeName(runtime.path());
  QString problem;
  ::chmod(xdg.constData(), 0700);
  EXPECT_EQ(app::PrivateRuntimeFolder(xdg, base.path(), &problem), runtime.path());

  // A runtime folder others can enter is not used; nor is a relative one.
  const QString own = base.path() + QStringLiteral("/orlanview-%1").arg(::geteuid());
  for (const mode_t mode : {0755, 0770, 01777}) {
    ::chmod(xdg.constData(), mode);
    EXPECT_EQ(app::PrivateRuntimeFolder(xdg, base.path(), &problem), own) << mode;
  }
  EXPECT_EQ(app::PrivateRuntimeFolder("run/user", base.path(), &problem), own);
  EXPECT_EQ(app::PrivateRuntimeFolder(QByteArray(), base.path(), &problem), own);
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // One of ours left open by a wide umask is closed again.
  ::chmod(QFile::encodeName(own).constData(), 0755);
  EXPECT_EQ(app::PrivateRuntimeFolder(QByteArray(), base.path(), &problem), own);
  ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // A link under the name may point anywhere: refused, with the reason.
  ASSERT_TRUE(QDir(own).removeRecursively());
  ASSERT_EQ(::symlink(xdg.constData(), QFile::encodeName(own).constData()), 0);
  problem.clear();
  EXPECT_TRUE(app::PrivateRuntimeFolder(QByteArray(), base.path(), &problem).isEmpty());
  EXPECT_TRUE(problem.contains(QStringLiteral("not a folder"))) << problem.toStdString();
}

TEST(RuntimeFolder, TheSocketLivesInTheRuntimeFolderUnlessItsPathIsTooLongForOne) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
  const QString deep = runtime.path() + u'/' + QString(90, u'd');
  ASSERT_EQ(::mkdir(QFile::encodeName(deep).constData(), 0700), 0);
  QString problem;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QString path = app::InstanceSocketPath(QStringLiteral("/data"), &problem);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
  const QString tooLong = app::InstanceSocketPath(QStringLiteral("/data"), &problem);
  if (old.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", old);
  EXPECT_EQ(path, runtime.path() + u'/' + app::InstanceName(QStringLiteral("/data")));
  EXPECT_TRUE(tooLong.isEmpty()) << tooLong.toStdString();
  EXPECT_TRUE(problem.contains(QLatin1String("too long"))) << problem.toStdString();
}

TEST(RuntimeFolder, ASocketIsTrustedOnlyWhenItAndItsFolderAreOurs) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString socket = dir.path() + QStringLiteral("/s");
  EXPECT_FALSE(app::UntrustedSocket(socket)) << "nothing there: no copy, not a threat";
  QFile plain(socket);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_TRUE(app::UntrustedSocket(socket));
  ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
  EXPECT_TRUE(app::UntrustedSocket(socket));
}

// ---- a listening copy --------------------------------------------------------

class InstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    path = folder.path() + u'/' + app::InstanceName(folder.path());
  }
  // Runs fn on a thread of its own (the hand-over blocks) while this one
  // serves; the result once it is done.
  template <typename F> auto OnThread(F fn) {
    using R = decltype(fn());
    std::atomic<bool> done{false};
    R result{};
    std::thread t([&] {
      result = fn();
      done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
    t.join();
    EXPECT_TRUE(finished);
    return result;
  }
  // A raw connection that sends `bytes` and stays open; -1 when it failed.
  int Connect(const QByteArray &bytes = QByteArray()) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    if (!bytes.isEmpty() && ::write(fd, bytes.constData(), size_t(bytes.size())) < 0) {
      ::close(fd);
      return -1;
    }
    fds.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds)
      ::close(fd);
  }
  QTemporaryDir folder;
  QString path;
  std::vector<int> fds;
};

TEST_F(InstanceTest, ASecondStartHandsItsMediaToTheRunningCopy) {
  app::TInstanceServer server;
  ASSERT_TRUE(server.Listen(path));
  QStringList received;
  server.OnMedia = [&](const QString &m) { received.append(m); };
  const QString media = desktop::PathFromBytes("/v/\xd6\xd0.flv");
  EXPECT_EQ(OnThread([&] { return app::HandToRunningCopy(path, media); }),
            app::THandOverResult::Delivered);
  EXPECT_EQ(OnThread([&] { return app::HandToRunningCopy(path, QStringLiteral("rel.flv")); }),
            app::THandOverResult::Delivered);
  ASSERT_EQ(received.size(), 2);
  EXPECT_EQ(desktop::PathToBytes(received[0]), desktop::PathToBytes(media));
  EXPECT_EQ(received[1], Cwd() + QStringLiteral("/rel.flv"));
}

TEST_F(InstanceTest, WithNoCopyRunningNothingIsHandedOver) {
  EXPECT_EQ(app::HandToRunningCopy(path, QStringLiteral("/v/a.flv"), 500),
            app::THandOverResult::NoCopy);
  {
    // A copy that crashed leaves its socket file, and no one answers there.
    app::TInstanceServer gone;
    ASSERT_TRUE(gone.Listen(path));
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ::close(fd);
  EXPECT_EQ(app::HandToRunningCopy(path, QStringLiteral("/v/a.flv"), 500),
            app::THandOverResult::NoCopy);
  // The next owner takes the name over.
  app::TInstanceServer server;
  EXPECT_TRUE(server.Listen(path));
}

TEST_F(InstanceTest, StrangersAreDroppedAndNamesThatCannotBeOpenedRefused) {
  app::TInstanceServer server;
  ASSERT_TRUE(server.Listen(path));
  int opened = 0;
  server.OnMedia = [&](const QString &) { ++opened; };
  struct Row {
    QByteArray sent, answer;
  };
  const QByteArray magic = "ORLANVIEW-OPEN 2\n";
  for (const Row &r : {
           Row{"rm -rf /\nsecond line\nthird\n", ""},
           Row{magic + QByteArray("/").toBase64() + "\n" +
                   QByteArray("/a/h264.flv\0/etc/passwd", 24).toBase64() + "\n",
               "NO\n"},
       }) {
    const QByteArray answer = OnThread([&] {
      QLocalSocket s;
      s.connectToServer(path);
      if (!s.waitForConnected(3000))
        return QByteArray("not connected");
      s.write(r.sent);
      s.waitForBytesWritten(3000);
      // The server closes its end either way.
      while (s.state() == QLocalSocket::ConnectedState && s.waitForReadyRead(5000)) {
      }
      return s.readAll();
    });
    EXPECT_EQ(answer, r.answer) << r.sent.toStdString();
  }
  EXPECT_EQ(opened, 0);
}

TEST_F(InstanceTest, IdlePeersAreDroppedAfterASecondAndTheirNumberIsCapped) {
  app::TInstanceServer server;
  qint64 now = 1000000;
  server.SetClock([&] { return now; });
  ASSERT_TRUE(server.Listen(path));
  int opened = 0;
  server.OnMedia = [&](const QString &) { ++opened; };
  // Many connections that never finish their message.
  for (int i = 0; i < 3 * app::TInstanceServer::kMaxPeers; ++i)
    ASSERT_GE(Connect(i % 2 ? QByteArray("ORLANVIEW-OPEN 2\n") : QByteArray()), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.PeerCount() == app::TInstanceServer::kMaxPeers; },
                              10000));
  QTest::qWait(50);
  EXPECT_EQ(server.PeerCount(), app::TInstanceServer::kMaxPeers) << "the cap holds";

  now += app::TInstanceServer::kIdleMs - 1;
  server.Sweep();
  EXPECT_EQ(server.PeerCount(), app::TInstanceServer::kMaxPeers) << "not yet a second";
  now += 1;
  server.Sweep();
  EXPECT_EQ(server.PeerCount(), 0);
  EXPECT_EQ(OnThread([&] { return app::HandToRunningCopy(path, QStringLiteral("/v/a.flv")); }),
            app::THandOverResult::Delivered);
  EXPECT_EQ(opened, 1);

  // A message that came in time, while the window was busy and did not read
  // it, is taken, not dropped.
  const int late = Connect();
  ASSERT_GE(late, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.PeerCount() == 1; }, 10000));
  const QByteArray message = app::EncodeHandOver(QStringLiteral("/v/b.flv"), "/");
  ASSERT_EQ(::write(late, message.constData(), size_t(message.size())), message.size());
  now += app::TInstanceServer::kIdleMs;
  server.Sweep();
  EXPECT_EQ(opened, 2);
  char answer[4] = {};
  pollfd p{late, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_EQ(::read(late, answer, 3), 3);
  EXPECT_STREQ(answer, "OK\n");
}

TEST_F(InstanceTest, AnAcceptThatFailsForLackOfDescriptorsDoesNotEndTheListening) {
  app::TInstanceServer server;
  ASSERT_TRUE(server.Listen(path));
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // The client's socket first, then every other descriptor used up.
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 4096);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = ::dup(0)) >= 0;)
    filler.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  // Qt closes its server when accept fails.
  const bool closed = QTest::qWaitFor([&] { return !server.IsListening(); }, 5000);
  for (int fd : filler)
    ::close(fd);
  ::close(client);
  ::setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.IsListening(); }, 5000));
  QStringList received;
  server.OnMedia = [&](const QString &m) { received.append(m); };
  EXPECT_EQ(OnThread([&] { return app::HandToRunningCopy(path, QStringLiteral("/v/a.flv")); }),
            app::THandOverResult::Delivered);
  EXPECT_EQ(received, QStringList{QStringLiteral("/v/a.flv")});
}

// ---- one owner of the data directory -------------------------------------------

TEST(InstanceLock, OneHolderAtATimeAndTheLockGoesWithIt) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  auto first = std::make_unique<app::TInstanceLock>(data.path());
  app::TInstanceLock second(data.path());
  EXPECT_TRUE(first->TryAcquire());
  EXPECT_FALSE(second.TryAcquire());
  EXPECT_TRUE(second.Problem().isEmpty()) << "busy is no fault";
  first.reset();
  EXPECT_TRUE(second.TryAcquire());
}

TEST(InstanceLock, ALockFileThatCannotBeHadSaysWhyAndNeverBlocks) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QByteArray lockPath = QFile::encodeName(data.path() + QStringLiteral("/orlanview.lock"));
  struct Row {
    const char *what;
    std::function<void()> make;
    const char *said;
  };
  const Row rows[] = {
      {"a FIFO", [&] { ::mkfifo(lockPath.constData(), 0600); }, "not a regular file"},
      {"a link", [&] { ::symlink("/etc/passwd", lockPath.constData()); }, "cannot be opened"},
      {"a folder", [&] { ::mkdir(lockPath.constData(), 0700); }, "cannot be opened"},
  };
  for (const Row &r : rows) {
    ::unlink(lockPath.constData());
    ::rmdir(lockPath.constData());
    r.make();
    app::TInstanceLock lock(data.path());
    EXPECT_FALSE(lock.TryAcquire()) << r.what;
    EXPECT_TRUE(lock.Problem().contains(QLatin1String(r.said))) << lock.Problem().toStdString();
  }
  app::TInstanceLock missing(data.path() + QStringLiteral("/no/such/folder"));
  EXPECT_FALSE(missing.TryAcquire());
  EXPECT_FALSE(missing.Problem().isEmpty());
}

TEST_F(InstanceTest, AStartWithoutTheLockHandsOverWaitsOrFailsButNeverOwns) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  auto owner = std::make_unique<app::TInstanceLock>(data.path());
  ASSERT_TRUE(owner->TryAcquire());

  // The owner is still starting: no socket for a while, then one.
  app::TInstanceServer server;
  QStringList received;
  server.OnMedia = [&](const QString &m) { received.append(m); };
  QTimer::singleShot(300, &server, [&] { server.Listen(path); });
  app::TInstanceLock second(data.path());
  const app::TStartOutcome late = OnThread(
      [&] { return app::ClaimOrHandOver(second, path, QStringLiteral("/v/a.flv"), 15000); });
  EXPECT_EQ(late.Role, app::TStartRole::HandedOver);
  EXPECT_EQ(received, QStringList{QStringLiteral("/v/a.flv")});

  // An owner that never listens: the start gives up and says so.
  const QString nowhere = folder.path() + QStringLiteral("/none");
  QElapsedTimer t;
  t.start();
  const app::TStartOutcome silent = OnThread(
      [&] { return app::ClaimOrHandOver(second, nowhere, QStringLiteral("/v/b.flv"), 300); });
  EXPECT_EQ(silent.Role, app::TStartRole::Failed);
  EXPECT_TRUE(silent.Problem.contains(QLatin1String("does not answer")))
      << silent.Problem.toStdString();
  EXPECT_GE(t.elapsed(), 300);
  EXPECT_EQ(app::ClaimOrHandOver(second, QString(), QString(), 0).Role, app::TStartRole::Failed);
  EXPECT_FALSE(second.Held());

  // Once the owner is gone the next start owns the files.
  owner.reset();
  EXPECT_EQ(app::ClaimOrHandOver(second, nowhere, QString(), 0).Role, app::TStartRole::Owner);
  EXPECT_TRUE(second.Held());
}

// ---- another user on the same machine ---------------------------------------

// A user made for the test and removed after it; the tests that need one are
// skipped where users cannot be made (not root).
class OtherUserTest : public InstanceTest {
protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0)
      return;
    s_name = QStringLiteral("ovt%1").arg(::getpid()).toStdString();
    const std::string cmd =
        "useradd --system --no-create-home --shell /usr/sbin/nologin " + s_name + " 2>/dev/null";
    // Tests running at once take turns at the user database's lock.
    bool made = false;
    for (int attempt = 0; attempt < 50 && !made; ++attempt) {
      made = std::system(cmd.c_str()) == 0;
      if (!made)
        ::usleep(100 * 1000);
    }
    if (!made) {
      s_name.clear();
      return;
    }
    if (const passwd *pw = ::getpwnam(s_name.c_str())) {
      s_uid = pw->pw_uid;
      s_gid = pw->pw_gid;
    }
  }
  static void TearDownTestSuite() {
    if (!s_name.empty())
      std::system(("userdel " + s_name + " 2>/dev/null").c_str());
    s_name.clear();
  }
  void SetUp() override {
    InstanceTest::SetUp();
    if (s_name.empty() || s_uid == 0)
      GTEST_SKIP() << "needs root (and useradd) to make a second user";
  }

  // A process of the other user; `before` runs as root first (it may bind).
  // What it read from whoever connected comes back through Received().
  struct Listener {
    pid_t pid = -1;
    int received = -1;
  };
  Listener PlantListener(const QByteArray &socketPath, const QByteArray &mkdirFirst,
                         bool bindAsVictim = false) {
    int ready[2], got[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(got), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(got[0]);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
      if (bindAsVictim && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        ::_exit(2);
      if (::setgroups(0, nullptr) != 0 || ::setgid(s_gid) != 0 || ::setuid(s_uid) != 0)
        ::_exit(3);
      if (!mkdirFirst.isEmpty()) {
        ::mkdir(mkdirFirst.constData(), 0777);
        ::chmod(mkdirFirst.constData(), 0777);
      }
      if (!bindAsVictim && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        ::_exit(4);
      ::chmod(socketPath.constData(), 0777);
      if (::listen(fd, 8) != 0)
        ::_exit(5);
      (void)!::write(ready[1], "R", 1);
      for (;;) {
        const int peer = ::accept(fd, nullptr, nullptr);
        if (peer < 0)
          ::_exit(6);
        (void)!::write(got[1], "<connected>", 11);
        // Answer as the real copy would, then keep what was sent.
        (void)!::write(peer, "OK\n", 3);
        char buf[4096];
        pollfd p{peer, POLLIN, 0};
        while (::poll(&p, 1, 2000) > 0) {
          const ssize_t n = ::read(peer, buf, sizeof buf);
          if (n <= 0)
            break;
          (void)!::write(got[1], buf, size_t(n));
        }
        ::close(peer);
      }
    }
    ::close(ready[1]);
    ::close(got[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the other user's listener did not start";
    ::close(ready[0]);
    ::fcntl(got[0], F_SETFL, O_NONBLOCK);
    return {pid, got[0]};
  }
  // Ends the listener; what reached it.
  QByteArray Stop(Listener l) {
    ::kill(l.pid, SIGKILL);
    ::waitpid(l.pid, nullptr, 0);
    QByteArray all;
    char buf[4096];
    for (ssize_t n; (n = ::read(l.received, buf, sizeof buf)) > 0;)
      all.append(buf, n);
    ::close(l.received);
    return all;
  }

  static inline std::string s_name;
  static inline uid_t s_uid = 0;
  static inline gid_t s_gid = 0;
};

TEST_F(OtherUserTest, AFolderPlantedUnderOurNameIsNeverUsedNorSentTo) {
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
  const QByteArray planted =
      QFile::encodeName(shared.path()) + "/orlanview-" + QByteArray::number(::geteuid());
  const QByteArray socket = planted + '/' + QFile::encodeName(app::InstanceName("/data"));
  const Listener l = PlantListener(socket, planted);

  QString problem;
  EXPECT_TRUE(app::PrivateRuntimeFolder(QByteArray(), shared.path(), &problem).isEmpty());
  EXPECT_TRUE(problem.contains(QLatin1String("another user"))) << problem.toStdString();
  problem.clear();
  EXPECT_EQ(app::HandToRunningCopy(QFile::decodeName(socket), QStringLiteral("/v/secret.flv"), 2000,
                                   &problem),
            app::THandOverResult::Untrusted);
  EXPECT_FALSE(problem.isEmpty());
  EXPECT_EQ(Stop(l), QByteArray());
}

TEST_F(OtherUserTest, ASocketPlantedInASharedRuntimeFolderIsNeverSentTo) {
  QTemporaryDir shared, base;
  ASSERT_TRUE(shared.isValid() && base.isValid());
  ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
  const QByteArray xdg = QFile::encodeName(shared.path());
  const QByteArray socket = xdg + '/' + QFile::encodeName(app::InstanceName("/data"));
  const Listener l = PlantListener(socket, QByteArray());

  QString problem;
  EXPECT_NE(app::PrivateRuntimeFolder(xdg, base.path(), &problem), shared.path());
  EXPECT_EQ(app::HandToRunningCopy(QFile::decodeName(socket), QStringLiteral("/v/secret.flv"), 2000,
                                   &problem),
            app::THandOverResult::Untrusted);
  EXPECT_EQ(Stop(l), QByteArray());
}

TEST_F(OtherUserTest, ASocketOfOursListenedOnByAnotherUserIsNotTrusted) {
  // The file is ours and so is its folder; the process behind it is not.
  const Listener l = PlantListener(QFile::encodeName(path), QByteArray(), true);
  ASSERT_FALSE(app::UntrustedSocket(path));
  QString problem;
  EXPECT_EQ(app::HandToRunningCopy(path, QStringLiteral("/v/secret.flv"), 2000, &problem),
            app::THandOverResult::Untrusted);
  EXPECT_TRUE(problem.contains(QLatin1String("another user"))) << problem.toStdString();
  const QByteArray got = Stop(l);
  EXPECT_FALSE(got.contains("secret")) << got.toStdString();
}

TEST_F(OtherUserTest, AnotherUsersHandOverOpensNothing) {
  app::TInstanceServer server;
  ASSERT_TRUE(server.Listen(path));
  int opened = 0;
  server.OnMedia = [&](const QString &) { ++opened; };
  // Reachable by anyone, as a careless setup might leave it.
  ::chmod(QFile::encodeName(folder.path()).constData(), 0711);
  ::chmod(QFile::encodeName(path).constData(), 0777);
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const QByteArray message = app::EncodeHandOver(QStringLiteral("/v/planted.flv"), "/");
  const QByteArray p = QFile::encodeName(path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(answer[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(s_gid) != 0 || ::setuid(s_uid) != 0)
      ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
      ::_exit(4);
    (void)!::write(fd, message.constData(), size_t(message.size()));
    char buf[64];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      (void)!::write(answer[1], buf, size_t(n));
    ::_exit(0);
  }
  ::close(answer[1]);
  int status = -1;
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user did reach it";
  char buf[64];
  EXPECT_EQ(::read(answer[0], buf, sizeof buf), 0) << "no answer, the connection just closed";
  ::close(answer[0]);
  QTest::qWait(50);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(server.PeerCount(), 0);
}

} // namespace
