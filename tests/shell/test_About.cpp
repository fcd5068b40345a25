#include "About.h"

#include "ScriptedDialogs.h"
#include "UserDialogs.h"
#include "Version.h"
#include "WebPages.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

QStringList g_opened;
bool g_openAnswer = true;
bool FakeOpen(const QString &url) {
  g_opened << url;
  return g_openAnswer;
}

class About : public ::testing::Test {
protected:
  void SetUp() override {
    g_opened.clear();
    g_openAnswer = true;
    desktop::SetUrlOpener(&FakeOpen);
    desktop::SetDialogs(&m_rec);
  }
  void TearDown() override {
    desktop::SetUrlOpener(nullptr);
    desktop::SetDialogs(nullptr);
  }
  ovtest::ScriptedDialogs m_rec;
};

TEST_F(About, ShowsTheBuildsVersionAndTheHomeAddress) {
  TfrmAbout about;
  EXPECT_EQ(desktop::VersionText(), QStringLiteral(OV_EXPECTED_VERSION));
  EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version:" OV_EXPECTED_VERSION));
  EXPECT_EQ(about.lblHome->text(), QStringLiteral("http://") + desktop::WebHost());
  EXPECT_FALSE(about.Label1->text().isEmpty());
  EXPECT_EQ(about.parent(), nullptr);
  EXPECT_EQ(about.size(), QSize(347, 220));
  EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(about.lblVersion->geometry(), QRect(226, 204, 115, 13));
  EXPECT_TRUE(about.lblVersion->alignment() & Qt::AlignRight);
}

TEST_F(About, TheBorderIsOnePixelAndTheFaceShowsInside) {
  TfrmAbout about;
  about.show();
  const QImage img = about.grab().toImage().scaled(347, 220);
  const QColor border = TfrmAbout::BorderColor();
  const QPoint edges[] = {{0, 0},     {173, 0}, {346, 0},   {0, 110},
                          {346, 110}, {0, 219}, {173, 219}, {346, 219}};
  for (const QPoint &p : edges)
    EXPECT_EQ(img.pixelColor(p), border) << p.x() << "," << p.y();
  // Inside the border: the picture, or the face colour where there is none.
  const QImage picture(TfrmAbout::BackgroundPath());
  const QPoint inside[] = {{1, 1}, {100, 50}, {345, 218}};
  for (const QPoint &p : inside) {
    const QColor expected = picture.isNull()
                                ? TfrmAbout::FaceColor()
                                : picture.scaled(345, 218).pixelColor(p - QPoint(1, 1));
    EXPECT_EQ(img.pixelColor(p), expected) << p.x() << "," << p.y();
  }
  EXPECT_EQ(about.palette().color(QPalette::Window), TfrmAbout::FaceColor());
}

TEST_F(About, IsCentredOverTheMainWindow) {
  QWidget main;
  main.setGeometry(200, 150, 800, 600);
  main.show();
  TfrmAbout about(&main);
  about.show();
  EXPECT_EQ(about.parent(), nullptr);
  EXPECT_LE((about.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 1);
}

TEST_F(About, AClickClosesItExceptOnTheBorder) {
  struct Row {
    const char *name;
    QWidget *TfrmAbout::*widget; // null: the window itself
    QPoint at;                   // in the window
    bool closes;
  };
  const Row rows[] = {
      {"picture", &TfrmAbout::imgBack, {100, 60}, true},
      {"version", nullptr, {330, 210}, true},
      {"copyright", nullptr, {20, 188}, true},
      {"top border", &TfrmAbout::shpTop, {173, 0}, false},
      {"left border", &TfrmAbout::shpLeft, {0, 100}, false},
      {"bottom right corner", nullptr, {346, 219}, false},
  };
  for (const Row &r : rows) {
    TfrmAbout about;
    about.show();
    QWidget *target = about.childAt(r.at);
    ASSERT_NE(target, nullptr) << r.name;
    if (r.widget) {
      EXPECT_EQ(target, about.*r.widget) << r.name;
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&about, r.at));
    EXPECT_EQ(about.isVisible(), !r.closes) << r.name;
    EXPECT_TRUE(g_opened.isEmpty()) << r.name;
  }
}

TEST_F(About, TheLinkOpensTheAddressAndCloses) {
  TfrmAbout about;
  about.show();
  QTest::mouseClick(about.lblHome, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(g_opened, QStringList{about.lblHome->text()});
  EXPECT_FALSE(about.isVisible());
  EXPECT_TRUE(m_rec.shown.empty());
}

TEST_F(About, ALinkThatCannotOpenIsReportedAndStillCloses) {
  g_openAnswer = false; // nothing on the desktop opens it: code 31
  TfrmAbout about;
  about.show();
  QTest::mouseClick(about.lblHome, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(m_rec.shown.size(), 1u);
  EXPECT_EQ(m_rec.shown[0].text, QStringLiteral("未找到对应文件!"));
  EXPECT_EQ(m_rec.shown[0].caption, desktop::ApplicationTitle());
  EXPECT_FALSE(about.isVisible());
}

TEST_F(About, OnlyEscCloses) {
  const Qt::Key others[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A, Qt::Key_F4};
  TfrmAbout about;
  about.show();
  for (const Qt::Key k : others) {
    QTest::keyClick(&about, k);
    EXPECT_TRUE(about.isVisible()) << k;
  }
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
}

TEST_F(About, TheCommandShowsItModalWithoutOwnerAndFreesIt) {
  QWidget main;
  main.show();
  QPointer<QWidget> seen;
  bool modal = false;
  QObject *owner = &main;
  QTimer::singleShot(0, [&] {
    seen = QApplication::activeModalWidget();
    if (!seen)
      return;
    modal = seen->isModal();
    owner = seen->parent();
    QTest::keyClick(seen, Qt::Key_Escape);
  });
  shell::actAboutExecute(&main);
  ASSERT_FALSE(seen.isNull() && !modal) << "no modal window was shown";
  EXPECT_TRUE(modal);
  EXPECT_EQ(owner, nullptr);
  EXPECT_TRUE(seen.isNull()) << "freed when it closed";
}

} // namespace
