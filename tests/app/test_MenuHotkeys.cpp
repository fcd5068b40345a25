#include "MainFormFixture.h"
#include "MenuHotkeys.h"

#include <QMenu>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(MenuHotkeys, TheFirstFreeCharacterOfEachCaptionWithoutOne) {
  struct Row {
    const char *name;
    QStringList in, out;
  } rows[] = {
      {"the first free letter", {"Fixed Size", "Full Screen"}, {"&Fixed Size", "F&ull Screen"}},
      {"letters taken later in the menu are taken first",
       {"Full Screen", "Open &File", "Fixed Size"},
       {"F&ull Screen", "Open &File", "F&ixed Size"}},
      {"separators take nothing and stay", {"-", "Add", "", "Apply"}, {"-", "&Add", "", "A&pply"}},
      {"case does not matter", {"&add", "Apple"}, {"&add", "A&pple"}},
      {"a duplicate: the first keeps it", {"&Save", "&Stop"}, {"&Save", "S&top"}},
      {"digits count, blanks and signs never", {"1 -> 2", "(1)"}, {"&1 -> 2", "(1)"}},
      {"no free character: left alone", {"&A", "&B", "AB"}, {"&A", "&B", "AB"}},
      {"a plain && is not a mark and stays doubled",
       {"Tom && Jerry", "&Tea"},
       {"T&om && Jerry", "&Tea"}},
      {"a letter after a plain &&", {"&& x", "&X"}, {"&& x", "&X"}},
      {"a marked letter no key types is replaced", {"&é one"}, {"é &one"}},
  };
  for (const Row &r : rows)
    EXPECT_EQ(app::AddMissingHotkeys(r.in), r.out) << r.name;
  EXPECT_EQ(app::CaptionHotkey(QStringLiteral("Open &url")), QChar(u'U'));
  EXPECT_EQ(app::CaptionHotkey(QStringLiteral("A && B")), QChar());
}

TEST(MenuHotkeys, ASharedActionGetsAnItemOfItsOwnThatFollowsAndRunsIt) {
  QWidget owner;
  QAction shared(QStringLiteral("Full Screen"), &owner);
  shared.setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
  shared.setCheckable(true);
  int runs = 0;
  QObject::connect(&shared, &QAction::triggered, [&runs] { ++runs; });
  QMenu other(&owner), menu(&owner);
  other.addAction(&shared);
  auto *own = menu.addAction(QStringLiteral("Fixed Size"));
  menu.addAction(&shared);

  app::AddMissingHotkeys(&menu);
  ASSERT_EQ(menu.actions().size(), 2);
  EXPECT_EQ(own->text(), QStringLiteral("&Fixed Size"));
  QAction *item = menu.actions().at(1);
  EXPECT_NE(item, &shared);
  EXPECT_EQ(item->text(), QStringLiteral("F&ull Screen"));
  EXPECT_EQ(shared.text(), QStringLiteral("Full Screen")) << "the other menu keeps its caption";
  EXPECT_EQ(other.actions(), QList<QAction *>{&shared});
  EXPECT_EQ(item->shortcut(), shared.shortcut());

  shared.setChecked(true);
  shared.setEnabled(false);
  EXPECT_TRUE(item->isChecked());
  EXPECT_FALSE(item->isEnabled());
  shared.setEnabled(true);
  item->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(shared.isChecked());
  EXPECT_FALSE(item->isChecked());
}

// In the window: every menu but File and Favorites has a letter on every
// item, each letter once.
using MenuHotkeysInTheWindow = MainFormTest;

TEST_F(MenuHotkeysInTheWindow, EveryItemOfTheMenusThatGetThemHasItsOwnLetter) {
  TfrmMain &w = make();
  for (QMenu *menu : {w.MenuPop2, w.MenuPop3, w.MenuPop5, w.ControlPop, w.PlayListPop, w.SysPop}) {
    QSet<QChar> seen;
    for (const QAction *a : menu->actions()) {
      if (a->isSeparator())
        continue;
      const QChar key = app::CaptionHotkey(a->text());
      EXPECT_FALSE(key.isNull()) << menu->objectName().toStdString() << ": "
                                 << a->text().toStdString();
      EXPECT_FALSE(seen.contains(key))
          << menu->objectName().toStdString() << ": " << a->text().toStdString();
      seen.insert(key);
    }
  }
  // The shared actions keep their captions; File and Favorites are as given.
  EXPECT_EQ(w.actFullScreen->text(), QStringLiteral("Full Screen"));
  EXPECT_EQ(w.actFixSize->text(), QStringLiteral("Fixed Size"));
  EXPECT_EQ(w.MenuPop1->actions().at(0)->text(), QStringLiteral("&Open File"));
  // The View menu's own "F&ull Screen" runs the command.
  QAction *fullScreen = nullptr;
  for (QAction *a : w.MenuPop2->actions())
    if (a->text() == QLatin1String("F&ull Screen"))
      fullScreen = a;
  ASSERT_NE(fullScreen, nullptr);
  int ran = 0;
  w.actFullScreen->SetOnExecute([&ran](QObject *) { ++ran; });
  fullScreen->trigger();
  EXPECT_EQ(ran, 1);
}

} // namespace
