#include "PlayListPanel.h"

#include "PathBytes.h"
#include "uIListControl.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One step of a playlist session: "cur N" makes row N current and the only
// one selected, "sel N" adds row N to the selection, "play N" starts row N,
// "up", "down", "del", "clear" are the playlist menu's commands, "add X"
// appends a row titled X.
struct PanelCase {
  const char *name;
  const char *steps;
  QStringList rows;
  int playing;
  std::vector<int> selected;
};

class PlayListPanelSteps : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PlayListPanelSteps, BothViewsFollowTheOneModel) {
  const PanelCase &c = GetParam();
  TPlayListPanel panel;
  panel.resize(136, 300);
  panel.AppendRows({{"/v/a.flv", "a"}, {"/v/b.flv", "b"}, {"/v/c.flv", "c"}, {"/v/d.flv", "d"}});
  for (const QString &step : QString::fromLatin1(c.steps).split(u';', Qt::SkipEmptyParts)) {
    const QStringList w = step.trimmed().split(u' ');
    const QString op = w[0];
    const int n = w.value(1).toInt();
    const auto click = [&](int row, Qt::KeyboardModifiers mods) {
      const ov::TRect r = panel.Lv->ItemRect(row);
      QTest::mouseClick(panel.Lv, Qt::LeftButton, mods,
                        QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    };
    if (op == QLatin1String("cur")) {
      if (n < 0)
        panel.Lv->SetItemIndex(-1);
      else
        click(n, Qt::NoModifier);
    } else if (op == QLatin1String("sel")) {
      click(n, Qt::ControlModifier);
    } else if (op == QLatin1String("play")) {
      panel.SetPlaying(n);
    } else if (op == QLatin1String("up")) {
      panel.MoveCurrent(-1);
    } else if (op == QLatin1String("down")) {
      panel.MoveCurrent(+1);
    } else if (op == QLatin1String("del")) {
      panel.DeleteSelected();
    } else if (op == QLatin1String("clear")) {
      panel.ClearRows();
    } else if (op == QLatin1String("add")) {
      panel.AppendRows({{QStringLiteral("/v/") + w[1] + QStringLiteral(".flv"), w[1]}});
    } else {
      FAIL() << "unknown step " << step.toStdString();
    }
  }
  EXPECT_EQ(panel.Lv->Items().List(), c.rows);
  EXPECT_EQ(panel.Model().Titles(), c.rows);
  QStringList expectedPaths;
  for (const QString &t : c.rows)
    expectedPaths.append(QStringLiteral("/v/") + t + QStringLiteral(".flv"));
  EXPECT_EQ(panel.Paths(), expectedPaths) << "the paths are the rows' own";
  EXPECT_EQ(panel.Model().Playing(), c.playing);
  std::vector<int> selected;
  for (int i = 0; i < panel.Count(); ++i)
    if (panel.Lv->Selected(i))
      selected.push_back(i);
  EXPECT_EQ(selected, c.selected);
}

const PanelCase kPanelCases[] = {
    {"DownWithNoCurrentRowDoesNothing", "cur -1; down", {"a", "b", "c", "d"}, -1, {}},
    {"UpOnTheFirstRowDoesNothing", "cur 0; up", {"a", "b", "c", "d"}, -1, {0}},
    {"DownOnTheLastRowDoesNothing", "cur 3; down", {"a", "b", "c", "d"}, -1, {3}},
    {"MovedRowTakesItsSelection", "cur 2; up", {"a", "c", "b", "d"}, -1, {1}},
    {"PassedRowKeepsItsOwnSelection", "cur 1; sel 2; down", {"a", "b", "d", "c"}, -1, {1, 3}},
    {"MoveThenDeleteTakesTheMovedRow", "cur 2; up; del", {"a", "b", "d"}, -1, {}},
    {"PlayingRowFollowsItsMove", "play 0; cur 0; down; down", {"b", "c", "a", "d"}, 2, {2}},
    {"PlayingRowFollowsARowPassingIt", "play 1; cur 0; down", {"b", "a", "c", "d"}, 0, {1}},
    {"DeletingAboveThePlayingRowShiftsIt", "play 3; cur 0; sel 1; del", {"c", "d"}, 1, {}},
    {"DeletingThePlayingRowLeavesNone", "play 2; cur 2; del", {"a", "b", "d"}, -1, {}},
    {"ClearLeavesNothingPlaying", "play 1; clear", {}, -1, {}},
    {"AddedRowsDoNotMoveThePlayingOne", "play 1; add e", {"a", "b", "c", "d", "e"}, 1, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, PlayListPanelSteps, ::testing::ValuesIn(kPanelCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(PlayListModel, NextIsTheRowAfterThePlayingOneAndWrapsAround) {
  app::TPlayListModel m;
  for (const char *t : {"a", "b", "c"})
    m.Append({QString::fromLatin1(t), QString::fromLatin1(t)});
  EXPECT_EQ(m.Next(), -1) << "nothing plays yet";
  m.SetPlaying(0);
  EXPECT_EQ(m.Next(), 1);
  m.SetPlaying(2);
  EXPECT_EQ(m.Next(), 0);
  m.SetPlaying(7);
  EXPECT_EQ(m.Playing(), -1) << "a row that does not exist cannot play";
}

TEST(PlayListDrop, TakesFlvFilesInOrderAndKeepsNamesThatAreNotText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray base = QFile::encodeName(dir.path());
  // A Latin-1 name, as old archives carry them.
  const QByteArray latin1 = base + "/caf\xe9.FLV";
  const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  QFile plain(dir.filePath(QStringLiteral("b.flv")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QFile other(dir.filePath(QStringLiteral("c.txt")));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();

  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"),
               "file://" + QByteArray(base + "/b.flv").toPercentEncoding("/") + "\r\n" + "file://" +
                   latin1.toPercentEncoding("/") + "\r\n" + "file://" +
                   QByteArray(base + "/c.txt").toPercentEncoding("/") + "\r\n" + "file://" +
                   QByteArray(base + "/missing.flv").toPercentEncoding("/") + "\r\n");
  const QStringList got = TPlayListPanel::DroppedFiles(&data);
  ASSERT_EQ(got.size(), 2) << got.join(u'|').toStdString();
  EXPECT_EQ(got[0], dir.filePath(QStringLiteral("b.flv")));
  EXPECT_EQ(desktop::PathToBytes(got[1]), latin1);
}

} // namespace
