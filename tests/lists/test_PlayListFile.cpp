#include "DomListOracle.h"
#include "ListFileManager.h"
#include "PathBytes.h"
#include "PlayListFile.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

using lists::TPlayListEntry;

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<bool> AddedOf(const std::vector<lists::TAddResult> &Results) {
  std::vector<bool> added;
  for (const lists::TAddResult &r : Results)
    added.push_back(bool(r));
  return added;
}

TEST(PlayListNext, FollowsThePlayedEntryAndWrapsAround) {
  struct Row {
    int playIndex, count, next;
  } rows[] = {
      {2, 3, 0},   // after the last the first
      {0, 3, 1},   // the one after
      {1, 3, 2},   //
      {0, 1, 0},   // a single entry plays again
      {-1, 3, -1}, // nothing played from the list yet
      {-1, 0, -1}, // empty list
      {5, 3, -1},  // beyond the end after deletions
      {3, 3, -1},  //
      {0, 0, -1},  // everything deleted after the first played
  };
  for (const Row &r : rows)
    EXPECT_EQ(lists::NextPlayListIndex(r.playIndex, r.count), r.next)
        << r.playIndex << " of " << r.count;
}

TEST(PlayListDrop, AcceptsExistingFlvFilesInAnyLetterCase) {
  QTemporaryDir dir;
  const auto touch = [&](const QString &name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return dir.filePath(name);
  };
  EXPECT_TRUE(lists::IsPlayListDrop(touch("a.flv")));
  EXPECT_TRUE(lists::IsPlayListDrop(touch("B.FLV")));
  EXPECT_TRUE(lists::IsPlayListDrop(touch("c.Flv")));
  EXPECT_TRUE(lists::IsPlayListDrop(touch("two.dots.flv")));
  EXPECT_FALSE(lists::IsPlayListDrop(touch("d.mp4")));
  EXPECT_FALSE(lists::IsPlayListDrop(touch("e.flv.bak")));
  EXPECT_FALSE(lists::IsPlayListDrop(touch("flv")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.flv"));
  EXPECT_FALSE(lists::IsPlayListDrop(dir.filePath("folder.flv")));
  EXPECT_FALSE(lists::IsPlayListDrop(dir.filePath("missing.flv")));
}

TEST(PlayListFile, ManyAtOnceEndsExactlyLikeOneByOne) {
  QTemporaryDir one, many;
  std::vector<TPlayListEntry> entries;
  for (int i = 0; i < 300; ++i)
    entries.push_back({QStringLiteral("/v/clip %1.flv").arg(i % 250),
                       QStringLiteral("clip %1.flv").arg(i % 250)});
  entries.push_back({QStringLiteral("/v/CLIP 1.flv"), QStringLiteral("CLIP 1.flv")});
  const QString a = one.filePath(lists::kPlayListFileName);
  const QString b = many.filePath(lists::kPlayListFileName);
  std::vector<bool> singly;
  for (const TPlayListEntry &e : entries)
    singly.push_back(bool(lists::AddToPlayListFile(a, {e}).front()));
  const std::vector<bool> together = AddedOf(lists::AddToPlayListFile(b, entries));
  EXPECT_EQ(together, singly);
  EXPECT_EQ(std::count(together.begin(), together.end(), true), 251);
  EXPECT_EQ(readAll(a), readAll(b));
  // And a second batch against the existing file refuses what is there.
  EXPECT_EQ(
      AddedOf(lists::AddToPlayListFile(b, {{"/v/clip 3.flv", "x"}, {"/v/new.flv", "new.flv"}})),
      std::vector<bool>({false, true}));
  tXMLInfoMgr mgr(b);
  EXPECT_EQ(mgr.Root()->Count(), 252);
  EXPECT_EQ(mgr.Root()->Profile(251)->ID(), 251);
}

TEST(PlayListFile, LoadReadsEntriesRenumbersMaxIdAndCreatesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  EXPECT_FALSE(lists::LoadPlayListFile(path).has_value());
  EXPECT_FALSE(QFile::exists(path));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><ProfileSettings MaxID=\"40\">"
            "<Profile ID=\"7\" filename=\"/v/a.flv\" title=\"a.flv\"/>"
            "<Profile ID=\"9\" filename=\"/v/a.flv\" title=\"again\"/></ProfileSettings>");
  }
  const auto entries = lists::LoadPlayListFile(path);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->Count(), 2);
  EXPECT_EQ(entries->Path(1), QStringLiteral("/v/a.flv"));
  EXPECT_EQ(entries->Title(1), QStringLiteral("again"));
  tXMLInfoMgr mgr(path);
  EXPECT_EQ(mgr.Root()->MaxID(), 1);
}

TEST(PlayListFile, SaveRewritesFromRowsDroppingRepeatsAndEmptyMeansNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  lists::SavePlayListFile(path,
                          {{"/v/b.flv", "b.flv"}, {"/v/a.flv", "a.flv"}, {"/v/b.flv", "b.flv"}});
  {
    tXMLInfoMgr mgr(path);
    ASSERT_EQ(mgr.Root()->Count(), 2);
    EXPECT_EQ(mgr.Root()->Profile(0)->Filename(), QStringLiteral("/v/b.flv"));
    EXPECT_EQ(mgr.Root()->Profile(1)->ID(), 1);
    EXPECT_EQ(mgr.Root()->Profile(1)->Title(), QStringLiteral("a.flv"));
    EXPECT_EQ(mgr.Root()->MaxID(), 2); // the number of rows less one
  }
  lists::SavePlayListFile(path, {});
  EXPECT_FALSE(QFile::exists(path));
  lists::SavePlayListFile(path, {}); // nothing to delete is fine too
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// The rewrite from the rows writes the bytes that adding each row to a new
// DOM list wrote: IDs, "MaxID", escapes, names that are not text, titles
// left out when empty, a repeated path written once.
TEST(PlayListFile, RewriteWritesWhatTheDomWrote) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  std::vector<TPlayListEntry> rows = {
      {"/v/a & b <c>.flv", "a & b <c>.flv"},
      {QString::fromUtf8("/视频/🎬.flv"), QString::fromUtf8("🎬.flv")},
      {desktop::PathFromBytes("/v/caf\xE9.flv"), desktop::PathFromBytes("caf\xE9.flv")},
      {"/v/untitled.flv", ""},
      {"/v/a & b <c>.flv", "the same path again"},
      {"/v/\"quoted\" \t tab.flv", "\"quoted\""},
  };
  for (int i = 0; i < 3000; ++i)
    rows.push_back(
        {QStringLiteral("/v/many/%1.flv").arg(i % 2500), QStringLiteral("%1.flv").arg(i)});
  lists::SavePlayListFile(path, rows);

  const IXMLProfileSettingsTypePtr dom = domoracle::NewProfileSettings(path);
  QSet<QString> written;
  for (const TPlayListEntry &r : rows) {
    if (written.contains(r.Path))
      continue;
    written.insert(r.Path);
    const IXMLProfileTypePtr p = dom->Add();
    dom->SetMaxID(dom->Count() == 1 ? 0 : dom->MaxID() + 1);
    p->SetID(dom->MaxID());
    p->SetFilename(r.Path);
    if (!r.Title.isEmpty())
      p->SetTitle(r.Title);
  }
  dom->SetMaxID(int(rows.size()) - 1);
  EXPECT_EQ(readAll(path).toStdString(), dom->XML().toStdString());
}

TEST(PlayListFile, FailedRewriteKeepsTheOldList) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  lists::SavePlayListFile(path, {{"/v/a.flv", "a.flv"}});
  const QByteArray before = readAll(path);
  // A title no list file can hold makes the rewrite fail before it writes.
  EXPECT_THROW(lists::SavePlayListFile(path, {{"/v/b.flv", QString(QChar(0x0001))}}),
               std::exception);
  EXPECT_EQ(readAll(path), before);
}

} // namespace

namespace {

// Names as Linux keeps them from other systems: Latin-1 and GBK bytes that
// are not valid UTF-8, carried as escapes.
const QString kLatin1 = desktop::PathFromBytes("/films/caf\xE9 cr\xE8me.flv");
const QString kLatin1Other = desktop::PathFromBytes("/films/caf\xE8 cr\xE9me.flv");
const QString kGbk = desktop::PathFromBytes("/films/\xCA\xD3\xC6\xB5.flv");

TEST(PlayListFile, NamesThatAreNotTextComeBackAsTheSameBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  // The two Latin-1 names read the same as text (U+FFFD where the bytes
  // differ) and must stay two entries.
  const std::vector<TPlayListEntry> rows = {
      {kLatin1, lists::PlayListTitle(kLatin1)},
      {kLatin1Other, lists::PlayListTitle(kLatin1Other)},
      {kGbk, lists::PlayListTitle(kGbk)},
      {QString::fromUtf8("/films/视频.flv"), QString::fromUtf8("视频.flv")},
  };
  ASSERT_TRUE(desktop::HasEscapedBytes(rows[0].Title));
  const auto added = lists::AddToPlayListFile(path, rows);
  for (const lists::TAddResult &r : added)
    EXPECT_EQ(r.Outcome, lists::TAddOutcome::Added) << r.Reason.toStdString();
  auto loaded = lists::LoadPlayListFile(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->ToVector(), rows);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(desktop::PathToBytes(loaded->Path(int(i))), desktop::PathToBytes(rows[i].Path));

  // Adding them again finds them by their exact bytes.
  EXPECT_EQ(AddedOf(lists::AddToPlayListFile(path, rows)),
            std::vector<bool>({false, false, false, false}));
  lists::SavePlayListFile(path, rows);
  loaded = lists::LoadPlayListFile(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->ToVector(), rows);

  // The file says what it holds as text, and a valid name is written as it
  // always was: no extra attribute.
  const QByteArray xml = readAll(path);
  EXPECT_NE(xml.indexOf(QString::fromUtf8("filename=\"/films/caf\uFFFD cr\uFFFDme.flv\" "
                                          "title=\"caf\uFFFD cr\uFFFDme.flv\"")
                            .toUtf8()),
            -1)
      << xml.toStdString();
  EXPECT_NE(xml.indexOf("filenameBytes=\"" + desktop::PathToBytes(kLatin1).toHex() + "\""), -1);
  EXPECT_NE(xml.indexOf(QString::fromUtf8("<Profile ID=\"3\" filename=\"/films/视频.flv\" "
                                          "title=\"视频.flv\"/>")
                            .toUtf8()),
            -1)
      << xml.toStdString();
}

TEST(PlayListDrop, FindsANameThatIsNotTextByItsBytes) {
  ov::test::TempDir dir;
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xE9.FLV";
  const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(lists::IsPlayListDrop(desktop::PathFromBytes(bytes)));
  EXPECT_EQ(lists::PlayListTitle(desktop::PathFromBytes(bytes)),
            desktop::PathFromBytes("caf\xE9.FLV"));
}

// One name a list file can't hold among many: that one is refused with its
// reason, the others are added, and one error names the refused files.
TEST(PlayListFile, ANameXmlCannotHoldIsRefusedAloneAndTheRestAdded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  lists::AddToPlayListFile(path, {{"/v/there.flv", "there.flv"}});
  struct Row {
    QString Path;
    lists::TAddOutcome Outcome;
    const char *Reason;
  };
  const auto with = [](char16_t c) {
    return QStringLiteral("/v/a") + QChar(c) + QStringLiteral(".flv");
  };
  using lists::TAddOutcome;
  const std::vector<Row> rows = {
      {"/v/1.flv", TAddOutcome::Added, ""},
      {with(0x0001), TAddOutcome::Refused, "U+0001"},
      {"/v/there.flv", TAddOutcome::AlreadyThere, ""},
      {with(0x001F), TAddOutcome::Refused, "U+001F"},
      {with(0xFFFE), TAddOutcome::Refused, "U+FFFE"},
      {with(0xFFFF), TAddOutcome::Refused, "U+FFFF"},
      {with(0xD800), TAddOutcome::Refused, "U+D800"}, // a high surrogate alone
      {with(0xDC10), TAddOutcome::Refused, "U+DC10"}, // a low one that escapes no byte
      {with(0x0009), TAddOutcome::Added, ""},         // tab is text
      {kLatin1, TAddOutcome::Added, ""},              // escaped bytes are stored
      {"/v/2.flv", TAddOutcome::Added, ""},
  };
  std::vector<TPlayListEntry> entries;
  for (const Row &r : rows)
    entries.push_back({r.Path, lists::PlayListTitle(r.Path)});
  const auto results = lists::AddToPlayListFile(path, entries);
  ASSERT_EQ(results.size(), rows.size());
  std::vector<TPlayListEntry> expected = {{"/v/there.flv", "there.flv"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].Outcome, rows[i].Outcome);
    EXPECT_NE(results[i].Reason.indexOf(QString::fromLatin1(rows[i].Reason)), -1)
        << results[i].Reason.toStdString();
    if (rows[i].Outcome == TAddOutcome::Added)
      expected.push_back(entries[i]);
  }
  EXPECT_EQ(lists::LoadPlayListFile(path).value().ToVector(), expected);

  try {
    lists::ThrowIfRefused(path, entries, results);
    ADD_FAILURE() << "no error for the refused names";
  } catch (const EListFileError &e) {
    const QString what = QString::fromUtf8(e.what());
    EXPECT_EQ(e.Fault(), TListFileFault::Refused);
    EXPECT_FALSE(e.IsLoadFailure());
    EXPECT_EQ(what.count(QStringLiteral("was not added")), 6) << e.what();
    EXPECT_NE(what.indexOf(QString::fromUtf8("\"/v/a\uFFFD.flv\" was not added: it holds the "
                                             "character U+0001")),
              -1)
        << e.what();
  }
  EXPECT_NO_THROW(lists::ThrowIfRefused(path, {entries[0]}, {results[0]}));
}

// A playlist that failed to load shows as empty; rewriting or clearing it
// then must not replace the user's file.
TEST(PlayListFile, AFileThatFailedToLoadIsNeverWrittenBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(lists::kPlayListFileName);
  EXPECT_FALSE(lists::LoadPlayListFile(path).has_value()) << "missing is not a failure";
  EXPECT_FALSE(QFile::exists(path));

  const QByteArray broken = "<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"1\">\n"
                            "<Profile ID=\"0\" filename=\"/v/precious.flv\" title=\"p\"/>\n"
                            "<Profile ID=\"1\" filename=\"/v/cut";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(broken);
  }
  const auto failsToLoad = [&](const std::function<void()> &Call) {
    try {
      Call();
      ADD_FAILURE() << "accepted";
    } catch (const EListFileError &e) {
      EXPECT_TRUE(e.IsLoadFailure()) << e.what();
      EXPECT_EQ(e.Fault(), TListFileFault::Broken) << e.what();
    }
    EXPECT_EQ(readAll(path), broken);
  };
  failsToLoad([&] { lists::LoadPlayListFile(path); });
  failsToLoad([&] { lists::SavePlayListFile(path, {{"/v/new.flv", "new.flv"}}); });
  failsToLoad([&] { lists::SavePlayListFile(path, {}); });
  failsToLoad([&] { lists::AddToPlayListFile(path, {{"/v/new.flv", "new.flv"}}); });
}

} // namespace
