#include "OpenFeedback.h"

#include <PathBytes.h>
#include <StreamUrl.h>

#include "ImagePanel.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include <sys/stat.h>

namespace app {

QString DisplayName(const QString &Target) {
  // A URL's password is the user's secret: not in the title, not in the
  // failure line, not in the log that copies it.
  if (desktop::IsStreamUrl(Target))
    return desktop::RedactUrl(Target);
  const QString name = QFileInfo(Target).fileName();
  return name.isEmpty() ? Target : name;
}

QString IdleLine(const QString &Target, TOpenFailure Why, const QString &Detail) {
  QString reason;
  switch (Why) {
  case TOpenFailure::Missing:
    reason = QStringLiteral("file not found");
    break;
  case TOpenFailure::Folder:
    reason = QStringLiteral("a folder, not a file");
    break;
  case TOpenFailure::Pipe:
    reason = QStringLiteral("a named pipe, not a file");
    break;
  case TOpenFailure::Device:
    reason = QStringLiteral("a device, not a file");
    break;
  case TOpenFailure::Socket:
    reason = QStringLiteral("a socket, not a file");
    break;
  case TOpenFailure::Rejected:
    reason = QStringLiteral("not a Flash Video file");
    break;
  case TOpenFailure::Unreadable:
    reason = QStringLiteral("the stream cannot be read");
    break;
  case TOpenFailure::Undecodable:
    reason = QStringLiteral("cannot be decoded");
    break;
  }
  // The engine's words can run over lines; the line stays one line.
  const QString detail = Detail.simplified();
  QString line = DisplayName(Target) + QStringLiteral(": ") + reason;
  if (!detail.isEmpty())
    line += QStringLiteral(" (") + detail + QLatin1Char(')');
  return line;
}

TOpenFailure LocalFailure(const QString &Path) {
  struct stat st {};
  if (::stat(desktop::PathToBytes(Path).constData(), &st) != 0)
    return TOpenFailure::Missing;
  if (S_ISDIR(st.st_mode))
    return TOpenFailure::Folder;
  if (S_ISFIFO(st.st_mode))
    return TOpenFailure::Pipe;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return TOpenFailure::Device;
  if (S_ISSOCK(st.st_mode))
    return TOpenFailure::Socket;
  return TOpenFailure::Rejected;
}

QImage IdleLogo() {
  QImage img(300, 100, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A play mark in a ring, then the name.
  const QRectF ring(14, 22, 56, 56);
  QLinearGradient g(ring.topLeft(), ring.bottomLeft());
  // The skin's orange accent on its dark greys.
  g.setColorAt(0, QColor(0xff, 0x9a, 0x33));
  g.setColorAt(1, QColor(0xd9, 0x6a, 0x00));
  p.setPen(QPen(QColor(0xff, 0xc0, 0x80), 2));
  p.setBrush(g);
  p.drawEllipse(ring);
  QPainterPath tri;
  tri.moveTo(35, 36);
  tri.lineTo(58, 50);
  tri.lineTo(35, 64);
  tri.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawPath(tri);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  const QRectF title(84, 18, 216, 40);
  const QString first = QStringLiteral("Orlan ");
  p.setPen(QColor(0xe8, 0xe8, 0xe8));
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, first);
  p.setPen(QColor(0xff, 0x80, 0x00));
  p.drawText(title.adjusted(QFontMetricsF(f).horizontalAdvance(first), 0, 0, 0),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("View"));
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(0x9a, 0x9a, 0x9a));
  p.drawText(QRectF(86, 56, 214, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Flash Video player"));
  return img;
}

QString WindowTitle(const QString &Target, const QString &AppTitle) {
  if (Target.isEmpty())
    return AppTitle;
  return DisplayName(Target) + QStringLiteral(" - ") + AppTitle;
}

namespace {

QFont IdleLineFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  return font;
}

// Side margins of the line, in pixels.
constexpr int kLineMargin = 8;

// How many characters of Text, from its start, fit Width.
qsizetype FittingPrefix(const QString &Text, const QFontMetrics &Metrics, int Width) {
  qsizetype lo = 0, hi = Text.size();
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (Metrics.horizontalAdvance(Text.left(mid)) <= Width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

} // namespace

QStringList IdleLineRows(const QString &Line, const QFontMetrics &Metrics, int Width) {
  if (Line.isEmpty())
    return {};
  if (Metrics.horizontalAdvance(Line) <= Width)
    return {Line};
  qsizetype cut = std::max<qsizetype>(FittingPrefix(Line, Metrics, Width), 1);
  // A break where the text allows one, unless it would leave the first row
  // less than two thirds full.
  for (qsizetype i = cut; i > cut * 2 / 3; --i) {
    const QChar c = Line[i - 1];
    if (c == u' ' || c == u'/' || c == u':') {
      cut = i;
      break;
    }
  }
  const QString first = Line.left(cut);
  const QString rest = Line.mid(cut).trimmed();
  if (Metrics.horizontalAdvance(rest) <= Width)
    return {first.trimmed(), rest};
  // The second row keeps the end of the text after an ellipsis.
  const QString ellipsis(QChar(0x2026));
  const int room = Width - Metrics.horizontalAdvance(ellipsis);
  qsizetype lo = 0, hi = rest.size();
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (Metrics.horizontalAdvance(rest.right(mid)) <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  return {first.trimmed(), ellipsis + rest.right(lo)};
}

QImage IdlePictureWithLine(const QImage &Logo, const QString &Line, int MaxWidth) {
  if (Line.isEmpty())
    return Logo;
  const QFont font = IdleLineFont();
  const QFontMetrics fm(font);
  const int logoWidth = int(Logo.width() / Logo.devicePixelRatio());
  const int logoHeight = int(Logo.height() / Logo.devicePixelRatio());
  const int maxWidth = std::max(logoWidth, MaxWidth);
  const QStringList rows = IdleLineRows(Line, fm, maxWidth - 2 * kLineMargin);
  int textWidth = 0;
  for (const QString &r : rows)
    textWidth = std::max(textWidth, fm.horizontalAdvance(r));
  const int width = std::min(maxWidth, std::max(logoWidth, textWidth + 2 * kLineMargin));
  const int rowHeight = fm.height() + 2;
  const int height = logoHeight + 6 + rowHeight * int(rows.size()) + 6;
  const qreal dpr = Logo.devicePixelRatio();
  QImage img(QSize(width, height) * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.drawImage(QPointF((width - logoWidth) / 2.0, 0), Logo);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  // The caption grey of the logo, a little warmer: it reports, it does not alarm.
  p.setPen(QColor(0xd8, 0xb8, 0x8a));
  int y = logoHeight + 6;
  for (const QString &r : rows) {
    p.drawText(QRect(0, y, width, rowHeight), Qt::AlignCenter | Qt::TextSingleLine, r);
    y += rowHeight;
  }
  return img;
}

TIdleLine::TIdleLine(ov::TImgPaintControl *Picture) : QObject(Picture), FPicture(Picture) {
  Picture->installEventFilter(this);
}

void TIdleLine::SetLine(const QImage &Logo, const QString &Line) {
  FLogo = Logo;
  FLine = Line;
  // What does not fit the picture is there in full when the pointer rests on it.
  FPicture->setToolTip(Line);
  Render();
}

void TIdleLine::Render() {
  FPicture->setImage(FLine.isEmpty() ? FLogo
                                     : IdlePictureWithLine(FLogo, FLine, FPicture->width()));
}

void ShowIdleLine(ov::TImgPaintControl *Picture, const QImage &Logo, const QString &Line) {
  auto *view = Picture->findChild<TIdleLine *>(QString(), Qt::FindDirectChildrenOnly);
  if (!view)
    view = new TIdleLine(Picture);
  view->SetLine(Logo, Line);
}

bool TIdleLine::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == FPicture && Event->type() == QEvent::Resize && !FLine.isEmpty())
    Render();
  return QObject::eventFilter(Watched, Event);
}

} // namespace app
