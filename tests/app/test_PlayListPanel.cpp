#include "PlayListPanel.h"
#include "TempDir.h"

#include "ListBox.h"
#include "PathBytes.h"

#include <QMenu>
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
  QStringList titles;
  for (int i = 0; i < panel.Model().Count(); ++i)
    titles.append(panel.Model().Title(i));
  EXPECT_EQ(titles, c.rows);
  QStringList expectedPaths;
  for (const QString &t : c.rows)
    expectedPaths.append(QStringLiteral("/v/") + t + QStringLiteral(".flv"));
  EXPECT_EQ(panel.Paths().List(), expectedPaths) << "the paths are the rows' own";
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
  ov::test::TempDir dir;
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

namespace {

struct MenuCase {
  const char *name;
  int count, itemIndex;
  bool anySelected;
  TPlayListPanel::TMenuState state;
};

class PlayListMenuStates : public ::testing::TestWithParam<MenuCase> {};

TEST_P(PlayListMenuStates, EnableOnlyWhatWouldDoSomething) {
  const MenuCase &c = GetParam();
  const auto s = TPlayListPanel::MenuState(c.count, c.itemIndex, c.anySelected);
  EXPECT_EQ(s.Delete, c.state.Delete);
  EXPECT_EQ(s.Clear, c.state.Clear);
  EXPECT_EQ(s.MoveUp, c.state.MoveUp);
  EXPECT_EQ(s.MoveDown, c.state.MoveDown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayListMenuStates,
    ::testing::Values(MenuCase{"Empty", 0, -1, false, {false, false, false, false}},
                      MenuCase{"NoCurrentRow", 3, -1, false, {false, true, false, false}},
                      MenuCase{"FirstRow", 3, 0, true, {true, true, false, true}},
                      MenuCase{"MiddleRow", 3, 1, true, {true, true, true, true}},
                      MenuCase{"LastRow", 3, 2, false, {false, true, true, false}},
                      MenuCase{"OnlyRow", 1, 0, true, {true, true, false, false}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(PlayListPanelLook, TheMenuFollowsTheRowsAndACutNameShowsItsPath) {
  TPlayListPanel panel;
  QMenu menu;
  for (int tag : {4, 3, 0, 1, 2}) {
    QAction *a = menu.addAction(QString::number(tag));
    a->setProperty("Tag", tag);
  }
  panel.SetPopupMenu(&menu);
  panel.resize(136, 300);
  panel.show();
  const auto item = [&](int tag) {
    for (QAction *a : menu.actions())
      if (a->property("Tag").toInt() == tag)
        return a;
    return static_cast<QAction *>(nullptr);
  };
  panel.UpdateMenuState();
  EXPECT_FALSE(item(3)->isEnabled());
  EXPECT_FALSE(item(0)->isEnabled());
  EXPECT_TRUE(item(4)->isEnabled()) << "Add is always there";
  const QString longPath = "/v/" + QString(60, u'n') + ".flv";
  panel.AppendRows({{"/v/a.flv", "a.flv"}, {longPath, QString(60, u'n') + ".flv"}});
  panel.Lv->SetItemIndex(0);
  panel.UpdateMenuState();
  EXPECT_TRUE(item(0)->isEnabled());
  EXPECT_FALSE(item(1)->isEnabled());
  EXPECT_TRUE(item(2)->isEnabled());
  // A short name needs no tooltip; a cut one shows its full path.
  EXPECT_EQ(panel.ToolTipFor(0), QString());
  EXPECT_EQ(panel.ToolTipFor(1), longPath);
  EXPECT_EQ(panel.ToolTipFor(5), QString());
}

TEST(PlayListPanelLook, ThePlayingRowIsMarkedAndTheMarkFollowsIt) {
  TPlayListPanel panel;
  panel.resize(136, 300);
  panel.show();
  panel.AppendRows({{"/v/a.flv", "a"}, {"/v/b.flv", "b"}, {"/v/c.flv", "c"}});
  const QImage plain = panel.Lv->grab().toImage();
  panel.SetPlaying(1);
  EXPECT_EQ(panel.Lv->PlayingItem(), 1);
  const QImage marked = panel.Lv->grab().toImage();
  // The mark is drawn in the lowered style's highlight colour, in row 1 only.
  const ov::TRect r1 = panel.Lv->ItemRect(1), r0 = panel.Lv->ItemRect(0);
  const auto highlightIn = [](const QImage &img, const ov::TRect &r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Left + r.Height(); ++x)
        n += QColor(img.pixel(x, y)) == QColor(255, 200, 0);
    return n;
  };
  EXPECT_EQ(highlightIn(plain, r1), 0);
  EXPECT_GT(highlightIn(marked, r1), 5);
  EXPECT_EQ(highlightIn(marked, r0), 0);
  // Deleting a row above it moves the mark with the entry.
  QTest::mouseClick(panel.Lv, Qt::LeftButton, {},
                    QPoint((r0.Left + r0.Right) / 2, (r0.Top + r0.Bottom) / 2));
  ASSERT_TRUE(panel.Lv->Selected(0));
  panel.DeleteSelected();
  EXPECT_EQ(panel.Lv->PlayingItem(), 0);
  panel.ClearRows();
  EXPECT_EQ(panel.Lv->PlayingItem(), -1);
}

} // namespace
