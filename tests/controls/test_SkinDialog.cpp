#include "ImageButton.h"
#include "SkinDialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ov;

namespace {

constexpr QRgb kTopLeft = qRgb(200, 0, 0);
constexpr QRgb kTopRight = qRgb(0, 200, 0);
constexpr QRgb kBottomLeft = qRgb(0, 0, 200);
constexpr QRgb kBottomRight = qRgb(200, 200, 0);
constexpr QRgb kTop = qRgb(0, 200, 200);
constexpr QRgb kLeft = qRgb(200, 0, 200);
constexpr QRgb kRight = qRgb(100, 50, 0);
constexpr QRgb kBottom = qRgb(0, 50, 100);
constexpr QRgb kCentre = qRgb(1, 2, 3);
constexpr QRgb kDialogColour = qRgb(240, 230, 220);

// A 30 x 74 frame picture, one colour per piece of the dialog insets, so a
// painted pixel tells which piece it came from.
QImage FramePicture() {
  const int W = 30, H = 74, L = 5, R = 5, T = 38, B = 6;
  QImage img(W, H, QImage::Format_ARGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool left = x < L, right = x >= W - R, top = y < T, bottom = y >= H - B;
      QRgb c = kCentre;
      if (top)
        c = left ? kTopLeft : right ? kTopRight : kTop;
      else if (bottom)
        c = left ? kBottomLeft : right ? kBottomRight : kBottom;
      else if (left)
        c = kLeft;
      else if (right)
        c = kRight;
      img.setPixel(x, y, c);
    }
  return img;
}

// A 234 x 27 logo with marked corners.
QImage LogoPicture() {
  QImage img(234, 27, QImage::Format_RGB32);
  img.fill(qRgb(10, 120, 10));
  img.setPixel(0, 0, qRgb(255, 255, 255));
  img.setPixel(233, 26, qRgb(0, 0, 0));
  return img;
}

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

struct SkinDialogTest : ::testing::Test {
  SkinDialogTest() {
    Skin.SStor()->setBackImage(FramePicture());
    Skin.setCloseImages(Solid(19, 19, qRgb(9, 9, 9)), Solid(19, 19, qRgb(8, 8, 8)),
                        Solid(19, 19, qRgb(7, 7, 7)));
    Skin.setLogo(LogoPicture());
    Skin.StartSystemMove = [this](QWidget *d) {
      MoveRequests.push_back(d);
      return SystemMoves;
    };
    Dialog.resize(400, 150);
    QPalette pal = Dialog.palette();
    pal.setColor(QPalette::Window, QColor(kDialogColour));
    Dialog.setPalette(pal);
    Button = new QPushButton(QStringLiteral("OK"), &Dialog);
    Button->setGeometry(250, 60, 80, 24);
    Edit = new QLineEdit(&Dialog);
    Edit->setGeometry(10, 20, 200, 22);
    Label = new QLabel(QStringLiteral("URL:"), &Dialog);
    Label->setGeometry(10, 60, 60, 20);
  }

  TSinImgBtn *CloseButton() const {
    return Dialog.findChild<TSinImgBtn *>(QString::fromLatin1(TSkinDialog::kCloseButtonName));
  }

  void Press(QWidget *w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, {}, at); }

  TSkinDialog Skin;
  QDialog Dialog;
  QPushButton *Button = nullptr;
  QLineEdit *Edit = nullptr;
  QLabel *Label = nullptr;
  std::vector<QWidget *> MoveRequests;
  bool SystemMoves = true;
};

} // namespace

TEST(SkinDialogStore, HasTheDialogInsets) {
  TSkinDialog skin;
  EXPECT_EQ(skin.SStor()->IL(), 5);
  EXPECT_EQ(skin.SStor()->IR(), 5);
  EXPECT_EQ(skin.SStor()->IT(), 38);
  EXPECT_EQ(skin.SStor()->IB(), 6);
}

TEST(SkinDialogStore, DefaultHelperHasTheInsetsWhateverPicturesExist) {
  // The resource pictures may or may not be linked in; the helper is whole
  // either way.
  std::unique_ptr<TSkinDialog> skin(NewDefaultSkinDialog());
  ASSERT_TRUE(skin);
  const int insets[] = {5, 5, 38, 6};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(skin->SStor()->Inset(i), insets[i]) << "inset " << i;
  QDialog d;
  d.resize(300, 120);
  skin->Apply(&d);
  EXPECT_EQ(d.grab().size(), QSize(300, 120));
}

TEST(SkinDialogStore, CloseButtonFollowsTheWidth) {
  struct Case {
    int Width;
    QRect Expected;
  } cases[] = {{400, {376, 10, 19, 19}}, {565, {541, 10, 19, 19}}, {300, {276, 10, 19, 19}}};
  for (const Case &c : cases)
    EXPECT_EQ(TSkinDialog::CloseButtonRect(c.Width), c.Expected) << "width " << c.Width;
}

TEST_F(SkinDialogTest, ApplyMakesItBorderlessMovesControlsAndAddsTheCloseButton) {
  Skin.Apply(&Dialog);
  EXPECT_TRUE(Dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(Edit->pos(), QPoint(15, 58));
  EXPECT_EQ(Button->pos(), QPoint(255, 98));
  EXPECT_EQ(Label->pos(), QPoint(15, 98));
  TSinImgBtn *close = CloseButton();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->geometry(), QRect(376, 10, 19, 19));
  EXPECT_EQ(close->ImageNormal().pixel(0, 0), qRgb(9, 9, 9));
  EXPECT_EQ(close->ImageDown().pixel(0, 0), qRgb(8, 8, 8));
  EXPECT_EQ(close->ImageHot().pixel(0, 0), qRgb(7, 7, 7));
  EXPECT_TRUE(close->ImageDisabled().isNull());
  // Never sized.
  EXPECT_EQ(Dialog.minimumSize(), QSize(400, 150));
  EXPECT_EQ(Dialog.maximumSize(), QSize(400, 150));
}

TEST_F(SkinDialogTest, ApplyingTwiceChangesNothingMore) {
  Skin.Apply(&Dialog);
  Skin.Apply(&Dialog);
  EXPECT_EQ(Edit->pos(), QPoint(15, 58));
  EXPECT_EQ(Dialog.findChildren<TSinImgBtn *>().size(), 1);
}

TEST_F(SkinDialogTest, CloseButtonEndsTheModalDialogWithCancel) {
  Skin.Apply(&Dialog);
  TSinImgBtn *close = CloseButton();
  ASSERT_NE(close, nullptr);
  bool clicked = false;
  QTimer::singleShot(0, &Dialog, [&] {
    clicked = Dialog.isVisible();
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(9, 9));
  });
  Dialog.setResult(QDialog::Accepted);
  const int result = Dialog.exec();
  EXPECT_TRUE(clicked) << "the click must come while the dialog is open";
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(Dialog.isVisible());
}

TEST_F(SkinDialogTest, PaintsTheFrameOfTheStoreAndTheLogoUnstretched) {
  // Controls would cover pixels the checks read.
  delete Button;
  delete Edit;
  delete Label;
  Skin.Apply(&Dialog);
  const QImage img = Dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(img.size(), QSize(400, 150));
  struct Px {
    int X, Y;
    QRgb Expected;
    const char *What;
  } px[] = {
      {0, 0, kTopLeft, "top-left corner"},
      {399, 0, kTopRight, "top-right corner"},
      {0, 149, kBottomLeft, "bottom-left corner"},
      {399, 149, kBottomRight, "bottom-right corner"},
      {300, 2, kTop, "top edge beyond the logo"},
      {300, 37, kTop, "top edge's last row"},
      {0, 80, kLeft, "left edge"},
      {397, 80, kRight, "right edge"},
      {200, 146, kBottom, "bottom edge"},
      {200, 80, kDialogColour, "centre keeps the dialog's colour"},
      {5, 6, qRgb(255, 255, 255), "logo's first pixel at (5, 6)"},
      {238, 32, qRgb(0, 0, 0), "logo's last pixel at its own size"},
      {100, 20, qRgb(10, 120, 10), "inside the logo"},
      {239, 20, kTop, "right of the logo: not stretched"},
      {100, 33, kTop, "below the logo: not stretched"},
      {4, 6, kTopLeft, "left of the logo"},
      {380, 15, qRgb(9, 9, 9), "close button"},
  };
  for (const Px &p : px)
    EXPECT_EQ(QColor(img.pixel(p.X, p.Y)), QColor(p.Expected))
        << p.What << " at (" << p.X << ", " << p.Y << ")";
}

TEST_F(SkinDialogTest, TheFirstMotionAfterAPressOnTheFreeSurfaceAsksForASystemMove) {
  Skin.Apply(&Dialog);
  Dialog.show();
  // The press alone asks for nothing: a window manager asked then would
  // take the pointer's travel from the wrong origin.
  Press(&Dialog, QPoint(200, 130));
  EXPECT_TRUE(MoveRequests.empty());
  QTest::mouseMove(&Dialog, QPoint(201, 130));
  EXPECT_TRUE(MoveRequests.empty()) << "one pixel is not a drag";
  QTest::mouseMove(&Dialog, QPoint(203, 131));
  ASSERT_EQ(MoveRequests.size(), 1u);
  EXPECT_EQ(MoveRequests[0], &Dialog);
  QTest::mouseMove(&Dialog, QPoint(230, 140));
  EXPECT_EQ(MoveRequests.size(), 1u) << "asked once per drag";
  QTest::mouseRelease(&Dialog, Qt::LeftButton, {}, QPoint(230, 140));
  // On the caption band too: the whole free surface is the caption.
  Press(&Dialog, QPoint(300, 20));
  QTest::mouseMove(&Dialog, QPoint(310, 25));
  EXPECT_EQ(MoveRequests.size(), 2u);
  QTest::mouseRelease(&Dialog, Qt::LeftButton, {}, QPoint(310, 25));
  // A click without motion never moves.
  Press(&Dialog, QPoint(200, 130));
  QTest::mouseRelease(&Dialog, Qt::LeftButton, {}, QPoint(200, 130));
  QTest::mouseMove(&Dialog, QPoint(260, 140));
  EXPECT_EQ(MoveRequests.size(), 2u);
}

TEST_F(SkinDialogTest, PressOnAControlOrWithAnotherButtonDoesNotMove) {
  Skin.Apply(&Dialog);
  Dialog.show();
  Press(Button, QPoint(5, 5));
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(5, 5));
  Press(Edit, QPoint(5, 5));
  QTest::mouseRelease(Edit, Qt::LeftButton, {}, QPoint(5, 5));
  // A label takes no presses; the dialog gets it, but it is on the label.
  Press(Label, QPoint(5, 5));
  QTest::mouseRelease(Label, Qt::LeftButton, {}, QPoint(5, 5));
  Press(CloseButton(), QPoint(5, 5));
  QTest::mousePress(&Dialog, Qt::RightButton, {}, QPoint(200, 130));
  EXPECT_TRUE(MoveRequests.empty());
  QTest::mouseMove(&Dialog, QPoint(220, 140));
  EXPECT_TRUE(MoveRequests.empty());
  // The same free-surface drag does ask, so the silence above is real.
  QTest::mouseRelease(&Dialog, Qt::RightButton, {}, QPoint(200, 130));
  Press(&Dialog, QPoint(200, 130));
  QTest::mouseMove(&Dialog, QPoint(220, 140));
  EXPECT_EQ(MoveRequests.size(), 1u);
}

TEST_F(SkinDialogTest, FollowsTheDragItselfWhereTheWindowSystemWillNot) {
  SystemMoves = false;
  Skin.Apply(&Dialog);
  Dialog.move(100, 100);
  Dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
  const QPoint start = Dialog.pos();
  const QPoint local(200, 130);
  auto send = [&](QEvent::Type t, QPoint globalDelta, Qt::MouseButton b, Qt::MouseButtons bs) {
    const QPoint g = start + local + globalDelta;
    QMouseEvent e(t, QPointF(local + globalDelta), QPointF(g), b, bs, Qt::NoModifier);
    QApplication::sendEvent(&Dialog, &e);
  };
  send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, {50, 30}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Dialog.pos(), start + QPoint(50, 30));
  send(QEvent::MouseButtonRelease, {50, 30}, Qt::LeftButton, Qt::NoButton);
  send(QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Dialog.pos(), start + QPoint(50, 30)) << "no move after the release";
}

TEST(SkinDialogPlace, CentresOverTheOwnerAndStaysOnItsScreen) {
  const QRect screen(0, 0, 1280, 800);
  struct Row {
    const char *Name;
    QRect Owner;
    QSize Dialog;
    QPoint Expected;
  } rows[] = {
      {"middle", QRect(300, 200, 565, 423), QSize(390, 130), QPoint(388, 347)},
      {"past the right and bottom", QRect(1000, 700, 565, 423), QSize(390, 130), QPoint(890, 670)},
      {"past the left and top", QRect(-500, -300, 565, 423), QSize(390, 130), QPoint(0, 0)},
      {"larger than the owner near the corner", QRect(40, 40, 200, 100), QSize(400, 300),
       QPoint(0, 0)},
  };
  for (const Row &r : rows)
    EXPECT_EQ(TSkinDialog::CentredOver(r.Owner, r.Dialog, screen), r.Expected) << r.Name;
  EXPECT_EQ(TSkinDialog::CentredOver(QRect(1000, 700, 565, 423), QSize(390, 130), QRect()),
            QPoint(1088, 847))
      << "no screen, no clamping";
}

TEST_F(SkinDialogTest, OpensCentredOverItsOwnersWindow) {
  QWidget owner;
  owner.setWindowFlags(Qt::FramelessWindowHint);
  owner.setGeometry(310, 220, 565, 423);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QDialog dialog(&owner);
  dialog.resize(390, 130);
  Skin.Apply(&dialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center());
}

TEST_F(SkinDialogTest, DialogOutlivesTheHelper) {
  auto skin = std::make_unique<TSkinDialog>();
  skin->SStor()->setBackImage(FramePicture());
  skin->setLogo(LogoPicture());
  skin->Apply(&Dialog);
  skin.reset();
  delete Button;
  delete Edit;
  delete Label;
  const QImage img = Dialog.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(kTopLeft));
  EXPECT_EQ(QColor(img.pixel(5, 6)), QColor(qRgb(255, 255, 255)));
}
