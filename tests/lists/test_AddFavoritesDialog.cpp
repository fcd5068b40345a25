// The Add to Favorites dialog: the proposed name, the blank-name message, and
// the ways out that save nothing.

#include "AddFavoritesDialog.h"

#include "ImageButton.h"
#include "PathBytes.h"
#include "ScriptedDialogs.h"
#include "SkinDialog.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Messages = ovtest::ScriptedDialogs;

class AddFavoritesDialog : public ::testing::Test {
protected:
  void SetUp() override { desktop::SetDialogs(&messages); }
  void TearDown() override {
    dialog.reset();
    desktop::SetDialogs(nullptr);
  }
  TfrmAddFavorites &open(const QString &media = QStringLiteral("/films/clip.flv")) {
    dialog = std::make_unique<TfrmAddFavorites>(skin, media);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return *dialog;
  }
  Messages messages;
  ov::TSkinDialog skin;
  std::unique_ptr<TfrmAddFavorites> dialog;
};

TEST_F(AddFavoritesDialog, ProposesTheWholeUrlOrTheFileName) {
  const std::pair<QString, QString> rows[] = {
      {"http://h/live/a b.flv?x=1&y=2", "http://h/live/a b.flv?x=1&y=2"},
      {"/films/sub dir/My Clip.v2.flv", "My Clip.v2.flv"},
      {"HTTP://h/upper.flv", "upper.flv"},
      {"https://h/live/b.flv", "https://h/live/b.flv"},
      {"https://me:s3cret@h/live/b.flv", "https://me@h/live/b.flv"},
      {"clip.flv", "clip.flv"},
      {desktop::PathFromBytes("/films/caf\xE9.flv"), desktop::PathFromBytes("caf\xE9.flv")},
  };
  for (const auto &[media, name] : rows) {
    EXPECT_EQ(TfrmAddFavorites::ProposedName(media), name) << media.toStdString();
    EXPECT_EQ(open(media).RzEdit1->text(), name) << media.toStdString();
  }
}

TEST_F(AddFavoritesDialog, StandsAsDesignedWithTheFocusInTheName) {
  TfrmAddFavorites &d = open();
  EXPECT_TRUE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Add to Favorites"));
  EXPECT_EQ(d.size(), QSize(386, 138));
  EXPECT_EQ(d.RzLabel1->geometry(), QRect(13, 42, 313, 17));
  EXPECT_EQ(d.RzEdit1->geometry(), QRect(10, 65, 360, 21));
  EXPECT_EQ(d.btnOK->geometry().topLeft(), QPoint(208, 93));
  EXPECT_EQ(d.btnCancel->geometry().topLeft(), QPoint(296, 93));
  EXPECT_EQ(d.RzLabel1->text(), QStringLiteral("Input the title name to favorite"));
  EXPECT_EQ(d.RzLabel1->palette().color(QPalette::WindowText), QColor(255, 128, 0));
  EXPECT_EQ(d.palette().color(QPalette::Window), QColor(45, 45, 45));
  EXPECT_NE(d.findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), d.RzEdit1);
  EXPECT_EQ(d.RzEdit1->nextInFocusChain(), d.btnOK);
  EXPECT_EQ(d.btnOK->nextInFocusChain(), d.btnCancel);
  // The proposal is selected: typing replaces it.
  QTest::keyClicks(d.RzEdit1, QStringLiteral("Mine"));
  EXPECT_EQ(d.RzEdit1->text(), QStringLiteral("Mine"));
}

TEST_F(AddFavoritesDialog, ABlankNameIsRefusedWithTheMessageAndTheDialogStays) {
  TfrmAddFavorites &d = open();
  for (const QString &blank : {QString(), QStringLiteral("  \t ")}) {
    d.RzEdit1->setText(blank);
    QTest::keyClick(d.RzEdit1, Qt::Key_Return);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
  }
  ASSERT_EQ(messages.shown.size(), 4u);
  for (const Messages::Shown &m : messages.shown) {
    EXPECT_EQ(m.parent, &d);
    EXPECT_EQ(m.icon, desktop::MessageIcon::Information);
    EXPECT_EQ(m.caption, desktop::ApplicationTitle());
    EXPECT_EQ(m.text, QStringLiteral("Please input the title name first!"));
  }
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(QApplication::focusWidget(), d.RzEdit1);
  // A name with blanks around it is taken without them.
  d.RzEdit1->setText(QStringLiteral("  My clip \t"));
  QTest::keyClick(d.RzEdit1, Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Title(), QStringLiteral("My clip"));
  EXPECT_EQ(messages.shown.size(), 4u);
}

TEST_F(AddFavoritesDialog, CancelEscapeAndTheCloseButtonCancel) {
  const std::function<void(TfrmAddFavorites &)> ways[] = {
      [](TfrmAddFavorites &d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); },
      [](TfrmAddFavorites &d) {
        QTest::mouseClick(d.findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName),
                          Qt::LeftButton);
      },
      [](TfrmAddFavorites &d) { QTest::keyClick(d.RzEdit1, Qt::Key_Escape); },
      [](TfrmAddFavorites &d) { QTest::keyClick(d.btnOK, Qt::Key_Escape); },
      [](TfrmAddFavorites &d) { QTest::keyClick(d.btnCancel, Qt::Key_Escape); },
      [](TfrmAddFavorites &d) { QTest::keyClick(&d, Qt::Key_Escape); },
  };
  for (const auto &way : ways) {
    TfrmAddFavorites &d = open();
    way(d);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
  }
  EXPECT_TRUE(messages.shown.empty());
}

} // namespace
