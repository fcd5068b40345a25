#pragma once

// Snapshots: the picture the player shows now, above its control bar and
// cropped to the video's shape, saved as a BMP or JPEG file the user names.

#include "MediaItem.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

class QWidget;
class TShockwaveFlash;

namespace desktop {
class IUserDialogs;
}

namespace info {

// The save dialog's filter in the dialogs' form: two entries, each shown as
// its own pattern.
inline constexpr char kSnapshotFilter[] = "*.bmp;;*.jpeg";

// The capture area, in pixels of the player control.
struct TCaptureArea {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TCaptureArea &) const = default;
};

// number * numerator / denominator, rounded to the nearest integer with
// halves away from zero, through a 64-bit intermediate; -1 when denominator
// is 0 or the result does not fit.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// Shrinks the area to the shape srcWidth : srcHeight, centred in the old area;
// a side never shrinks below 1. Equal shapes (both sizes 0 included) leave
// it as it is.
void FitToAspect(TCaptureArea &area, int32_t srcWidth, int32_t srcHeight);

// The area worth saving of a player of that size: everything above the bar,
// fitted to the video's shape. For a local file the shape is the record's;
// for a stream it is what the reader finds at currentMedia, and the whole
// area when it finds nothing.
TCaptureArea SnapshotArea(const TFLVItem &item, const QString &currentMedia, int playerWidth,
                          int playerHeight);

// ".bmp" for filter index 1, ".jpeg" for any other.
QString SnapshotExtension(int filterIndex);
// The chosen name with the filter's extension appended unless it ends in it
// already (exactly, case included).
QString ApplySnapshotExtension(const QString &fileName, int filterIndex);
// "image/bmp" for filter index 1, "image/jpeg" for any other.
QString SnapshotMimeType(int filterIndex);

// The index among the image writers of the last one whose MIME type equals
// mimeType, and its format name through format; -1 when none.
int FindEncoderClsid(const QString &mimeType, QByteArray *format);

// The source rectangle of the player's current picture (control bar
// included, at the player's size), scaled into a new image of destWidth x
// destHeight; a null image when there is nothing to copy.
QImage CaptureFrame(const TShockwaveFlash &player, int destWidth, int destHeight, int srcX,
                    int srcY, int srcWidth, int srcHeight);

// Encodes image with the image writer for format at its default quality and
// puts it at fileName (escaped bytes allowed) with desktop::ReplaceFileAtomically,
// so a failure leaves no file and an existing one as it was; a FIFO, a
// device or a read-only file at the name is refused. Throws
// std::runtime_error naming the file and the cause.
void SaveSnapshot(const QImage &image, const QString &fileName, const QByteArray &format);
// Whether a regular file (or a link to one) has the name.
bool ExistsAsFile(const QString &fileName);

// What the save dialog remembers from one snapshot to the next during a run.
struct TSnapshotState {
  QString LastFileName;
  int FilterIndex = 1; // 1 BMP, 2 JPEG
};

// The snapshot command: captures the player's picture (for a local file
// fitted to the record's video size; for a stream to the size the reader
// finds at currentMedia, or the whole area when it finds none), asks for a
// name and saves it. When a file has the final name (the extension rule
// applied), asks whether to replace it, every time; No saves nothing.
// Cancelling writes nothing; a failed capture or save throws with a message
// for the user.
void ActThumbnailExecute(QWidget *parent, const TShockwaveFlash &player, const TFLVItem &item,
                         const QString &currentMedia, desktop::IUserDialogs &dialogs,
                         TSnapshotState &state);

} // namespace info
