// A list file on disk: what is refused before it is read, how a save reaches
// the disk, and that nothing refused is ever written.

#include "AtomicFile.h"
#include "HistoryList.h"
#include "HostileFiles.h"
#include "ListFileIO.h"
#include "ListFileManager.h"
#include "ListFileTestUtil.h"
#include "PlayListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

namespace {

const QByteArray kNumbered = "<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"1\">\n"
                             "    <Profile ID=\"0\" filename=\"/v/a.flv\" title=\"a.flv\"/>\n"
                             "    <Profile ID=\"1\" filename=\"/v/b.flv\" title=\"b.flv\"/>\n"
                             "</ProfileSettings>\n";
const QByteArray kUnnumbered = "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"7\">"
                               "<Profile ID=\"3\" filename=\"/v/a.flv\" title=\"a.flv\"/>"
                               "<Profile ID=\"9\" filename=\"/v/b.flv\" title=\"b.flv\"/>"
                               "</ProfileSettings>";

class ListFileStart : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    lists::SetListNotice([this](const QString &Text) { Said << Text; });
  }
  void TearDown() override { lists::SetListNotice({}); }
  QTemporaryDir Dir;
  QStringList Said;
};

// The start writes a list back only when its renumbering or trim changed
// something: a list formatted by hand or kept read-only stays as it is.
TEST_F(ListFileStart, RewritesAListOnlyWhenItChangedSomething) {
  const struct {
    const char *name;
    QByteArray bytes;
    std::function<void(const QString &)> load;
    bool changes;
  } rows[] = {
      {"numbered playlist", kNumbered, [](const QString &p) { lists::LoadPlayListFile(p); }, false},
      {"numbered history", kNumbered, [](const QString &p) { lists::THistoryList().Load(p); },
       false},
      {"playlist to renumber", kUnnumbered, [](const QString &p) { lists::LoadPlayListFile(p); },
       true},
      {"history to renumber", kUnnumbered, [](const QString &p) { lists::THistoryList().Load(p); },
       true},
  };
  for (const auto &r : rows) {
    for (const bool readOnly : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (readOnly ? ", read-only" : ""));
      const QString path = Dir.filePath("List.xml");
      QFile::remove(path);
      WriteBytes(path, r.bytes);
      if (readOnly) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
      }
      const Identity before = IdentityOf(path);
      Said.clear();
      lists::SetListNotice([this](const QString &Text) { Said << Text; });
      EXPECT_NO_THROW(r.load(path));
      EXPECT_NO_THROW(r.load(path));
      if (!r.changes || readOnly) {
        EXPECT_EQ(IdentityOf(path), before) << "the file was rewritten";
        EXPECT_EQ(ReadBytes(path), r.bytes);
      } else {
        EXPECT_NE(IdentityOf(path).Inode, before.Inode);
        EXPECT_EQ(listtest::ParseList(ReadBytes(path)).MaxID, QString("1"));
      }
      // A read-only list that needed renumbering is kept, and that is said
      // once, however often it is written.
      EXPECT_EQ(Said.size(), r.changes && readOnly ? 1 : 0) << Said.join('\n').toStdString();
      if (!Said.isEmpty()) {
        EXPECT_TRUE(Said[0].contains("read-only")) << Said[0].toStdString();
      }
      ::chmod(QFile::encodeName(path).constData(), 0644);
    }
  }
}

// A list that is a link (a dotfiles layout) is written through it.
TEST_F(ListFileStart, ALinkedListIsWrittenThroughItsLink) {
  const QString path = Dir.filePath("PlayList.xml");
  const ov::test::TPlaced placed =
      ov::test::PlaceHostile(ov::test::THostile::LinkToFile, path, kNumbered);
  const Identity link = IdentityOf(path);
  lists::SavePlayListFile(path, {{"/v/c.flv", "c.flv"}});
  EXPECT_EQ(IdentityOf(path), link) << "the link became a plain file";
  EXPECT_EQ(listtest::ParseList(ReadBytes(placed.LinkTarget)).Entries.size(), 1u);
  EXPECT_TRUE(ReadBytes(placed.LinkTarget).contains("/v/c.flv"));
  // Cleared, the link stays and leads to an empty list.
  lists::SavePlayListFile(path, {});
  EXPECT_EQ(IdentityOf(path), link);
  EXPECT_TRUE(listtest::ParseList(ReadBytes(placed.LinkTarget)).Entries.empty());
  EXPECT_TRUE(lists::LoadPlayListFile(path)->IsEmpty());

  lists::THistoryList history;
  const QString historyPath = Dir.filePath("History.xml");
  const ov::test::TPlaced linkedHistory =
      ov::test::PlaceHostile(ov::test::THostile::LinkToFile, historyPath, kNumbered);
  history.Record(historyPath, "/v/d.flv");
  EXPECT_TRUE(ReadBytes(linkedHistory.LinkTarget).contains("/v/d.flv"));
  EXPECT_EQ(IdentityOf(historyPath).Mode & S_IFMT, mode_t(S_IFLNK));
  history.Clear(historyPath);
  EXPECT_EQ(IdentityOf(historyPath).Mode & S_IFMT, mode_t(S_IFLNK));
  EXPECT_TRUE(listtest::ParseList(ReadBytes(linkedHistory.LinkTarget)).Entries.empty());
}

// A change to a read-only list stays in memory; the file is kept and the
// refusal is said once.
TEST_F(ListFileStart, AReadOnlyListIsKeptAndSaidOnce) {
  const QString path = Dir.filePath("History.xml");
  WriteBytes(path, kNumbered);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  lists::THistoryList history;
  ASSERT_TRUE(history.Load(path));
  EXPECT_TRUE(history.Record(path, "/v/c.flv").Added);
  EXPECT_TRUE(history.Record(path, "/v/d.flv").Added);
  EXPECT_EQ(history.Count(), 4);
  EXPECT_EQ(ReadBytes(path), kNumbered);
  ASSERT_EQ(Said.size(), 1);
  EXPECT_TRUE(Said[0].contains(path) && Said[0].contains("read-only")) << Said[0].toStdString();
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{"History.xml"});
}

// A list that failed to load is moved aside at its first change, beside
// itself and numbered when the name is taken; a folder in its place is not
// moved.
TEST_F(ListFileStart, AnUnloadedListIsSetAsideOnce) {
  const QString path = Dir.filePath("PlayList.xml");
  WriteBytes(path, "<ProfileSettings><Profile");
  WriteBytes(path + ".broken", "earlier");
  bool unloaded = true;
  EXPECT_TRUE(lists::SetUnloadedListAside(path, unloaded));
  EXPECT_FALSE(unloaded);
  EXPECT_EQ(ReadBytes(path + ".broken-2"), QByteArray("<ProfileSettings><Profile"));
  EXPECT_EQ(ReadBytes(path + ".broken"), QByteArray("earlier"));
  EXPECT_FALSE(lists::ListFileExists(path));
  ASSERT_EQ(Said.size(), 1);
  EXPECT_TRUE(Said[0].contains(path + ".broken-2")) << Said[0].toStdString();
  EXPECT_TRUE(lists::SetUnloadedListAside(path, unloaded)) << "nothing left to do";

  ASSERT_TRUE(QDir().mkpath(path));
  unloaded = true;
  EXPECT_FALSE(lists::SetUnloadedListAside(path, unloaded));
  EXPECT_TRUE(unloaded);
  EXPECT_TRUE(QFileInfo(path).isDir());
}

} // namespace

namespace {

using ov::test::THostile;

class ListOverHostileFile : public ov::test::THostileFileTest {
protected:
  void SetUp() override {
    Place(QStringLiteral("PlayList.xml"), kNumbered, off_t(1) << 30);
    lists::SetListNotice([this](const QString &Text) { Said << Text; });
  }
  void TearDown() override { lists::SetListNotice({}); }
  QStringList Said;
};

// The shared table of hostile files over loading and saving the playlist:
// nothing blocks, nothing but a list is read, a link is written through, a
// read-only list is kept (said once), and what is not a list is never
// replaced.
TEST_P(ListOverHostileFile, LoadAndSave) {
  const THostile kind = Kind();
  const ov::test::TIdentity before = ov::test::IdentityOf(Path);
  const bool readable = kind == THostile::LinkToFile || kind == THostile::ReadOnly;
  ov::test::ReturnsWithoutBlocking(
      [&] {
        try {
          const auto entries = lists::LoadPlayListFile(Path);
          EXPECT_TRUE(readable) << "accepted";
          ASSERT_TRUE(entries.has_value());
          EXPECT_EQ(entries->Count(), 2);
        } catch (const EListFileError &e) {
          EXPECT_FALSE(readable) << e.what();
          EXPECT_TRUE(e.IsLoadFailure()) << e.what();
        }
        try {
          lists::SavePlayListFile(Path, {{"/v/c.flv", "c.flv"}});
          EXPECT_TRUE(readable) << "replaced what is not a list";
        } catch (const EListFileError &e) {
          EXPECT_FALSE(readable) << e.what();
        }
      },
      Path);
  if (kind == THostile::LinkToFile) {
    EXPECT_EQ(ov::test::IdentityOf(Path), before) << "the link itself stays";
    EXPECT_TRUE(ReadBytes(Placed.LinkTarget).contains("/v/c.flv"));
  } else {
    EXPECT_EQ(ov::test::IdentityOf(Path), before);
  }
  EXPECT_EQ(Said.size(), kind == THostile::ReadOnly ? 1 : 0) << Said.join('\n').toStdString();
  for (const std::string &name : ov::test::FolderEntries(Dir.path()))
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListOverHostileFile,
                         ::testing::ValuesIn(ov::test::AllHostileCases()),
                         [](const ::testing::TestParamInfo<ov::test::THostileCase> &c) {
                           return ov::test::HostileCaseName(c.param);
                         });

} // namespace
