// The one reading guard and the one atomic replacement under every file of
// the user: what each makes of whatever has the name, a full disk, a short
// write, keeping a damaged file aside and tidying after a killed run.

#include "AtomicFile.h"
#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using desktop::TReadResult;
using desktop::TReplaceResult;
using ov::test::THostile;

namespace {

const QByteArray kGood = "a good file of ours\n";

class HostileTarget : public ov::test::THostileFileTest {
protected:
  void SetUp() override { Place(QStringLiteral("file"), kGood); }
};

// Reading never blocks or grows: regular files (through links) are read,
// everything else is refused by what it is, a giant by its size.
TEST_P(HostileTarget, TheReaderTakesRegularFilesOnly) {
  const THostile kind = Kind();
  TReadResult r;
  ov::test::ReturnsWithoutBlocking([&] { r = desktop::ReadRegularFile(Path, 1 << 20); }, Path);
  switch (kind) {
  case THostile::LinkToFile:
  case THostile::ReadOnly:
    EXPECT_TRUE(r.Ok()) << r.Cause.toStdString();
    EXPECT_EQ(r.Data, kGood);
    break;
  case THostile::Cut:
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Data, kGood.left(kGood.size() / 2));
    break;
  case THostile::Garbage:
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Data.size(), 4096);
    break;
  case THostile::Fifo:
  case THostile::LinkToZero:
  case THostile::LinkToRandom:
  case THostile::CharDevice:
  case THostile::Folder: {
    EXPECT_EQ(r.Status, TReadResult::TStatus::Refused);
    const char *what = kind == THostile::Fifo     ? "it is a FIFO"
                       : kind == THostile::Folder ? "it is a folder"
                                                  : "it is a device";
    EXPECT_TRUE(r.Cause.startsWith(QLatin1String(what))) << r.Cause.toStdString();
    EXPECT_FALSE(r.TooLarge);
    EXPECT_TRUE(r.Data.isEmpty());
    break;
  }
  case THostile::OverSized: {
    EXPECT_EQ(r.Status, TReadResult::TStatus::Refused);
    EXPECT_TRUE(r.TooLarge);
    // A format whose tail never counts reads its start only.
    const TReadResult start = desktop::ReadRegularFile(Path, 7, desktop::TOverLimit::Prefix);
    EXPECT_TRUE(start.Ok());
    EXPECT_EQ(start.Data, kGood.left(7));
    break;
  }
  }
}

// Replacing writes through a link to a file, refuses what is not a regular
// file and a read-only file, and leaves no temporary file behind.
TEST_P(HostileTarget, TheWriterReplacesOnlyWhatItMay) {
  const THostile kind = Kind();
  const ov::test::TIdentity before = ov::test::IdentityOf(Path);
  const std::vector<std::string> entries = ov::test::FolderEntries(Dir.path());
  const TReplaceResult r = desktop::ReplaceFileAtomically(Path, "new");
  EXPECT_EQ(ov::test::FolderEntries(Dir.path()), entries) << "a temporary file was left";
  switch (kind) {
  case THostile::LinkToFile:
    EXPECT_TRUE(r.Ok()) << r.Cause.toStdString();
    EXPECT_EQ(ov::test::IdentityOf(Path), before) << "the link itself stays";
    EXPECT_EQ(ov::test::FileBytes(Placed.LinkTarget), QByteArray("new"));
    break;
  case THostile::Cut:
  case THostile::Garbage:
  case THostile::OverSized:
    EXPECT_TRUE(r.Ok()) << r.Cause.toStdString();
    EXPECT_EQ(ov::test::FileBytes(Path), QByteArray("new"));
    break;
  case THostile::ReadOnly:
    EXPECT_EQ(r.Fault, TReplaceResult::TFault::ReadOnly);
    EXPECT_TRUE(r.Cause.contains(QLatin1String("read-only"))) << r.Cause.toStdString();
    EXPECT_EQ(ov::test::IdentityOf(Path), before);
    break;
  case THostile::Fifo:
  case THostile::LinkToZero:
  case THostile::LinkToRandom:
  case THostile::CharDevice:
  case THostile::Folder:
    EXPECT_EQ(r.Fault, TReplaceResult::TFault::NotRegular);
    EXPECT_TRUE(r.Cause.endsWith(QLatin1String("not a regular file"))) << r.Cause.toStdString();
    EXPECT_EQ(ov::test::IdentityOf(Path), before);
    break;
  }
  if (!r.Ok()) {
    EXPECT_TRUE(r.Message(Path).contains(Path));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTarget, ::testing::ValuesIn(ov::test::AllHostileCases()),
                         [](const ::testing::TestParamInfo<ov::test::THostileCase> &c) {
                           return ov::test::HostileCaseName(c.param);
                         });

class Replace : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kGood);
  }
  void TearDown() override { desktop::SetFileWriteHooksForTest({}); }
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("file"));
};

// Every byte counts: a write that takes only part is continued, a write
// that fails part-way (a full disk) fails the save and keeps the old file.
TEST_F(Replace, ShortWritesAreContinuedAndAFullDiskKeepsTheOldFile) {
  const QByteArray big(100000, 'x');
  desktop::SetFileWriteHooksForTest({[](int Fd, const char *Data, size_t Size) {
                                       return ::write(Fd, Data, std::min<size_t>(Size, 7));
                                     },
                                     {}});
  ASSERT_TRUE(desktop::ReplaceFileAtomically(Path, big).Ok());
  EXPECT_EQ(ov::test::FileBytes(Path), big);

  const struct {
    const char *name;
    std::function<ssize_t(int, const char *, size_t)> write;
  } disks[] = {
      {"no space after some bytes",
       [written = size_t(0)](int Fd, const char *Data, size_t Size) mutable -> ssize_t {
         if (written >= 4096) {
           errno = ENOSPC;
           return -1;
         }
         const ssize_t n = ::write(Fd, Data, std::min<size_t>(Size, 4096 - written));
         written += size_t(n);
         return n;
       }},
      {"a write that writes nothing", [](int, const char *, size_t) -> ssize_t { return 0; }},
  };
  for (const auto &d : disks) {
    SCOPED_TRACE(d.name);
    desktop::SetFileWriteHooksForTest({d.write, {}});
    const TReplaceResult r = desktop::ReplaceFileAtomically(Path, QByteArray(50000, 'y'));
    EXPECT_EQ(r.Fault, TReplaceResult::TFault::Io);
    EXPECT_EQ(r.Error, ENOSPC);
    EXPECT_EQ(ov::test::FileBytes(Path), big) << "the old file was touched";
    EXPECT_EQ(ov::test::FolderEntries(Dir.path()), std::vector<std::string>{"file"});
  }
}

// A real full disk: a small tmpfs mounted for the test, where root may.
TEST_F(Replace, OnAFullFileSystemTheOldFileStays) {
  QTemporaryDir mountDir;
  const QByteArray where = QFile::encodeName(mountDir.path());
  if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const QString file = mountDir.filePath(QStringLiteral("settings"));
  ASSERT_TRUE(desktop::ReplaceFileAtomically(file, kGood).Ok());
  {
    QFile filler(mountDir.filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
    }
  }
  const TReplaceResult r = desktop::ReplaceFileAtomically(file, QByteArray(20000, 'n'));
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Error, ENOSPC) << r.Cause.toStdString();
  EXPECT_EQ(ov::test::FileBytes(file), kGood);
  EXPECT_EQ(ov::test::FolderEntries(mountDir.path()),
            (std::vector<std::string>{"filler", "settings"}));
  ASSERT_EQ(::umount(where.constData()), 0);
}

TEST_F(Replace, KeepsTheModeOfTheOldFileOrTakesTheOneGiven) {
  ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), 0640), 0);
  ASSERT_TRUE(desktop::ReplaceFileAtomically(Path, "2").Ok());
  EXPECT_EQ(ov::test::IdentityOf(Path).Mode & 07777, mode_t(0640));
  desktop::TReplaceOptions options;
  options.Mode = 0600;
  ASSERT_TRUE(desktop::ReplaceFileAtomically(Path, "3", options).Ok());
  EXPECT_EQ(ov::test::IdentityOf(Path).Mode & 07777, mode_t(0600));
  EXPECT_EQ(ov::test::FileBytes(Path), QByteArray("3"));
}

// The new file is on the disk before it takes the name, and the folder is
// flushed after the rename.
TEST_F(Replace, FlushesTheFileBeforeTheRenameAndTheFolderAfter) {
  std::vector<std::pair<bool, QByteArray>> syncs; // (a folder, what the name held)
  desktop::SetFileWriteHooksForTest({{}, [&](int Fd) {
                                       struct stat st {};
                                       ::fstat(Fd, &st);
                                       syncs.emplace_back(S_ISDIR(st.st_mode),
                                                          ov::test::FileBytes(Path));
                                       return ::fsync(Fd);
                                     }});
  ASSERT_TRUE(desktop::ReplaceFileAtomically(Path, "new").Ok());
  ASSERT_EQ(syncs.size(), 2u);
  EXPECT_FALSE(syncs[0].first);
  EXPECT_EQ(syncs[0].second, kGood);
  EXPECT_TRUE(syncs[1].first);
  EXPECT_EQ(syncs[1].second, QByteArray("new"));
}

// A name at the file system's limit still has room for its temporary.
TEST_F(Replace, ANameAtTheLengthLimitIsReplacedToo) {
  const QString longName = Dir.filePath(QString(255, u'n'));
  ASSERT_TRUE(desktop::ReplaceFileAtomically(longName, "one").Ok());
  ASSERT_TRUE(desktop::ReplaceFileAtomically(longName, "two").Ok());
  EXPECT_EQ(ov::test::FileBytes(longName), QByteArray("two"));
  EXPECT_EQ(ov::test::FolderEntries(Dir.path()),
            (std::vector<std::string>{"file", std::string(255, 'n')}));
}

// A file written by its name (a muxer) or in pieces goes the same way: only
// a fill that finished is named; a new file never replaces one that has, or
// comes to have, its name.
TEST_F(Replace, AFilledFileIsNamedOnlyWhenFinishedAndANewOneReplacesNothing) {
  const auto entries = [&] { return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden); };
  const auto fill = [](const QByteArray &bytes) {
    return [bytes](int, const QByteArray &temp) -> std::optional<QString> {
      QFile f(QFile::decodeName(temp)); // by name, as another library would
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QStringLiteral("no write");
      return std::nullopt;
    };
  };
  // Done: the file is the fill's, under the name, and nothing else is left.
  ASSERT_TRUE(desktop::ReplaceFileWith(Path, fill("new bytes")));
  EXPECT_EQ(ov::test::FileBytes(Path), QByteArray("new bytes"));
  EXPECT_EQ(entries(), QStringList{"file"});
  // Given up: the old file stays, the temporary goes, the cause is said.
  const auto failed =
      desktop::ReplaceFileWith(Path, [](int, const QByteArray &) -> std::optional<QString> {
        return QStringLiteral("cancelled");
      });
  EXPECT_EQ(failed.Fault, desktop::TReplaceResult::TFault::Io);
  EXPECT_EQ(failed.Cause, QStringLiteral("cancelled"));
  EXPECT_EQ(ov::test::FileBytes(Path), QByteArray("new bytes"));
  EXPECT_EQ(entries(), QStringList{"file"});
  // Must be new: refused when the name is taken, and when it is taken while
  // the fill runs.
  desktop::TReplaceOptions keep;
  keep.KeepExisting = true;
  EXPECT_EQ(desktop::ReplaceFileWith(Path, fill("x"), keep).Fault,
            desktop::TReplaceResult::TFault::Exists);
  const QString other = Dir.filePath(QStringLiteral("other"));
  const auto raced = desktop::ReplaceFileWith(
      other,
      [&](int Fd, const QByteArray &temp) {
        QFile o(other);
        o.open(QIODevice::WriteOnly);
        o.write("theirs");
        o.close();
        return fill("ours")(Fd, temp);
      },
      keep);
  EXPECT_EQ(raced.Fault, desktop::TReplaceResult::TFault::Exists);
  EXPECT_EQ(ov::test::FileBytes(other), QByteArray("theirs"));
  EXPECT_EQ(entries(), QStringList({"file", "other"}));
}

TEST(SetFileAside, TakesTheFirstFreeNameAndNeverReplacesOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("prefs.json"));
  const auto write = [](const QString &p, const QByteArray &b) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
  };
  write(path, "one");
  EXPECT_EQ(desktop::SetFileAside(path), path + ".broken");
  write(path, "two");
  EXPECT_EQ(desktop::SetFileAside(path), path + ".broken-2");
  EXPECT_EQ(ov::test::FileBytes(path + ".broken"), QByteArray("one"));
  EXPECT_EQ(ov::test::FileBytes(path + ".broken-2"), QByteArray("two"));
  QString cause;
  EXPECT_FALSE(desktop::SetFileAside(path, &cause).has_value()) << "nothing is there";
  EXPECT_FALSE(cause.isEmpty());
}

TEST(RemoveStaleTemporaries, RemovesOursWhoseProcessIsGoneAndNothingElse) {
  QTemporaryDir dir;
  const QString dead = QString::number(ov::test::DeadPid());
  const QString alive = QString::number(::getppid());
  const QString own = QString::number(::getpid());
  const std::vector<std::string> kept = {
      "History.xml",
      "History.xml.tmp-" + alive.toStdString() + "-0", // another copy at work
      "History.xml.tmp-" + own.toStdString() + "-0",
      "History.xml.tmp-x-0",                        // not our pattern
      "Other.xml.tmp-" + dead.toStdString() + "-0", // not a file of ours
      "mimeapps.list.XXXXXX",
  };
  const std::vector<std::string> stale = {"History.xml.tmp-" + dead.toStdString() + "-0",
                                          "PlayList.xml.tmp-" + dead.toStdString() + "-12"};
  for (const auto &names : {kept, stale})
    for (const std::string &n : names) {
      QFile f(dir.filePath(QString::fromStdString(n)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  EXPECT_EQ(desktop::RemoveStaleTemporaries(dir.path(), {"History.xml", "PlayList.xml"}), 2);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ov::test::FolderEntries(dir.path()), expected);
}

} // namespace
