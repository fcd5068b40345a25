#include "ImageButton.h"
#include "ImagePanel.h"
#include "SkinStore.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ov;

namespace {

// A picture whose pixel (x, y) encodes its own coordinates, so a painted pixel
// tells where in the picture it came from.
QImage CoordImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x, y, 77));
  return img;
}

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

struct PieceCase {
  int Index;
  TRect OnWindow;
  TRect InPicture;
};

} // namespace

TEST(SinPaintStor, PiecesOfMainWindowSkin) {
  TSinPaintStor stor;
  stor.setBackImage(Solid(30, 115, qRgb(1, 2, 3)));
  stor.setIL(5);
  stor.setIR(5);
  stor.setIT(38);
  stor.setIB(47);
  const PieceCase cases[] = {
      {0, {0, 0, 5, 38}, {0, 0, 5, 38}},          {1, {560, 0, 565, 38}, {25, 0, 30, 38}},
      {2, {0, 376, 5, 423}, {0, 68, 5, 115}},     {3, {560, 376, 565, 423}, {25, 68, 30, 115}},
      {4, {5, 0, 560, 38}, {5, 0, 25, 38}},       {5, {0, 38, 5, 376}, {0, 38, 5, 68}},
      {6, {560, 38, 565, 376}, {25, 38, 30, 68}}, {7, {5, 376, 560, 423}, {5, 68, 25, 115}},
      {8, {5, 38, 560, 376}, {5, 38, 25, 68}},
  };
  for (const PieceCase &c : cases) {
    TRect w, p;
    stor.FormPieceRect(QSize(565, 423), c.Index, w);
    stor.ImagePieceRect(c.Index, p);
    EXPECT_EQ(w, c.OnWindow) << "piece " << c.Index << " on the window";
    EXPECT_EQ(p, c.InPicture) << "piece " << c.Index << " in the picture";
  }
  for (int bad : {-1, 9, 100}) {
    TRect r{7, 7, 7, 7};
    stor.ImagePieceRect(bad, r);
    stor.FormPieceRect(QSize(565, 423), bad, r);
    EXPECT_EQ(r, TRect(7, 7, 7, 7)) << "piece " << bad << " must leave the rectangle alone";
  }
}

TEST(SinPaintStor, InsetsByIndex) {
  TSinPaintStor stor;
  for (int i = 0; i < 4; ++i)
    stor.setInset(i, 10 + i);
  EXPECT_EQ(stor.IL(), 10);
  EXPECT_EQ(stor.IR(), 11);
  EXPECT_EQ(stor.IT(), 12);
  EXPECT_EQ(stor.IB(), 13);
  stor.setInset(4, 99);
  stor.setInset(-1, 99);
  EXPECT_EQ(stor.Inset(4), 0);
  EXPECT_EQ(stor.Inset(-1), 0);
  EXPECT_EQ(stor.IB(), 13);
}

TEST(SinPaintStor, FrameStretchesBorderPiecesAndKeepsCentreColour) {
  TSinPaintStor stor;
  stor.setBackImage(CoordImage(30, 115));
  stor.setIL(5);
  stor.setIR(5);
  stor.setIT(38);
  stor.setIB(47);
  const QImage f = stor.RenderFrame(QSize(565, 423), QColor(9, 9, 9));
  ASSERT_EQ(f.size(), QSize(565, 423));
  // Corners are copied 1:1.
  EXPECT_EQ(f.pixel(2, 3), qRgb(2, 3, 77));
  EXPECT_EQ(f.pixel(562, 3), qRgb(27, 3, 77));
  EXPECT_EQ(f.pixel(562, 420), qRgb(27, 112, 77));
  // The top edge's 20 middle columns are stretched over 555 pixels.
  EXPECT_EQ(f.pixel(5, 10), qRgb(5, 10, 77));
  EXPECT_EQ(f.pixel(559, 10), qRgb(24, 10, 77));
  EXPECT_EQ(qRed(f.pixel(282, 10)), 5 + 277 * 20 / 555);
  // The bottom edge comes from picture rows 68 to 114.
  EXPECT_EQ(qGreen(f.pixel(300, 376)), 68);
  EXPECT_EQ(qGreen(f.pixel(300, 422)), 114);
  // Left edge: picture rows 38..67 over window rows 38..375.
  EXPECT_EQ(f.pixel(1, 38), qRgb(1, 38, 77));
  // The centre is never painted.
  EXPECT_EQ(f.pixel(300, 200), qRgb(9, 9, 9));
  EXPECT_EQ(f.pixel(5, 38), qRgb(9, 9, 9));
}

TEST(SinPaintStor, ApplyToFormMakesRoomOnceAndOnlyForBorderedWindows) {
  TSinPaintStor stor;
  stor.setIL(5);
  stor.setIT(38);
  QDialog dlg;
  auto *a = new QPushButton(&dlg);
  a->move(10, 20);
  auto *b = new QWidget(&dlg);
  b->move(0, 0);
  auto *nested = new QWidget(b);
  nested->move(3, 4);
  stor.ApplyToForm(&dlg);
  EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(a->pos(), QPoint(15, 58));
  EXPECT_EQ(b->pos(), QPoint(5, 38));
  EXPECT_EQ(nested->pos(), QPoint(3, 4)) << "a nested control moves with its parent";
  stor.ApplyToForm(&dlg);
  EXPECT_EQ(a->pos(), QPoint(15, 58)) << "a borderless window is left alone";

  QWidget already;
  already.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  auto *c = new QWidget(&already);
  c->move(1, 1);
  stor.ApplyToForm(&already);
  stor.ApplyToForm(&already);
  EXPECT_EQ(c->pos(), QPoint(1, 1));
}

TEST(SinPaintStor, ApplyToFormGivesLaidOutDialogsMargins) {
  TSinPaintStor stor;
  stor.setIL(5);
  stor.setIT(38);
  QDialog dlg;
  auto *lay = new QVBoxLayout(&dlg);
  lay->setContentsMargins(1, 2, 3, 4);
  lay->addWidget(new QPushButton(&dlg));
  stor.ApplyToForm(&dlg);
  EXPECT_EQ(lay->contentsMargins(), QMargins(6, 40, 3, 4));
}

// ---- image button ----

namespace {

struct BtnFixture {
  QWidget host;
  TSinImgBtn *btn;
  BtnFixture() {
    host.resize(100, 60);
    btn = new TSinImgBtn(&host);
    btn->setGeometry(10, 10, 19, 19);
    const QRgb colours[4] = {qRgb(10, 0, 0), qRgb(0, 20, 0), qRgb(0, 0, 30), qRgb(40, 40, 40)};
    for (int i = 0; i < 4; ++i)
      btn->setImage(i, Solid(2, 2, colours[i]));
    host.show();
  }
  void Enter() {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(btn, &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(btn, &e);
  }
};

enum class Ev { Enter, Leave, Press, Release, Disable, Enable };

struct StateCase {
  const char *Name;
  std::vector<Ev> Events;
  int Expected;
};

} // namespace

TEST(SinImgBtn, StateTable) {
  const StateCase cases[] = {
      {"start", {}, 0},
      {"enter", {Ev::Enter}, 1},
      {"enter leave", {Ev::Enter, Ev::Leave}, 0},
      {"press", {Ev::Enter, Ev::Press}, 2},
      {"press release: normal, not hot", {Ev::Enter, Ev::Press, Ev::Release}, 0},
      {"release then leave and enter again",
       {Ev::Enter, Ev::Press, Ev::Release, Ev::Leave, Ev::Enter},
       1},
      {"disable", {Ev::Enter, Ev::Disable}, 3},
      {"disabled ignores enter and leave", {Ev::Disable, Ev::Enter, Ev::Leave}, 3},
      {"enable again", {Ev::Disable, Ev::Enable}, 0},
  };
  for (const StateCase &c : cases) {
    BtnFixture f;
    for (Ev e : c.Events) {
      switch (e) {
      case Ev::Enter:
        f.Enter();
        break;
      case Ev::Leave:
        f.Leave();
        break;
      case Ev::Press:
        QTest::mousePress(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
        break;
      case Ev::Release:
        QTest::mouseRelease(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
        break;
      case Ev::Disable:
        f.btn->SetEnabled(false);
        break;
      case Ev::Enable:
        f.btn->SetEnabled(true);
        break;
      }
    }
    EXPECT_EQ(f.btn->State(), c.Expected) << c.Name;
  }
}

TEST(SinImgBtn, PaintsTheImageOfItsStateStretched) {
  BtnFixture f;
  const QRgb expected[4] = {qRgb(10, 0, 0), qRgb(0, 20, 0), qRgb(0, 0, 30), qRgb(40, 40, 40)};
  auto check = [&](int state) {
    const QImage img = f.btn->RenderImage();
    for (QPoint p : {QPoint(0, 0), QPoint(18, 18), QPoint(9, 9)})
      EXPECT_EQ(img.pixel(p), expected[state]) << "state " << state;
  };
  check(0);
  f.Enter();
  check(1);
  QTest::mousePress(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
  check(2);
  f.btn->SetEnabled(false);
  check(3);
}

TEST(SinImgBtn, DisabledWithoutImageDrawsNothing) {
  BtnFixture f;
  f.btn->setImageDisabled(QImage());
  f.btn->SetEnabled(false);
  const QImage img = f.btn->RenderImage();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      ASSERT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
}

TEST(SinImgBtn, ClickOrderAndMouseEvents) {
  BtnFixture f;
  std::vector<std::string> log;
  f.btn->OnMouseDown = [&](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    EXPECT_EQ(s, f.btn);
    log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," +
                  std::to_string(y) + " state " + std::to_string(f.btn->State()));
  };
  f.btn->OnMouseUp = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    log.push_back("up state " + std::to_string(f.btn->State()));
  };
  f.btn->OnClick = [&](QObject *) {
    log.push_back("click state " + std::to_string(f.btn->State()));
  };
  QTest::mousePress(f.btn, Qt::LeftButton, {}, QPoint(3, 4));
  QTest::mouseRelease(f.btn, Qt::LeftButton, {}, QPoint(3, 4));
  // Released outside: no click.
  QTest::mousePress(f.btn, Qt::LeftButton, {}, QPoint(3, 4));
  QTest::mouseRelease(f.btn, Qt::LeftButton, {}, QPoint(40, 4));
  // Right button: mouse events only.
  QTest::mousePress(f.btn, Qt::RightButton, {}, QPoint(1, 1));
  QTest::mouseRelease(f.btn, Qt::RightButton, {}, QPoint(1, 1));
  const std::vector<std::string> want = {
      "down 1 3,4 state 2", "click state 2",      "up state 0", "down 1 3,4 state 2",
      "up state 0",         "down 2 1,1 state 2", "up state 0"};
  EXPECT_EQ(log, want);
}

TEST(SinImgBtn, PopupMenuShowsDownAndSwallowsMouseInput) {
  BtnFixture f;
  QMenu menu;
  menu.addAction(QStringLiteral("x"));
  f.btn->setPopUpMenu(&menu);
  auto *below = new QWidget(&f.host);
  below->setGeometry(50, 10, 40, 40);
  struct Counter : QObject {
    int presses = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::MouseButtonPress)
        ++presses;
      return false;
    }
  } counter;
  below->installEventFilter(&counter);

  std::vector<std::string> log;
  QPoint shownAt;
  f.btn->PopupFunc = [&](QMenu *m, QPoint at) {
    EXPECT_EQ(m, &menu);
    shownAt = at;
    log.push_back("popup state " + std::to_string(f.btn->State()));
    f.Leave(); // the menu takes the pointer: the button must stay down
    EXPECT_EQ(f.btn->State(), 2);
    // The click that closes the menu, still waiting in the queue.
    QCoreApplication::postEvent(below, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                       QPointF(5, 5), Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
  };
  f.btn->OnClick = [&](QObject *) {
    log.push_back("click state " + std::to_string(f.btn->State()));
  };
  f.Enter();
  QTest::mousePress(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"popup state 2", "click state 2"}));
  EXPECT_EQ(shownAt, f.btn->mapToGlobal(QPoint(0, 19)));
  EXPECT_EQ(counter.presses, 0) << "the click that closed the menu must not reach the window below";
  EXPECT_EQ(f.btn->State(), 0);

  // Without a menu nothing is swallowed.
  f.btn->setPopUpMenu(nullptr);
  QCoreApplication::postEvent(below, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                     QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                                     Qt::NoModifier));
  QTest::mousePress(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(f.btn, Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.presses, 1);
}

TEST(SinImgBtn, CaptionIsCentredBelowTheMiddle) {
  QWidget host;
  auto *btn = new TSinImgBtn(&host);
  btn->setGeometry(0, 0, 80, 40);
  btn->setImageNormal(Solid(1, 1, qRgb(255, 255, 255)));
  QPalette pal = btn->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  btn->setPalette(pal);
  btn->setCaption(QStringLiteral("MMMM"));
  const QImage without = btn->RenderImage();
  btn->setShowCaption(true);
  const QImage with = btn->RenderImage();
  const int th = QFontMetrics(btn->font()).height();
  const int top = (th + 40) / 2 - th, bottom = (th + 40) / 2;
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "the caption was not drawn";
  EXPECT_GE(minY, top);
  EXPECT_LT(maxY, bottom);
  EXPECT_LE(std::abs((minX + maxX) / 2 - 40), 2) << "horizontally centred";
}

// ---- image panel ----

TEST(TImgPaintControl, PicturePlacement) {
  EXPECT_EQ(TImgPaintControl::PicturePos({60, 60}, {100, 50}, true), QPoint(-20, 5));
  EXPECT_EQ(TImgPaintControl::PicturePos({61, 60}, {100, 49}, true), QPoint(-19, 5));
  EXPECT_EQ(TImgPaintControl::PicturePos({60, 60}, {100, 50}, false), QPoint(0, 0));
  EXPECT_EQ(TImgPaintControl::PicturePos({100, 80}, {20, 10}, true), QPoint(40, 35));
}

TEST(TImgPaintControl, PaintsPictureThenUserHandler) {
  TImgPaintControl pc;
  pc.resize(60, 60);
  pc.setColor(QColor(1, 1, 1));
  pc.setImage(CoordImage(100, 50));
  EXPECT_EQ(qAlpha(pc.RenderImage().pixel(0, 0)), 0) << "no painter before Loaded";

  bool userRan = false;
  pc.OnPaint = [&](QObject *s, QPainter &c) {
    EXPECT_EQ(s, &pc);
    userRan = true;
    c.fillRect(QRect(59, 59, 1, 1), QColor(200, 0, 0));
  };
  pc.Loaded();
  pc.setImgCenter(true);
  QImage img = pc.RenderImage();
  EXPECT_TRUE(userRan);
  EXPECT_EQ(img.pixel(0, 5), qRgb(20, 0, 77)) << "centred at (-20, 5)";
  EXPECT_EQ(img.pixel(59, 54), qRgb(79, 49, 77));
  EXPECT_EQ(img.pixel(30, 4), qRgb(1, 1, 1)) << "above the picture: the colour";
  EXPECT_EQ(img.pixel(59, 59), qRgb(200, 0, 0)) << "the user's handler paints last";

  pc.setStretch(true);
  img = pc.RenderImage();
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 77)) << "Stretch wins over ImgCenter";
  EXPECT_EQ(qRed(img.pixel(58, 30)), (2 * 58 + 1) * 100 / 120) << "sampled at the pixel centre";

  pc.setStretch(false);
  pc.setImgCenter(false);
  img = pc.RenderImage();
  EXPECT_EQ(img.pixel(10, 20), qRgb(10, 20, 77)) << "top left at its own size";
  EXPECT_EQ(img.pixel(10, 55), qRgb(1, 1, 1));

  pc.setImage(QImage());
  img = pc.RenderImage();
  EXPECT_EQ(img.pixel(10, 20), qRgb(1, 1, 1)) << "an empty picture shows only the colour";
  EXPECT_EQ(img.pixel(59, 59), qRgb(200, 0, 0));
}

TEST(TImgPaintControl, ClickAndDoubleClick) {
  TImgPaintControl pc;
  pc.resize(50, 20);
  pc.show();
  std::vector<std::string> log;
  pc.OnClick = [&](QObject *) { log.push_back("click"); };
  pc.OnDblClick = [&](QObject *) { log.push_back("dbl"); };
  pc.OnMouseDown = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int) {
    log.push_back("down " + std::to_string(x));
  };
  // What a double click delivers: press, release, double-click press, release.
  QTest::mouseClick(&pc, Qt::LeftButton, {}, QPoint(31, 5));
  QTest::mouseDClick(&pc, Qt::LeftButton, {}, QPoint(31, 5));
  EXPECT_EQ(log, (std::vector<std::string>{"down 31", "click", "dbl", "down 31"}));
}

TEST(SinPaintStor, PaintFrameFromTheFormsPaintEvent) {
  struct Form : QWidget {
    TSinPaintStor stor;
    void paintEvent(QPaintEvent *) override { stor.PaintFrame(this); }
  } form;
  form.stor.setBackImage(CoordImage(30, 74));
  form.stor.setIL(5);
  form.stor.setIR(5);
  form.stor.setIT(38);
  form.stor.setIB(6);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, QColor(3, 4, 5));
  form.setPalette(pal);
  form.resize(400, 200);
  const QImage img = form.grab().toImage();
  EXPECT_EQ(img.pixel(2, 2), qRgb(2, 2, 77));
  EXPECT_EQ(img.pixel(397, 197), qRgb(27, 71, 77));
  EXPECT_EQ(img.pixel(200, 100), qRgb(3, 4, 5)) << "the centre keeps the form's colour";
}
