#pragma once

// What the window tells the user about an open: the one line under the idle
// logo when it failed, the window's title while something is loaded, and
// whether the automatic advance goes on past a row that fails.

#include <QImage>
#include <QString>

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

// The idle picture with Line centred under it; the logo alone when Line is
// empty. Wide enough for the line up to MaxWidth, where it is cut.
QImage IdlePictureWithLine(const QImage &Logo, const QString &Line, int MaxWidth = 640);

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
