// A list file on disk: what is refused before it is read, how a save reaches
// the disk, and that nothing refused is ever written.

#include "AtomicFile.h"
#include "HistoryList.h"
#include "ListFileIO.h"
#include "ListFileTestUtil.h"
#include "uPlayList.h"
#include "uXMLInfoMgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

using listtest::ReadBytes;
using listtest::WriteBytes;

namespace {

// A file of Depth nested elements inside the root, written in pieces so a
// million levels cost no more memory than the file itself.
void WriteDeepList(const QString &Path, int Depth) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"0\">"
             "<Profile ID=\"0\" filename=\"/v/a.flv\"/>");
  QByteArray open, close;
  for (int i = 0; i < 10000; ++i) {
    open += "<x>";
    close += "</x>";
  }
  for (int done = 0; done < Depth; done += 10000)
    file.write(open.left(3 * std::min(10000, Depth - done)));
  for (int done = 0; done < Depth; done += 10000)
    file.write(close.left(4 * std::min(10000, Depth - done)));
  file.write("</ProfileSettings>\n");
}

// What a path is, to show that a refused file was neither replaced nor touched.
struct Identity {
  mode_t Mode = 0;
  off_t Size = 0;
  ino_t Inode = 0;
  bool operator==(const Identity &) const = default;
};

Identity IdentityOf(const QString &Path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(Path).constData(), &st), 0) << Path.toStdString();
  return {st.st_mode, st.st_size, st.st_ino};
}

// Runs Call on another thread and fails the test (instead of hanging it)
// when it does not return within a generous bound.
void ReturnsWithoutBlocking(const std::function<void()> &Call, const QString &Path) {
  auto done = std::async(std::launch::async, Call);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the call blocked on " << Path.toStdString();
    // Let a reader blocked on a FIFO go, so the test can end.
    const int fd = ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }
  done.get();
}

struct Hostile {
  const char *Name;
  std::function<void(const QString &Path)> Make;
  const char *Cause; // a piece of the error text
  TListFileFault Fault;
};

class HostileListFile : public ::testing::TestWithParam<Hostile> {
protected:
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("PlayList.xml"));
};

// Every use of a list file refuses it with the list file's error, quickly,
// and leaves it exactly as it was: the manager, loading and rewriting the
// playlist, and the history.
TEST_P(HostileListFile, IsRefusedAndLeftAsItWas) {
  const Hostile &h = GetParam();
  ASSERT_TRUE(Dir.isValid());
  h.Make(Path);
  const Identity before = IdentityOf(Path);

  const std::vector<std::pair<const char *, std::function<void()>>> uses = {
      {"manager", [&] { tXMLInfoMgr mgr(Path); }},
      {"load playlist", [&] { lists::LoadPlayListFile(Path); }},
      {"add to playlist",
       [&] {
         lists::AddToPlayListFile(Path, {{"/v/b.flv", "b.flv"}});
       }},
      {"rewrite playlist",
       [&] {
         lists::SavePlayListFile(Path, {{"/v/b.flv", "b.flv"}});
       }},
      {"clear playlist", [&] { lists::SavePlayListFile(Path, {}); }},
      {"load history", [&] { lists::THistoryList().Load(Path); }},
      {"record history", [&] { lists::THistoryList().Record(Path, "/v/b.flv"); }},
  };
  for (const auto &[use, call] : uses) {
    SCOPED_TRACE(use);
    ReturnsWithoutBlocking(
        [&] {
          try {
            call();
            ADD_FAILURE() << "accepted";
          } catch (const EListFileError &e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("List file \"" + Path.toStdString() + "\": "), std::string::npos)
                << what;
            EXPECT_NE(what.find(h.Cause), std::string::npos) << what;
            EXPECT_EQ(e.Fault(), h.Fault) << what;
            EXPECT_TRUE(e.IsLoadFailure());
          }
        },
        Path);
    EXPECT_EQ(IdentityOf(Path), before);
  }
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{"PlayList.xml"});
}

INSTANTIATE_TEST_SUITE_P(
    Refused, HostileListFile,
    ::testing::Values(
        Hostile{"Nested30000", [](const QString &p) { WriteDeepList(p, 30000); },
                "nest deeper than 64 levels", TListFileFault::Broken},
        Hostile{"Nested1000000", [](const QString &p) { WriteDeepList(p, 1000000); },
                "nest deeper than 64 levels", TListFileFault::Broken},
        Hostile{"Fifo",
                [](const QString &p) {
                  ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
                },
                "it is a FIFO", TListFileFault::Read},
        Hostile{"LinkToDevZero",
                [](const QString &p) {
                  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p).constData()), 0);
                },
                "it is a device", TListFileFault::Read},
        Hostile{"SparseAboveTheLimit",
                [](const QString &p) {
                  WriteBytes(p, "<?xml version=\"1.0\"?><ProfileSettings/>");
                  ASSERT_EQ(::truncate(QFile::encodeName(p).constData(),
                                       off_t(lists::kMaxListFileBytes) + 1),
                            0);
                },
                "bytes long, more than such a file can be", TListFileFault::Read},
        Hostile{"Folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); },
                "it is a folder", TListFileFault::Read},
        Hostile{"NotWellFormed",
                [](const QString &p) { WriteBytes(p, "<?xml version=\"1.0\"?><ProfileSettings>"); },
                "not well-formed XML", TListFileFault::Broken}),
    [](const ::testing::TestParamInfo<Hostile> &Case) { return std::string(Case.param.Name); });

// The limits are far beyond any real list: a file at the depth limit, with
// other elements nested inside the root, reads and is written back whole.
TEST(ListFileDepth, NestingUpToTheLimitSurvivesASave) {
  QTemporaryDir dir;
  const QString path = dir.filePath("List.xml");
  QByteArray inner;
  for (int i = 0; i < lists::kMaxListDepth - 1; ++i)
    inner = "<x n=\"" + QByteArray::number(i) + "\">" + inner + "</x>";
  WriteBytes(path, "<?xml version=\"1.0\"?><ProfileSettings>" + inner + "</ProfileSettings>");
  {
    tXMLInfoMgr mgr(path);
    mgr.AddProfile("/v/a.flv", "a", true);
    mgr.Save();
  }
  // Every level is back, each in its place, and the entry after them.
  const QByteArray saved = ReadBytes(path);
  QXmlStreamReader reader(saved);
  int depth = 0, deepest = 0;
  QStringList order;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement) {
      deepest = std::max(deepest, ++depth);
      order << reader.name().toString() + reader.attributes().value("n").toString();
    } else if (reader.isEndElement()) {
      --depth;
    }
  }
  EXPECT_FALSE(reader.hasError()) << saved.toStdString();
  EXPECT_EQ(deepest, lists::kMaxListDepth);
  QStringList expected{"ProfileSettings"};
  for (int i = lists::kMaxListDepth - 2; i >= 0; --i)
    expected << QStringLiteral("x%1").arg(i);
  expected << "Profile";
  EXPECT_EQ(order, expected);
  tXMLInfoMgr again(path);
  EXPECT_EQ(again.Root()->Count(), 1);
}

class ListFileSave : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    tXMLInfoMgr mgr(Path);
    mgr.AddProfile("/v/old.flv", QString(), true);
    mgr.Save();
    Before = ReadBytes(Path);
  }
  void TearDown() override { desktop::SetFileWriteHooksForTest({}); }

  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("List.xml"));
  QByteArray Before;
};

// The new list is on the disk before it takes the old one's name, and the
// folder holding the name is flushed after the rename.
TEST_F(ListFileSave, FlushesTheNewFileBeforeItReplacesTheOld) {
  struct Sync {
    bool IsDir;
    QByteArray Content; // of a file, when it was flushed
    QByteArray AtPath;  // what the list's own name held then
  };
  std::vector<Sync> syncs;
  desktop::SetFileWriteHooksForTest({{}, [&](int Fd) {
                                       struct stat st {};
                                       ::fstat(Fd, &st);
                                       Sync s{S_ISDIR(st.st_mode), {}, ReadBytes(Path)};
                                       if (!s.IsDir)
                                         s.Content =
                                             ReadBytes(QStringLiteral("/proc/self/fd/%1").arg(Fd));
                                       syncs.push_back(s);
                                       return ::fsync(Fd);
                                     }});
  tXMLInfoMgr mgr(Path);
  mgr.AddProfile("/v/new.flv", QString(), true);
  const QByteArray after = mgr.Root()->XML();
  mgr.Save();

  ASSERT_EQ(syncs.size(), 2u);
  EXPECT_FALSE(syncs[0].IsDir);
  EXPECT_EQ(syncs[0].Content, after) << "the flushed file is not the whole new list";
  EXPECT_EQ(syncs[0].AtPath, Before) << "the old list was replaced before the flush";
  EXPECT_TRUE(syncs[1].IsDir);
  EXPECT_EQ(syncs[1].AtPath, after);
  EXPECT_EQ(ReadBytes(Path), after);
}

// A flush that fails (an I/O error the write itself did not show) is a failed
// save: the old list stays and no temporary file is left.
TEST_F(ListFileSave, AFailedFlushKeepsTheOldFile) {
  desktop::SetFileWriteHooksForTest({{}, [](int) {
                                       errno = EIO;
                                       return -1;
                                     }});
  tXMLInfoMgr mgr(Path);
  mgr.AddProfile("/v/new.flv", QString(), true);
  try {
    mgr.Save();
    ADD_FAILURE() << "the save succeeded";
  } catch (const EListFileError &e) {
    EXPECT_EQ(e.Fault(), TListFileFault::Write);
    EXPECT_NE(std::string(e.what()).find("can't be written"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(Path), Before);
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{"List.xml"});
}

TEST_F(ListFileSave, KeepsThePermissionsOfTheOldFile) {
  ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), 0640), 0);
  tXMLInfoMgr mgr(Path);
  mgr.AddProfile("/v/new.flv", QString(), true);
  mgr.Save();
  EXPECT_EQ(IdentityOf(Path).Mode & 07777, mode_t(0640));
}

} // namespace
