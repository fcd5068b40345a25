#include "MainFormFixture.h"

#include "OpenFeedback.h"
#include "UserDialogs.h"
#include "uIListControl.h"

#include <QDir>
#include <QFile>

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
}

TEST(OpenFeedback, LocalFailureTellsMissingFromRejected) {
  QTemporaryDir dir;
  const QString there = dir.filePath("x.flv");
  QFile f(there);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(app::LocalFailure(there), TOpenFailure::Rejected);
  EXPECT_EQ(app::LocalFailure(dir.filePath("none.flv")), TOpenFailure::Missing);
  // A folder of that name is no file either.
  ASSERT_TRUE(QDir(dir.path()).mkdir("d.flv"));
  EXPECT_EQ(app::LocalFailure(dir.filePath("d.flv")), TOpenFailure::Missing);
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
  w.LvItemDlbClick(w.Lv, 1);
  ASSERT_TRUE(settles(w));
  EXPECT_EQ(w.PlayIndex(), 1);
  EXPECT_EQ(w.IdleLine(), "b.flv: not a Flash Video file");
  EXPECT_TRUE(idleLook());
}

} // namespace
