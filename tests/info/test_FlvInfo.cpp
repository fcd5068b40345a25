// The FLV information window through its real labels, clicks and keys.

#include "FlvInfo.h"
#include "SampleFlvInfo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

class FlvInfoWindow : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    owner = std::make_unique<QWidget>();
    owner->setGeometry(100, 100, 565, 423);
    owner->show();
    item.Info = ovtest::SampleFlvInfo();
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  TfrmFlvInfo *show() { return TfrmFlvInfo::ShowFor(owner.get(), item); }
  QString text(TfrmFlvInfo *w, const char *name) {
    auto *l = w->findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<no label %1>").arg(name);
  }
  // Every widget a user can click on: the window, its panels and its labels.
  QList<QWidget *> clickTargets(TfrmFlvInfo *w) {
    QList<QWidget *> targets{w};
    for (QWidget *c : w->findChildren<QWidget *>())
      if (!qobject_cast<QMenu *>(c))
        targets << c;
    return targets;
  }

  std::unique_ptr<QWidget> owner;
  TFLVItem item;
};

TEST_F(FlvInfoWindow, ShowsTheRecordInItsLabels) {
  TfrmFlvInfo *w = show();
  ASSERT_TRUE(w->isVisible());
  const struct {
    const char *label, *text;
  } rows[] = {
      {"lblFlvVer", "1"},
      {"lblDuration", "83.50 s"},
      {"lblVideoCodecId", "258"},
      {"lblVCodecName", "H.263"},
      {"lblDimensition", "640 x 360 pixels"},
      {"lblFramerate", "29.970 fps"},
      {"lblVDatarate", "409.600 kbps"},
      {"lblAudioCodecId", "258"},
      {"lblACodecName", "MP3"},
      {"lblASamplerate", "44100 hz"},
      {"lblADataRate", "64000 bps"},
      {"lbSampleBits", "16 hz"},
      {"lbChannelsName", "Stereo"},
      {"lblADelay", "0.04 s"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(text(w, r.label).toStdString(), r.text) << r.label;
  // The members are the labels the window shows.
  EXPECT_EQ(w->lblDuration->text(), "83.50 s");
  EXPECT_EQ(w->lbChannelsName->text(), "Stereo");
}

// An MP4 named .flv: the window names its container where the version
// stands, and the version's caption comes back for the next FLV file.
TEST_F(FlvInfoWindow, NamesTheContainerOfAFileThatIsNotFlv) {
  item.Info = TFLVInfoRec{};
  item.Container = "MP4";
  TfrmFlvInfo *w = show();
  EXPECT_EQ(text(w, "lblFlvVer").toStdString(), "MP4");
  EXPECT_TRUE(w->RowsText().startsWith("Container: MP4\n")) << w->RowsText().toStdString();
  w->hide();
  item.Info = ovtest::SampleFlvInfo();
  item.Container.clear();
  w = show();
  EXPECT_EQ(text(w, "lblFlvVer").toStdString(), "1");
  EXPECT_TRUE(w->RowsText().startsWith("Flv version: 1\n")) << w->RowsText().toStdString();
}

TEST_F(FlvInfoWindow, DecimalPointsFollowTheUsersLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TfrmFlvInfo *w = show();
  EXPECT_EQ(w->lblDuration->text(), "83,50 s");
  EXPECT_EQ(w->lblVDatarate->text(), "409,600 kbps");
  EXPECT_EQ(w->lblFramerate->text(), "29,970 fps");
}

TEST_F(FlvInfoWindow, OneInstanceKeepsItsValuesWhileOpenAndRefreshesAtTheNextShow) {
  EXPECT_EQ(TfrmFlvInfo::InstanceOf(owner.get()), nullptr) << "created on first use only";
  TfrmFlvInfo *w = show();
  EXPECT_EQ(TfrmFlvInfo::InstanceOf(owner.get()), w);
  EXPECT_EQ(w->parentWidget(), owner.get());
  EXPECT_TRUE(w->isWindow());
  EXPECT_FALSE(w->isModal());

  // Another file opened while the window is open: the old values stay, also
  // when the command runs again.
  TFLVItem other;
  other.Info = ovtest::SampleFlvInfo();
  other.Info.Duration = 3.0;
  other.Info.VideoCodecId = 7;
  EXPECT_EQ(TfrmFlvInfo::ShowFor(owner.get(), other), w);
  item.Info.Duration = 10.0;
  EXPECT_EQ(w->lblDuration->text(), "83.50 s");
  EXPECT_EQ(w->lblVCodecName->text(), "H.263");

  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_FALSE(w->isVisible());
  EXPECT_EQ(TfrmFlvInfo::ShowFor(owner.get(), other), w);
  EXPECT_EQ(w->lblDuration->text(), "3.00 s");
  EXPECT_EQ(w->lblVideoCodecId->text(), "7");
  EXPECT_EQ(w->lblVCodecName->text(), "H.264");
  EXPECT_EQ(owner->findChildren<TfrmFlvInfo *>().size(), 1);
}

TEST_F(FlvInfoWindow, ALeftClickAnywhereHidesIt) {
  TfrmFlvInfo *w = show();
  const QList<QWidget *> targets = clickTargets(w);
  // The window, five panels and 28 row labels.
  ASSERT_EQ(targets.size(), 1 + 5 + 28);
  for (QWidget *t : targets) {
    const QString name =
        t->objectName().isEmpty() ? qobject_cast<QLabel *>(t)->text() : t->objectName();
    show();
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(t, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_TRUE(w->isVisible()) << "right click on " << name.toStdString();
    w->PopupMenu()->hide();
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(w->isVisible()) << "left click on " << name.toStdString();
  }
}

TEST_F(FlvInfoWindow, EscapeHidesAndNoOtherKeyDoesAnything) {
  TfrmFlvInfo *w = show();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } keys[] = {
      {Qt::Key_Return, {}},
      {Qt::Key_Enter, {}},
      {Qt::Key_Space, {}},
      {Qt::Key_A, {}},
      {Qt::Key_Q, {}},
      {Qt::Key_F1, {}},
      {Qt::Key_C, Qt::ControlModifier},
      {Qt::Key_W, Qt::ControlModifier},
      {Qt::Key_Tab, {}},
      {Qt::Key_Down, {}},
  };
  for (const auto &k : keys) {
    QTest::keyClick(w, k.key, k.mods);
    EXPECT_TRUE(w->isVisible()) << "key " << k.key;
    EXPECT_EQ(w->lblDuration->text(), "83.50 s") << "key " << k.key;
  }
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(TfrmFlvInfo::InstanceOf(owner.get()), w) << "hidden, not destroyed";
}

// The main window behind it has window-wide shortcuts, a plain key among
// them, and its own Escape; a tool window shares them unless it keeps its keys.
TEST_F(FlvInfoWindow, TheOwnersShortcutsDoNotActThroughIt) {
  int fullScreen = 0, ownersEscape = 0, doubled = 0;
  auto *f = new QAction(owner.get());
  f->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::Key_F)});
  f->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(f, &QAction::triggered, [&] { ++fullScreen; });
  owner->addAction(f);
  auto *d = new QAction(owner.get());
  d->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  QObject::connect(d, &QAction::triggered, [&] { ++doubled; });
  owner->addAction(d);
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), owner.get());
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, [&] { ++ownersEscape; });
  // The owner's keys work while it is in front, so the silence below is real.
  QApplication::setActiveWindow(owner.get());
  owner->setFocus();
  QTest::keyClick(owner.get(), Qt::Key_F);
  ASSERT_EQ(fullScreen, 1);

  TfrmFlvInfo *w = show();
  QApplication::setActiveWindow(w);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_F);
  QTest::keyClick(w, Qt::Key_Return, Qt::AltModifier);
  QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(fullScreen, 1);
  EXPECT_EQ(doubled, 0);
  EXPECT_TRUE(w->isVisible());
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible()) << "Escape hides it";
  EXPECT_EQ(ownersEscape, 0) << "and only that";
}

TEST_F(FlvInfoWindow, LooksAsLaidOut) {
  TfrmFlvInfo *w = show();
  EXPECT_EQ(w->size(), QSize(225, 252));
  const Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_NEAR(w->windowOpacity(), 180.0 / 255.0, 0.005);
  EXPECT_EQ(w->windowTitle(), "FLV Info");
  // Centred over the owner.
  EXPECT_LE((w->geometry().center() - owner->frameGeometry().center()).manhattanLength(), 2);

  // The rounded outline: corners cut by 20 x 20 ellipses, edges and middle kept.
  const QRegion mask = w->mask();
  for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(224, 0), QPoint(0, 251),
                         QPoint(224, 251), QPoint(222, 249)})
    EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
  for (const QPoint p : {QPoint(112, 126), QPoint(10, 0), QPoint(0, 10), QPoint(214, 251),
                         QPoint(224, 241), QPoint(4, 4)})
    EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();

  const struct {
    const char *name;
    QRect geometry;
  } panels[] = {
      {"pnlTop", {0, 0, 225, 40}},      {"pnlVideo", {0, 40, 225, 93}},
      {"pnlAudio", {0, 133, 225, 118}}, {"lblVideo", {8, 31, 27, 16}},
      {"lblAudio", {8, 122, 27, 16}},
  };
  for (const auto &p : panels) {
    auto *f = w->findChild<QFrame *>(QString::fromLatin1(p.name));
    ASSERT_NE(f, nullptr) << p.name;
    if (p.name == std::string("lblVideo") || p.name == std::string("lblAudio")) {
      // As small as laid out, unless the font needs more for the word.
      EXPECT_EQ(f->pos(), p.geometry.topLeft()) << p.name;
      EXPECT_EQ(f->height(), 16) << p.name;
      EXPECT_GE(f->width(), 27) << p.name;
      EXPECT_GE(f->width(), f->fontMetrics().horizontalAdvance(p.name + 3) + 4) << p.name;
      EXPECT_LE(f->width(), std::max(27, f->fontMetrics().horizontalAdvance(p.name + 3) + 8));
    } else {
      EXPECT_EQ(f->geometry(), p.geometry) << p.name;
    }
  }
  // The section captions stand above the panels they overlap.
  EXPECT_EQ(w->childAt(12, 39), w->lblVideo);
  EXPECT_EQ(w->childAt(12, 130), w->lblAudio);

  // Every row: the caption at x 29 and the value at x 113, in its panel.
  const struct {
    QFrame *panel;
    const char *value, *caption;
    int y;
  } rows[] = {
      {w->pnlTop, "lblFlvVer", "Flv version:", 3},
      {w->pnlTop, "lblDuration", "Duration:", 18},
      {w->pnlVideo, "lblVideoCodecId", "Codec ID:", 8},
      {w->pnlVideo, "lblVCodecName", "Codec Name:", 24},
      {w->pnlVideo, "lblDimensition", "Dimensions:", 39},
      {w->pnlVideo, "lblFramerate", "Frame Rate:", 55},
      {w->pnlVideo, "lblVDatarate", "Bits Rate:", 71},
      {w->pnlAudio, "lblAudioCodecId", "Codec ID:", 8},
      {w->pnlAudio, "lblACodecName", "Codec Name:", 24},
      {w->pnlAudio, "lblASamplerate", "Sample Rate:", 40},
      {w->pnlAudio, "lblADataRate", "Bits Rate:", 56},
      {w->pnlAudio, "lbSampleBits", "Sample Bits:", 72},
      {w->pnlAudio, "lbChannelsName", "Channels:", 88},
      {w->pnlAudio, "lblADelay", "Audio delay:", 104},
  };
  for (const auto &r : rows) {
    auto *value = r.panel->findChild<QLabel *>(QString::fromLatin1(r.value));
    ASSERT_NE(value, nullptr) << r.value;
    EXPECT_EQ(value->pos(), QPoint(113, r.y)) << r.value;
    EXPECT_TRUE(r.panel->rect().contains(value->geometry().topLeft() + QPoint(0, 11))) << r.value;
    QLabel *caption = nullptr;
    for (QLabel *l : r.panel->findChildren<QLabel *>())
      if (l->pos() == QPoint(29, r.y))
        caption = l;
    ASSERT_NE(caption, nullptr) << r.value;
    EXPECT_EQ(caption->text().toStdString(), r.caption) << r.value;
  }
}

TEST_F(FlvInfoWindow, CopyPutsEveryRowOnTheClipboard) {
  TfrmFlvInfo *w = show();
  QApplication::clipboard()->clear();
  // A right click on a value label offers Copy and leaves the window open.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2),
                         w->lblADataRate->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(w->lblADataRate, &menu);
  ASSERT_TRUE(w->PopupMenu()->isVisible());
  const QList<QAction *> actions = w->PopupMenu()->actions();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->text(), "Copy");
  actions[0]->trigger();
  w->PopupMenu()->hide();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QApplication::clipboard()->text(), "Flv version: 1\n"
                                               "Duration: 83.50 s\n"
                                               "Video\n"
                                               "Codec ID: 258\n"
                                               "Codec Name: H.263\n"
                                               "Dimensions: 640 x 360 pixels\n"
                                               "Frame Rate: 29.970 fps\n"
                                               "Bits Rate: 409.600 kbps\n"
                                               "Audio\n"
                                               "Codec ID: 258\n"
                                               "Codec Name: MP3\n"
                                               "Sample Rate: 44100 hz\n"
                                               "Bits Rate: 64000 bps\n"
                                               "Sample Bits: 16 hz\n"
                                               "Channels: Stereo\n"
                                               "Audio delay: 0.04 s\n");
  // What is copied is what the window shows, not the record as it is now.
  item.Info.Duration = 1.0;
  actions[0]->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().contains("Duration: 83.50 s\n"));
}

} // namespace
