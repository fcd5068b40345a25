#include "MainFormFixture.h"

#include "ListBox.h"
#include "PlayerControlHost.h"
#include "PlayerKeys.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

using app::TKeyFocus;
using app::TKeyRoute;

struct KeyCase {
  const char *name;
  int key;
  Qt::KeyboardModifiers mods;
  TKeyRoute player, playList, textField;
};

constexpr auto W = TKeyRoute::Widget, P = TKeyRoute::Player;
constexpr auto Shift = Qt::ShiftModifier;

class KeyRoutes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyRoutes, InEachFocusState) {
  const KeyCase &c = GetParam();
  EXPECT_EQ(app::RouteKey(c.key, c.mods, TKeyFocus::Player), c.player) << "player";
  // Any other widget of the window takes the player's keys as the player does.
  EXPECT_EQ(app::RouteKey(c.key, c.mods, TKeyFocus::Other), c.player) << "other";
  EXPECT_EQ(app::RouteKey(c.key, c.mods, TKeyFocus::PlayList), c.playList) << "playlist";
  EXPECT_EQ(app::RouteKey(c.key, c.mods, TKeyFocus::TextField), c.textField) << "text field";
}

INSTANTIATE_TEST_SUITE_P(
    EachKey, KeyRoutes,
    ::testing::Values(
        KeyCase{"Space", Qt::Key_Space, {}, P, P, W}, KeyCase{"Left", Qt::Key_Left, {}, P, P, W},
        KeyCase{"Right", Qt::Key_Right, {}, P, P, W},
        KeyCase{"ShiftLeft", Qt::Key_Left, Shift, P, P, W},
        KeyCase{"ShiftRight", Qt::Key_Right, Shift, P, P, W},
        KeyCase{"KeypadLeft", Qt::Key_Left, Qt::KeypadModifier, P, P, W},
        KeyCase{"M", Qt::Key_M, {}, P, P, W}, KeyCase{"ShiftM", Qt::Key_M, Shift, W, W, W},
        KeyCase{"CtrlM", Qt::Key_M, Qt::ControlModifier, W, W, W},
        KeyCase{"CtrlLeft", Qt::Key_Left, Qt::ControlModifier, W, W, W},
        KeyCase{"Up", Qt::Key_Up, {}, P, W, W}, KeyCase{"Down", Qt::Key_Down, {}, P, W, W},
        KeyCase{"Home", Qt::Key_Home, {}, P, W, W}, KeyCase{"End", Qt::Key_End, {}, W, W, W},
        KeyCase{"PageUp", Qt::Key_PageUp, {}, W, W, W},
        KeyCase{"PageDown", Qt::Key_PageDown, {}, W, W, W},
        KeyCase{"Return", Qt::Key_Return, {}, W, TKeyRoute::PlayListPlay, W},
        KeyCase{"Enter", Qt::Key_Enter, Qt::KeypadModifier, W, TKeyRoute::PlayListPlay, W},
        KeyCase{"Delete", Qt::Key_Delete, {}, W, TKeyRoute::PlayListDelete, W},
        // The speed and frame keys: the playlist has no use for them.
        KeyCase{"BracketLeft", Qt::Key_BracketLeft, {}, P, P, W},
        KeyCase{"BracketRight", Qt::Key_BracketRight, {}, P, P, W},
        KeyCase{"Backspace", Qt::Key_Backspace, {}, P, P, W},
        KeyCase{"Period", Qt::Key_Period, {}, P, P, W},
        KeyCase{"KeypadPeriod", Qt::Key_Period, Qt::KeypadModifier, P, P, W},
        KeyCase{"CtrlBracketRight", Qt::Key_BracketRight, Qt::ControlModifier, W, W, W},
        // The full-screen keys belong to the window's own handling everywhere.
        KeyCase{"Escape", Qt::Key_Escape, {}, W, W, W}, KeyCase{"F", Qt::Key_F, {}, W, W, W},
        KeyCase{"AltReturn", Qt::Key_Return, Qt::AltModifier, W, W, W}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(KeyFocus, TellsPlayerPlayListTextFieldsAndTheRest) {
  QWidget window;
  auto *player = new QWidget(&window);
  auto *list = new QWidget(&window);
  auto *inList = new QWidget(list);
  auto *edit = new QLineEdit(list);
  auto *button = new QPushButton(&window);
  EXPECT_EQ(app::FocusKind(player, player, list), TKeyFocus::Player);
  EXPECT_EQ(app::FocusKind(inList, player, list), TKeyFocus::PlayList);
  EXPECT_EQ(app::FocusKind(edit, player, list), TKeyFocus::TextField);
  EXPECT_EQ(app::FocusKind(button, player, list), TKeyFocus::Other);
  EXPECT_EQ(app::FocusKind(&window, player, list), TKeyFocus::Other);
}

class PlayerKeysForm : public MainFormTest {
protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_TRUE(media.isValid());
  }
  QString copy(const char *fixture, const QString &name) {
    const QString path = media.filePath(name);
    EXPECT_TRUE(QFile::copy(fx(fixture), path));
    return path;
  }
  void showAndFocus(QWidget *w) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    w->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == w; }));
  }
  bool playing() {
    const auto s = form->flashPlayer->engine().state();
    return s == media::PlayState::Playing;
  }
  QTemporaryDir media;
};

TEST_F(PlayerKeysForm, SpaceAndMuteReachThePlayerFromThePlayListButNotFromATextField) {
  const QString a = copy("keyframes.flv", "a.flv");
  TfrmMain &w = make();
  clock->setLimit(clock->now()); // the clip stays at its start while the keys are tried
  w.DropfilesMessage({a});
  auto *edit = new QLineEdit(&w);
  edit->move(0, 0);
  edit->show();
  showAndFocus(w.PlayListPanel->Lv);
  ASSERT_TRUE(waitFor([&] { return playing(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return !playing(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
  EXPECT_TRUE(w.flashPlayer->muted());
  // In the text field the same keys are typed.
  edit->setFocus();
  ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == edit; }));
  QTest::keyClick(edit, Qt::Key_M);
  QTest::keyClick(edit, Qt::Key_Space);
  EXPECT_EQ(edit->text(), "m ");
  EXPECT_TRUE(w.flashPlayer->muted());
  EXPECT_FALSE(playing());
}

TEST_F(PlayerKeysForm, PlayListKeepsItsKeysEnterPlaysAndDeleteRemoves) {
  const QString a = copy("keyframes.flv", "a.flv"), b = copy("h263_mp3.flv", "b.flv"),
                c = copy("h263_adpcm.flv", "c.flv");
  TfrmMain &w = make();
  clock->setLimit(clock->now());
  w.DropfilesMessage({a, b, c});
  showAndFocus(w.PlayListPanel->Lv);
  w.PlayListPanel->Lv->SetItemIndex(0);
  // Down moves the current row, as in any list; Enter plays it.
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_Down);
  EXPECT_EQ(w.PlayListPanel->Lv->ItemIndex(), 1);
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_Return);
  EXPECT_EQ(w.CurrentMedia(), b);
  EXPECT_EQ(w.PlayIndex(), 1);
  // Delete removes the selected row as the menu's Delete does, and stores it.
  ASSERT_TRUE(w.PlayListPanel->Lv->Selected(1));
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_Delete);
  EXPECT_EQ(w.PlayList(), (QStringList{a, c}));
  EXPECT_TRUE(w.PlayListChanged());
}

TEST_F(PlayerKeysForm, ArrowsSeekFromAnotherWidgetAndShiftSeeksFurther) {
  const QString a = copy("keyframes.flv", "a.flv");
  TfrmMain &w = make();
  clock->setLimit(clock->now());
  ASSERT_TRUE(w.OpenMedia(a, true));
  auto *button = new QPushButton(QStringLiteral("b"), &w);
  button->show();
  showAndFocus(button);
  ASSERT_TRUE(waitFor([&] { return w.flashPlayer->hasMediaInfo(); }));
  QTest::keyClick(button, Qt::Key_Right);
  // Five seconds on from where it stands (0, or the first picture's 25 ms):
  // the engine reads the target until the key frame at or before it is up
  // (one each second here), then that key frame's time.
  const int64_t landed = w.flashPlayer->engine().positionMs();
  EXPECT_GE(landed, 3900);
  EXPECT_LE(landed, 5100);
  EXPECT_EQ(w.flashPlayer->osdText(), "0:05 / 0:10");
  QTest::keyClick(button, Qt::Key_Left);
  EXPECT_NEAR(double(w.flashPlayer->engine().positionMs()), 0, 100);
  QTest::keyClick(button, Qt::Key_Right, Qt::ShiftModifier);
  // Sixty seconds on is past the end of a ten-second clip: the end.
  EXPECT_NEAR(double(w.flashPlayer->positionMs()), double(w.flashPlayer->mediaInfo().durationMs),
              100);
  QTest::keyClick(button, Qt::Key_Home);
  EXPECT_NEAR(double(w.flashPlayer->positionMs()), 0, 100);
}

TEST_F(PlayerKeysForm, SpeedKeysReachThePlayerFromThePlayListAndBackspaceEditsATextField) {
  const QString a = copy("keyframes.flv", "a.flv");
  TfrmMain &w = make();
  clock->setLimit(clock->now());
  w.DropfilesMessage({a});
  auto *edit = new QLineEdit(QStringLiteral("ab"), &w);
  edit->move(0, 0);
  edit->show();
  showAndFocus(w.PlayListPanel->Lv);
  ASSERT_TRUE(waitFor([&] { return w.flashPlayer->hasMediaInfo(); }));
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_BracketRight);
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_BracketRight);
  EXPECT_EQ(w.flashPlayer->speed(), 1.5);
  EXPECT_EQ(w.flashPlayer->osdText(), "Speed 1.5x");
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_BracketLeft);
  EXPECT_EQ(w.flashPlayer->speed(), 1.25);
  edit->setFocus();
  ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == edit; }));
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_BracketRight);
  EXPECT_EQ(edit->text(), "a]");
  EXPECT_EQ(w.flashPlayer->speed(), 1.25);
  w.PlayListPanel->Lv->setFocus();
  ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == w.PlayListPanel->Lv; }));
  QTest::keyClick(w.PlayListPanel->Lv, Qt::Key_Backspace);
  EXPECT_EQ(w.flashPlayer->speed(), 1.0);
}

} // namespace
