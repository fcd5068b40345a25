#pragma once

// Opening media and what follows it: every open of the window (OpenMedia)
// with the idle and loaded looks (SetPlayState), the Run commands, the end
// of the media, where a file was left and goes on from, the line that says
// why an open failed, and the skip past rows that fail during an advance.
// The picture keeps the keyboard focus across the two looks.

#include "OpenFeedback.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class TAction;
class TFLVItem;
class TPlayParam;
class TShockwaveFlashEx;
namespace ov {
class TImgPaintControl;
}

namespace app {

class TResumeList;

// Whether the end of the media starts the playlist's next entry: only for
// media that came from the playlist, and never for a live stream (a stream
// whose length is unknown), whose end is the broadcast stopping or the
// connection dropping.
bool EndStartsNext(bool FromPlayList, bool IsStream, int64_t DurationMs);

class TOpenFlow : public QObject {
  Q_OBJECT
public:
  struct TParts {
    QWidget *Window = nullptr;
    TShockwaveFlashEx *Player = nullptr;
    ov::TImgPaintControl *Background = nullptr;
    TAction *actAutoReplay = nullptr;
    TAction *actFLVInfo = nullptr;
    // Enabled exactly in the loaded look (while they have a handler).
    QList<TAction *> MediaCommands;
    // Owned by the window's preferences, outliving this.
    TResumeList *Positions = nullptr;
    QString MoviePath;
    // An open begins; the playlist hears of every one.
    std::function<void(const QString &Target)> OnOpening;
    // The entry that follows the one that played, as the playlist sees it.
    std::function<void()> PlayNext;
    // Whether what plays came from the playlist.
    std::function<bool()> FromPlayList;
    // The playlist's rows, which bound a pass of skips.
    std::function<int()> PlayListRows;
  };
  explicit TOpenFlow(TParts Parts);
  ~TOpenFlow() override;

  bool OpenMedia(const QString &Target, bool IsFile);
  void ResetPlayer();
  bool LoadMovie(const QString &Target, TFLVItem &Item);
  void SetPlayState(bool Loaded);
  // A target handed over from outside (the command line, a second start): a
  // stream by the stream rule, a local file otherwise.
  bool OpenGivenMedia(const QString &Target);

  void PlayerCommand(const QString &Label);
  void SetPlayerOption(const QString &Item);
  void actPlayExecute(QObject *Sender);
  void actPauseExecute(QObject *Sender);
  void actStopExecute(QObject *Sender);
  void actAutoReplayExecute(QObject *Sender);
  void flashPlayerFSCommand(QObject *ASender, const QString &command, const QString &args);

  // Where the file that plays was left, for the next time it opens.
  void RememberPosition();
  // The keyboard focus goes to the picture: the player, or the idle picture.
  void FocusPicture();

  const QString &CurrentMedia() const { return FCurrentMedia; }
  const QString &MoviePath() const { return P.MoviePath; }
  TFLVItem &FLVItem() { return *FFLVItem; }
  const QString &IdleLine() const { return FIdleLine; }

private:
  void ResumeIfLeft();
  void AdvanceToNext();
  // An open failed: say why under the logo, and skip to the next row while
  // the automatic advance runs.
  void OpenFailed(const QString &Target, TOpenFailure Why, const QString &Detail = {});
  void ShowIdleLine(const QString &Line);
  // The engine could not play what was loaded.
  void MediaFailed(const QString &Message);
  bool PictureHasFocus() const;

  TParts P;
  std::unique_ptr<TFLVItem> FFLVItem;
  std::unique_ptr<TPlayParam> FPlayParam;
  QString FCurrentMedia;
  QString FIdleLine;
  QImage FIdleLogo;
  TAdvanceSkip FAdvance;
  bool FAutoAdvance = false; // an open runs from the end of the media or a skip
};

} // namespace app
