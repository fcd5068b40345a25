// The Open URL dialog as the user meets it: its layout inside the skin's
// frame, OK following the trimmed text, Enter, Escape, Cancel, the close
// button and pasting an address.

#include "OpenDialogs.h"

#include "ImageButton.h"
#include "ScriptedDialogs.h"
#include "SkinDialog.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class OpenUrlDialog : public ::testing::Test {
protected:
  TfrmInputUrl &open() {
    dialog = std::make_unique<TfrmInputUrl>(skin);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return *dialog;
  }
  ov::TSkinDialog skin;
  std::unique_ptr<TfrmInputUrl> dialog;
};

TEST_F(OpenUrlDialog, StandsAsDesignedInsideTheFrame) {
  TfrmInputUrl &d = open();
  EXPECT_TRUE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(d.size(), QSize(390, 155));
  // Every control 5 right and 38 down of its designed place.
  EXPECT_EQ(d.RzLabel1->geometry(), QRect(13, 42, 259, 17));
  EXPECT_EQ(d.cboURL->geometry(), QRect(13, 65, 361, 21));
  EXPECT_EQ(d.btnOK->geometry().topLeft(), QPoint(215, 93));
  EXPECT_EQ(d.btnCancel->geometry().topLeft(), QPoint(299, 93));
  EXPECT_EQ(d.btnOK->width(), 74);
  EXPECT_EQ(d.btnCancel->width(), 74);
  EXPECT_EQ(d.RzLabel1->text(), QStringLiteral("Input FLV's stream actual URL"));
  EXPECT_EQ(d.btnOK->text(), QStringLiteral("&OK"));
  EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(d.cboURL->text().isEmpty());
  EXPECT_TRUE(d.windowTitle().isEmpty());
  EXPECT_EQ(d.palette().color(QPalette::Window), QColor(45, 45, 45));
  EXPECT_EQ(d.RzLabel1->palette().color(QPalette::WindowText), QColor(255, 128, 0));
  EXPECT_TRUE(d.RzLabel1->font().bold());
  EXPECT_EQ(d.RzLabel1->font().pixelSize(), 13);
  const auto *close = d.findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->geometry(), ov::TSkinDialog::CloseButtonRect(390));
  // OK starts disabled and the focus starts in the box; the tab order goes
  // OK, Cancel, the box.
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), d.cboURL);
  EXPECT_EQ(d.btnOK->nextInFocusChain(), d.btnCancel);
  EXPECT_EQ(d.btnCancel->nextInFocusChain(), d.cboURL);
}

TEST_F(OpenUrlDialog, AnAddressTypedAtOnceGoesInTheBoxAndEnterOpensIt) {
  TfrmInputUrl &d = open();
  QWidget *focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClicks(focus, QStringLiteral("http://h/a.flv"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.URL(), QStringLiteral("http://h/a.flv"));
}

TEST_F(OpenUrlDialog, OkFollowsTheTrimmedTextAndEnterOnlyWhileEnabled) {
  struct Row {
    const char *name;
    QString typed;
    bool enabled;
  };
  const Row rows[] = {
      {"blanks", QStringLiteral("    "), false},
      {"tabs", QStringLiteral("\t \t"), false},
      {"one letter", QStringLiteral("x"), true},
      {"an address in blanks", QStringLiteral("  http://h/a.flv  "), true},
  };
  for (const Row &r : rows) {
    TfrmInputUrl &d = open();
    d.cboURL->setFocus();
    QTest::keyClicks(d.cboURL, r.typed);
    EXPECT_EQ(d.btnOK->isEnabled(), r.enabled) << r.name;
    QTest::keyClick(d.cboURL, Qt::Key_Return);
    EXPECT_EQ(d.result(), r.enabled ? QDialog::Accepted : 0) << r.name;
    EXPECT_EQ(d.isVisible(), !r.enabled) << r.name;
    if (r.enabled) {
      EXPECT_EQ(d.URL(), r.typed.trimmed()) << r.name;
    }
  }
  // Emptied again, OK goes back to disabled.
  TfrmInputUrl &d = open();
  QTest::keyClicks(d.cboURL, QStringLiteral("ab"));
  ASSERT_TRUE(d.btnOK->isEnabled());
  d.cboURL->clear();
  EXPECT_FALSE(d.btnOK->isEnabled());
  // A control character typed around the address is trimmed like a blank.
  d.cboURL->setText(QStringLiteral("\x01http://h/b.flv\x7f\u00a0"));
  EXPECT_EQ(d.URL(), QStringLiteral("http://h/b.flv"));
}

TEST_F(OpenUrlDialog, EscapeAnywhereCancelsAndSoDoCancelAndTheCloseButton) {
  using Target = QWidget *(*)(TfrmInputUrl &);
  const std::pair<const char *, Target> escapes[] = {
      {"dialog", [](TfrmInputUrl &d) -> QWidget * { return &d; }},
      {"box", [](TfrmInputUrl &d) -> QWidget * { return d.cboURL; }},
      {"OK", [](TfrmInputUrl &d) -> QWidget * { return d.btnOK; }},
      {"Cancel", [](TfrmInputUrl &d) -> QWidget * { return d.btnCancel; }},
  };
  for (const auto &[name, target] : escapes) {
    TfrmInputUrl &d = open();
    // With an address typed, so OK could confirm it.
    QTest::keyClicks(d.cboURL, QStringLiteral("http://h/a.flv"));
    QTest::keyClick(target(d), Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected) << name;
    EXPECT_FALSE(d.isVisible()) << name;
  }
  TfrmInputUrl &c = open();
  QTest::keyClicks(c.cboURL, QStringLiteral("http://h/a.flv"));
  QTest::mouseClick(c.btnCancel, Qt::LeftButton);
  EXPECT_EQ(c.result(), QDialog::Rejected);
  EXPECT_FALSE(c.isVisible());
  TfrmInputUrl &x = open();
  QTest::keyClicks(x.cboURL, QStringLiteral("http://h/a.flv"));
  QTest::mouseClick(x.findChild<ov::TSinImgBtn *>(ov::TSkinDialog::kCloseButtonName),
                    Qt::LeftButton);
  EXPECT_EQ(x.result(), QDialog::Rejected);
  EXPECT_FALSE(x.isVisible());
}

TEST_F(OpenUrlDialog, APastedAddressIsTakenTrimmed) {
  QApplication::clipboard()->setText(QStringLiteral("  http://h/pasted stream.flv "));
  TfrmInputUrl &d = open();
  d.cboURL->setFocus();
  QTest::keyClick(d.cboURL, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(d.btnOK->isEnabled());
  QTest::mouseClick(d.btnOK, Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.URL(), QStringLiteral("http://h/pasted stream.flv"));
}

TEST(OpenFileDialog, AsksForOneFlvFileWithTheFlvSuffix) {
  ovtest::ScriptedDialogs dialogs;
  dialogs.openNames = {{QStringLiteral("/v/a.flv")}};
  EXPECT_EQ(playback::ChooseMediaFile(nullptr, dialogs), QStringLiteral("/v/a.flv"));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0],
            (ovtest::ScriptedDialogs::Asked{
                ovtest::ScriptedDialogs::Kind::OpenFile, QStringLiteral("Open FLV File"),
                QStringLiteral("FLV File(*.flv);;All File(*.*)"), QStringLiteral("flv")}));
}

} // namespace
