#include "Mpris.h"

#include <AppPaths.h>
#include <PathBytes.h>
#include <ShockwaveFlash.h>

#include <QDBusAbstractAdaptor>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMpris, "ov.app.mpris", QtInfoMsg)

namespace app {

namespace {

constexpr const char *kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// Longer than any path or URL a desktop hands over.
constexpr qsizetype kMaxUriLength = 8192;
constexpr double kMinBusRate = 0.5, kMaxBusRate = 2.0;

bool Playing(media::PlayState s) {
  return s == media::PlayState::Playing || s == media::PlayState::Buffering;
}

} // namespace

std::optional<TMprisTarget> MprisUriTarget(const QString &Uri) {
  if (Uri.isEmpty() || Uri.size() > kMaxUriLength)
    return std::nullopt;
  const QUrl url(Uri, QUrl::StrictMode);
  if (!url.isValid() || url.hasFragment())
    return std::nullopt;
  const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
  if (scheme == QLatin1String("file")) {
    if (url.hasQuery() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
      return std::nullopt;
    // The path itself: toLocalFile() would make "//localhost/..." of a
    // localhost URI. Its escapes are bytes of the name, which need not be
    // valid text ("%FF%FE.flv"), so they are decoded to bytes, not to text.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty() || !bytes.startsWith('/') || bytes.contains('\0'))
      return std::nullopt;
    return TMprisTarget{QDir::cleanPath(desktop::PathFromBytes(bytes)), true};
  }
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (url.host().isEmpty())
      return std::nullopt;
    // The program's own form of a stream: the scheme in lower case first.
    const QString target = url.toString(QUrl::FullyEncoded);
    if (!IsStreamUrl(target))
      return std::nullopt;
    return TMprisTarget{target, false};
  }
  return std::nullopt;
}

QVariantMap MprisMetadata(const QString &Target, int64_t DurationMs, const QString &TrackId) {
  QVariantMap m;
  if (Target.isEmpty())
    return m;
  const bool stream = IsStreamUrl(Target);
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId)));
  // Every program on the bus reads these: a URL goes without its password.
  const QString shown = desktop::RedactUrl(Target);
  m.insert(QStringLiteral("xesam:title"), stream ? shown : QFileInfo(Target).fileName());
  m.insert(QStringLiteral("xesam:url"),
           stream ? shown
                  : QStringLiteral("file://") +
                        QString::fromLatin1(
                            desktop::PathToBytes(Target).toPercentEncoding("/!$&'()*+,;=:@~")));
  if (DurationMs > 0)
    m.insert(QStringLiteral("mpris:length"), qlonglong(DurationMs) * 1000);
  return m;
}

// ---- the root interface --------------------------------------------------

class TMprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
  explicit TMprisRoot(TMpris *Owner) : QDBusAbstractAdaptor(Owner), FOwner(Owner) {}

  QString Identity() const { return QStringLiteral("Orlan View"); }
  QString DesktopEntry() const { return QStringLiteral("orlanview"); }
  bool CanQuit() const { return bool(FOwner->Host().Quit); }
  bool CanRaise() const { return bool(FOwner->Host().Raise); }
  bool HasTrackList() const { return false; }
  QStringList SupportedUriSchemes() const {
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
  }
  QStringList SupportedMimeTypes() const { return {QStringLiteral("video/x-flv")}; }

public slots:
  void Raise() { Later(FOwner->Host().Raise); }
  void Quit() { Later(FOwner->Host().Quit); }

private:
  // After the call has been answered: quitting destroys this very object.
  void Later(const std::function<void()> &f) {
    if (f)
      QMetaObject::invokeMethod(FOwner, f, Qt::QueuedConnection);
  }
  TMpris *FOwner;
};

// ---- the player interface ------------------------------------------------

class TMprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(double MinimumRate READ MinimumRate)
  Q_PROPERTY(double MaximumRate READ MaximumRate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)

public:
  explicit TMprisPlayer(TMpris *Owner) : QDBusAbstractAdaptor(Owner), FOwner(Owner) {}

  QString PlaybackStatus() const { return FOwner->PlaybackStatus(); }
  double Rate() const { return player()->speed(); }
  void SetRate(double Value) {
    if (std::isnan(Value))
      return;
    if (Value <= 0.0) { // as the interface asks: a rate of 0 pauses
      Pause();
      return;
    }
    player()->setSpeed(std::clamp(Value, kMinBusRate, kMaxBusRate));
  }
  double MinimumRate() const { return kMinBusRate; }
  double MaximumRate() const { return kMaxBusRate; }
  QVariantMap Metadata() const { return FOwner->Metadata(); }
  double Volume() const { return player()->muted() ? 0.0 : player()->volume(); }
  void SetVolume(double Value) {
    if (!std::isfinite(Value))
      return;
    player()->setSoundLevel(std::clamp(Value, 0.0, 1.0), false);
  }
  qlonglong Position() const { return qlonglong(player()->positionMs()) * 1000; }
  bool CanGoNext() const { return FOwner->Host().CanGoNext && FOwner->Host().CanGoNext(); }
  bool CanGoPrevious() const {
    return FOwner->Host().CanGoPrevious && FOwner->Host().CanGoPrevious();
  }
  bool CanPlay() const { return player()->isMovieLoaded(); }
  bool CanPause() const { return player()->isMovieLoaded(); }
  bool CanSeek() const { return player()->hasMediaInfo() && player()->mediaInfo().seekable; }
  bool CanControl() const { return true; }

public slots:
  void Next() {
    if (CanGoNext())
      FOwner->Host().Next();
  }
  void Previous() {
    if (CanGoPrevious())
      FOwner->Host().Previous();
  }
  void Pause() {
    if (Playing(player()->engine().state()))
      player()->togglePlayPause();
  }
  void PlayPause() {
    if (CanPlay())
      player()->togglePlayPause();
  }
  void Stop() {
    if (CanPlay())
      player()->TCallLabel(QStringLiteral("Controler"), QStringLiteral("stop"));
  }
  void Play() {
    if (CanPlay() && !Playing(player()->engine().state()))
      player()->togglePlayPause();
  }
  void Seek(qlonglong Offset) {
    if (!CanSeek())
      return;
    const int64_t length = FOwner->LengthMs();
    int64_t to = player()->positionMs() + Offset / 1000;
    if (length > 0 && to > length) {
      Next(); // past the end, as the interface asks
      return;
    }
    to = std::max<int64_t>(to, 0);
    player()->seek(to);
    emit Seeked(qlonglong(to) * 1000);
  }
  // Only for the track playing, and only within it.
  void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) {
    if (!CanSeek() || TrackId.path() != FOwner->TrackId() || Position < 0)
      return;
    const int64_t length = FOwner->LengthMs();
    if (length > 0 && Position > qlonglong(length) * 1000)
      return;
    player()->seek(Position / 1000);
    emit Seeked(Position);
  }
  void OpenUri(const QString &Uri, const QDBusMessage &Message) {
    const std::optional<TMprisTarget> target = MprisUriTarget(Uri);
    if (!target) {
      qCDebug(lcMpris).noquote() << "refused to open" << desktop::RedactUrl(Uri.left(200));
      Message.setDelayedReply(true);
      FOwner->Bus().send(Message.createErrorReply(
          QDBusError::InvalidArgs,
          QStringLiteral("Only file://, http:// and https:// URIs are opened.")));
      return;
    }
    if (FOwner->Host().Open)
      FOwner->Host().Open(target->Target, target->IsFile);
  }

signals:
  void Seeked(qlonglong Position);

private:
  TShockwaveFlash *player() const { return FOwner->Player(); }
  TMpris *FOwner;
};

// ---- the unit ------------------------------------------------------------

TMpris::TMpris(TShockwaveFlash *Player, TMprisHost Host, QObject *parent, QDBusConnection Bus)
    : QObject(parent), FPlayer(Player), FHost(std::move(Host)), FBus(std::move(Bus)) {
  if (!FBus.isConnected()) {
    qCDebug(lcMpris) << "no session bus; the media-player interface is off";
    return;
  }
  new TMprisRoot(this);
  new TMprisPlayer(this);
  if (!FBus.registerObject(QString::fromLatin1(kMprisPath), this,
                           QDBusConnection::ExportAdaptors)) {
    qCDebug(lcMpris) << "cannot register the media-player object:" << FBus.lastError().message();
    return;
  }
  if (!FBus.registerService(QString::fromLatin1(kMprisService))) {
    qCDebug(lcMpris) << "cannot take the name" << kMprisService << ":"
                     << FBus.lastError().message();
    FBus.unregisterObject(QString::fromLatin1(kMprisPath));
    return;
  }
  FRegistered = true;
  FLastStatus = PlaybackStatus();
  FLastVolume = FPlayer->muted() ? 0.0 : FPlayer->volume();
  media::MediaPlayer *engine = &FPlayer->engine();
  // Registered while a file is already open (the window registers after its
  // first picture): that file is the current track.
  if (FPlayer->hasMediaInfo() && engine->state() != media::PlayState::Idle) {
    ++FTrackCount;
    FTrackId = QStringLiteral("/org/orlanview/track/%1").arg(FTrackCount);
  }
  connect(engine, &media::MediaPlayer::opened, this, [this] { NewTrack(); });
  connect(engine, &media::MediaPlayer::stateChanged, this, [this] { StatusChanged(); });
  connect(FPlayer, &TShockwaveFlash::soundLevelChanged, this, [this] { VolumeChanged(); });
}

TMpris::~TMpris() {
  if (FRegistered) {
    FBus.unregisterService(QString::fromLatin1(kMprisService));
    FBus.unregisterObject(QString::fromLatin1(kMprisPath));
  }
}

QString TMpris::PlaybackStatus() const {
  if (!FPlayer->isMovieLoaded())
    return QStringLiteral("Stopped");
  switch (FPlayer->engine().state()) {
  case media::PlayState::Playing:
  case media::PlayState::Buffering:
    return QStringLiteral("Playing");
  case media::PlayState::Paused:
    return QStringLiteral("Paused");
  default:
    return QStringLiteral("Stopped");
  }
}

int64_t TMpris::LengthMs() const {
  return FPlayer->hasMediaInfo() ? FPlayer->mediaInfo().durationMs : 0;
}

QVariantMap TMpris::Metadata() const {
  if (!FPlayer->isMovieLoaded() || FTrackId.isEmpty() || !FHost.CurrentMedia)
    return {};
  return MprisMetadata(FHost.CurrentMedia(), LengthMs(), FTrackId);
}

void TMpris::NewTrack() {
  ++FTrackCount;
  FTrackId = QStringLiteral("/org/orlanview/track/%1").arg(FTrackCount);
  QVariantMap changed{{QStringLiteral("Metadata"), Metadata()}};
  changed.insert(QStringLiteral("CanSeek"), FPlayer->mediaInfo().seekable);
  Announce(QString::fromLatin1(kPlayerInterface), changed);
  StatusChanged();
}

void TMpris::StatusChanged() {
  QVariantMap changed;
  // Unloaded: no track until the next one has opened.
  if (FPlayer->engine().state() == media::PlayState::Idle && !FTrackId.isEmpty()) {
    FTrackId.clear();
    changed.insert(QStringLiteral("Metadata"), QVariantMap());
  }
  const QString status = PlaybackStatus();
  if (status != FLastStatus) {
    FLastStatus = status;
    changed.insert(QStringLiteral("PlaybackStatus"), status);
  }
  if (!changed.isEmpty())
    Announce(QString::fromLatin1(kPlayerInterface), changed);
}

void TMpris::VolumeChanged() {
  const double volume = FPlayer->muted() ? 0.0 : FPlayer->volume();
  if (volume == FLastVolume)
    return;
  FLastVolume = volume;
  Announce(QString::fromLatin1(kPlayerInterface), {{QStringLiteral("Volume"), volume}});
}

void TMpris::Announce(const QString &Interface, const QVariantMap &Changed) {
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kMprisPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  signal << Interface << Changed << QStringList();
  FBus.send(signal);
}

} // namespace app

#include "Mpris.moc"
