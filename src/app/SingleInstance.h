#pragma once

// One running copy owns the files of its data directory. It holds an
// exclusive lock on a file there for its whole run, so no second copy ever
// writes the same lists; a second start hands its command-line media to the
// owner over a local socket and ends, so a double click on a second file in
// the file manager lands in the window already open.
//
// The socket lives in the user's private runtime folder and both ends check
// who is at the other one: a hand-over goes only to a process of the same
// user, and only such a process can give the window something to open.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalSocket;
class QTimer;

namespace app {

// The socket's file name: one per data directory, the same for every copy.
QString InstanceName(const QString &dataDirectory);

// The folder only this user can enter: XDG_RUNTIME_DIR when it is one (the
// user's own, closed to everyone else), otherwise "orlanview-UID" in
// tempBase, made with mode 0700. Empty, with *problem said, when neither can
// be had (a folder of that name that belongs to someone else).
QString PrivateRuntimeFolder(const QByteArray &xdgRuntimeDir, const QString &tempBase,
                             QString *problem);

// Where the hand-over socket of a data directory lives; empty (and *problem
// said) when no private folder can be had.
QString InstanceSocketPath(const QString &dataDirectory, QString *problem = nullptr);

// Why a socket may not be trusted with a hand-over: it or its folder belongs
// to another user, the folder is open to others, or it is no socket. Nothing
// when it is this user's own, or when nothing has the name.
std::optional<QString> UntrustedSocket(const QString &socketPath);

// The message a second copy sends: a magic line, the sender's working folder
// and the media (names may not be valid text, so their bytes) in base64.
QByteArray EncodeHandOver(const QString &media, const QByteArray &workingFolder);
// The media to open, a relative path resolved against the sender's folder;
// nothing for a message that is not ours, a name holding a NUL, or a relative
// path whose folder is not absolute.
std::optional<QString> DecodeHandOver(const QByteArray &message);

enum class THandOverResult {
  Delivered, // the running copy took it
  Refused,   // the running copy answered no
  NoCopy,    // nothing listens, or it went away without an answer
  Untrusted, // the socket or whoever listens there is not this user's
};

// Gives `media` (empty for none) with this process's working folder to the
// copy listening at `socketPath`. *problem says why for Untrusted.
THandOverResult HandToRunningCopy(const QString &socketPath, const QString &media,
                                  int timeoutMs = 3000, QString *problem = nullptr);

// The exclusive hold on a data directory: a lock file there with flock. The
// lock goes with the process, so a crash never leaves it held.
class TInstanceLock {
public:
  explicit TInstanceLock(const QString &dataDirectory);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock &) = delete;
  TInstanceLock &operator=(const TInstanceLock &) = delete;

  // Opens the lock file when it is not open yet and takes the lock without
  // waiting. False when another process holds it, or when it cannot be had
  // at all (then Problem() says why).
  bool TryAcquire();
  bool Held() const { return m_held; }
  // Empty unless the lock file cannot be opened or locked.
  QString Problem() const { return m_problem; }
  QString Path() const { return m_path; }

private:
  QString m_path;
  int m_fd = -1;
  bool m_held = false;
  QString m_problem;
};

enum class TStartRole { Owner, HandedOver, Failed };
struct TStartOutcome {
  TStartRole Role;
  QString Problem; // for Failed: what to tell the user
};

// A start decides: it becomes the owner when it gets the lock; otherwise it
// hands its media to the owner, waiting up to waitMs while the owner is still
// starting (its socket not there yet). It never goes on as a second owner.
TStartOutcome ClaimOrHandOver(TInstanceLock &lock, const QString &socketPath, const QString &media,
                              int waitMs);

// The running copy's end: media handed over arrive through OnMedia.
class TInstanceServer : public QObject {
  Q_OBJECT
public:
  // A peer that has not sent its whole message by then is dropped.
  static constexpr qint64 kIdleMs = 1000;
  // Connections at once; a later one is closed at once.
  static constexpr int kMaxPeers = 16;

  explicit TInstanceServer(QObject *parent = nullptr);
  ~TInstanceServer() override;
  // Listens at `socketPath`, replacing what a crashed copy left; the caller
  // holds the data directory's lock. False when the socket cannot be made.
  bool Listen(const QString &socketPath);
  bool IsListening() const;
  std::function<void(const QString &media)> OnMedia;

  // Milliseconds of a monotonic clock; tests give their own.
  void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
  // Drops the peers idle too long and listens again when the listening
  // socket was closed (an accept that failed for lack of descriptors closes
  // it). Runs on a timer; tests call it.
  void Sweep();
  int PeerCount() const { return int(m_peers.size()); }

private:
  class TGuardedServer;
  bool StartListening();
  void Admit(QLocalSocket *peer);
  void Read(QLocalSocket *peer);
  void Forget(QLocalSocket *peer);
  void Drop(QLocalSocket *peer);
  void Answer(QLocalSocket *peer, const char *answer);

  TGuardedServer *m_server;
  QTimer *m_sweep;
  QString m_path;
  std::function<qint64()> m_clock;
  QHash<QLocalSocket *, qint64> m_peers; // peer -> when it connected
  bool m_relistenWarned = false;
};

} // namespace app
