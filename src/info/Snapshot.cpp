#include "Snapshot.h"

#include "AtomicFile.h"
#include "PathBytes.h"
#include "ShockwaveFlash.h"
#include "UiConstants.h"
#include "UserDialogs.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInfo, "ov.info")

namespace info {
namespace {

// (a - b) / 2 rounded down, also for a negative difference.
int32_t HalfDown(int32_t a, int32_t b) {
  const int64_t d = int64_t(a) - int64_t(b);
  return int32_t(d >= 0 ? d / 2 : -((-d + 1) / 2));
}

[[noreturn]] void SaveFailed(const QString &fileName, const QString &cause) {
  throw std::runtime_error(QStringLiteral("The picture could not be saved as \"%1\": %2.")
                               .arg(fileName, cause)
                               .toStdString());
}

// Filter index of the dialog's chosen filter text; keep when it names none.
int FilterIndexOf(const QString &filter, int keep) {
  const QStringList filters = QString::fromLatin1(kSnapshotFilter).split(QStringLiteral(";;"));
  const qsizetype i = filters.indexOf(filter);
  return i >= 0 ? int(i) + 1 : keep;
}

QString FilterOf(int filterIndex) {
  const QStringList filters = QString::fromLatin1(kSnapshotFilter).split(QStringLiteral(";;"));
  return filters.value(filterIndex - 1, filters.front());
}

} // namespace

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0)
    return -1;
  const int64_t product = int64_t(number) * int64_t(numerator);
  int64_t q = product / denominator;
  const int64_t r = product % denominator;
  // Halves away from zero: compare twice the remainder with the divisor.
  const int64_t absR = r < 0 ? -r : r;
  const int64_t absD = denominator < 0 ? -int64_t(denominator) : int64_t(denominator);
  if (2 * absR >= absD)
    q += ((product < 0) != (denominator < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min())
    return -1;
  return int32_t(q);
}

void FitToAspect(TCaptureArea &area, int32_t srcWidth, int32_t srcHeight) {
  // 64-bit products: absurd sizes from a damaged file must not overflow.
  const int64_t tall = int64_t(area.Height) * srcWidth;
  const int64_t wide = int64_t(area.Width) * srcHeight;
  if (tall > wide) {
    int32_t h = MulDiv(area.Width, srcHeight, srcWidth);
    if (h < 1)
      h = 1;
    area.Top += HalfDown(area.Height, h);
    area.Height = h;
  } else if (tall < wide) {
    int32_t w = MulDiv(area.Height, srcWidth, srcHeight);
    if (w < 1)
      w = 1;
    area.Left += HalfDown(area.Width, w);
    area.Width = w;
  }
}

TCaptureArea SnapshotArea(const TFLVItem &item, const QString &currentMedia, int playerWidth,
                          int playerHeight) {
  TCaptureArea area{0, 0, playerWidth, playerHeight - ui::kControlBarHeight};
  if (!item.IsUrl) {
    FitToAspect(area, item.Info.Width, item.Info.Height);
  } else {
    TFLVInfoRec rec{};
    const QByteArray path = desktop::PathToBytes(currentMedia);
    if (GetFLVInfoFromFile(path.constData(), &rec) != 0)
      FitToAspect(area, rec.Width, rec.Height);
    else
      qCDebug(lcInfo) << "no video size for" << currentMedia << "- capturing the whole picture";
  }
  return area;
}

QString SnapshotExtension(int filterIndex) {
  return filterIndex == 1 ? QStringLiteral(".bmp") : QStringLiteral(".jpeg");
}

QString SnapshotMimeType(int filterIndex) {
  return filterIndex == 1 ? QStringLiteral("image/bmp") : QStringLiteral("image/jpeg");
}

QString ApplySnapshotExtension(const QString &fileName, int filterIndex) {
  const qsizetype slash = fileName.lastIndexOf(u'/');
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString ext = dot > slash ? fileName.mid(dot) : QString();
  const QString wanted = SnapshotExtension(filterIndex);
  return ext == wanted ? fileName : fileName + wanted;
}

int FindEncoderClsid(const QString &mimeType, QByteArray *format) {
  int found = -1;
  const QList<QByteArray> types = QImageWriter::supportedMimeTypes();
  for (int i = 0; i < int(types.size()); ++i) {
    if (QString::fromLatin1(types[i]) != mimeType)
      continue;
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(types[i]);
    if (formats.isEmpty())
      continue;
    found = i;
    if (format)
      *format = formats.front();
  }
  return found;
}

QImage CaptureFrame(const TShockwaveFlash &player, int destWidth, int destHeight, int srcX,
                    int srcY, int srcWidth, int srcHeight) {
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return {};
  const QImage whole = player.renderImage();
  if (whole.isNull())
    return {};
  QImage result(destWidth, destHeight, QImage::Format_ARGB32);
  if (result.isNull()) // too large to allocate
    return {};
  result.fill(Qt::black);
  QPainter p(&result);
  p.drawImage(QRect(0, 0, destWidth, destHeight), whole, QRect(srcX, srcY, srcWidth, srcHeight));
  return result;
}

void SaveSnapshot(const QImage &image, const QString &fileName, const QByteArray &format) {
  QByteArray data;
  {
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
      SaveFailed(fileName, writer.errorString());
  }
  if (const desktop::TReplaceResult r = desktop::ReplaceFileAtomically(fileName, data); !r)
    SaveFailed(fileName, r.Cause);
}

bool ExistsAsFile(const QString &fileName) {
  struct stat st {};
  return ::stat(desktop::PathToBytes(fileName).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void ActThumbnailExecute(QWidget *parent, const TShockwaveFlash &player, const TFLVItem &item,
                         const QString &currentMedia, desktop::IUserDialogs &dialogs,
                         TSnapshotState &state) {
  const TCaptureArea a = SnapshotArea(item, currentMedia, player.width(), player.height());
  const QImage shot = CaptureFrame(player, a.Width, a.Height, a.Left, a.Top, a.Width, a.Height);
  // Asking for a name only to save nothing would report a failure as success.
  if (shot.isNull())
    throw std::runtime_error("There is no picture to save: the player shows no area above its "
                             "control bar.");

  QString filter = FilterOf(state.FilterIndex);
  // The dialog offers the name given last during this run.
  desktop::SetNextDialogPath(state.LastFileName);
  QString name =
      dialogs.GetSaveFileName(parent, QString(), QString::fromLatin1(kSnapshotFilter), &filter);
  if (name.isEmpty())
    return;
  state.FilterIndex = FilterIndexOf(filter, state.FilterIndex);
  name = ApplySnapshotExtension(name, state.FilterIndex);
  state.LastFileName = name;

  // Asked for the name that is written, after the extension rule: a picture
  // is never replaced unasked. Anything but a file is refused by the save.
  if (ExistsAsFile(name) &&
      !dialogs.AskYesNo(
          parent, desktop::ApplicationTitle(),
          QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(name)))
    return;

  const QString mime = SnapshotMimeType(state.FilterIndex);
  QByteArray format;
  if (FindEncoderClsid(mime, &format) < 0)
    SaveFailed(name, QStringLiteral("no image writer for %1 is installed").arg(mime));
  SaveSnapshot(shot, name, format);
}

} // namespace info
