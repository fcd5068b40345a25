#include "FileAssociation.h"

#include "DesktopAssociation.h"
#include "HostileFiles.h"
#include "ScriptedDialogs.h"
#include "UserDialogs.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kEntryName = QStringLiteral("Kelvane.support.desktop");

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// A program that writes its arguments, NUL-separated, to $OV_ARGS_FILE.
void WriteRecorder(const QString &path) {
  WriteAll(path, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$OV_ARGS_FILE.tmp\" && "
                 "mv \"$OV_ARGS_FILE.tmp\" \"$OV_ARGS_FILE\"\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                  QFile::ExeOther);
}

// Every test gets a home of its own: nothing touches the real user's files.
class Association : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_tmp.isValid());
    ::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755);
    m_saved = QProcessEnvironment::systemEnvironment();
    qputenv("HOME", QFile::encodeName(m_tmp.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(DataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    qunsetenv("XDG_CURRENT_DESKTOP");
    m_exe = m_tmp.path() + QStringLiteral("/bin/orlanview");
    WriteRecorder(m_exe);
  }
  void TearDown() override {
    for (const char *v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) {
      if (m_saved.contains(QString::fromLatin1(v)))
        qputenv(v, m_saved.value(QString::fromLatin1(v)).toLocal8Bit());
      else
        qunsetenv(v);
    }
    desktop::SetDialogs(nullptr);
  }
  QString DataHome() const { return m_tmp.path() + QStringLiteral("/data"); }
  QString ConfigHome() const { return m_tmp.path() + QStringLiteral("/config"); }
  QString EntryPath() const { return DataHome() + QStringLiteral("/applications/") + kEntryName; }
  QString MimeApps() const { return ConfigHome() + QStringLiteral("/mimeapps.list"); }
  QProcessEnvironment ToolEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.insert(QStringLiteral("OV_ARGS_FILE"), m_tmp.path() + QStringLiteral("/args"));
    return env;
  }

  QTemporaryDir m_tmp;
  QProcessEnvironment m_saved;
  QString m_exe;
};

TEST_F(Association, RegisterWritesTheEntryAndTheDefault) {
  EXPECT_FALSE(shell::IsAssociated(m_exe));
  shell::SetAssociation(true, m_exe);
  EXPECT_TRUE(shell::IsAssociated(m_exe));

  const desktop::KeyFile entry = desktop::KeyFile::Parse(ReadAll(EntryPath()));
  const QString g = QStringLiteral("Desktop Entry");
  EXPECT_EQ(entry.Value(g, "Name"), QStringLiteral("FLV Media File"));
  EXPECT_EQ(entry.Value(g, "Comment"), QStringLiteral("FLV Media File"));
  EXPECT_EQ(entry.Value(g, "Exec"), m_exe + QStringLiteral(" %f"));
  EXPECT_EQ(entry.Value(g, "Icon"), QStringLiteral("orlanview")) << "no icon file beside it";
  EXPECT_EQ(entry.Value(g, "Type"), QStringLiteral("Application"));
  EXPECT_EQ(entry.Value(g, "Terminal"), QStringLiteral("false"));
  const QStringList types = desktop::SplitList(entry.Value(g, "MimeType").value_or(QString()));
  EXPECT_EQ(types.value(0), QStringLiteral("video/x-flv"));
  EXPECT_TRUE(types.contains(QStringLiteral("video/flv")));

  const desktop::KeyFile mime = desktop::KeyFile::Parse(ReadAll(MimeApps()));
  for (const QString &t : types)
    EXPECT_EQ(desktop::DefaultApplicationIn(mime, t), kEntryName) << t.toStdString();

  // What the desktop's own checker thinks of it.
  QProcess validate;
  validate.start(QStringLiteral("desktop-file-validate"), {EntryPath()});
  ASSERT_TRUE(validate.waitForFinished(30000));
  EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

TEST_F(Association, AnIconFileBesideTheExecutableIsNamedByItsPath) {
  EXPECT_EQ(shell::IconSpecFor(m_exe), QStringLiteral("orlanview"));
  WriteAll(m_tmp.path() + QStringLiteral("/bin/orlanview.png"), "png");
  EXPECT_EQ(shell::IconSpecFor(m_exe), m_tmp.path() + QStringLiteral("/bin/orlanview.png"));
}

TEST_F(Association, UnregisterLeavesOtherProgramsLines) {
  const QByteArray start = "# mine\n[Added Associations]\nvideo/x-flv=mpv.desktop;\n\n"
                           "[Default Applications]\ntext/plain=gedit.desktop\n"
                           "video/x-flv=vlc.desktop\n";
  WriteAll(MimeApps(), start);
  const QString other = DataHome() + QStringLiteral("/applications/vlc.desktop");
  WriteAll(other, "[Desktop Entry]\nType=Application\nName=V\nExec=vlc %f\n");

  shell::SetAssociation(true, m_exe);
  EXPECT_TRUE(shell::IsAssociated(m_exe));
  shell::SetAssociation(false, m_exe);
  EXPECT_FALSE(shell::IsAssociated(m_exe));
  EXPECT_FALSE(QFile::exists(EntryPath()));
  EXPECT_EQ(ReadAll(MimeApps()), start);
  EXPECT_TRUE(QFile::exists(other));
}

TEST_F(Association, ADifferentExecutableIsNotAssociated) {
  shell::SetAssociation(true, m_exe);
  const QString others[] = {
      m_tmp.path() + QStringLiteral("/moved/orlanview"),
      m_tmp.path() + QStringLiteral("/bin/orlanview2"),
      m_tmp.path() + QStringLiteral("/bin/OrlanView"),
      m_tmp.path() + QStringLiteral("/BIN/orlanview"),
  };
  for (const QString &o : others)
    EXPECT_FALSE(shell::IsAssociated(o)) << o.toStdString();
  EXPECT_TRUE(shell::IsAssociated(m_exe));
}

TEST_F(Association, AForeignDefaultTakesItAway) {
  shell::SetAssociation(true, m_exe);
  const QString lines[] = {QStringLiteral("vlc.desktop"),
                           QStringLiteral("vlc.desktop;Kelvane.support.desktop;")};
  for (const QString &line : lines) {
    desktop::KeyFile kf = desktop::KeyFile::Parse(ReadAll(MimeApps()));
    kf.SetValue(QStringLiteral("Default Applications"), QStringLiteral("video/x-flv"), line);
    WriteAll(MimeApps(), kf.Serialize());
    EXPECT_FALSE(shell::IsAssociated(m_exe)) << line.toStdString();
  }
  // Associating again makes it ours.
  shell::SetAssociation(true, m_exe);
  EXPECT_TRUE(shell::IsAssociated(m_exe));
}

TEST_F(Association, AMissingOrChangedEntryIsNotAssociated) {
  shell::SetAssociation(true, m_exe);
  QByteArray entry = ReadAll(EntryPath());
  WriteAll(EntryPath(), entry.replace(" %f", " %F"));
  EXPECT_FALSE(shell::IsAssociated(m_exe));
  QFile::remove(EntryPath());
  EXPECT_FALSE(shell::IsAssociated(m_exe));
}

// The main window's handler: the opposite of the check mark, then the flip.
void RunCommand(QAction &act) {
  desktop::RunGuarded([&] {
    shell::SetAssociation(!act.isChecked());
    act.setChecked(!act.isChecked());
  });
}

TEST_F(Association, UsingTheCommandTwiceRestoresTheStart) {
  const QByteArray start = "[Default Applications]\nvideo/x-flv=vlc.desktop\n[Other]\na=b\n";
  WriteAll(MimeApps(), start);
  const QString exe = shell::RunningExecutable();
  QAction act;
  act.setCheckable(true);
  act.setChecked(shell::IsAssociated(exe));
  EXPECT_FALSE(act.isChecked());
  RunCommand(act);
  EXPECT_TRUE(act.isChecked());
  EXPECT_TRUE(shell::IsAssociated(exe));
  RunCommand(act);
  EXPECT_FALSE(act.isChecked());
  EXPECT_FALSE(shell::IsAssociated(exe));
  EXPECT_EQ(ReadAll(MimeApps()), start);
  EXPECT_FALSE(QFile::exists(EntryPath()));
}

// Writes fail in a directory without write permission; root passes every
// permission check, so the test then takes another user's file system rights.
class AsOtherUser {
public:
  AsOtherUser() {
    if (::geteuid() == 0)
      ::setfsuid(65534);
  }
  ~AsOtherUser() {
    if (::geteuid() == 0)
      ::setfsuid(0);
  }
};

TEST_F(Association, AReadOnlyDirectoryGivesTheErrorAndNoFlippedMark) {
  struct Row {
    const char *name;
    QString dir;      // made read-only
    QString failing;  // the file the message names
    bool entryExists; // afterwards
  };
  QDir().mkpath(DataHome() + QStringLiteral("/applications"));
  QDir().mkpath(ConfigHome());
  // The entry is written first: where it cannot be, the user's defaults stay
  // as they were.
  const Row rows[] = {
      {"config", ConfigHome(), MimeApps(), true},
      {"applications", DataHome() + QStringLiteral("/applications"), EntryPath(), false},
  };
  const QByteArray defaults = "[Default Applications]\nvideo/x-flv=vlc.desktop;\n";
  ovtest::ScriptedDialogs rec;
  desktop::SetDialogs(&rec);
  for (const Row &r : rows) {
    rec.shown.clear();
    QFile::remove(EntryPath());
    WriteAll(MimeApps(), defaults);
    // Writable for anyone but the one directory under test.
    for (const Row &other : rows)
      ::chmod(QFile::encodeName(other.dir).constData(), 0777);
    const QByteArray dir = QFile::encodeName(r.dir);
    ::chmod(dir.constData(), 0555);
    QAction act;
    act.setCheckable(true);
    {
      AsOtherUser as;
      desktop::RunGuarded([&] {
        shell::SetAssociation(!act.isChecked(), m_exe);
        act.setChecked(!act.isChecked());
      });
    }
    ::chmod(dir.constData(), 0755);
    EXPECT_FALSE(act.isChecked()) << r.name;
    ASSERT_EQ(rec.shown.size(), 1u) << r.name;
    EXPECT_TRUE(rec.shown[0].text.contains(r.failing))
        << r.name << ": " << rec.shown[0].text.toStdString();
    EXPECT_EQ(QFile::exists(EntryPath()), r.entryExists) << r.name;
    EXPECT_EQ(ReadAll(MimeApps()), defaults) << r.name;
    EXPECT_FALSE(shell::IsAssociated(m_exe)) << r.name;
  }

  // Removing with a read-only configuration leaves the entry: the steps after
  // the failed write are not done.
  shell::SetAssociation(true, m_exe);
  rec.shown.clear();
  QAction act;
  act.setCheckable(true);
  act.setChecked(true);
  ::chmod(QFile::encodeName(ConfigHome()).constData(), 0555);
  {
    AsOtherUser as;
    desktop::RunGuarded([&] {
      shell::SetAssociation(!act.isChecked(), m_exe);
      act.setChecked(!act.isChecked());
    });
  }
  ::chmod(QFile::encodeName(ConfigHome()).constData(), 0755);
  EXPECT_TRUE(act.isChecked());
  ASSERT_EQ(rec.shown.size(), 1u);
  EXPECT_TRUE(rec.shown[0].text.contains(MimeApps())) << rec.shown[0].text.toStdString();
  EXPECT_TRUE(shell::IsAssociated(m_exe));
}

TEST_F(Association, AProgramPathThatNoEntryCanNameIsRefusedWithTheReason) {
  struct Row {
    QString path;
    const char *reason;
  };
  const Row rows[] = {
      {m_tmp.path() + QStringLiteral("/bin/") + QChar(char16_t(0xDCE9)) +
           QStringLiteral("/orlanview"),
       "not valid text"},
      {m_tmp.path() + QStringLiteral("/100%/orlanview"), "holds a \"%\""},
      {m_tmp.path() + QStringLiteral("/bin/orlan%20view"), "holds a \"%\""},
  };
  for (const Row &r : rows) {
    try {
      shell::SetAssociation(true, r.path);
      ADD_FAILURE() << "taken: " << r.path.toStdString();
    } catch (const std::runtime_error &e) {
      EXPECT_TRUE(std::string(e.what()).find(r.reason) != std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(MimeApps())) << r.path.toStdString();
    EXPECT_FALSE(QFile::exists(EntryPath())) << r.path.toStdString();
  }
}

// Associating and taking it back again leaves mimeapps.list byte for byte as
// it was: line endings, duplicate groups and keys, blanks around '=', a
// missing final newline.
TEST_F(Association, MimeAppsListIsKeptByteForByte) {
  const char *starts[] = {
      "[Default Applications]\r\nvideo/x-flv=other.desktop;\r\ntext/plain=gedit.desktop\r\n",
      "[Default Applications]\nvideo/x-flv=vlc.desktop\n\n[Default Applications]\n"
      "video/x-flv=mpv.desktop;\ntext/plain=a.desktop\n",
      "[Default Applications]\nvideo/x-flv = vlc.desktop;mpv.desktop;\nvideo/flv\t=  x.desktop\n",
      "[Default Applications]\nvideo/x-flv=vlc.desktop;\nvideo/x-flv=second.desktop;\n",
      "# no final newline\n[Other]\na=b",
      "[Added Associations]\r\nvideo/x-flv=mpv.desktop;\r\n",
  };
  for (const char *start : starts) {
    SCOPED_TRACE(start);
    WriteAll(MimeApps(), start);
    shell::SetAssociation(true, m_exe);
    EXPECT_TRUE(shell::IsAssociated(m_exe));
    const QByteArray associated = ReadAll(MimeApps());
    if (QByteArray(start).contains("\r\n")) {
      EXPECT_EQ(associated.count('\n'), associated.count("\r\n")) << associated.toStdString();
    }
    // A duplicate line of another program's stays while we are associated.
    EXPECT_GE(associated.count("\nvideo/x-flv"), QByteArray(start).count("\nvideo/x-flv"))
        << associated.toStdString();
    shell::SetAssociation(false, m_exe);
    EXPECT_EQ(ReadAll(MimeApps()), QByteArray(start));
  }

  // A file written by an earlier association: taking it back changes only
  // our own id in the line.
  WriteAll(MimeApps(), "[Default Applications]\r\nvideo/x-flv=Kelvane.support.desktop;"
                       "other.desktop;\r\n");
  shell::SetAssociation(false, m_exe);
  EXPECT_EQ(ReadAll(MimeApps()),
            QByteArray("[Default Applications]\r\nvideo/x-flv=other.desktop;\r\n"));
}

// Whatever has the name of the desktop entry or of mimeapps.list: the
// association is never stuck, never replaces what is not a file of that
// kind, writes through a link and keeps a read-only file.
class AssociationFile : public Association,
                        public ::testing::WithParamInterface<ov::test::THostileCase> {};

TEST_P(AssociationFile, IsRefusedOrKeptNeverBlocks) {
  using ov::test::THostile;
  const THostile kind = GetParam().Kind;
  const QByteArray goodMime = "[Default Applications]\ntext/plain=gedit.desktop;\n";
  for (const bool entry : {true, false}) {
    SCOPED_TRACE(entry ? "desktop entry" : "mimeapps.list");
    const QString path = entry ? EntryPath() : MimeApps();
    QDir().mkpath(DataHome() + QStringLiteral("/applications"));
    QDir().mkpath(ConfigHome());
    const ov::test::TPlaced placed = ov::test::PlaceHostile(
        kind, path,
        entry ? QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=x\n") : goodMime);
    if (!placed.Skip.isEmpty())
      GTEST_SKIP() << placed.Skip.toStdString();
    const ov::test::TIdentity before = ov::test::IdentityOf(path);
    const QString file = placed.LinkTarget.isEmpty() ? path : placed.LinkTarget;
    const QByteArray through = ov::test::IdentityOf(file).Content;
    ovtest::ScriptedDialogs rec;
    desktop::SetDialogs(&rec);
    bool associated = false;
    ov::test::ReturnsWithoutBlocking(
        [&] {
          EXPECT_FALSE(shell::IsAssociated(m_exe));
          desktop::RunGuarded([&] { shell::SetAssociation(true, m_exe); });
          associated = shell::IsAssociated(m_exe);
        },
        path);
    desktop::SetDialogs(nullptr);

    const bool refusedKind = kind == THostile::Fifo || kind == THostile::LinkToZero ||
                             kind == THostile::LinkToRandom || kind == THostile::CharDevice ||
                             kind == THostile::Folder;
    const bool refused =
        refusedKind || kind == THostile::ReadOnly || (!entry && kind == THostile::OverSized);
    EXPECT_EQ(associated, !refused);
    if (refused) {
      ASSERT_EQ(rec.shown.size(), 1);
      EXPECT_TRUE(rec.shown[0].text.contains(path)) << rec.shown[0].text.toStdString();
      EXPECT_EQ(ov::test::IdentityOf(path), before) << "what was refused was touched";
      if (entry) {
        EXPECT_FALSE(QFile::exists(MimeApps())) << "the defaults changed for an entry not written";
      }
    } else if (kind == THostile::LinkToFile) {
      EXPECT_EQ(ov::test::IdentityOf(path), before) << "the link itself stays";
      EXPECT_NE(ov::test::IdentityOf(file).Content, through) << "not written through the link";
    }
    if (!entry && associated) {
      // What another program wrote stays, byte for byte, once we are gone.
      shell::SetAssociation(false, m_exe);
      EXPECT_EQ(ov::test::IdentityOf(file).Content, through);
    }
    for (const std::string &name : ov::test::FolderEntries(QFileInfo(path).path()))
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "a temporary file was left: " << name;
    // The next round starts clean.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), DataHome(), ConfigHome()});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AssociationFile, ::testing::ValuesIn(ov::test::AllHostileCases()),
                         [](const ::testing::TestParamInfo<ov::test::THostileCase> &c) {
                           return ov::test::HostileCaseName(c.param);
                         });

TEST_F(Association, XdgMimeNamesOurEntryAsTheDefault) {
  shell::SetAssociation(true, m_exe);
  QProcess p;
  p.setProcessEnvironment(ToolEnvironment());
  p.start(QStringLiteral("xdg-mime"),
          {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("video/x-flv")});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.readAllStandardOutput().trimmed(), kEntryName.toUtf8());
}

// Opens the file with xdg-open under Xvfb and answers the arguments our
// stand-in program was started with.
QStringList OpenWithXdgOpen(const QProcessEnvironment &env, const QString &file,
                            const QString &argsFile) {
  QFile::remove(argsFile);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("xdg-open"), file});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "xdg-open: " << p.readAllStandardError().toStdString();
    return {};
  }
  // The desktop's launcher may start the program after it returns.
  const QDeadlineTimer deadline(20000);
  while (!QFile::exists(argsFile) && !deadline.hasExpired())
    QThread::msleep(20);
  const QByteArray bytes = ReadAll(argsFile);
  QStringList args;
  for (const QByteArray &a : bytes.split('\0'))
    args << QString::fromUtf8(a);
  if (!args.isEmpty())
    args.removeLast(); // after the last NUL
  return args;
}

TEST_F(Association, XdgOpenStartsTheProgramWithDifficultPaths) {
  struct Row {
    const char *desktop; // XDG_CURRENT_DESKTOP; empty: xdg-open's own launcher
    const char *exeDir;
    const char *exeName;
    const char *file;
  };
  // xdg-open's own launcher splits the Exec line at blanks, so only a path
  // that needs no quoting works there; GNOME's (GLib) follows the
  // desktop entry format, quotes and escapes included.
  const Row rows[] = {
      {"", "plain-é中", "orlanview", "a b \"c\" 'd' $HOME %f é\\z.flv"},
      {"GNOME", "my \"q\" 'x' $HOME `y` é\\z", "orlan view", "a b \"c\" 'd' $HOME %f é\\z.flv"},
  };
  for (const Row &r : rows) {
    const QString exe =
        m_tmp.path() + u'/' + QString::fromUtf8(r.exeDir) + u'/' + QString::fromUtf8(r.exeName);
    WriteRecorder(exe);
    shell::SetAssociation(true, exe);
    ASSERT_TRUE(shell::IsAssociated(exe));
    const QString file = m_tmp.path() + QStringLiteral("/media/") + QString::fromUtf8(r.file);
    WriteAll(file, QByteArray("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13));
    QProcessEnvironment env = ToolEnvironment();
    if (*r.desktop)
      env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromUtf8(r.desktop));
    const QStringList args = OpenWithXdgOpen(env, file, m_tmp.path() + QStringLiteral("/args"));
    EXPECT_EQ(args, QStringList{file}) << "desktop '" << r.desktop << "'";
  }
}

} // namespace
