#include "OpenFlow.h"

#include "ActionList.h"
#include "AppPaths.h"
#include "ImagePanel.h"
#include "MediaItem.h"
#include "MediaLoad.h"
#include "PathBytes.h"
#include "PlayerControlHost.h"
#include "PlayerOptionsText.h"
#include "Resume.h"
#include "UserDialogs.h"

#include <QLoggingCategory>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace app {

bool EndStartsNext(bool FromPlayList, bool IsStream, int64_t DurationMs) {
  return FromPlayList && !(IsStream && DurationMs <= 0);
}

TOpenFlow::TOpenFlow(TParts Parts)
    : QObject(Parts.Window), P(std::move(Parts)), FFLVItem(std::make_unique<TFLVItem>()),
      FPlayParam(std::make_unique<TPlayParam>()), FIdleLogo(IdleLogo()) {
  P.Background->setImage(FIdleLogo);
  // The engine's own reports: a failure says why; an open resumes where it was left.
  connect(&P.Player->engine(), &media::MediaPlayer::failed, this,
          [this](const QString &message) { desktop::RunGuarded([&] { MediaFailed(message); }); });
  connect(&P.Player->engine(), &media::MediaPlayer::opened, this, [this] {
    FAdvance.Played();
    ResumeIfLeft();
  });
}

TOpenFlow::~TOpenFlow() = default;

bool TOpenFlow::OpenGivenMedia(const QString &Target) {
  return OpenMedia(Target, !IsStreamUrl(Target));
}

void TOpenFlow::ResetPlayer() {
  P.Player->Stop();
  P.Player->setFlashVars(QString());
  P.Player->setMovie(QStringLiteral(" "));
}

bool TOpenFlow::LoadMovie(const QString &Target, TFLVItem &Item) {
  try {
    P.Player->setFlashVars(QString());
    P.Player->setMovie(QStringLiteral(" "));
    BuildLoadOptions(*FPlayParam, Target, Item, P.actAutoReplay->Checked());
    P.Player->setFlashVars(FPlayParam->GetFlashVars());
    P.Player->setMovie(P.MoviePath);
    P.Player->Play();
    return true;
  } catch (const std::exception &e) {
    qCWarning(lcApp) << "loading the movie failed:" << e.what();
    return false;
  }
}

bool TOpenFlow::OpenMedia(const QString &Target, bool IsFile) {
  FAdvance.Opening(FAutoAdvance);
  if (P.OnOpening)
    P.OnOpening(Target);
  RememberPosition();
  ShowIdleLine(QString());
  ResetPlayer();
  SetPlayState(false);
  const bool ok = IsFile ? FFLVItem->LoadFromFile(desktop::PathToBytes(Target).toStdString())
                         : FFLVItem->AssignUrl(Target.toStdString());
  if (!ok) {
    OpenFailed(Target, LocalFailure(Target));
    return false;
  }
  SetPlayState(true);
  const bool result = LoadMovie(Target, *FFLVItem);
  if (result) {
    P.Player->CreateWnd();
    FCurrentMedia = Target;
    P.Window->setWindowTitle(WindowTitle(Target, desktop::ApplicationTitle()));
    // What the user opened from elsewhere takes the keys; a row opened in the
    // playlist, or by the advance, leaves them where they are.
    if (!FAutoAdvance && !(P.FromPlayList && P.FromPlayList()))
      FocusPicture();
  }
  return result;
}

bool TOpenFlow::PictureHasFocus() const {
  const QWidget *focus = P.Window->focusWidget();
  return !focus || focus == P.Player || focus == P.Background;
}

void TOpenFlow::FocusPicture() {
  QWidget *picture = P.Player->isVisibleTo(P.Window) ? static_cast<QWidget *>(P.Player)
                                                     : static_cast<QWidget *>(P.Background);
  picture->setFocus(Qt::OtherFocusReason);
}

void TOpenFlow::SetPlayState(bool Loaded) {
  P.actFLVInfo->setEnabled(Loaded && !FFLVItem->IsUrl && P.actFLVInfo->HasHandler());
  for (TAction *a : std::as_const(P.MediaCommands))
    a->setEnabled(Loaded && a->HasHandler());
  // Hiding the focused picture would hand the keys to the next widget in the
  // chain, the playlist; they stay with the picture that replaces it.
  const bool keepFocus = PictureHasFocus();
  P.Background->setVisible(!Loaded);
  P.Player->setVisible(Loaded);
  if (keepFocus)
    FocusPicture();
  if (!Loaded)
    P.Window->setWindowTitle(desktop::ApplicationTitle());
}

void TOpenFlow::PlayerCommand(const QString &Label) {
  P.Player->TCallLabel(QStringLiteral("Controler"), Label);
}

void TOpenFlow::SetPlayerOption(const QString &Item) {
  P.Player->SetVariable(QStringLiteral("varValue"), Item);
  P.Player->TCallLabel(QStringLiteral("Controler"), QStringLiteral("setparam"));
}

void TOpenFlow::actPlayExecute(QObject *) {
  PlayerCommand(QStringLiteral("play"));
}

void TOpenFlow::actPauseExecute(QObject *) {
  PlayerCommand(QStringLiteral("pause"));
}

void TOpenFlow::actStopExecute(QObject *) {
  PlayerCommand(QStringLiteral("stop"));
  SetPlayState(false);
}

void TOpenFlow::actAutoReplayExecute(QObject *) {
  P.actAutoReplay->SetChecked(!P.actAutoReplay->Checked());
  // Shown means the loaded look, also while the window itself is not on screen yet.
  if (P.Player->isVisibleTo(P.Window))
    SetPlayerOption(P.actAutoReplay->Checked() ? QStringLiteral("autoRewind*true*b")
                                               : QStringLiteral("autoRewind*false*b"));
}

void TOpenFlow::flashPlayerFSCommand(QObject *, const QString &, const QString &args) {
  if (args != QLatin1String("onPlayEnd"))
    return;
  // Played to its end: it starts over next time.
  P.Positions->Forget(FCurrentMedia);
  const int64_t duration = P.Player->hasMediaInfo() ? P.Player->mediaInfo().durationMs : 0;
  if (EndStartsNext(P.FromPlayList && P.FromPlayList(), IsStreamUrl(FCurrentMedia), duration))
    AdvanceToNext();
}

void TOpenFlow::RememberPosition() {
  if (FCurrentMedia.isEmpty() || !P.Player->isMovieLoaded() || !P.Player->hasMediaInfo())
    return;
  P.Positions->Remember(FCurrentMedia, P.Player->positionMs(), P.Player->mediaInfo().durationMs);
}

void TOpenFlow::ResumeIfLeft() {
  const auto at = P.Positions->ResumeAt(FCurrentMedia, P.Player->mediaInfo().durationMs);
  if (!at || !P.Player->mediaInfo().seekable)
    return;
  P.Player->seek(*at);
  P.Player->showOsd(QStringLiteral("Resumed at ") + flash::formatTime(*at));
}

void TOpenFlow::AdvanceToNext() {
  FAutoAdvance = true;
  P.PlayNext();
  FAutoAdvance = false;
}

void TOpenFlow::ShowIdleLine(const QString &Line) {
  if (Line == FIdleLine)
    return;
  FIdleLine = Line;
  app::ShowIdleLine(P.Background, FIdleLogo, Line);
}

void TOpenFlow::OpenFailed(const QString &Target, TOpenFailure Why, const QString &Detail) {
  ShowIdleLine(app::IdleLine(Target, Why, Detail));
  qCInfo(lcApp).noquote() << "open failed:" << FIdleLine;
  // Later, not from inside this open: a pass of failing rows never nests.
  if (FAdvance.Failed(P.PlayListRows()))
    QMetaObject::invokeMethod(
        this, [this] { desktop::RunGuarded([&] { AdvanceToNext(); }); }, Qt::QueuedConnection);
}

void TOpenFlow::MediaFailed(const QString &Message) {
  if (!P.Player->isVisibleTo(P.Window) || FCurrentMedia.isEmpty())
    return;
  SetPlayState(false);
  OpenFailed(FCurrentMedia,
             IsStreamUrl(FCurrentMedia) ? TOpenFailure::Unreadable : TOpenFailure::Undecodable,
             Message);
}

} // namespace app
