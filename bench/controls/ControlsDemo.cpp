// A window that shows the skinned controls to a person: a frame painted by the
// skin store, image buttons (one with a popup menu, one with a caption), an
// image panel, a free-standing scroll bar and a list box in each style with a
// thousand rows. `controls_demo --screenshot out.png` saves the window instead
// of showing it.

#include "ImageButton.h"
#include "ImagePanel.h"
#include "ListBox.h"
#include "ScrollBar.h"
#include "SkinStore.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

using namespace ov;

namespace {

// A skin picture: dark bands with a lighter caption strip and bevelled edges.
QImage SkinPicture() {
  QImage img(30, 115, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      int v = y < 38 ? 70 + y : (y >= 68 ? 60 + (y - 68) / 2 : 45);
      if (x == 0 || y == 0)
        v = 150;
      if (x == 29 || y == 114)
        v = 20;
      img.setPixel(x, y, qRgb(v / 2, v / 2 + 10, v));
    }
  return img;
}

QImage ButtonImage(QColor c, const QString &glyph) {
  QImage img(19, 19, QImage::Format_RGB32);
  img.fill(c);
  QPainter p(&img);
  p.setPen(Qt::white);
  p.drawRect(0, 0, 18, 18);
  p.drawText(QRect(0, 0, 19, 19), Qt::AlignCenter, glyph);
  return img;
}

QImage LogoImage() {
  QImage img(234, 27, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 234, 0);
  g.setColorAt(0, QColor(30, 60, 120));
  g.setColorAt(1, QColor(120, 160, 220));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::white);
  p.drawText(img.rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Skinned controls"));
  return img;
}

class SkinnedForm : public QWidget {
public:
  TSinPaintStor Stor;
  SkinnedForm() {
    Stor.setBackImage(SkinPicture());
    Stor.setIL(5);
    Stor.setIR(5);
    Stor.setIT(38);
    Stor.setIB(47);
    setAutoFillBackground(false);
  }

protected:
  void paintEvent(QPaintEvent *) override { Stor.PaintFrame(this); }
};

// A plain widget that paints a windowless scroll bar and feeds it its mouse.
class BarHost : public QWidget {
public:
  TIScrollBar Bar{this};
  QLabel *Label;
  explicit BarHost(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
    Bar.SetBounds(0, 0, 300, 16);
    Bar.SetMax(50);
    Bar.SetPageSize(10);
    Label = new QLabel(this);
    Label->setGeometry(0, 18, 300, 16);
    Label->setStyleSheet(QStringLiteral("color: white"));
    Bar.OnScroll = [this](TIScrollBar *, bool start, TIScrollCode code, TScrollMode mode, int v) {
      static const char *codes[] = {"scLarge", "scSmall", "scTrackMove", "scCustom"};
      Label->setText(QStringLiteral("Position %1  (%2 %3 by %4%5)")
                         .arg(Bar.Position())
                         .arg(QLatin1String(codes[code]))
                         .arg(mode == smAdd ? QStringLiteral("+") : QStringLiteral("-"))
                         .arg(v)
                         .arg(start ? QStringLiteral(", start") : QString()));
    };
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    Bar.Paint(p);
  }
  void mousePressEvent(QMouseEvent *e) override {
    Bar.MouseDown(e->button(), int(e->position().x()), int(e->position().y()));
  }
  void mouseMoveEvent(QMouseEvent *e) override {
    Bar.MouseMove(int(e->position().x()), int(e->position().y()));
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    Bar.MouseUp(e->button(), int(e->position().x()), int(e->position().y()));
  }
  void leaveEvent(QEvent *) override { Bar.MouseLeave(); }
};

} // namespace

int main(int argc, char **argv) {
  QString shot;
  for (int i = 1; i + 1 < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot"))
      shot = QString::fromLocal8Bit(argv[i + 1]);
  if (!shot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  SkinnedForm form;
  form.setWindowTitle(QStringLiteral("controls_demo"));
  form.resize(760, 520);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, QColor(40, 44, 52));
  form.setPalette(pal);

  auto *logo = new TImgPaintControl(&form);
  logo->setGeometry(5, 5, 234, 27);
  logo->setImage(LogoImage());
  logo->setStretch(true);
  logo->Loaded();

  QMenu menu;
  menu.addAction(QStringLiteral("An item"));
  menu.addAction(QStringLiteral("Another item"));
  const QColor normal(60, 90, 140), hot(90, 130, 200), down(30, 50, 90), off(80, 80, 80);
  const char *glyphs[] = {"_", "M", "X"};
  for (int i = 0; i < 3; ++i) {
    auto *b = new TSinImgBtn(&form);
    b->setGeometry(form.width() - 6 - 19 - i * 22, 10, 19, 19);
    const QString g = QString::fromLatin1(glyphs[2 - i]);
    b->setImageNormal(ButtonImage(normal, g));
    b->setImageHot(ButtonImage(hot, g));
    b->setImageDown(ButtonImage(down, g));
    b->setImageDisabled(ButtonImage(off, g));
    if (i == 1)
      b->setPopUpMenu(&menu);
    if (i == 2)
      b->SetEnabled(false);
  }
  auto *captioned = new TSinImgBtn(&form);
  captioned->setGeometry(260, 9, 90, 22);
  captioned->setImageNormal(ButtonImage(normal, QString()).scaled(90, 22));
  captioned->setImageHot(ButtonImage(hot, QString()).scaled(90, 22));
  captioned->setImageDown(ButtonImage(down, QString()).scaled(90, 22));
  captioned->setCaption(QStringLiteral("Caption"));
  captioned->setShowCaption(true);
  captioned->setPopUpMenu(&menu);

  QStringList rows;
  for (int i = 0; i < 1000; ++i)
    rows << QStringLiteral("%1. A media file with a rather long name, clip %1.flv").arg(i + 1);
  const TListControlGUI styles[] = {lcgLowered, lcgFlat, lcgIintaglio};
  for (int i = 0; i < 3; ++i) {
    auto *lb = new TIListBox(&form);
    lb->SetGUIStyle(styles[i]);
    lb->SetMultiSelect(true);
    if (styles[i] == lcgLowered) {
      // The playlist's settings.
      lb->SetAutoItemHeight(false);
      lb->SetItemHeight(20);
      lb->SetColor(RGBToColor(64, 64, 64));
      lb->SetActiveItem(3);
    }
    lb->setGeometry(5 + i * 250, 38, 245, 370);
    lb->SetItems(rows);
    // Rows 2 to 4 selected, as Down and Shift+Down twice would leave them.
    lb->SetItemIndex(1);
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
      int key = Qt::Key_Down;
      lb->KeyDown(key, m);
    }
  }

  auto *host = new BarHost(&form);
  host->setGeometry(10, 420, 300, 36);

  form.show();
  if (!shot.isEmpty()) {
    QApplication::processEvents();
    const bool ok = form.grab().save(shot);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(shot));
    return ok ? 0 : 1;
  }
  return QApplication::exec();
}
