#pragma once

// What the window tells the user about an open: the one line under the idle
// logo when it failed, the window's title while something is loaded, and
// whether the automatic advance goes on past a row that fails.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

class QFontMetrics;

namespace ov {
class TImgPaintControl;
}

namespace app {

enum class TOpenFailure {
  Missing,     // no such local file
  Folder,      // the name is a folder's
  Pipe,        // ... a named pipe's (FIFO)
  Device,      // ... a character or block device's
  Socket,      // ... a local socket's
  Rejected,    // the FLV reader does not take it
  Unreadable,  // a stream URL that could not be read
  Undecodable, // a local file the engine could not play
};

// The target as the user knows it: a local file by its name, a URL whole.
QString DisplayName(const QString &Target);

// One short line naming the target and the reason; Detail (the engine's own
// words, may be empty) follows in brackets.
QString IdleLine(const QString &Target, TOpenFailure Why, const QString &Detail = QString());

// Why a local file was not taken: it is not there, it is something other
// than a file (the name's bytes are looked up, links followed), or the
// reader said no.
TOpenFailure LocalFailure(const QString &Path);

// The idle picture: 300 x 100, drawn rather than shipped, shown centred on
// black while nothing is loaded.
QImage IdleLogo();

// "clip.flv - orlanview"; the application title alone without a target.
QString WindowTitle(const QString &Target, const QString &AppTitle);

// Line as it fits Width pixels of Metrics: one line when it fits, else two
// broken where it may (after a blank, a slash or a colon near the end of the
// first), and a text still too long cut in its middle ("…" starts the
// second line), so both its beginning (what) and its end (why) show.
QStringList IdleLineRows(const QString &Line, const QFontMetrics &Metrics, int Width);

// The idle picture with Line centred under it in at most two rows; the logo
// alone when Line is empty. Never wider than the logo or MaxWidth, whichever
// is larger.
QImage IdlePictureWithLine(const QImage &Logo, const QString &Line, int MaxWidth = 640);

// The idle line on the idle picture's control: drawn for the control's width
// again whenever it is sized, with the whole text as its tooltip.
class TIdleLine : public QObject {
  Q_OBJECT
public:
  explicit TIdleLine(ov::TImgPaintControl *Picture);
  void SetLine(const QImage &Logo, const QString &Line);
  const QString &Line() const { return FLine; }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void Render();

  ov::TImgPaintControl *FPicture;
  QImage FLogo;
  QString FLine;
};

// Shows Line on Picture through its TIdleLine, made on first use.
void ShowIdleLine(ov::TImgPaintControl *Picture, const QImage &Logo, const QString &Line);

// The automatic advance across rows that fail: it goes on to the next row
// until every row of one pass has failed, and only while the opens were
// started by the advance itself.
class TAdvanceSkip {
public:
  // An open begins; Automatic when the end of the media (or a skip) started it.
  void Opening(bool Automatic) {
    if (!Automatic)
      FFailures = -1;
    else if (FFailures < 0)
      FFailures = 0;
  }
  // The open failed; true when the next row is to be tried.
  bool Failed(int Rows) {
    if (FFailures < 0)
      return false;
    if (++FFailures >= Rows) {
      FFailures = -1;
      return false;
    }
    return true;
  }
  // The media plays: the next failure starts a new count.
  void Played() { FFailures = -1; }

private:
  int FFailures = -1; // failures in a row during an advance; -1 outside one
};

} // namespace app
