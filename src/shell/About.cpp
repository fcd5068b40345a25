#include "About.h"

#include "UiConstants.h"
#include "Version.h"
#include "WebPages.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The picture behind everything, stretched into the area inside the border;
// without the picture the face colour shows.
class TAboutImage final : public QWidget {
public:
  explicit TAboutImage(QWidget *parent) : QWidget(parent) {
    QString path = TfrmAbout::BackgroundPath();
    if (devicePixelRatioF() > 1.0) {
      const QString hiDpi = QString(path).replace(QLatin1String(".png"), QLatin1String("@2x.png"));
      if (QFile::exists(hiDpi))
        path = hiDpi;
    }
    m_picture.load(path);
  }
  bool HasPicture() const { return !m_picture.isNull(); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    if (m_picture.isNull())
      p.fillRect(rect(), TfrmAbout::FaceColor());
    else
      p.drawPixmap(rect(), m_picture);
  }

private:
  QPixmap m_picture;
};

// A 1-pixel edge of the border. It takes the clicks that land on it, so a
// click on the border does not reach the window and close it.
class TBorderShape final : public QWidget {
public:
  explicit TBorderShape(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TfrmAbout::BorderColor());
    setPalette(pal);
  }

protected:
  void mousePressEvent(QMouseEvent *e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
};

QLabel *NewLabel(QWidget *parent, QColor colour) {
  auto *label = new QLabel(parent);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *centreOver) : QDialog(nullptr), FCentreOver(centreOver) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(kWidth, kHeight);
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);

  imgBack = new TAboutImage(this);
  imgBack->setObjectName(QStringLiteral("imgBack"));
  imgBack->setGeometry(1, 1, kWidth - 2, kHeight - 2);

  lblVersion = NewLabel(this, Qt::black);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setGeometry(226, 204, 115, 13);
  lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = font;
  bold.setBold(true);
  lblVersion->setFont(bold);

  Label1 = NewLabel(this, Qt::black);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setText(QStringLiteral("Copyright © 2026 The Orlan View developers"));
  Label1->move(12, 182);
  Label1->adjustSize();

  lblHome = NewLabel(this, QColor(0, 0, 255));
  lblHome->setObjectName(QStringLiteral("lblHome"));
  QFont underlined = font;
  underlined.setUnderline(true);
  lblHome->setFont(underlined);
  lblHome->setCursor(Qt::PointingHandCursor);
  lblHome->move(12, 203);

  shpLeft = new TBorderShape(this);
  shpTop = new TBorderShape(this);
  shpBottom = new TBorderShape(this);
  shpRight = new TBorderShape(this);
  shpTop->setGeometry(0, 0, kWidth, 1);
  shpBottom->setGeometry(0, kHeight - 1, kWidth, 1);
  shpLeft->setGeometry(0, 1, 1, kHeight - 2);
  shpRight->setGeometry(kWidth - 1, 1, 1, kHeight - 2);

  for (QWidget *w : {imgBack, static_cast<QWidget *>(lblVersion), static_cast<QWidget *>(Label1),
                     static_cast<QWidget *>(lblHome)})
    w->installEventFilter(this);

  FormCreate(this);
}

QColor TfrmAbout::FaceColor() {
  return QColor(ui::kPanelFace.red, ui::kPanelFace.green, ui::kPanelFace.blue);
}

QColor TfrmAbout::BorderColor() {
  return QColor(193, 203, 207);
}

QString TfrmAbout::HomeAddress() {
  return desktop::WebPageUrl(QString());
}

QString TfrmAbout::BackgroundPath() {
  return QStringLiteral(":/skin/about.png");
}

void TfrmAbout::FormCreate(QObject *) {
  lblHome->setText(HomeAddress());
  lblHome->adjustSize();
  lblVersion->setText(QStringLiteral("Version:%1").arg(desktop::VersionText()));
}

void TfrmAbout::FormShow(QObject *) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FaceColor());
  setPalette(pal);
  if (FCentreOver) {
    QRect r(QPoint(0, 0), size());
    r.moveCenter(FCentreOver->frameGeometry().center());
    move(r.topLeft());
  }
}

void TfrmAbout::imgBackClick(QObject *) {
  close();
}

void TfrmAbout::lblHomeClick(QObject *) {
  // A failure comes over the main window (or alone) once known: this box
  // closes at once.
  desktop::OpenWebPage(FCentreOver, lblHome->text());
  close();
}

void TfrmAbout::showEvent(QShowEvent *event) {
  FormShow(this);
  QDialog::showEvent(event);
}

void TfrmAbout::keyPressEvent(QKeyEvent *event) {
  // Only Esc closes; Enter and every other key do nothing.
  if (event->key() == Qt::Key_Escape)
    close();
  event->accept();
}

void TfrmAbout::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    imgBackClick(this);
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto *w = static_cast<QWidget *>(watched);
    const auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
      if (watched == lblHome)
        lblHomeClick(watched);
      else
        imgBackClick(watched);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

namespace shell {

void actAboutExecute(QWidget *mainWindow) {
  TfrmAbout frmAbout(mainWindow);
  frmAbout.exec();
}

} // namespace shell
