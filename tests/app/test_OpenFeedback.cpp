#include "MainFormFixture.h"

#include "ImagePanel.h"
#include "ListBox.h"
#include "OpenFeedback.h"
#include "UserDialogs.h"

#include "PathBytes.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using app::TOpenFailure;

struct LineCase {
  const char *name;
  QString target;
  TOpenFailure why;
  QString detail;
  QString line;
};

class IdleLineTexts : public ::testing::TestWithParam<LineCase> {};

TEST_P(IdleLineTexts, NameTheTargetAndTheReasonOnOneLine) {
  const LineCase &c = GetParam();
  EXPECT_EQ(app::IdleLine(c.target, c.why, c.detail), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    EachFailureKind, IdleLineTexts,
    ::testing::Values(
        LineCase{"Missing", "/v/gone.flv", TOpenFailure::Missing, {}, "gone.flv: file not found"},
        LineCase{"Rejected",
                 "/v/notes.flv",
                 TOpenFailure::Rejected,
                 {},
                 "notes.flv: not a Flash Video file"},
        LineCase{"UrlUnreadable", "http://host/live.flv", TOpenFailure::Unreadable,
                 "Connection refused",
                 "http://host/live.flv: the stream cannot be read "
                 "(Connection refused)"},
        LineCase{"Undecodable", "/v/odd.flv", TOpenFailure::Undecodable, "no decoder\nfor codec 9",
                 "odd.flv: cannot be decoded (no decoder for codec 9)"},
        LineCase{"BareName",
                 "clip.flv",
                 TOpenFailure::Rejected,
                 {},
                 "clip.flv: not a Flash Video file"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(OpenFeedback, WindowTitleNamesTheFileOrTheUrl) {
  EXPECT_EQ(app::WindowTitle("/home/u/clip.flv", "orlanview"), "clip.flv - orlanview");
  EXPECT_EQ(app::WindowTitle("http://h/a/b.flv?x=1", "orlanview"),
            "http://h/a/b.flv?x=1 - orlanview");
  // Only the lower-case prefix at the first character is a URL.
  EXPECT_EQ(app::WindowTitle("HTTP://h/b.flv", "orlanview"), "b.flv - orlanview");
  EXPECT_EQ(app::WindowTitle(QString(), "orlanview"), "orlanview");
  EXPECT_EQ(app::WindowTitle("https://h/b.flv", "orlanview"), "https://h/b.flv - orlanview");
}

TEST(OpenFeedback, APasswordInAUrlIsNeverShown) {
  const QString url = QStringLiteral("https://user:secret@h/b.flv");
  EXPECT_EQ(app::WindowTitle(url, "orlanview"), "https://user@h/b.flv - orlanview");
  EXPECT_EQ(app::IdleLine(url, TOpenFailure::Unreadable, "Access to the stream was refused."),
            "https://user@h/b.flv: the stream cannot be read (Access to the stream was refused.)");
  EXPECT_EQ(app::DisplayName(QStringLiteral("/v/user:secret@h/b.flv")), "b.flv");
}

TEST(OpenFeedback, LocalFailureSaysWhatTheNameIs) {
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  const auto path = [&](const QByteArray &name) {
    return desktop::PathFromBytes(base + '/' + name);
  };
  QFile f(dir.filePath("x.flv"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // A name that is not valid text, there as a file.
  const QByteArray odd = "\xff\xfe.flv";
  const int fd = ::open((base + '/' + odd).constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(QDir(dir.path()).mkdir("d.flv"));
  ASSERT_EQ(::mkfifo((base + "/p.flv").constData(), 0600), 0);
  ASSERT_EQ(::symlink((base + "/p.flv").constData(), (base + "/l.flv").constData()), 0);
  struct Row {
    QString target;
    TOpenFailure why;
    const char *line;
  };
  for (const Row &r : {
           Row{path("x.flv"), TOpenFailure::Rejected, "x.flv: not a Flash Video file"},
           Row{path(odd), TOpenFailure::Rejected, nullptr},
           Row{path("none.flv"), TOpenFailure::Missing, "none.flv: file not found"},
           Row{path("d.flv"), TOpenFailure::Folder, "d.flv: a folder, not a file"},
           Row{path("p.flv"), TOpenFailure::Pipe, "p.flv: a named pipe, not a file"},
           Row{path("l.flv"), TOpenFailure::Pipe, "l.flv: a named pipe, not a file"},
           Row{QStringLiteral("/dev/null"), TOpenFailure::Device, "null: a device, not a file"},
       }) {
    EXPECT_EQ(app::LocalFailure(r.target), r.why) << r.target.toStdString();
    if (r.line) {
      EXPECT_EQ(app::IdleLine(r.target, app::LocalFailure(r.target)), QString::fromUtf8(r.line));
    }
  }
}

TEST(OpenFeedback, IdlePictureGrowsALineUnderTheLogoAndCutsALongOne) {
  QImage logo(300, 100, QImage::Format_ARGB32_Premultiplied);
  logo.fill(Qt::red);
  EXPECT_EQ(app::IdlePictureWithLine(logo, QString()).size(), logo.size());
  const QImage withLine = app::IdlePictureWithLine(logo, "a.flv: file not found");
  EXPECT_EQ(withLine.width(), 300);
  EXPECT_GT(withLine.height(), 100);
  // The logo keeps its place; the line is drawn below it.
  EXPECT_EQ(withLine.pixelColor(150, 50), QColor(Qt::red));
  bool drawn = false;
  for (int y = 100; y < withLine.height() && !drawn; ++y)
    for (int x = 0; x < withLine.width() && !drawn; ++x)
      drawn = qAlpha(withLine.pixel(x, y)) > 0;
  EXPECT_TRUE(drawn);
  const QImage wide = app::IdlePictureWithLine(logo, QString(500, u'w'), 640);
  EXPECT_LE(wide.width(), 640);
}

// The failure of a stream with a long address: what and why must both show.
const QString kLong404 =
    QStringLiteral("http://media.example.org/archive/2009/lectures/physics/"
                   "introduction-to-quantum-mechanics-part-one-of-twelve.flv: the stream cannot "
                   "be read (HTTP error 404 Not Found)");

TEST(OpenFeedback, ALongLineTakesTwoRowsAndIsCutInItsMiddle) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const QFontMetrics fm(font);
  struct Row {
    const char *name;
    QString line;
    int width;
    int rows;
    bool cut;
  } rows[] = {
      {"short: one row", QStringLiteral("a.flv: file not found"), 400, 1, false},
      {"two rows, whole",
       QStringLiteral("a-rather-long-name-of-a-clip.flv: not a Flash Video file"),
       fm.horizontalAdvance(QStringLiteral("a-rather-long-name-of-a-clip.flv: not a ")), 2, false},
      {"an address longer than two rows", kLong404, 380, 2, true},
      {"a narrow picture", kLong404, 120, 2, true},
  };
  for (const Row &r : rows) {
    const QStringList out = app::IdleLineRows(r.line, fm, r.width);
    ASSERT_EQ(out.size(), r.rows) << r.name;
    for (const QString &row : out)
      EXPECT_LE(fm.horizontalAdvance(row), r.width) << r.name << ": " << row.toStdString();
    // The beginning is the first row's, the end the last row's.
    EXPECT_TRUE(r.line.startsWith(out.front())) << r.name;
    const QString last = out.back();
    EXPECT_EQ(last.startsWith(QChar(0x2026)), r.cut) << r.name;
    EXPECT_TRUE(r.line.endsWith(r.cut ? last.mid(1) : last)) << r.name;
    if (!r.cut) {
      EXPECT_EQ(out.join(QLatin1Char(' ')).simplified(), r.line.simplified()) << r.name;
    }
  }
  // The reason and the status code survive the cut.
  const QStringList cut = app::IdleLineRows(kLong404, fm, 380);
  EXPECT_TRUE(cut[1].endsWith(QStringLiteral("(HTTP error 404 Not Found)")));
  EXPECT_TRUE(cut[0].startsWith(QStringLiteral("http://media.example.org/")));
  EXPECT_TRUE(app::IdleLineRows(QString(), fm, 100).isEmpty());
}

TEST(OpenFeedback, TheIdleLineFitsItsPictureAsItIsSizedWithTheWholeTextAsTooltip) {
  QImage logo(200, 80, QImage::Format_ARGB32_Premultiplied);
  logo.fill(Qt::red);
  ov::TImgPaintControl picture;
  picture.resize(414, 312);
  picture.show();
  app::ShowIdleLine(&picture, logo, kLong404);
  EXPECT_EQ(picture.toolTip(), kLong404);
  EXPECT_LE(picture.Image().width(), 414);
  EXPECT_GT(picture.Image().height(), 80 + 2 * QFontMetrics(QFont()).height() / 2);
  // Narrower (the window made smaller): drawn again for the new width.
  picture.resize(260, 312);
  EXPECT_LE(picture.Image().width(), 260);
  EXPECT_GE(picture.Image().width(), 200);
  // The same control, one helper: a new line replaces the old, none clears it.
  app::ShowIdleLine(&picture, logo, QStringLiteral("a.flv: file not found"));
  EXPECT_EQ(picture.findChildren<app::TIdleLine *>().size(), 1);
  EXPECT_EQ(picture.toolTip(), QStringLiteral("a.flv: file not found"));
  app::ShowIdleLine(&picture, logo, QString());
  EXPECT_TRUE(picture.toolTip().isEmpty());
  EXPECT_EQ(picture.Image().size(), logo.size());
}

// Rows tried one after another while advancing; f = fails, p = plays.
TEST(AdvanceSkip, GoesOnUntilOnePassFailedAndOnlyWhenAdvancing) {
  app::TAdvanceSkip s;
  // A manual open that fails is not skipped.
  s.Opening(false);
  EXPECT_FALSE(s.Failed(3));
  // An advance over three rows that all fail: two skips, then it stops.
  s.Opening(true);
  EXPECT_TRUE(s.Failed(3));
  s.Opening(true);
  EXPECT_TRUE(s.Failed(3));
  s.Opening(true);
  EXPECT_FALSE(s.Failed(3));
  // It stays stopped: a failure after that is not an advance.
  EXPECT_FALSE(s.Failed(3));
  // A row that plays starts the count again.
  s.Opening(true);
  EXPECT_TRUE(s.Failed(3));
  s.Opening(true);
  s.Played();
  s.Opening(true);
  EXPECT_TRUE(s.Failed(3));
  EXPECT_TRUE(s.Failed(3));
  EXPECT_FALSE(s.Failed(3));
  // A manual open in between ends the advance.
  s.Opening(true);
  EXPECT_TRUE(s.Failed(3));
  s.Opening(false);
  EXPECT_FALSE(s.Failed(3));
}

class OpenFeedbackForm : public MainFormTest {
protected:
  QString copy(const char *fixture, const QString &name) {
    const QString path = media.filePath(name);
    EXPECT_TRUE(QFile::copy(fx(fixture), path)) << name.toStdString();
    return path;
  }
  QString junk(const QString &name) {
    const QString path = media.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a flash video file\n");
    return path;
  }
  // Lets every queued skip run; a skip that never stops keeps moving the row.
  bool settles(TfrmMain &w) {
    for (int round = 0; round < 5; ++round) {
      const int at = w.PlayIndex(), last = w.LastPlayIndex();
      for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
      if (w.PlayIndex() == at && w.LastPlayIndex() == last)
        return true;
    }
    return false;
  }
  QTemporaryDir media;
};

TEST_F(OpenFeedbackForm, AFailedOpenSaysWhyUntilTheNextOpenWithoutAMessage) {
  const QString good = copy("h263_mp3.flv", "clip.flv");
  const QString bad = junk("notes.flv");
  TfrmMain &w = make();
  EXPECT_EQ(w.windowTitle(), desktop::ApplicationTitle());
  EXPECT_TRUE(w.OpenMedia(good, true));
  EXPECT_EQ(w.windowTitle(), "clip.flv - " + desktop::ApplicationTitle());
  EXPECT_FALSE(w.OpenMedia(bad, true));
  EXPECT_TRUE(idleLook());
  EXPECT_EQ(w.IdleLine(), "notes.flv: not a Flash Video file");
  EXPECT_EQ(w.windowTitle(), desktop::ApplicationTitle());
  // The idle picture carries the line: it is taller than the bare logo.
  EXPECT_GT(w.imgBackground->Image().height(), 100);
  EXPECT_FALSE(w.OpenMedia(media.filePath("gone.flv"), true));
  EXPECT_EQ(w.IdleLine(), "gone.flv: file not found");
  EXPECT_TRUE(w.OpenMedia(good, true));
  EXPECT_EQ(w.IdleLine(), QString());
  EXPECT_EQ(w.imgBackground->Image().height(), 100);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OpenFeedbackForm, AStreamThatCannotBeReadSaysSoInTheIdleLook) {
  TfrmMain &w = make();
  // Port 1 on the loopback refuses at once.
  const QString url = QStringLiteral("http://127.0.0.1:1/live.flv");
  ASSERT_TRUE(w.OpenMedia(url, false));
  EXPECT_EQ(w.windowTitle(), url + " - " + desktop::ApplicationTitle());
  ASSERT_TRUE(waitFor([&] { return !w.IdleLine().isEmpty(); }));
  EXPECT_TRUE(w.IdleLine().startsWith(url + ": the stream cannot be read"))
      << w.IdleLine().toStdString();
  EXPECT_TRUE(idleLook());
  EXPECT_EQ(w.windowTitle(), desktop::ApplicationTitle());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OpenFeedbackForm, AdvanceOverAllBadRowsStopsAfterOnePass) {
  const QStringList rows{junk("a.flv"), junk("b.flv"), junk("c.flv")};
  TfrmMain &w = make();
  w.DropfilesMessage(rows);
  // The drop played the last row, which failed; a manual failure is not skipped.
  ASSERT_TRUE(settles(w));
  EXPECT_EQ(w.PlayIndex(), 2);
  // The end of the media (as the earlier row would report it) starts the advance.
  w.flashPlayerFSCommand(w.flashPlayer, QStringLiteral("x"), QStringLiteral("onPlayEnd"));
  ASSERT_TRUE(settles(w));
  // a, b, then c again: one pass of three failures, and it stops there.
  EXPECT_EQ(w.PlayIndex(), 2);
  EXPECT_EQ(w.LastPlayIndex(), 1);
  EXPECT_EQ(w.IdleLine(), "c.flv: not a Flash Video file");
  EXPECT_TRUE(idleLook());
}

TEST_F(OpenFeedbackForm, AdvanceSkipsABadRowToTheNextGoodOne) {
  const QString a = copy("h263_adpcm.flv", "a.flv");
  const QString b = junk("b.flv");
  const QString gone = copy("h263_mp3.flv", "gone.flv");
  const QString d = copy("flashsv.flv", "d.flv");
  TfrmMain &w = make();
  w.DropfilesMessage({a, b, gone, d});
  ASSERT_TRUE(QFile::remove(gone));
  w.PlayListEntry(0);
  ASSERT_EQ(w.CurrentMedia(), a);
  // a plays to its end on the test clock; b and the missing file are skipped.
  ASSERT_TRUE(waitFor([&] { return w.CurrentMedia() == d; }));
  EXPECT_EQ(w.PlayIndex(), 3);
  EXPECT_EQ(w.IdleLine(), QString());
  EXPECT_TRUE(loadedLook());
}

TEST_F(OpenFeedbackForm, ADoubleClickedBadRowStaysWithoutSkipping) {
  const QString a = copy("h263_adpcm.flv", "a.flv");
  const QString b = junk("b.flv");
  TfrmMain &w = make();
  w.DropfilesMessage({a, b});
  ASSERT_TRUE(settles(w));
  w.LvItemDlbClick(w.PlayListPanel->Lv, 1);
  ASSERT_TRUE(settles(w));
  EXPECT_EQ(w.PlayIndex(), 1);
  EXPECT_EQ(w.IdleLine(), "b.flv: not a Flash Video file");
  EXPECT_TRUE(idleLook());
}

} // namespace
