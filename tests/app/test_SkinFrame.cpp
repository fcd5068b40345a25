#include "SkinFrame.h"

#include "ImageButton.h"
#include "ImagePanel.h"
#include "SkinStore.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ov;
using namespace app;

namespace {

// One colour per piece of the synthetic frame picture, the centre's included
// so a painted centre would show.
const QRgb kPieceColor[9] = {0xff102030, 0xff204060, 0xff306090, 0xff4080c0, 0xff50a0f0,
                             0xff60c000, 0xff70e010, 0xff80f020, 0xff909090};
// The top edge's source columns alternate between these two, so any smoothing
// of its stretch would make pixels of neither colour.
const QRgb kTopA = 0xffff0000;
const QRgb kTopB = 0xff0000ff;

// 30 x 115 with the window's insets 5, 5, 38, 47: each piece of its own colour.
QImage SyntheticFramePicture() {
  QImage img(30, 115, QImage::Format_RGB32);
  for (int i = 0; i <= 8; ++i) {
    TRect r;
    PieceRect(30, 115, 5, 5, 38, 47, i, r);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        img.setPixel(x, y, i == 4 ? ((x % 2) ? kTopB : kTopA) : kPieceColor[i]);
  }
  return img;
}

void SetUpStore(TSinPaintStor &stor) {
  stor.setBackImage(SyntheticFramePicture());
  stor.setIL(5);
  stor.setIR(5);
  stor.setIT(38);
  stor.setIB(47);
}

class RecordingMoves : public ISystemMoves {
public:
  bool StartSystemMove(QWindow *) override {
    ++moves;
    return accept;
  }
  bool StartSystemResize(QWindow *, Qt::Edges edges) override {
    resizes.push_back(edges);
    return accept;
  }
  bool accept = true; // false: the window manager declines
  int moves = 0;
  std::vector<Qt::Edges> resizes;
};

// ---------------------------------------------------------------- hit test

struct HitRow {
  const char *name;
  int W, H, x, y;
  THitTest expected;
};

std::string RowName(const ::testing::TestParamInfo<HitRow> &row) {
  return row.param.name;
}

class HitTestTable : public ::testing::TestWithParam<HitRow> {};

TEST_P(HitTestTable, AnswersAsTheZonesSay) {
  const HitRow &r = GetParam();
  EXPECT_EQ(FrameHitTest(QSize(r.W, r.H), QPoint(r.x, r.y)), r.expected) << r.name;
}

INSTANTIATE_TEST_SUITE_P(
    Window565x423, HitTestTable,
    ::testing::Values(HitRow{"CornerTopLeft_4_4", 565, 423, 4, 4, htTopLeft},
                      HitRow{"TopStartsAt5", 565, 423, 5, 4, htTop},
                      HitRow{"LeftStartsAt5", 565, 423, 4, 5, htLeft},
                      HitRow{"CornerBottomRight_560_418", 565, 423, 560, 418, htBottomRight},
                      HitRow{"BottomEndsBefore560", 565, 423, 559, 418, htBottom},
                      HitRow{"CaptionBand", 565, 423, 300, 20, htCaption},
                      HitRow{"Origin", 565, 423, 0, 0, htTopLeft},
                      HitRow{"TopRightOuterCorner", 565, 423, 564, 0, htTopRight},
                      HitRow{"TopRightInnerCorner", 565, 423, 560, 4, htTopRight},
                      HitRow{"TopLastPixel", 565, 423, 559, 4, htTop},
                      HitRow{"RightBelowCorner", 565, 423, 560, 5, htRight},
                      HitRow{"RightLastPixel", 565, 423, 564, 417, htRight},
                      HitRow{"BottomLeftOuterCorner", 565, 423, 0, 422, htBottomLeft},
                      HitRow{"BottomLeftInnerCorner", 565, 423, 4, 418, htBottomLeft},
                      HitRow{"LeftLastPixel", 565, 423, 4, 417, htLeft},
                      HitRow{"BottomFirstPixel", 565, 423, 5, 418, htBottom},
                      HitRow{"BottomRightOuterCorner", 565, 423, 564, 422, htBottomRight},
                      HitRow{"InsideAfterTopLeftZone", 565, 423, 5, 5, htCaption},
                      HitRow{"InsideBeforeBottomRightZone", 565, 423, 559, 417, htCaption},
                      HitRow{"SideStripIsCaptionInside", 565, 423, 300, 410, htCaption},
                      HitRow{"PastRightEdge", 565, 423, 565, 100, htNowhere},
                      HitRow{"PastBottomEdge", 565, 423, 100, 423, htNowhere},
                      HitRow{"LeftOfWindow", 565, 423, -1, 100, htNowhere},
                      HitRow{"AboveWindow", 565, 423, 100, -1, htNowhere}),
    RowName);

// On a window narrower and lower than two zones the zones overlap; the
// table's order decides.
INSTANTIATE_TEST_SUITE_P(
    TinyWindowOrder, HitTestTable,
    ::testing::Values(HitRow{"TopLeftBeforeBottomRight", 8, 8, 4, 4, htTopLeft},
                      HitRow{"BottomRightBeforeTopRight", 8, 8, 5, 4, htBottomRight},
                      HitRow{"TopRightWhereBottomRightMisses", 8, 8, 6, 1, htTopRight},
                      HitRow{"BottomLeftWhereTopLeftMisses", 8, 8, 1, 6, htBottomLeft}),
    RowName);

TEST(HitTestAnswers, SizingAnswersCarryTheirEdgesAndCursor) {
  struct Row {
    THitTest hit;
    Qt::Edges edges;
    Qt::CursorShape cursor;
  };
  const Row rows[] = {
      {htLeft, Qt::LeftEdge, Qt::SizeHorCursor},
      {htRight, Qt::RightEdge, Qt::SizeHorCursor},
      {htTop, Qt::TopEdge, Qt::SizeVerCursor},
      {htBottom, Qt::BottomEdge, Qt::SizeVerCursor},
      {htTopLeft, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
      {htBottomRight, Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
      {htTopRight, Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
      {htBottomLeft, Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
      {htCaption, {}, Qt::ArrowCursor},
      {htNowhere, {}, Qt::ArrowCursor},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(HitTestEdges(r.hit), r.edges) << int(r.hit);
    EXPECT_EQ(HitTestCursor(r.hit), r.cursor) << int(r.hit);
  }
}

// ---------------------------------------------------------------- geometry

TEST(CaptionButtons, LaidFromTheRightEdge) {
  struct Row {
    int W;
    TCaptionLefts lefts;
  };
  const Row rows[] = {
      {565, {496, 518, 540}},
      {550, {481, 503, 525}},
      {1000, {931, 953, 975}},
  };
  for (const Row &r : rows)
    EXPECT_EQ(CaptionButtonLefts(r.W, 19, 19, 19), r.lefts) << r.W;
  // Each button's own width counts, not a fixed one.
  EXPECT_EQ(CaptionButtonLefts(565, 10, 20, 30), (TCaptionLefts{493, 506, 529}));
}

TEST(LogoZones, MenuLeftOf30AndDragFrom30) {
  EXPECT_TRUE(LogoMenuZone(0));
  EXPECT_TRUE(LogoMenuZone(29));
  EXPECT_FALSE(LogoMenuZone(30));
  EXPECT_FALSE(LogoDragZone(29));
  EXPECT_TRUE(LogoDragZone(30));
}

TEST(ClientRect, ShrunkByTheInsetsOnlyWithAStore) {
  TSinPaintStor stor;
  SetUpStore(stor);
  EXPECT_EQ(AdjustClientRect(TRect(0, 0, 565, 423), &stor), TRect(5, 38, 560, 376));
  EXPECT_EQ(AdjustClientRect(TRect(0, 0, 565, 423), nullptr), TRect(0, 0, 565, 423));
  EXPECT_EQ(ClientMargins(&stor), QMargins(5, 38, 5, 47));
  EXPECT_EQ(ClientMargins(nullptr), QMargins());
}

TEST(FramePieces, MatchTheStoresPiecesOnTheWindow) {
  TSinPaintStor stor;
  SetUpStore(stor);
  const TRect expected[9] = {{0, 0, 5, 38},        {560, 0, 565, 38},  {0, 376, 5, 423},
                             {560, 376, 565, 423}, {5, 0, 560, 38},    {0, 38, 5, 376},
                             {560, 38, 565, 376},  {5, 376, 560, 423}, {5, 38, 560, 376}};
  for (int i = 0; i <= 8; ++i) {
    TRect r;
    FramePieceRect(QSize(565, 423), stor, i, r);
    EXPECT_EQ(r, expected[i]) << i;
  }
  TRect untouched{1, 2, 3, 4};
  FramePieceRect(QSize(565, 423), stor, 9, untouched);
  FramePieceRect(QSize(565, 423), stor, -1, untouched);
  EXPECT_EQ(untouched, TRect(1, 2, 3, 4));
}

// Every border piece shows its colour at its corners and middle, the top edge
// is a pure two-colour stretch and the centre is not painted.
void ExpectFramePixels(const QImage &img, const TSinPaintStor &stor, QSize size,
                       const std::vector<QRect> &skip = {}) {
  ASSERT_EQ(img.size(), size);
  const auto skipped = [&](QPoint p) {
    for (const QRect &r : skip)
      if (r.contains(p))
        return true;
    return false;
  };
  for (int i = 0; i <= 8; ++i) {
    TRect r;
    FramePieceRect(size, stor, i, r);
    const QPoint probes[] = {{r.Left, r.Top},
                             {r.Right - 1, r.Top},
                             {r.Left, r.Bottom - 1},
                             {r.Right - 1, r.Bottom - 1},
                             {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}};
    for (const QPoint &p : probes) {
      if (skipped(p))
        continue;
      const QRgb px = img.pixel(p);
      if (i == 8)
        EXPECT_EQ(qAlpha(px), 0) << "centre painted at " << p.x() << "," << p.y();
      else if (i == 4)
        EXPECT_TRUE(px == kTopA || px == kTopB) << std::hex << px << " at " << std::dec << p.x();
      else
        EXPECT_EQ(px, kPieceColor[i]) << "piece " << i << " at " << p.x() << "," << p.y();
    }
  }
  TRect top;
  FramePieceRect(size, stor, 4, top);
  int a = 0, b = 0;
  for (int x = top.Left; x < top.Right; ++x) {
    if (skipped(QPoint(x, 2)))
      continue;
    const QRgb px = img.pixel(x, 2);
    a += px == kTopA;
    b += px == kTopB;
    ASSERT_TRUE(px == kTopA || px == kTopB) << "smoothed pixel " << std::hex << px;
  }
  // Both source colours survive the stretch in about equal shares.
  EXPECT_GT(a, top.Width() / 3);
  EXPECT_GT(b, top.Width() / 3);
}

TEST(FrameRendering, PiecesStretchedCentreLeftTransparent) {
  TSinPaintStor stor;
  SetUpStore(stor);
  for (QSize size : {QSize(565, 423), QSize(800, 600), QSize(550, 400)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    ExpectFramePixels(RenderWindowFrame(stor, size), stor, size);
  }
}

TEST(FrameRendering, WithoutAPictureNothingIsPainted) {
  TSinPaintStor stor;
  stor.setIT(38);
  const QImage img = RenderWindowFrame(stor, QSize(100, 80));
  ASSERT_EQ(img.size(), QSize(100, 80));
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(50, 10)), 0);
}

// ---------------------------------------------------------------- the window

class SkinFrameWindow : public ::testing::Test {
protected:
  void SetUp() override {
    SetSystemMoves(&moves);
    SetUpStore(stor);
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setSpacing(0);
    centre = new QWidget(window.get());
    layout->addWidget(centre);
    sysPop = new QMenu(window.get());
    frame = new TSkinFrame(window.get(), &stor, sysPop);
    frame->PopupFunc = [this](QMenu *m, QPoint at) { popups.push_back({m, at}); };
    frame->CursorPos = [this]() -> std::optional<QPoint> { return cursor; };
    window->resize(565, 423);
    window->move(100, 80);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    SetSystemMoves(nullptr);
  }
  void press(QPoint p) { QTest::mousePress(window.get(), Qt::LeftButton, {}, p); }
  void release(QPoint p) { QTest::mouseRelease(window.get(), Qt::LeftButton, {}, p); }
  // Press, move a few pixels inward with the button held, release.
  void drag(QPoint p, int by = 4) {
    const QPoint to =
        p + QPoint(p.x() > window->width() / 2 ? -by : by, p.y() > window->height() / 2 ? -by : by);
    press(p);
    QTest::mouseMove(window.get(), to);
    release(to);
  }

  struct Popup {
    QMenu *menu;
    QPoint at;
  };
  RecordingMoves moves;
  TSinPaintStor stor;
  std::unique_ptr<QWidget> window;
  QWidget *centre = nullptr;
  QMenu *sysPop = nullptr;
  TSkinFrame *frame = nullptr;
  std::vector<Popup> popups;
  std::optional<QPoint> cursor;
};

TEST_F(SkinFrameWindow, IsFramelessWithItsMinimumSizeAndInsetLayout) {
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->minimumSize(), QSize(550, 400));
  window->resize(300, 200);
  EXPECT_EQ(window->size(), QSize(550, 400));
  EXPECT_EQ(window->layout()->contentsMargins(), QMargins(5, 38, 5, 47));
  window->resize(565, 423);
  QTest::qWait(0);
  EXPECT_EQ(centre->geometry(), QRect(5, 38, 555, 338));
}

TEST_F(SkinFrameWindow, CaptionButtonsAndLogoSitInTheCaptionBand) {
  const QRect expected[] = {{496, 10, 19, 19}, {518, 10, 19, 19}, {540, 10, 19, 19}};
  EXPECT_EQ(frame->SinMin->geometry(), expected[0]);
  EXPECT_EQ(frame->SinMax->geometry(), expected[1]);
  EXPECT_EQ(frame->SinClose->geometry(), expected[2]);
  EXPECT_EQ(frame->SinLogo->geometry(), QRect(5, 5, 234, 27));
  EXPECT_TRUE(frame->SinLogo->Stretch());
  window->resize(800, 600);
  EXPECT_EQ(frame->SinClose->x(), 775);
  EXPECT_EQ(frame->SinMax->x(), 753);
  EXPECT_EQ(frame->SinMin->x(), 731);
}

TEST_F(SkinFrameWindow, PaintsTheFrameOnTheWindowAndFollowsAResize) {
  const auto covered = [this] {
    std::vector<QRect> r;
    for (QWidget *w :
         {static_cast<QWidget *>(frame->SinMin), static_cast<QWidget *>(frame->SinMax),
          static_cast<QWidget *>(frame->SinClose), static_cast<QWidget *>(frame->SinLogo), centre})
      r.push_back(w->geometry());
    return r;
  };
  // The centre is covered by the child in the layout; the probes there are
  // skipped, as are those under the caption buttons and the logo.
  QImage shot = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  {
    SCOPED_TRACE("565x423");
    ExpectFramePixels(shot, stor, QSize(565, 423), covered());
  }
  window->resize(700, 500);
  QTest::qWait(0);
  EXPECT_EQ(frame->SinClose->x(), 675);
  shot = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  {
    SCOPED_TRACE("700x500");
    ExpectFramePixels(shot, stor, QSize(700, 500), covered());
  }
}

TEST_F(SkinFrameWindow, DragsOnTheBareFrameGoToTheWindowManager) {
  struct Row {
    QPoint at;
    Qt::Edges edges; // none: a move
  };
  const Row rows[] = {
      {{2, 2}, Qt::TopEdge | Qt::LeftEdge},
      {{562, 420}, Qt::BottomEdge | Qt::RightEdge},
      {{562, 2}, Qt::TopEdge | Qt::RightEdge},
      {{2, 420}, Qt::BottomEdge | Qt::LeftEdge},
      {{300, 2}, Qt::TopEdge},
      {{2, 200}, Qt::LeftEdge},
      {{562, 200}, Qt::RightEdge},
      {{300, 420}, Qt::BottomEdge},
      {{300, 20}, {}},
      {{300, 400}, {}},
  };
  for (const Row &r : rows) {
    moves = {};
    drag(r.at);
    if (r.edges) {
      ASSERT_EQ(moves.resizes.size(), 1u) << r.at.x() << "," << r.at.y();
      EXPECT_EQ(moves.resizes[0], r.edges) << r.at.x() << "," << r.at.y();
      EXPECT_EQ(moves.moves, 0);
    } else {
      EXPECT_EQ(moves.moves, 1) << r.at.x() << "," << r.at.y();
      EXPECT_TRUE(moves.resizes.empty());
    }
  }
}

// Our own log lines (categories "ov."), as "category: text", while alive.
class OwnLogLines {
public:
  OwnLogLines(const QString &rules) {
    s_lines = &lines;
    QLoggingCategory::setFilterRules(rules);
    m_previous = qInstallMessageHandler(&OwnLogLines::handle);
  }
  ~OwnLogLines() {
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
    s_lines = nullptr;
  }
  QStringList lines;

private:
  static void handle(QtMsgType, const QMessageLogContext &context, const QString &text) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (s_lines && category.startsWith(QLatin1String("ov.")))
      s_lines->append(category + QStringLiteral(": ") + text);
  }
  static inline QStringList *s_lines = nullptr;
  QtMessageHandler m_previous = nullptr;
};

// A window manager that declines a move (a bare X server, some Wayland
// compositors) is noted under the frame's own category, apart from the
// application's.
TEST_F(SkinFrameWindow, AMoveTheWindowManagerDeclinesIsLoggedUnderTheFramesCategory) {
  moves.accept = false;
  OwnLogLines log(QStringLiteral("ov.*.debug=true"));
  drag(QPoint(300, 20));
  EXPECT_EQ(moves.moves, 1);
  ASSERT_EQ(log.lines.size(), 1) << log.lines.join(u'\n').toStdString();
  EXPECT_EQ(log.lines[0],
            QStringLiteral("ov.frame: the window manager declined to move the window"));
}

// A click, or a shaky one, is no drag: it may be half of a double click, and a
// window manager handed the pointer after the release would keep moving.
TEST_F(SkinFrameWindow, ClicksAndTinyDragsStayClicks) {
  for (QPoint at : {QPoint(300, 20), QPoint(562, 420), QPoint(2, 200)}) {
    press(at);
    release(at);
    press(at);
    QTest::mouseMove(window.get(), at + QPoint(at.x() > 282 ? -1 : 1, 0)); // under the threshold
    release(at);
  }
  EXPECT_EQ(moves.moves, 0);
  EXPECT_TRUE(moves.resizes.empty());
  // Released, nothing stays armed: motion without the button does nothing.
  QTest::mouseMove(window.get(), QPoint(320, 30));
  EXPECT_EQ(moves.moves, 0);
}

TEST_F(SkinFrameWindow, DragsOnChildrenAndOtherButtonsAreNotTheFrames) {
  drag(QPoint(200, 200)); // the child in the layout ignores it; it reaches the window
  QTest::mousePress(window.get(), Qt::RightButton, {}, QPoint(300, 20));
  QTest::mouseMove(window.get(), QPoint(320, 30));
  QTest::mouseRelease(window.get(), Qt::RightButton, {}, QPoint(320, 30));
  EXPECT_EQ(moves.moves, 0);
  EXPECT_TRUE(moves.resizes.empty());
}

TEST_F(SkinFrameWindow, AMaximisedWindowHasNoEdgesToPull) {
  window->showMaximized();
  drag(QPoint(window->width() - 2, window->height() - 2));
  EXPECT_TRUE(moves.resizes.empty());
  EXPECT_EQ(moves.moves, 1);
}

TEST_F(SkinFrameWindow, CursorShowsTheZonesShape) {
  QWindow *w = window->windowHandle();
  ASSERT_NE(w, nullptr);
  struct Row {
    QPoint at;
    Qt::CursorShape shape;
  };
  const Row rows[] = {
      {{2, 2}, Qt::SizeFDiagCursor},   {{300, 2}, Qt::SizeVerCursor},
      {{562, 2}, Qt::SizeBDiagCursor}, {{2, 200}, Qt::SizeHorCursor},
      {{300, 20}, Qt::ArrowCursor},    {{562, 420}, Qt::SizeFDiagCursor},
      {{200, 200}, Qt::ArrowCursor}, // over the child
  };
  for (const Row &r : rows) {
    QTest::mouseMove(window.get(), r.at);
    EXPECT_EQ(w->cursor().shape(), r.shape) << r.at.x() << "," << r.at.y();
  }
}

TEST_F(SkinFrameWindow, DoubleClickOnTheCaptionMaximisesAndRestores) {
  QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(300, 20));
  EXPECT_TRUE(window->isMaximized());
  QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(300, 20));
  EXPECT_FALSE(window->isMaximized());
  // Not on a sizing edge, not on a child.
  QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(300, 2));
  QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_FALSE(window->isMaximized());
}

TEST_F(SkinFrameWindow, CaptionButtonsMinimiseMaximiseAndClose) {
  QTest::mouseClick(frame->SinMax, Qt::LeftButton);
  EXPECT_TRUE(window->isMaximized());
  // The middle button now offers to restore.
  EXPECT_EQ(frame->SinMax->toolTip(), QStringLiteral("Restore"));
  QTest::mouseClick(frame->SinMax, Qt::LeftButton);
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(frame->SinMax->toolTip(), QStringLiteral("Maximize"));
  QTest::mouseClick(frame->SinMin, Qt::LeftButton);
  EXPECT_TRUE(window->isMinimized());
  window->showNormal();
  int closes = 0;
  frame->OnCloseClick = [&](QObject *s) {
    EXPECT_EQ(s, frame->SinClose);
    ++closes;
  };
  QTest::mouseClick(frame->SinClose, Qt::LeftButton);
  EXPECT_EQ(closes, 1);
}

TEST_F(SkinFrameWindow, CloseButtonClosesTheWindowByDefault) {
  QTest::mouseClick(frame->SinClose, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SkinFrameWindow, LogoZonesByWindowX) {
  struct Row {
    int windowX;
    bool menu, move;
  };
  // The logo starts at 5: window x 35 is the logo's own 30.
  const Row rows[] = {{6, true, false},   {29, true, false}, {30, false, false}, {31, false, false},
                      {34, false, false}, {35, false, true}, {200, false, true}};
  for (const Row &r : rows) {
    popups.clear();
    moves = {};
    cursor = window->mapToGlobal(QPoint(r.windowX, 15));
    // A press, a drag of 4 pixels along the logo, and the release there.
    const QPoint at(r.windowX - 5, 10);
    QTest::mousePress(frame->SinLogo, Qt::LeftButton, {}, at);
    QTest::mouseMove(frame->SinLogo, at + QPoint(0, 4));
    QTest::mouseRelease(frame->SinLogo, Qt::LeftButton, {}, at + QPoint(0, 4));
    EXPECT_EQ(popups.size(), r.menu ? 1u : 0u) << r.windowX;
    EXPECT_EQ(moves.moves, r.move ? 1 : 0) << r.windowX;
    if (r.menu && !popups.empty()) {
      EXPECT_EQ(popups[0].menu, sysPop);
      EXPECT_EQ(popups[0].at, window->mapToGlobal(QPoint(0, 37)));
    }
  }
}

TEST_F(SkinFrameWindow, LogoClickWithoutACursorDoesNothing) {
  cursor.reset();
  QTest::mouseClick(frame->SinLogo, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseDClick(frame->SinLogo, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(popups.empty());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(SkinFrameWindow, LogoDoubleClickClosesOnlyInTheMenuZone) {
  cursor = window->mapToGlobal(QPoint(30, 15));
  QTest::mouseDClick(frame->SinLogo, Qt::LeftButton, {}, QPoint(25, 10));
  EXPECT_TRUE(window->isVisible());
  cursor = window->mapToGlobal(QPoint(29, 15));
  QTest::mouseDClick(frame->SinLogo, Qt::LeftButton, {}, QPoint(24, 10));
  EXPECT_FALSE(window->isVisible());
}

// The first click opens the window menu and its own loop; the second press
// of the double click reaches the menu, not the logo. Each row: where the
// second press lands (window coordinates) and how long after the first.
TEST_F(SkinFrameWindow, ADoubleClickThroughTheOpenWindowMenuCloses) {
  const struct {
    const char *name;
    QPoint second;
    qint64 afterMs;
    bool closes;
    QEvent::Type type = QEvent::MouseButtonPress;
  } rows[] = {
      {"on the menu zone, quickly", {15, 15}, 120, true},
      {"as the double click X11 makes of it", {15, 15}, 120, true, QEvent::MouseButtonDblClick},
      {"on the menu zone, too slowly", {15, 15}, 2000, false},
      {"beside the logo", {200, 15}, 120, false},
      {"on the logo's drag part", {40, 15}, 120, false},
  };
  for (const auto &r : rows) {
    window->show();
    qint64 now = 1000;
    frame->Ticks = [&now] { return now; };
    int menus = 0;
    frame->PopupFunc = [&](QMenu *m, QPoint at) {
      ++menus;
      // What a real menu's loop sees of the press that ends it.
      m->popup(at);
      now += r.afterMs;
      const QPoint g = window->mapToGlobal(r.second);
      QMouseEvent press(r.type, m->mapFromGlobal(QPointF(g)), QPointF(g), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(m, &press);
      m->hide();
    };
    cursor = window->mapToGlobal(QPoint(15, 15));
    QTest::mouseClick(frame->SinLogo, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(menus, 1) << r.name;
    EXPECT_EQ(window->isVisible(), !r.closes) << r.name;
  }
  // A press in the menu itself chooses from it and closes nothing.
  window->show();
  qint64 now = 0;
  frame->Ticks = [&now] { return now; };
  frame->PopupFunc = [&](QMenu *m, QPoint at) {
    m->popup(at);
    const QPoint g = m->mapToGlobal(QPoint(5, 5));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(g), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m, &press);
    m->hide();
  };
  sysPop->addAction(QStringLiteral("Close(&C)"));
  QTest::mouseClick(frame->SinLogo, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(window->isVisible());
}

} // namespace
