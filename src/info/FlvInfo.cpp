#include "FlvInfo.h"

#include "SystemColors.h"

#include <QBitmap>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kOpacity = 180; // of 255
constexpr int kCornerEllipse = 20;
constexpr int kCaptionX = 29;
constexpr int kValueX = 113;
// Panel heights from the top; the audio panel ends one pixel above the bottom.
constexpr int kTopHeight = 40, kVideoHeight = 93, kAudioHeight = 118;
// Each section's rows, in the panel's own coordinates.
constexpr int kTopRows[] = {3, 18};
constexpr int kVideoRows[] = {8, 24, 39, 55, 71};
constexpr int kAudioRows[] = {8, 24, 40, 56, 72, 88, 104};

QColor Rgb(uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// An etched line: shadow above, highlight below.
void DrawGroove(QPainter &p, int x1, int x2, int y) {
  p.setPen(Rgb(syscolor::SysColorRGB(syscolor::BtnShadow)));
  p.drawLine(x1, y, x2, y);
  p.setPen(Rgb(syscolor::SysColorRGB(syscolor::BtnHighlight)));
  p.drawLine(x1, y + 1, x2, y + 1);
}

// A section panel: transparent, with its groove on the bottom side or none.
class TSectionPanel final : public QFrame {
public:
  TSectionPanel(QWidget *parent, bool bottomGroove) : QFrame(parent), m_groove(bottomGroove) {}

protected:
  void paintEvent(QPaintEvent *) override {
    if (!m_groove)
      return;
    QPainter p(this);
    DrawGroove(p, 0, width() - 1, height() - 2);
  }

private:
  bool m_groove;
};

// The small "Video" / "Audio" caption over a seam: an etched box around the
// text. Its face is filled so the seam's groove does not run through the word.
class TSectionCaption final : public QFrame {
public:
  TSectionCaption(QWidget *parent, const QString &text) : QFrame(parent), m_text(text) {
    setAutoFillBackground(true);
  }
  QString text() const { return m_text; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QColor shadow = Rgb(syscolor::SysColorRGB(syscolor::BtnShadow));
    const QColor light = Rgb(syscolor::SysColorRGB(syscolor::BtnHighlight));
    const int w = width(), h = height();
    p.setPen(shadow);
    p.drawRect(0, 0, w - 2, h - 2);
    p.setPen(light);
    p.drawRect(1, 1, w - 2, h - 2);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, m_text);
  }

private:
  QString m_text;
};

} // namespace

TfrmFlvInfo *TfrmFlvInfo::InstanceOf(QWidget *owner) {
  return owner ? owner->findChild<TfrmFlvInfo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TfrmFlvInfo *TfrmFlvInfo::ShowFor(QWidget *owner, const TFLVItem &item) {
  TfrmFlvInfo *w = InstanceOf(owner);
  if (!w)
    w = new TfrmFlvInfo(owner); // the owner frees it
  w->FItem = &item;
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

TfrmFlvInfo::TfrmFlvInfo(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  FormCreate();
}

void TfrmFlvInfo::FormCreate() {
  setObjectName(QStringLiteral("frmFlvInfo"));
  setWindowTitle(QStringLiteral("FLV Info"));
  setFixedSize(kClientWidth, kClientHeight);
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Rgb(syscolor::SysColorRGB(syscolor::BtnFace)));
  pal.setColor(QPalette::WindowText, Rgb(syscolor::SysColorRGB(syscolor::BtnText)));
  setPalette(pal);
  setAutoFillBackground(true);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  setWindowOpacity(kOpacity / 255.0);

  // The rounded outline is made once: the window never changes size.
  QBitmap mask(size());
  mask.fill(Qt::color0);
  {
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRect(QPoint(0, 0), size()), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
  }
  setMask(mask);

  pnlTop = new TSectionPanel(this, true);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setGeometry(0, 0, kClientWidth, kTopHeight);
  pnlVideo = new TSectionPanel(this, true);
  pnlVideo->setObjectName(QStringLiteral("pnlVideo"));
  pnlVideo->setGeometry(0, kTopHeight, kClientWidth, kVideoHeight);
  pnlAudio = new TSectionPanel(this, false);
  pnlAudio->setObjectName(QStringLiteral("pnlAudio"));
  pnlAudio->setGeometry(0, kTopHeight + kVideoHeight, kClientWidth, kAudioHeight);

  // Row labels from the texts of an empty record: the captions are fixed,
  // the values are replaced at every show.
  const TFLVInfoRec empty{};
  size_t top = 0, video = 0, audio = 0;
  for (const auto &row : info::FlvInfoRows(empty)) {
    QWidget *panel = nullptr;
    int y = 0;
    switch (row.section) {
    case info::Section::Top:
      panel = pnlTop;
      y = kTopRows[top++];
      break;
    case info::Section::Video:
      panel = pnlVideo;
      y = kVideoRows[video++];
      break;
    case info::Section::Audio:
      panel = pnlAudio;
      y = kAudioRows[audio++];
      break;
    }
    auto *caption = new QLabel(QString::fromStdString(row.caption), panel);
    caption->move(kCaptionX, y);
    caption->adjustSize();
    auto *value = new QLabel(panel);
    value->setObjectName(QString::fromLatin1(row.label));
    value->move(kValueX, y);
    FRows.push_back({row.section, caption, value});
  }
  static_assert(std::size(kTopRows) + std::size(kVideoRows) + std::size(kAudioRows) == 14);

  // Over the seams, above the panels; wider than 27 pixels only where the
  // desktop's font needs it to show the whole word.
  const auto caption = [this](const char *name, const QString &text, int y) {
    auto *c = new TSectionCaption(this, text);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(8, y, std::max(27, c->fontMetrics().horizontalAdvance(text) + 6), 16);
    return c;
  };
  lblVideo = caption("lblVideo", QStringLiteral("Video"), 31);
  lblAudio = caption("lblAudio", QStringLiteral("Audio"), 122);

  lblFlvVer = valueLabel("lblFlvVer");
  lblDuration = valueLabel("lblDuration");
  lblVideoCodecId = valueLabel("lblVideoCodecId");
  lblVCodecName = valueLabel("lblVCodecName");
  lblDimensition = valueLabel("lblDimensition");
  lblFramerate = valueLabel("lblFramerate");
  lblVDatarate = valueLabel("lblVDatarate");
  lblAudioCodecId = valueLabel("lblAudioCodecId");
  lblACodecName = valueLabel("lblACodecName");
  lblASamplerate = valueLabel("lblASamplerate");
  lblADataRate = valueLabel("lblADataRate");
  lbSampleBits = valueLabel("lbSampleBits");
  lbChannelsName = valueLabel("lbChannelsName");
  lblADelay = valueLabel("lblADelay");

  FPopup = new QMenu(this);
  FPopup->addAction(QStringLiteral("Copy"), this,
                    [this] { QGuiApplication::clipboard()->setText(RowsText()); });
}

QLabel *TfrmFlvInfo::valueLabel(const char *name) const {
  for (const Row &r : FRows)
    if (r.value->objectName() == QLatin1String(name))
      return r.value;
  return nullptr;
}

void TfrmFlvInfo::FormShow() {
  const TFLVInfoRec rec = FItem ? FItem->Info : TFLVInfoRec{};
  const auto rows = info::FlvInfoRows(rec, QLocale().decimalPoint().toStdString(),
                                      FItem ? FItem->Container : std::string());
  for (size_t i = 0; i < rows.size() && i < FRows.size(); ++i) {
    // The first caption says "Container:" for a file that is not FLV.
    FRows[i].caption->setText(QString::fromStdString(rows[i].caption));
    FRows[i].caption->adjustSize();
    FRows[i].value->setText(QString::fromStdString(rows[i].value));
    FRows[i].value->adjustSize();
  }
}

QString TfrmFlvInfo::RowsText() const {
  QString out;
  info::Section section = info::Section::Top;
  for (const Row &r : FRows) {
    if (r.section != section) {
      section = r.section;
      out += QString::fromLatin1(info::SectionName(section)) + u'\n';
    }
    out += r.caption->text() + u' ' + r.value->text() + u'\n';
  }
  return out;
}

void TfrmFlvInfo::showEvent(QShowEvent *event) {
  FormShow();
  // Centred over the owner each time it opens.
  if (QWidget *owner = parentWidget()) {
    const QRect o = owner->frameGeometry();
    move(o.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(event);
}

void TfrmFlvInfo::FormClick() {
  hide();
}

// The panels and labels take no clicks, so a click anywhere on the window
// arrives here.
void TfrmFlvInfo::mousePressEvent(QMouseEvent *event) {
  FPressed = event->button() == Qt::LeftButton;
  event->accept();
}

void TfrmFlvInfo::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && FPressed && rect().contains(event->position().toPoint()))
    FormClick();
  FPressed = false;
  event->accept();
}

void TfrmFlvInfo::FormKeyDown(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape)
    hide();
}

bool TfrmFlvInfo::event(QEvent *event) {
  // A tool window shares its owner's window shortcuts: F would switch the
  // main window to full screen behind this one, and its Escape would never
  // arrive here. Every key is this window's own.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void TfrmFlvInfo::keyPressEvent(QKeyEvent *event) {
  FormKeyDown(event);
  event->accept(); // no other key does anything, here or in the owner
}

void TfrmFlvInfo::contextMenuEvent(QContextMenuEvent *event) {
  FPopup->popup(event->globalPos());
  event->accept();
}
