#include "DesktopAssociation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace desktop;

namespace {

const QString kId = QStringLiteral("Kelvane.support.desktop");
const QStringList kFlvTypes = {QStringLiteral("video/x-flv"), QStringLiteral("video/flv")};

TEST(KeyFile, UntouchedFilesSerializeByteForByte) {
  const char *files[] = {
      "",
      "[Default Applications]\nvideo/x-flv=vlc.desktop\n",
      "# comment\n\n[A]\nk = v\n  spaced=  x\n[B]\nq=1", // no final newline
      "[Added Associations]\ntext/plain=a.desktop;b.desktop;\n\n\n[Default Applications]\n",
      "key-before-any-group=1\n[G]\r\nwin=dows\r\n",
  };
  for (const char *f : files)
    EXPECT_EQ(KeyFile::Parse(f).Serialize(), QByteArray(f)) << f;
}

TEST(KeyFile, ReadsValuesWithSpacesAroundTheEqualsSign) {
  const KeyFile kf = KeyFile::Parse("[A]\nk = v w\n# x=y\n[B]\nk=other\n");
  EXPECT_EQ(kf.Value("A", "k"), QStringLiteral("v w"));
  EXPECT_EQ(kf.Value("B", "k"), QStringLiteral("other"));
  EXPECT_FALSE(kf.Value("A", "# x").has_value());
  EXPECT_FALSE(kf.Value("C", "k").has_value());
  EXPECT_TRUE(kf.HasGroup("B"));
  EXPECT_FALSE(kf.HasGroup("C"));
}

TEST(KeyFile, SettingAValueChangesOnlyItsLine) {
  struct Row {
    const char *name, *before, *group, *key, *value, *after;
  };
  const Row rows[] = {
      {"replaced in place", "[A]\nx=1\nk=old\ny=2\n[B]\nk=keep\n", "A", "k", "new",
       "[A]\nx=1\nk=new\ny=2\n[B]\nk=keep\n"},
      {"appended after the group's last key, before the next group's comment",
       "[A]\nx=1\n\n# about B\n[B]\nz=3\n", "A", "k", "v",
       "[A]\nx=1\nk=v\n\n# about B\n[B]\nz=3\n"},
      {"a missing group is added at the end after a blank", "[A]\nx=1\n", "N", "k", "v",
       "[A]\nx=1\n\n[N]\nk=v\n"},
      {"into an empty file", "", "N", "k", "v", "[N]\nk=v\n"},
      {"a later duplicate stays as it is", "[A]\nk=1\nk=2\nz=0\n", "A", "k", "3",
       "[A]\nk=3\nk=2\nz=0\n"},
      {"an empty group gets the key under its header", "[A]\n[B]\nz=1\n", "A", "k", "v",
       "[A]\nk=v\n[B]\nz=1\n"},
  };
  for (const Row &r : rows) {
    KeyFile kf = KeyFile::Parse(r.before);
    kf.SetValue(r.group, r.key, QString::fromUtf8(r.value));
    EXPECT_EQ(kf.Serialize(), QByteArray(r.after)) << r.name;
  }
}

TEST(KeyFile, RemovingAKeyLeavesTheRest) {
  KeyFile kf = KeyFile::Parse("[A]\nk=1\nx=2\n[B]\nk=3\n");
  EXPECT_TRUE(kf.RemoveKey("A", "k"));
  EXPECT_FALSE(kf.RemoveKey("A", "k"));
  EXPECT_EQ(kf.Serialize(), QByteArray("[A]\nx=2\n[B]\nk=3\n"));
}

TEST(Values, EscapingRoundTrips) {
  const QString texts[] = {QStringLiteral("plain"), QStringLiteral(" leading space"),
                           QStringLiteral("back\\slash"), QStringLiteral("line\nbreak\ttab\r"),
                           QStringLiteral("é中 \\\\ \\s")};
  for (const QString &t : texts) {
    const QString escaped = EscapeValue(t);
    EXPECT_FALSE(escaped.contains(u'\n')) << t.toStdString();
    EXPECT_EQ(UnescapeValue(escaped), t) << t.toStdString();
  }
  EXPECT_EQ(EscapeValue(QStringLiteral("a\\b")), QStringLiteral("a\\\\b"));
  EXPECT_EQ(UnescapeValue(QStringLiteral("a\\;b")), QStringLiteral("a\\;b"));
}

TEST(Values, ListsSplitOnUnescapedSemicolons) {
  EXPECT_EQ(SplitList("a.desktop;b.desktop;"), QStringList({"a.desktop", "b.desktop"}));
  EXPECT_EQ(SplitList("a.desktop"), QStringList({"a.desktop"}));
  EXPECT_EQ(SplitList(";;a\\;b;"), QStringList({"a;b"}));
  EXPECT_EQ(JoinList({"a;b", "c"}), QStringLiteral("a\\;b;c;"));
}

TEST(Exec, ArgumentsAreQuotedOnlyWhenTheyMustBe) {
  struct Row {
    const char *arg, *quoted;
  };
  const Row rows[] = {
      {"/usr/bin/orlanview", "/usr/bin/orlanview"},
      {"/opt/é中/orlanview", "/opt/é中/orlanview"},
      {"/opt/50%/orlanview", "/opt/50%%/orlanview"},
      {"/my apps/orlanview", "\"/my apps/orlanview\""},
      {"/a\"b", "\"/a\\\"b\""},
      {"/a$HOME", "\"/a\\$HOME\""},
      {"/a`b`", "\"/a\\`b\\`\""},
      {"/a\\b", "\"/a\\\\b\""},
      {"/it's", "\"/it's\""},
      {"/100% sure", "\"/100%% sure\""},
      {"", "\"\""},
  };
  for (const Row &r : rows)
    EXPECT_EQ(QuoteExecArgument(QString::fromUtf8(r.arg)), QString::fromUtf8(r.quoted)) << r.arg;
}

TEST(Exec, DifficultPathsRoundTripThroughTheWrittenEntry) {
  const char *paths[] = {
      "/usr/bin/orlanview",      "/home/u/my apps/orlan view",  "/tmp/\"quoted\"/x",
      "/tmp/it's/$HOME/`x`/run", "/tmp/back\\slash\\\\two/run", "/tmp/50% %f %%/run",
      "/tmp/é中 ñ/run",          "/tmp/tab\there/run",          "/tmp/semi;colon#hash/run",
      "/tmp/<>|&*?()~/run",
  };
  for (const char *p : paths) {
    const QString path = QString::fromUtf8(p);
    DesktopEntryFields f;
    f.name = f.comment = QStringLiteral("FLV Media File");
    f.exec = ExecLineFor(path);
    f.mimeTypes = kFlvTypes;
    const QByteArray text = DesktopEntryText(f);
    EXPECT_EQ(text.count('\n'), 8) << "one line per key: " << p;
    const auto raw = KeyFile::Parse(text).Value("Desktop Entry", "Exec");
    ASSERT_TRUE(raw.has_value()) << p;
    const auto args = SplitExecLine(UnescapeValue(*raw));
    ASSERT_TRUE(args.has_value()) << p << " gave " << raw->toStdString();
    EXPECT_EQ(*args, QStringList({path, QStringLiteral("%f")})) << p;
  }
}

TEST(Exec, SplittingRejectsWhatTheFormatForbids) {
  EXPECT_FALSE(SplitExecLine(QStringLiteral("\"/unclosed %f")).has_value());
  EXPECT_FALSE(SplitExecLine(QStringLiteral("/a b$c %f")).has_value());
  EXPECT_FALSE(SplitExecLine(QStringLiteral("\"/bad\\q\" %f")).has_value());
  EXPECT_EQ(SplitExecLine(QStringLiteral("  /a   %f ")), QStringList({"/a", "%f"}));
}

TEST(DesktopEntry, CarriesTheFieldsOfAnApplication) {
  DesktopEntryFields f;
  f.name = f.comment = QStringLiteral("FLV Media File");
  f.icon = QStringLiteral("orlanview");
  f.exec = ExecLineFor(QStringLiteral("/usr/bin/orlanview"));
  f.mimeTypes = kFlvTypes;
  const KeyFile kf = KeyFile::Parse(DesktopEntryText(f));
  const QString g = QStringLiteral("Desktop Entry");
  EXPECT_EQ(kf.Value(g, "Type"), QStringLiteral("Application"));
  EXPECT_EQ(kf.Value(g, "Name"), QStringLiteral("FLV Media File"));
  EXPECT_EQ(kf.Value(g, "Comment"), QStringLiteral("FLV Media File"));
  EXPECT_EQ(kf.Value(g, "Icon"), QStringLiteral("orlanview"));
  EXPECT_EQ(kf.Value(g, "Exec"), QStringLiteral("/usr/bin/orlanview %f"));
  EXPECT_EQ(kf.Value(g, "MimeType"), QStringLiteral("video/x-flv;video/flv;"));
  EXPECT_EQ(kf.Value(g, "Terminal"), QStringLiteral("false"));
  EXPECT_EQ(kf.Value(g, "NoDisplay"), QStringLiteral("true"));
}

TEST(DefaultApplications, TakingOursOutGivesBackTheFileAsItWas) {
  struct Row {
    const char *name, *before, *registered;
  };
  const Row rows[] = {
      {"empty file", "",
       "[Default Applications]\nvideo/x-flv=Kelvane.support.desktop;\n"
       "video/flv=Kelvane.support.desktop;\n"},
      {"foreign default stays behind ours",
       "[Added Associations]\nvideo/x-flv=mpv.desktop;\n\n[Default Applications]\n"
       "text/plain=gedit.desktop\nvideo/x-flv=vlc.desktop\n",
       "[Added Associations]\nvideo/x-flv=mpv.desktop;\n\n[Default Applications]\n"
       "text/plain=gedit.desktop\nvideo/x-flv=Kelvane.support.desktop;vlc.desktop\n"
       "video/flv=Kelvane.support.desktop;\n"},
      {"ours hidden by a removal is shown again",
       "[Removed Associations]\nvideo/x-flv=Kelvane.support.desktop;\nvideo/flv=a.desktop;"
       "Kelvane.support.desktop;\n",
       "[Removed Associations]\nvideo/flv=a.desktop;\n\n[Default Applications]\n"
       "video/x-flv=Kelvane.support.desktop;\nvideo/flv=Kelvane.support.desktop;\n"},
  };
  for (const Row &r : rows) {
    KeyFile kf = KeyFile::Parse(r.before);
    ApplyDefaultApplication(kf, kFlvTypes, kId);
    EXPECT_EQ(kf.Serialize(), QByteArray(r.registered)) << r.name;
    EXPECT_EQ(DefaultApplicationIn(kf, "video/x-flv"), kId) << r.name;
    EXPECT_TRUE(RemoveDefaultApplication(kf, kFlvTypes, kId)) << r.name;
    EXPECT_FALSE(RemoveDefaultApplication(kf, kFlvTypes, kId)) << r.name;
    if (QByteArray(r.name).startsWith("ours hidden")) // the removal is not put back
      EXPECT_EQ(kf.Serialize(), QByteArray("[Removed Associations]\nvideo/flv=a.desktop;\n"));
    else
      EXPECT_EQ(kf.Serialize(), QByteArray(r.before)) << r.name;
  }
}

TEST(DefaultApplications, OursMovesToTheFrontAndOnlyOursIsTakenOut) {
  KeyFile kf = KeyFile::Parse(
      "[Default Applications]\nvideo/x-flv=vlc.desktop;Kelvane.support.desktop;mpv.desktop;\n");
  EXPECT_EQ(DefaultApplicationIn(kf, "video/x-flv"), QStringLiteral("vlc.desktop"));
  ApplyDefaultApplication(kf, {QStringLiteral("video/x-flv")}, kId);
  EXPECT_EQ(kf.Value("Default Applications", "video/x-flv"),
            QStringLiteral("Kelvane.support.desktop;vlc.desktop;mpv.desktop;"));
  RemoveDefaultApplication(kf, {QStringLiteral("video/x-flv")}, kId);
  EXPECT_EQ(kf.Value("Default Applications", "video/x-flv"),
            QStringLiteral("vlc.desktop;mpv.desktop;"));
}

TEST(MimeTypes, FlvIsKnownByItsNameAndItsAliases) {
  const QStringList types = MimeTypesForExtension(QStringLiteral(".flv"));
  ASSERT_FALSE(types.isEmpty());
  EXPECT_EQ(types.first(), QStringLiteral("video/x-flv"));
  EXPECT_TRUE(types.contains(QStringLiteral("video/flv")));
  EXPECT_TRUE(types.contains(QStringLiteral("application/x-flash-video")));
  EXPECT_TRUE(MimeTypesForExtension(QStringLiteral(".nosuchextension")).isEmpty());
}

class EnvGuard {
public:
  explicit EnvGuard(const char *name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
    m_old = qgetenv(name);
  }
  ~EnvGuard() {
    if (m_had)
      qputenv(m_name, m_old);
    else
      qunsetenv(m_name);
  }

private:
  const char *m_name;
  bool m_had;
  QByteArray m_old;
};

TEST(Places, RelativeXdgValuesAreIgnored) {
  EnvGuard data("XDG_DATA_HOME"), config("XDG_CONFIG_HOME"), home("HOME");
  qputenv("HOME", "/home/someone");
  qputenv("XDG_DATA_HOME", "relative/dir");
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ApplicationsDirectory(), QStringLiteral("/home/someone/.local/share/applications"));
  EXPECT_EQ(MimeAppsListPath(), QStringLiteral("/home/someone/.config/mimeapps.list"));
  qputenv("XDG_DATA_HOME", "/x/data");
  qputenv("XDG_CONFIG_HOME", "/x/config");
  EXPECT_EQ(DesktopEntryPath(kId), QStringLiteral("/x/data/applications/") + kId);
  EXPECT_EQ(MimeAppsListPath(), QStringLiteral("/x/config/mimeapps.list"));
}

TEST(Files, AtomicWriteCreatesTheDirectoryAndLeavesNoTemporaryFile) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + QStringLiteral("/a/b/mimeapps.list");
  WriteFileAtomically(path, "one\n");
  EXPECT_EQ(ReadExistingFile(path, kMaxMimeAppsBytes), QByteArray("one\n"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  ::chmod(QFile::encodeName(path).constData(), 0600);
  WriteFileAtomically(path, "two\n");
  EXPECT_EQ(ReadExistingFile(path, kMaxMimeAppsBytes), QByteArray("two\n"));
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a user's own mode is kept";
  EXPECT_EQ(QDir(tmp.path() + "/a/b").entryList(QDir::Files), QStringList({"mimeapps.list"}));
  EXPECT_FALSE(ReadExistingFile(tmp.path() + "/missing", kMaxMimeAppsBytes).has_value());
}

TEST(Files, AFailedWriteNamesTheFile) {
  QTemporaryDir tmp;
  QFile blocker(tmp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString path = tmp.path() + "/file/sub/mimeapps.list";
  try {
    WriteFileAtomically(path, "x");
    FAIL() << "no error";
  } catch (const EAssociationError &e) {
    EXPECT_EQ(e.FileName(), path);
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
  }
}

} // namespace
