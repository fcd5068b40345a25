#pragma once

// The player on the desktop's media-player interface (MPRIS 2 on the session
// bus), so media keys, the sound applet and command-line controllers reach
// it. It sees only the player control and a few callbacks of its host; with
// no session bus it stays silent (one debug line).

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

class TShockwaveFlash;

namespace app {

inline constexpr const char *kMprisService = "org.mpris.MediaPlayer2.orlanview";
inline constexpr const char *kMprisPath = "/org/mpris/MediaPlayer2";

// What the host does for the bus.
struct TMprisHost {
  std::function<void()> Raise;
  std::function<void()> Quit;
  std::function<void()> Next;
  std::function<void()> Previous;
  std::function<bool()> CanGoNext;
  std::function<bool()> CanGoPrevious;
  // Opens a local file (IsFile) or a stream URL, as the program's own opens do.
  std::function<void(const QString &Target, bool IsFile)> Open;
  // The target playing now; empty when idle.
  std::function<QString()> CurrentMedia;
};

// Pure: the program's own form of a URI handed to OpenUri, or nothing when
// it is refused. Only file:// (a local absolute path, no host but localhost;
// its escapes are the name's bytes) and http:// or https:// (a host) are
// taken; every other scheme, a relative or empty path, a NUL, a query on a
// file and text that is no URI are refused.
struct TMprisTarget {
  QString Target;
  bool IsFile = false;
};
std::optional<TMprisTarget> MprisUriTarget(const QString &Uri);

// Pure: the Metadata map of a target (title the file's name or the URL,
// length in microseconds when known, the URL as a URI); empty when idle.
QVariantMap MprisMetadata(const QString &Target, int64_t DurationMs, const QString &TrackId);

class TMprisPlayer;

class TMpris : public QObject {
  Q_OBJECT
public:
  TMpris(TShockwaveFlash *Player, TMprisHost Host, QObject *parent = nullptr,
         QDBusConnection Bus = QDBusConnection::sessionBus());
  ~TMpris() override;

  bool IsRegistered() const { return FRegistered; }

  // For the adaptors.
  TShockwaveFlash *Player() const { return FPlayer; }
  const TMprisHost &Host() const { return FHost; }
  QString PlaybackStatus() const;
  QVariantMap Metadata() const;
  QString TrackId() const { return FTrackId; }
  int64_t LengthMs() const;
  QDBusConnection &Bus() { return FBus; }

private:
  void NewTrack();
  void Announce(const QString &Interface, const QVariantMap &Changed);
  void StatusChanged();
  void VolumeChanged();

  TShockwaveFlash *FPlayer;
  TMprisHost FHost;
  QDBusConnection FBus;
  bool FRegistered = false;
  uint64_t FTrackCount = 0;
  QString FTrackId;
  QString FTrackTarget;
  QString FLastStatus;
  double FLastVolume = -1.0;
};

} // namespace app
