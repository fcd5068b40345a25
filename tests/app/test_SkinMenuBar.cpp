#include "SkinMenuBar.h"

#include "ActionList.h"
#include "ImageButton.h"
#include "ImagePanel.h"
#include "MainFormFixture.h"
#include "ScriptedDialogs.h"
#include "SkinFrame.h"
#include "SkinStore.h"
#include "UserDialogs.h"
#include "WebPages.h"
#include "XPMenuStyle.h"

#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ov;
using namespace app;

namespace {

struct Popup {
  QMenu *menu;
  QPoint at;
};

class MenuBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    for (int i = 0; i < 5; ++i) {
      menus[std::size_t(i)] = new QMenu(window.get());
      menus[std::size_t(i)]->setObjectName(QStringLiteral("MenuPop%1").arg(i + 1));
    }
    bar = new TSkinMenuBar(window.get(), menus);
    bar->PopupFunc = [this](QMenu *m, QPoint at) { popups.push_back({m, at}); };
    bar->MenuPanel->setGeometry(5, 38, 555, 26);
    window->resize(565, 423);
    window->move(40, 30);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::unique_ptr<QWidget> window;
  std::array<QMenu *, 5> menus{};
  TSkinMenuBar *bar = nullptr;
  std::vector<Popup> popups;
};

TEST_F(MenuBarTest, ButtonsSitWhereTheBarSays) {
  struct Row {
    TSinImgBtn *button;
    const char *name;
    int tag, left, width;
  };
  const Row rows[] = {{bar->SinFIle, "SinFIle", 1, 10, 33},
                      {bar->SinView, "SinView", 2, 49, 39},
                      {bar->SInControl, "SInControl", 3, 96, 49},
                      {bar->SinFavourite, "SinFavourite", 4, 151, 64},
                      {bar->SinHelp, "SinHelp", 5, 223, 38}};
  EXPECT_EQ(bar->MenuPanel->height(), 26);
  EXPECT_EQ(bar->MenuPanel->objectName(), QStringLiteral("MenuPanel"));
  for (const Row &r : rows) {
    ASSERT_NE(r.button, nullptr) << r.name;
    EXPECT_EQ(r.button->objectName(), QLatin1String(r.name));
    EXPECT_EQ(r.button->parentWidget(), bar->MenuPanel) << r.name;
    EXPECT_EQ(r.button->geometry(), QRect(r.left, 4, r.width, 18)) << r.name;
    EXPECT_EQ(SenderTag(r.button), r.tag) << r.name;
    EXPECT_EQ(bar->ButtonOfTag(r.tag), r.button) << r.name;
    EXPECT_FALSE(r.button->ShowCaption()) << r.name;
  }
  EXPECT_EQ(bar->ButtonOfTag(0), nullptr);
  EXPECT_EQ(bar->ButtonOfTag(6), nullptr);
}

TEST_F(MenuBarTest, AClickDropsTheTagsMenuOnePixelBelowTheButton) {
  for (int tag = 1; tag <= 5; ++tag) {
    popups.clear();
    TSinImgBtn *b = bar->ButtonOfTag(tag);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(popups.size(), 1u) << tag;
    EXPECT_EQ(popups[0].menu, menus[std::size_t(tag - 1)]) << tag;
    // Panel at (5, 38) in a window at (40, 30): the button's left, 4 + 18 + 1 down.
    const QPoint expected = window->mapToGlobal(QPoint(5 + b->x(), 38 + 4 + 18 + 1));
    EXPECT_EQ(popups[0].at, expected) << tag;
  }
  EXPECT_EQ(popups[0].at, window->mapToGlobal(QPoint(5 + 223, 61)));
}

TEST_F(MenuBarTest, MenuClickNeedsAButtonWithAMenusTag) {
  QObject notAWidget;
  notAWidget.setProperty("Tag", 1);
  bar->MenuClickExecute(&notAWidget);
  bar->MenuClickExecute(nullptr);
  QWidget stray;
  stray.setProperty("Tag", 6);
  bar->MenuClickExecute(&stray);
  EXPECT_TRUE(popups.empty());
}

TEST_F(MenuBarTest, KeyboardTagsPickTheButtonsInOrder) {
  for (int tag = -1; tag <= 5; ++tag) {
    popups.clear();
    TAction key(QStringLiteral("M"), QStringLiteral("M"), QString(), {}, tag, 0, false, nullptr);
    bar->MenuClickActionExecute(&key);
    if (tag < 0 || tag > 4) {
      EXPECT_TRUE(popups.empty()) << tag;
      continue;
    }
    ASSERT_EQ(popups.size(), 1u) << tag;
    EXPECT_EQ(popups[0].menu, menus[std::size_t(tag)]) << tag;
    EXPECT_EQ(popups[0].at, TSkinMenuBar::DropPoint(bar->ButtonOfTag(tag + 1))) << tag;
  }
}

// The Alt keys as the window binds them: Alt+A is Favorites, not File.
TEST_F(MenuBarTest, AltKeysDropTheirMenus) {
  struct Row {
    Qt::Key key;
    int tag;
  };
  const Row rows[] = {
      {Qt::Key_F, 0}, {Qt::Key_V, 1}, {Qt::Key_C, 2}, {Qt::Key_A, 3}, {Qt::Key_H, 4}};
  std::vector<std::unique_ptr<TAction>> actions;
  for (const Row &r : rows) {
    auto a = std::make_unique<TAction>(QStringLiteral("M"), QStringLiteral("M"), QString(),
                                       QKeySequence(Qt::ALT | r.key), r.tag, 0, false, nullptr);
    a->SetOnExecute([this](QObject *s) { bar->MenuClickActionExecute(s); });
    window->addAction(a.get());
    actions.push_back(std::move(a));
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const int expectedMenu[] = {1, 2, 3, 4, 5};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    popups.clear();
    QTest::keyClick(window.get(), rows[i].key, Qt::AltModifier);
    ASSERT_EQ(popups.size(), 1u) << i;
    EXPECT_EQ(popups[0].menu->objectName(), QStringLiteral("MenuPop%1").arg(expectedMenu[i]));
  }
}

// ---------------------------------------------------------------- window menu

class WindowMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    sysPop = new QMenu(window.get());
    const auto item = [this](const char *caption, int tag) {
      QAction *a = sysPop->addAction(QString::fromUtf8(caption));
      a->setProperty("Tag", tag);
      return a;
    };
    restore = item("Restor(&R)", SC_RESTORE);
    minimize = item("Minimize(&N)", SC_MINIMIZE);
    maximize = item("Maximize(&X)", SC_MAXIMIZE);
    close = item("Close(&C)", SC_CLOSE);
    menu = new TWindowMenu(window.get(), restore, maximize);
    window->resize(565, 423);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void expectEntries(bool restoreOn, bool maximizeOn, const char *after) {
    EXPECT_EQ(restore->isEnabled(), restoreOn) << after;
    EXPECT_EQ(maximize->isEnabled(), maximizeOn) << after;
  }

  std::unique_ptr<QWidget> window;
  QMenu *sysPop = nullptr;
  QAction *restore = nullptr, *minimize = nullptr, *maximize = nullptr, *close = nullptr;
  TWindowMenu *menu = nullptr;
};

TEST_F(WindowMenuTest, EntriesFollowEachCommand) {
  expectEntries(false, true, "start");
  menu->SysMenuExExecute(maximize);
  EXPECT_TRUE(window->isMaximized());
  expectEntries(true, false, "maximize");
  menu->SysMenuExExecute(minimize);
  EXPECT_TRUE(window->isMinimized());
  expectEntries(true, false, "minimize while maximised");
  menu->SysMenuExExecute(restore);
  EXPECT_FALSE(window->isMaximized());
  EXPECT_FALSE(window->isMinimized());
  expectEntries(false, true, "restore");
  menu->SysMenuExExecute(minimize);
  expectEntries(false, true, "minimize while normal");
  menu->SysMenuExExecute(restore);
  expectEntries(false, true, "restore from minimised");
  menu->SysMenuExExecute(close);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowMenuTest, EntriesFollowStateChangesFromElsewhere) {
  // As the caption's double click or the window manager would.
  window->showMaximized();
  expectEntries(true, false, "maximised elsewhere");
  window->showNormal();
  expectEntries(false, true, "restored elsewhere");
}

TEST_F(WindowMenuTest, OnlyMenuItemsAndKnownCommandsAct) {
  QObject notAnItem;
  notAnItem.setProperty("Tag", SC_MAXIMIZE);
  menu->SysMenuExExecute(&notAnItem);
  menu->SysMenuExExecute(nullptr);
  menu->WMSysCommand(0xF012);
  menu->WMSysCommand(0);
  EXPECT_FALSE(window->isMaximized());
  EXPECT_TRUE(window->isVisible());
  expectEntries(false, true, "nothing done");
}

// ---------------------------------------------------------------- Help pages

using RecordingDialogs = ovtest::ScriptedDialogs;

QStringList g_opened;
bool g_openSucceeds = true;

class HelpPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_opened.clear();
    desktop::SetDialogs(&dialogs);
    desktop::SetUrlOpener([](const QString &url) {
      g_opened.append(url);
      return g_openSucceeds;
    });
  }
  void TearDown() override {
    desktop::SetUrlOpener(nullptr);
    desktop::SetDialogs(nullptr);
  }
  RecordingDialogs dialogs;
};

TEST_F(HelpPagesTest, ContentOpensTheHelpPageAndSaysWhenNothingCanOpenIt) {
  g_openSucceeds = true;
  actContentExecute(nullptr);
  EXPECT_EQ(g_opened,
            QStringList{desktop::WebPageUrl(QStringLiteral("/help/how-to-play-flv-files/"))});
  EXPECT_TRUE(g_opened[0].startsWith(QStringLiteral("http://")));
  EXPECT_TRUE(dialogs.shown.empty());

  // No browser on the desktop.
  g_openSucceeds = false;
  actContentExecute(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].icon, desktop::MessageIcon::Error);
  EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("未找到对应文件!"));
}

TEST_F(HelpPagesTest, SupportReportsAFailureToOpen) {
  g_openSucceeds = true;
  actSupportedForumExecute(nullptr);
  EXPECT_EQ(g_opened, QStringList{desktop::WebPageUrl(QStringLiteral("/products/orlan-view/"))});
  EXPECT_TRUE(dialogs.shown.empty());

  g_openSucceeds = false;
  actSupportedForumExecute(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].icon, desktop::MessageIcon::Error);
  EXPECT_EQ(dialogs.shown[0].caption, desktop::ApplicationTitle());
  EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("未找到对应文件!"));
}

// ---------------------------------------------------------------- the window

class SkinnedMainWindow : public MainFormTest {
protected:
  void SetUp() override {
    MainFormTest::SetUp();
    make();
    form->MenuBar().PopupFunc = [this](QMenu *m, QPoint at) { popups.push_back({m, at}); };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  std::vector<Popup> popups;
};

TEST_F(SkinnedMainWindow, IsFramelessWithTheMenuBarInsideTheFrame) {
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form->size(), QSize(565, 423));
  EXPECT_EQ(form->minimumSize(), QSize(550, 400));
  EXPECT_EQ(form->MenuBar().MenuPanel->geometry(), QRect(5, 38, 555, 26));
  EXPECT_EQ(form->MainFace->geometry(), QRect(5, 64, 555, 312));
  EXPECT_EQ(form->Frame().SinClose->geometry(), QRect(540, 10, 19, 19));
  EXPECT_EQ(form->Frame().SinMax->x(), 518);
  EXPECT_EQ(form->Frame().SinMin->x(), 496);
  EXPECT_EQ(form->Frame().SinLogo->geometry(), QRect(5, 5, 234, 27));
  // The skin's pictures are in: the frame's store and the buttons have them.
  EXPECT_FALSE(form->FStor->BackImage().isNull());
  EXPECT_FALSE(form->MenuBar().SinFIle->ImageNormal().isNull());
  EXPECT_FALSE(form->Frame().SinClose->ImageHot().isNull());
  EXPECT_EQ(form->WmNCHitTest(QPoint(4, 4)), app::htTopLeft);
  EXPECT_EQ(form->WmNCHitTest(QPoint(300, 20)), app::htCaption);
}

TEST_F(SkinnedMainWindow, PopupMenusAreOwnerDrawnButTheWindowMenu) {
  for (QMenu *m : {form->MenuPop1, form->MenuPop2, form->MenuPop3, form->MenuPop4, form->MenuPop5,
                   form->ControlPop, form->PlayListPop})
    EXPECT_EQ(m->style(), ov::TXPMenuStyle::Instance()) << m->objectName().toStdString();
  EXPECT_NE(form->SysPop->style(), ov::TXPMenuStyle::Instance());
  // A sub-menu added to File at run time takes the look when File drops.
  auto *sub = new QMenu(form->MenuPop1);
  form->MenuPop1->addMenu(sub);
  ASSERT_NE(sub->style(), ov::TXPMenuStyle::Instance());
  emit form->MenuPop1->aboutToShow();
  EXPECT_EQ(sub->style(), ov::TXPMenuStyle::Instance());
}

TEST_F(SkinnedMainWindow, AltKeysDropTheirMenusUnderTheirButtons) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  struct Row {
    Qt::Key key;
    QMenu *menu;
    ov::TSinImgBtn *button;
  };
  const Row rows[] = {{Qt::Key_F, form->MenuPop1, form->MenuBar().SinFIle},
                      {Qt::Key_V, form->MenuPop2, form->MenuBar().SinView},
                      {Qt::Key_C, form->MenuPop3, form->MenuBar().SInControl},
                      {Qt::Key_A, form->MenuPop4, form->MenuBar().SinFavourite},
                      {Qt::Key_H, form->MenuPop5, form->MenuBar().SinHelp}};
  for (const Row &r : rows) {
    popups.clear();
    QTest::keyClick(form.get(), r.key, Qt::AltModifier);
    ASSERT_EQ(popups.size(), 1u) << r.menu->objectName().toStdString();
    EXPECT_EQ(popups[0].menu, r.menu);
    EXPECT_EQ(popups[0].at, r.button->mapToGlobal(QPoint(0, 19)));
  }
  // File's drop point on the window: the bar at (5, 38), the button at 10, 4.
  EXPECT_EQ(TSkinMenuBar::DropPoint(form->MenuBar().SinFIle), form->mapToGlobal(QPoint(15, 61)));
}

TEST_F(SkinnedMainWindow, UpdateStaysDisabledAndTheWindowMenuFollowsTheWindow) {
  EXPECT_FALSE(form->actUpdate->isEnabled());
  EXPECT_FALSE(form->Restor1->isEnabled());
  EXPECT_TRUE(form->MaximizeX1->isEnabled());
  EXPECT_TRUE(form->MinimizeN1->isEnabled());
  EXPECT_TRUE(form->CloseC1->isEnabled());
  form->MaximizeX1->trigger();
  EXPECT_TRUE(form->isMaximized());
  EXPECT_TRUE(form->Restor1->isEnabled());
  EXPECT_FALSE(form->MaximizeX1->isEnabled());
  // The caption's double click restores; the menu follows.
  QTest::mouseDClick(form.get(), Qt::LeftButton, {}, QPoint(300, 20));
  EXPECT_FALSE(form->isMaximized());
  EXPECT_FALSE(form->Restor1->isEnabled());
  EXPECT_TRUE(form->MaximizeX1->isEnabled());
}

TEST_F(SkinnedMainWindow, SupportFailureIsReportedAndTheCloseButtonExits) {
  desktop::SetUrlOpener([](const QString &) { return false; });
  form->actSupportedForum->trigger();
  desktop::SetUrlOpener(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("未找到对应文件!"));
  QTest::mouseClick(form->Frame().SinClose, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
}

} // namespace
