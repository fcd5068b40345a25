#include "ListFileManager.h"
#include "ListFileTestUtil.h"
#include "PathBytes.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <sys/resource.h>

using listtest::Entry;
using listtest::ListState;
using listtest::ParseList;
using listtest::ReadBytes;
using listtest::WriteBytes;

namespace {

const QString kNoTitle;

class ListFile : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("List.xml"));
};

// The document as the manager holds it now, read back by an independent parser.
ListState InMemory(const tXMLInfoMgr &Mgr) {
  return ParseList(Mgr.Root()->XML());
}

// The worked example of the manager: each step, the document after it, and
// that only construction and Save touch the file.
TEST_F(ListFile, WorkedExampleStepByStep) {
  const QString A = QStringLiteral("/media/films/a.flv");
  const QString B = QStringLiteral("http://example.org/live/b.flv");
  const QString C = QStringLiteral("/media/films/c.flv");
  const QString T = QStringLiteral("Title T");
  const QString U = QStringLiteral("Title U");

  tXMLInfoMgr mgr(Path);
  const QByteArray created = ReadBytes(Path);
  EXPECT_EQ(ParseList(created), ListState{});

  struct Step {
    const char *name;
    std::function<bool(tXMLInfoMgr &)> run; // the step's result, true where it has none
    bool result;
    ListState after;
  };
  const std::optional<QString> none;
  const Step steps[] = {
      {"add A, no title, check",
       [&](tXMLInfoMgr &m) { return m.AddProfile(A, kNoTitle, true); },
       true,
       {"0", {{"0", A, none}}}},
      {"add B, title T, check",
       [&](tXMLInfoMgr &m) { return m.AddProfile(B, T, true); },
       true,
       {"1", {{"0", A, none}, {"1", B, T}}}},
      {"add A, title U, check (duplicate)",
       [&](tXMLInfoMgr &m) { return m.AddProfile(A, U, true); },
       false,
       {"1", {{"0", A, none}, {"1", B, T}}}},
      {"add A, title U, no check",
       [&](tXMLInfoMgr &m) { return m.AddProfile(A, U, false); },
       true,
       {"2", {{"0", A, none}, {"1", B, T}, {"2", A, U}}}},
      {"delete 0",
       [&](tXMLInfoMgr &m) {
         m.DeleteProfile(0);
         return true;
       },
       true,
       {"2", {{"1", B, T}, {"2", A, U}}}},
      {"add C, no title, check",
       [&](tXMLInfoMgr &m) { return m.AddProfile(C, kNoTitle, true); },
       true,
       {"3", {{"1", B, T}, {"2", A, U}, {"3", C, none}}}},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.run(mgr), step.result);
    EXPECT_EQ(InMemory(mgr), step.after);
    EXPECT_EQ(ReadBytes(Path), created) << "the file changed before Save";
  }

  mgr.Root()->SetMaxID(mgr.Root()->Count() - 1);
  mgr.Save();
  const ListState closed{"2", {{"1", B, T}, {"2", A, U}, {"3", C, none}}};
  EXPECT_EQ(ParseList(ReadBytes(Path)), closed);
  EXPECT_EQ(tXMLInfoMgr(Path).Root()->MaxID(), 2);
}

TEST_F(ListFile, CreatedFileHoldsOnlyTheDeclarationAndAnEmptyRoot) {
  { tXMLInfoMgr mgr(Path); }
  EXPECT_EQ(ReadBytes(Path).toStdString(), "<?xml version=\"1.0\"?>\n<ProfileSettings/>\n");
  tXMLInfoMgr again(Path);
  EXPECT_EQ(again.Root()->Count(), 0);
}

TEST_F(ListFile, WritesAttributesInTheFormatsOrder) {
  {
    tXMLInfoMgr mgr(Path);
    mgr.AddProfile(QStringLiteral("/a.flv"), QStringLiteral("A"), true);
    mgr.AddProfile(QStringLiteral("/b.flv"), kNoTitle, true);
    mgr.Save();
  }
  const std::string text = ReadBytes(Path).toStdString();
  EXPECT_NE(text.find("<ProfileSettings MaxID=\"1\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Profile ID=\"0\" filename=\"/a.flv\" title=\"A\"/>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<Profile ID=\"1\" filename=\"/b.flv\"/>"), std::string::npos) << text;
}

TEST_F(ListFile, FirstAddToAnEmptyListGetsIdZero) {
  struct Case {
    const char *name;
    QByteArray file; // empty: no file
    std::function<void(tXMLInfoMgr &)> before;
  };
  const Case cases[] = {
      {"root with a large MaxID and no entries",
       "<?xml version=\"1.0\"?><ProfileSettings MaxID=\"41\"/>", [](tXMLInfoMgr &) {}},
      {"every entry deleted in the same run",
       {},
       [](tXMLInfoMgr &m) {
         for (const char *p : {"/1.flv", "/2.flv", "/3.flv"})
           m.AddProfile(QString::fromUtf8(p), kNoTitle, true);
         for (int i = 0; i < 3; ++i)
           m.DeleteProfile(0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Path);
    if (!c.file.isEmpty())
      WriteBytes(Path, c.file);
    tXMLInfoMgr mgr(Path);
    c.before(mgr);
    ASSERT_TRUE(mgr.AddProfile(QStringLiteral("/new.flv"), kNoTitle, true));
    EXPECT_EQ(InMemory(mgr), (ListState{"0", {{"0", "/new.flv", std::nullopt}}}));
  }
}

TEST_F(ListFile, DuplicateCheckComparesExactText) {
  const QString first = QStringLiteral("/Media/Film.flv");
  struct Case {
    const char *name;
    QString second;
    bool added;
  };
  const Case cases[] = {
      {"same text", first, false},
      {"letter case", QStringLiteral("/media/film.flv"), true},
      {"doubled separator", QStringLiteral("/Media//Film.flv"), true},
      {"dot segment", QStringLiteral("/Media/./Film.flv"), true},
      {"backslash", QStringLiteral("\\Media\\Film.flv"), true},
      {"trailing blank", QStringLiteral("/Media/Film.flv "), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Path);
    tXMLInfoMgr mgr(Path);
    ASSERT_TRUE(mgr.AddProfile(first, kNoTitle, true));
    EXPECT_EQ(mgr.AddProfile(c.second, kNoTitle, true), c.added);
    EXPECT_EQ(mgr.Root()->Count(), c.added ? 2 : 1);
  }
  // Normalisation forms are different text too: composed and decomposed e-acute.
  tXMLInfoMgr mgr(Dir.filePath(QStringLiteral("nfc.xml")));
  ASSERT_TRUE(mgr.AddProfile(QString::fromUtf8("/caf\u00e9.flv"), kNoTitle, true));
  EXPECT_TRUE(mgr.AddProfile(QString::fromUtf8("/cafe\u0301.flv"), kNoTitle, true));
}

TEST_F(ListFile, EmptyTitleWritesNoTitleAttribute) {
  tXMLInfoMgr mgr(Path);
  mgr.AddProfile(QStringLiteral("/a.flv"), kNoTitle, false);
  EXPECT_EQ(InMemory(mgr).Entries.at(0).Title, std::nullopt);
  EXPECT_EQ(mgr.Root()->Profile(0)->Title(), QString());
}

TEST_F(ListFile, DeleteOutsideTheListChangesNothing) {
  tXMLInfoMgr mgr(Path);
  mgr.AddProfile(QStringLiteral("/a.flv"), kNoTitle, true);
  mgr.AddProfile(QStringLiteral("/b.flv"), kNoTitle, true);
  const ListState before = InMemory(mgr);
  for (int index : {-1, 2, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(index);
    mgr.DeleteProfile(index);
    EXPECT_EQ(InMemory(mgr), before);
  }
}

TEST_F(ListFile, OtherRootChildrenSurviveAndAreNotCounted) {
  WriteBytes(Path, "<?xml version=\"1.0\"?>\n"
                   "<ProfileSettings MaxID=\"1\" owner=\"me\">\n"
                   "  <!-- kept by hand -->\n"
                   "  <Profile ID=\"0\" filename=\"/a.flv\"/>\n"
                   "  <Note lang=\"en\">keep <b>this</b> &amp; that</Note>\n"
                   "  <?tool setting?>\n"
                   "  <Profile ID=\"1\" filename=\"/b.flv\" extra=\"x\"/>\n"
                   "</ProfileSettings>\n");
  {
    tXMLInfoMgr mgr(Path);
    EXPECT_EQ(mgr.Root()->Count(), 2);
    EXPECT_EQ(mgr.Root()->Profile(1)->Filename(), QStringLiteral("/b.flv"));
    mgr.DeleteProfile(0);
    mgr.AddProfile(QStringLiteral("/c.flv"), kNoTitle, true);
    mgr.Save();
  }
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(ReadBytes(Path)));
  QStringList children;
  for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
    if (n.isElement())
      children << n.nodeName() + "(" + n.toElement().attribute("filename") + ")";
    else
      children << n.nodeName() + ":" + n.nodeValue().trimmed();
  }
  EXPECT_EQ(children.join(" | ").toStdString(),
            "#comment:kept by hand | Note() | tool:setting | Profile(/b.flv) | Profile(/c.flv)");
  const QDomElement root = doc.documentElement();
  EXPECT_EQ(root.attribute("owner"), QStringLiteral("me"));
  EXPECT_EQ(root.attribute("MaxID"), QStringLiteral("2"));
  const QDomElement note = root.firstChildElement("Note");
  EXPECT_EQ(note.attribute("lang"), QStringLiteral("en"));
  EXPECT_EQ(note.text(), QStringLiteral("keep this & that"));
  EXPECT_EQ(note.firstChildElement("b").text(), QStringLiteral("this"));
  EXPECT_EQ(root.lastChildElement("Profile").previousSiblingElement().attribute("extra"),
            QStringLiteral("x"));
}

// The document type with its internal subset is kept too; entities were
// expanded on reading, so the entries read the same after the cycle.
TEST_F(ListFile, DocumentTypeSurvivesACycle) {
  WriteBytes(Path, "<?xml version=\"1.0\"?>\n"
                   "<!DOCTYPE ProfileSettings [<!ENTITY dir \"/media/films\">]>\n"
                   "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" filename=\"&dir;/a.flv\"/>"
                   "</ProfileSettings>\n");
  {
    tXMLInfoMgr mgr(Path);
    EXPECT_EQ(mgr.Root()->Profile(0)->Filename(), QStringLiteral("/media/films/a.flv"));
    mgr.AddProfile(QStringLiteral("/b.flv"), kNoTitle, true);
    mgr.Save();
  }
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(ReadBytes(Path)));
  EXPECT_EQ(doc.doctype().name(), QStringLiteral("ProfileSettings"));
  EXPECT_TRUE(doc.doctype().internalSubset().contains(QStringLiteral("<!ENTITY dir")));
  EXPECT_EQ(
      ParseList(ReadBytes(Path)),
      (ListState{"1", {{"0", "/media/films/a.flv", std::nullopt}, {"1", "/b.flv", std::nullopt}}}));
}

TEST_F(ListFile, DestroyingWithoutSaveLeavesTheFileAsItWas) {
  WriteBytes(Path, "<?xml version=\"1.0\"?>\n<ProfileSettings MaxID=\"0\">"
                   "<Profile ID=\"0\" filename=\"/a.flv\"/></ProfileSettings>");
  const QByteArray before = ReadBytes(Path);
  {
    tXMLInfoMgr mgr(Path);
    mgr.AddProfile(QStringLiteral("/b.flv"), QStringLiteral("B"), true);
    mgr.DeleteProfile(0);
    mgr.Root()->SetMaxID(9);
  }
  EXPECT_EQ(ReadBytes(Path), before);
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{QStringLiteral("List.xml")});
}

TEST_F(ListFile, EntriesWithoutMaxIdFailAtTheAddAndNothingIsSaved) {
  WriteBytes(Path, "<?xml version=\"1.0\"?>\n<ProfileSettings>"
                   "<Profile ID=\"0\" filename=\"/a.flv\"/></ProfileSettings>");
  const QByteArray before = ReadBytes(Path);
  {
    tXMLInfoMgr mgr(Path); // reading succeeds: MaxID is only read by an add
    EXPECT_EQ(mgr.Root()->Count(), 1);
    try {
      mgr.AddProfile(QStringLiteral("/b.flv"), kNoTitle, true);
      ADD_FAILURE() << "the add succeeded";
    } catch (const EListFileError &e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(Path.toStdString()), std::string::npos) << what;
      EXPECT_NE(what.find("\"MaxID\" of the root is missing"), std::string::npos) << what;
    }
  }
  EXPECT_EQ(ReadBytes(Path), before);
}

// Files that are not profile lists: construction fails with the file's name
// and the cause, and nothing is written or left behind.
TEST_F(ListFile, FilesThatAreNotListsFailClearly) {
  struct Case {
    const char *name;
    QByteArray content;
    const char *cause; // what the message must say besides the file name
  };
  const Case cases[] = {
      {"empty file", "", "not well-formed XML (line 1, column 0)"},
      {"plain text", "History", "not well-formed XML (line 1, column 1)"},
      {"unclosed root", "<?xml version=\"1.0\"?>\n<ProfileSettings>\n <Profile ID=\"0\"/>\n",
       "not well-formed XML (line 4, column 0)"},
      {"mismatched tag", "<?xml version=\"1.0\"?>\n<ProfileSettings>\n<Profile></Profiles>",
       "not well-formed XML (line 3, column 20)"},
      {"unquoted attribute", "<ProfileSettings MaxID=3/>",
       "not well-formed XML (line 1, column 24)"},
      {"wrong root", "<?xml version=\"1.0\"?>\n<Settings MaxID=\"0\"/>",
       "the root element is \"Settings\", not \"ProfileSettings\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path, c.content);
    try {
      tXMLInfoMgr mgr(Path);
      ADD_FAILURE() << "construction succeeded";
    } catch (const EListFileError &e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("List file \"" + Path.toStdString() + "\": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.cause), std::string::npos) << what;
    }
    EXPECT_EQ(ReadBytes(Path), c.content);
    EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{QStringLiteral("List.xml")});
  }
}

TEST_F(ListFile, UnreadablePathFails) {
  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("List.xml")));
  try {
    tXMLInfoMgr mgr(Path);
    ADD_FAILURE() << "construction succeeded";
  } catch (const EListFileError &e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(Path.toStdString()), std::string::npos) << what;
    EXPECT_NE(what.find("can't be read"), std::string::npos) << what;
  }
  EXPECT_TRUE(QFileInfo(Path).isDir());
}

TEST_F(ListFile, IdsAreWholeDecimalNumbers) {
  struct Case {
    const char *attribute; // the ID attribute as written in the file, or "" for none
    std::optional<int> value;
    const char *cause;
  };
  const Case cases[] = {
      {"ID=\"0\"", 0, nullptr},
      {"ID=\"-3\"", -3, nullptr},
      {"ID=\"+4\"", 4, nullptr},
      {"ID=\"007\"", 7, nullptr},
      {"ID=\"2147483647\"", 2147483647, nullptr},
      {"ID=\"-2147483648\"", std::numeric_limits<int>::min(), nullptr},
      {"", std::nullopt, "\"ID\" of entry 0 is missing"},
      {"ID=\"\"", std::nullopt, "\"ID\" of entry 0 is empty"},
      {"ID=\"abc\"", std::nullopt, "\"ID\" of entry 0 is \"abc\", not a whole number"},
      {"ID=\"1.5\"", std::nullopt, "is \"1.5\", not a whole number"},
      {"ID=\" 1\"", std::nullopt, "is \" 1\", not a whole number"},
      {"ID=\"1 \"", std::nullopt, "is \"1 \", not a whole number"},
      {"ID=\"0x10\"", std::nullopt, "is \"0x10\", not a whole number"},
      {"ID=\"-\"", std::nullopt, "is \"-\", not a whole number"},
      {"ID=\"2147483648\"", std::nullopt, "is \"2147483648\", not a whole number"},
      {"ID=\"-2147483649\"", std::nullopt, "is \"-2147483649\", not a whole number"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attribute);
    WriteBytes(Path, QByteArray("<ProfileSettings MaxID=\"0\"><Profile ") + c.attribute +
                         " filename=\"/a.flv\"/></ProfileSettings>");
    tXMLInfoMgr mgr(Path);
    const IXMLProfileTypePtr entry = mgr.Root()->Profile(0);
    if (c.value) {
      EXPECT_EQ(entry->ID(), *c.value);
      continue;
    }
    try {
      entry->ID();
      ADD_FAILURE() << "reading the ID succeeded";
    } catch (const EListFileError &e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(Path.toStdString()), std::string::npos) << what;
      EXPECT_NE(what.find(c.cause), std::string::npos) << what;
    }
  }
}

TEST_F(ListFile, BadMaxIdFailsTheAdd) {
  for (const char *maxID : {"", "x", "1e3"}) {
    SCOPED_TRACE(maxID);
    WriteBytes(Path, QByteArray("<ProfileSettings MaxID=\"") + maxID +
                         "\"><Profile ID=\"0\" filename=\"/a.flv\"/></ProfileSettings>");
    tXMLInfoMgr mgr(Path);
    EXPECT_THROW(mgr.AddProfile(QStringLiteral("/b.flv"), kNoTitle, true), EListFileError);
  }
  // An ID beyond the largest number is an error, not a wrap to a negative one.
  WriteBytes(Path, "<ProfileSettings MaxID=\"2147483647\"><Profile ID=\"0\" filename=\"/a\"/>"
                   "</ProfileSettings>");
  tXMLInfoMgr mgr(Path);
  EXPECT_THROW(mgr.AddProfile(QStringLiteral("/b.flv"), kNoTitle, true), EListFileError);
}

TEST_F(ListFile, UnicodePathsAndTitlesRoundTrip) {
  const QString texts[] = {
      QString::fromUtf8("/home/用户/视频/测试 影片.flv"),
      QString::fromUtf8("/home/ü/Фильмы/ça va?.flv"),
      QString::fromUtf8("/media/\U0001F3AC emoji.flv"),
      QStringLiteral("/a&b/<c>/\"d\"/'e'.flv"),
      QStringLiteral("/tab\there/line\nfeed/cr\rx.flv"),
      QStringLiteral("  /blanks around.flv  "),
      QStringLiteral("http://example.org/live?x=1&y=2"),
      QString::fromUtf8("/cafe\u0301.flv"),
  };
  {
    tXMLInfoMgr mgr(Path);
    for (const QString &t : texts)
      mgr.AddProfile(t, QStringLiteral("Title ") + t, true);
    mgr.Save();
  }
  tXMLInfoMgr mgr(Path);
  ASSERT_EQ(mgr.Root()->Count(), int(std::size(texts)));
  for (int i = 0; i < mgr.Root()->Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mgr.Root()->Profile(i)->Filename(), texts[i]);
    EXPECT_EQ(mgr.Root()->Profile(i)->Title(), QStringLiteral("Title ") + texts[i]);
  }
  const QByteArray bytes = ReadBytes(Path);
  EXPECT_TRUE(bytes.contains("视频")) << "the file is not UTF-8";
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>"));
}

TEST_F(ListFile, TextXmlCannotCarryIsRefusedAndNeverSaved) {
  const QString bad[] = {
      QStringLiteral("/a\x01.flv"),
      QStringLiteral("/a") + QChar(0xD800) + QStringLiteral(".flv"), // lone surrogate
      QStringLiteral("/a") + QChar(0xFFFE) + QStringLiteral(".flv"),
  };
  { tXMLInfoMgr mgr(Path); }
  const QByteArray before = ReadBytes(Path);
  for (const QString &path : bad) {
    SCOPED_TRACE(path.toStdString());
    {
      tXMLInfoMgr mgr(Path);
      try {
        mgr.AddProfile(path, kNoTitle, true);
        ADD_FAILURE() << "the add succeeded";
      } catch (const EListFileError &e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(Path.toStdString()), std::string::npos) << what;
        EXPECT_NE(what.find("can't hold the character U+"), std::string::npos) << what;
      }
      tXMLInfoMgr titled(Path);
      EXPECT_THROW(titled.AddProfile(QStringLiteral("/ok.flv"), path, true), EListFileError);
    }
    EXPECT_EQ(ReadBytes(Path), before);
  }
}

// Files written by other means in other encodings read correctly and are
// written back as UTF-8 with a declaration that says so.
TEST_F(ListFile, OtherEncodingsAreReadAndWrittenBackAsUtf8) {
  const QString eAcute = QString::fromUtf8("/caf\u00e9.flv");
  QByteArray utf16("\xff\xfe", 2);
  const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                           "<ProfileSettings MaxID=\"0\"><Profile ID=\"0\" "
                                           "filename=\"") +
                            eAcute + QStringLiteral("\"/></ProfileSettings>");
  utf16.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
  struct Case {
    const char *name;
    QByteArray content;
  };
  const Case cases[] = {
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ProfileSettings "
                     "MaxID=\"0\"><Profile ID=\"0\" filename=\"/caf\xe9.flv\"/></ProfileSettings>"},
      {"UTF-16 with byte order mark", utf16},
  };
  const QString added = QString::fromUtf8("/视频.flv");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path, c.content);
    {
      tXMLInfoMgr mgr(Path);
      EXPECT_EQ(mgr.Root()->Profile(0)->Filename(), eAcute);
      mgr.AddProfile(added, kNoTitle, true);
      mgr.Save();
    }
    const QByteArray bytes = ReadBytes(Path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
        << bytes.left(60).toStdString();
    EXPECT_EQ(ParseList(bytes),
              (ListState{"1", {{"0", eAcute, std::nullopt}, {"1", added, std::nullopt}}}));
  }
}

// A write that fails part-way (here: the file size limit, which stops root
// too, like a full disk) leaves the old list whole and no temporary file.
TEST_F(ListFile, FailedSaveKeepsTheOldFile) {
  {
    tXMLInfoMgr mgr(Path);
    mgr.AddProfile(QStringLiteral("/a.flv"), kNoTitle, true);
    mgr.Save();
  }
  const QByteArray before = ReadBytes(Path);
  tXMLInfoMgr mgr(Path);
  for (int i = 0; i < 50; ++i)
    mgr.AddProfile(QStringLiteral("/media/films/long name number %1.flv").arg(i), kNoTitle, true);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = rlim_t(before.size() + 16);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string what;
  try {
    mgr.Save();
  } catch (const EListFileError &e) {
    what = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(what.find(Path.toStdString()), std::string::npos) << "Save did not fail: " << what;
  EXPECT_NE(what.find("can't be written"), std::string::npos) << what;
  EXPECT_EQ(ReadBytes(Path), before);
  EXPECT_EQ(listtest::DirEntries(Dir.path()), std::vector<QString>{QStringLiteral("List.xml")});
}

TEST_F(ListFile, MissingDirectoryFailsConstructionAndSave) {
  const QString nowhere = Dir.filePath(QStringLiteral("gone/List.xml"));
  try {
    tXMLInfoMgr mgr(nowhere);
    ADD_FAILURE() << "construction succeeded";
  } catch (const EListFileError &e) {
    EXPECT_NE(std::string(e.what()).find(nowhere.toStdString()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("gone"))));

  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("gone")));
  tXMLInfoMgr mgr(nowhere);
  ASSERT_TRUE(QDir(Dir.filePath(QStringLiteral("gone"))).removeRecursively());
  mgr.AddProfile(QStringLiteral("/a.flv"), kNoTitle, true);
  EXPECT_THROW(mgr.Save(), EListFileError);
}

} // namespace

namespace {

// The bytes beside a name that is not text are used only while the text still
// says what they say; a name edited by hand reads as it now reads.
TEST_F(ListFile, BytesOfANameAreUsedOnlyWhileTheTextAgrees) {
  const QString latin1 = desktop::PathFromBytes("/v/caf\xE9.flv");
  const QString hex = QString::fromLatin1(QByteArray("/v/caf\xE9.flv").toHex());
  struct Case {
    const char *Name;
    QString Filename; // as the file says it
    QString Bytes;    // "filenameBytes", empty for none
    QString Reads;
  };
  const Case cases[] = {
      {"agrees", QString::fromUtf8("/v/caf\uFFFD.flv"), hex, latin1},
      {"text edited", QStringLiteral("/v/cafe.flv"), hex, QStringLiteral("/v/cafe.flv")},
      {"not hex", QString::fromUtf8("/v/caf\uFFFD.flv"), QStringLiteral("zz"),
       QString::fromUtf8("/v/caf\uFFFD.flv")},
      {"no bytes", QString::fromUtf8("/v/caf\uFFFD.flv"), QString(),
       QString::fromUtf8("/v/caf\uFFFD.flv")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\""));
    QDomElement root = doc.createElement("ProfileSettings");
    root.setAttribute("MaxID", 0);
    QDomElement e = doc.createElement("Profile");
    e.setAttribute("ID", 0);
    e.setAttribute("filename", c.Filename);
    if (!c.Bytes.isEmpty())
      e.setAttribute("filenameBytes", c.Bytes);
    root.appendChild(e);
    doc.appendChild(root);
    WriteBytes(Path, doc.toByteArray());
    tXMLInfoMgr mgr(Path);
    EXPECT_EQ(mgr.Root()->Profile(0)->Filename(), c.Reads);
  }

  // Writing a valid name over one that was not text drops the bytes.
  tXMLInfoMgr mgr(Path);
  mgr.Root()->Profile(0)->SetFilename(latin1);
  EXPECT_NE(mgr.Root()->XML().indexOf("filenameBytes"), -1);
  mgr.Root()->Profile(0)->SetFilename(QStringLiteral("/v/cafe.flv"));
  EXPECT_EQ(mgr.Root()->XML().indexOf("filenameBytes"), -1);
}

// A refused name leaves no entry behind in the document, so the next save of
// the same manager writes what it held before.
TEST_F(ListFile, ARefusedAddLeavesTheDocumentAsItWas) {
  tXMLInfoMgr mgr(Path);
  mgr.AddProfile(QStringLiteral("/a.flv"), kNoTitle, true);
  const QByteArray before = mgr.Root()->XML();
  EXPECT_THROW(mgr.AddProfile(QStringLiteral("/b\x01.flv"), kNoTitle, true), EListFileError);
  EXPECT_THROW(mgr.AddProfile(QStringLiteral("/b.flv"), QStringLiteral("t\x02"), true),
               EListFileError);
  EXPECT_EQ(mgr.Root()->XML(), before);
  EXPECT_EQ(mgr.Root()->Count(), 1);
}

} // namespace
