#include "SingleInstance.h"

#include "AppLog.h"
#include "AppPaths.h"
#include "PathBytes.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

namespace {

constexpr char kMagic[] = "ORLANVIEW-OPEN 2\n";
// Far beyond any path; a peer that sends more is not one of ours.
constexpr qsizetype kMaxMessage = 64 * 1024;
// How often idle peers are looked for: a quarter of the time they get.
constexpr int kSweepMs = 250;
// Between two tries of a start that waits for the owner to listen.
constexpr int kRetryMs = 50;

QString ErrnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that only this user can use: a real folder (no link), owned by
// the effective user, with no access for group or others.
std::optional<QString> UnsafeFolder(const QByteArray &folder) {
  struct stat st {};
  if (::lstat(folder.constData(), &st) != 0)
    return QStringLiteral("%1 cannot be read: %2")
        .arg(desktop::PathFromBytes(folder), ErrnoText(errno));
  if (!S_ISDIR(st.st_mode))
    return QStringLiteral("%1 is not a folder").arg(desktop::PathFromBytes(folder));
  if (st.st_uid != ::geteuid())
    return QStringLiteral("the folder %1 belongs to another user (%2)")
        .arg(desktop::PathFromBytes(folder))
        .arg(st.st_uid);
  if ((st.st_mode & 077) != 0)
    return QStringLiteral("the folder %1 is open to other users (mode %2)")
        .arg(desktop::PathFromBytes(folder))
        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
  return std::nullopt;
}

QByteArray FolderOf(const QByteArray &path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0)
    return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return std::nullopt;
  return cred.uid;
}

QByteArray WorkingFolder() {
  QByteArray buf(4096, Qt::Uninitialized);
  for (;;) {
    if (::getcwd(buf.data(), size_t(buf.size())))
      return QByteArray(buf.constData());
    if (errno != ERANGE || buf.size() > (1 << 20))
      return QByteArray();
    buf.resize(buf.size() * 2);
  }
}

qint64 MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

QString InstanceName(const QString &dataDirectory) {
  const QByteArray hash =
      QCryptographicHash::hash(desktop::PathToBytes(dataDirectory), QCryptographicHash::Sha256);
  return QStringLiteral("orlanview-") + QString::fromLatin1(hash.toHex().left(24));
}

QString PrivateRuntimeFolder(const QByteArray &xdgRuntimeDir, const QString &tempBase,
                             QString *problem) {
  if (xdgRuntimeDir.startsWith('/')) {
    const std::optional<QString> unsafe = UnsafeFolder(xdgRuntimeDir);
    if (!unsafe)
      return desktop::PathFromBytes(xdgRuntimeDir);
    qCWarning(lcApp).noquote() << "XDG_RUNTIME_DIR is not private:" << *unsafe;
  }
  const QByteArray folder =
      desktop::PathToBytes(tempBase) + "/orlanview-" + QByteArray::number(qulonglong(::geteuid()));
  if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
    if (problem)
      *problem = QStringLiteral("the folder %1 cannot be made: %2")
                     .arg(desktop::PathFromBytes(folder), ErrnoText(errno));
    return QString();
  }
  struct stat st {};
  // A folder of our own made with a wider mode (an old umask, a copy) is
  // closed; anyone else's is never used.
  if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077) != 0)
    ::chmod(folder.constData(), 0700);
  if (const std::optional<QString> unsafe = UnsafeFolder(folder)) {
    if (problem)
      *problem = *unsafe;
    return QString();
  }
  return desktop::PathFromBytes(folder);
}

QString InstanceSocketPath(const QString &dataDirectory, QString *problem) {
  const QString folder =
      PrivateRuntimeFolder(qgetenv("XDG_RUNTIME_DIR"), QDir::tempPath(), problem);
  if (folder.isEmpty())
    return QString();
  const QString path = folder + u'/' + InstanceName(dataDirectory);
  if (desktop::PathToBytes(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
    if (problem)
      *problem = QStringLiteral("the socket's path %1 is too long for a local socket").arg(path);
    return QString();
  }
  return path;
}

std::optional<QString> UntrustedSocket(const QString &socketPath) {
  const QByteArray path = desktop::PathToBytes(socketPath);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0)
    return std::nullopt;
  if (const std::optional<QString> unsafe = UnsafeFolder(FolderOf(path)))
    return unsafe;
  if (!S_ISSOCK(st.st_mode))
    return QStringLiteral("%1 is not a socket").arg(socketPath);
  if (st.st_uid != ::geteuid())
    return QStringLiteral("the socket %1 belongs to another user (%2)")
        .arg(socketPath)
        .arg(st.st_uid);
  return std::nullopt;
}

QByteArray EncodeHandOver(const QString &media, const QByteArray &workingFolder) {
  return QByteArray(kMagic) + workingFolder.toBase64() + '\n' +
         desktop::PathToBytes(media).toBase64() + '\n';
}

std::optional<QString> DecodeHandOver(const QByteArray &message) {
  if (!message.startsWith(kMagic) || !message.endsWith('\n') || message.size() > kMaxMessage)
    return std::nullopt;
  const QList<QByteArray> lines = message.mid(qsizetype(sizeof(kMagic) - 1)).chopped(1).split('\n');
  if (lines.size() != 2)
    return std::nullopt;
  const auto folderBytes =
      QByteArray::fromBase64Encoding(lines[0], QByteArray::AbortOnBase64DecodingErrors);
  const auto mediaBytes =
      QByteArray::fromBase64Encoding(lines[1], QByteArray::AbortOnBase64DecodingErrors);
  if (!folderBytes || !mediaBytes)
    return std::nullopt;
  const QByteArray *folder = &*folderBytes, *media = &*mediaBytes;
  // A NUL ends the name for the file system but not for the text: what
  // would play is not what the window would show and record.
  if (folder->contains('\0') || media->contains('\0'))
    return std::nullopt;
  if (media->isEmpty())
    return QString();
  const QString target = desktop::PathFromBytes(*media);
  if (desktop::IsStreamUrl(target) || media->startsWith('/'))
    return target;
  if (!folder->startsWith('/'))
    return std::nullopt;
  QByteArray full = *folder;
  if (!full.endsWith('/'))
    full += '/';
  return desktop::PathFromBytes(full + *media);
}

THandOverResult HandToRunningCopy(const QString &socketPath, const QString &media, int timeoutMs,
                                  QString *problem) {
  if (socketPath.isEmpty())
    return THandOverResult::NoCopy;
  if (const std::optional<QString> why = UntrustedSocket(socketPath)) {
    if (problem)
      *problem = *why;
    return THandOverResult::Untrusted;
  }
  const QDeadlineTimer deadline(std::max(timeoutMs, 1));
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1))))
    return THandOverResult::NoCopy;
  // The file may have changed hands between the look and the connect: who
  // answers is what counts.
  const std::optional<uid_t> peer = PeerUid(socket.socketDescriptor());
  if (!peer || *peer != ::geteuid()) {
    socket.abort();
    if (problem)
      *problem = peer ? QStringLiteral("the program listening at %1 runs as another user (%2)")
                            .arg(socketPath)
                            .arg(*peer)
                      : QStringLiteral("the user listening at %1 cannot be told").arg(socketPath);
    return THandOverResult::Untrusted;
  }
  socket.write(EncodeHandOver(media, WorkingFolder()));
  if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))))
    return THandOverResult::NoCopy;
  // The answer says the running copy took it; without it, the media is not
  // known to be open anywhere.
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() ||
        !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
      if (socket.canReadLine())
        break;
      // Retried by the caller: an owner that is ending closes without one.
      qCDebug(lcApp) << "the running copy did not answer the hand-over";
      return THandOverResult::NoCopy;
    }
  }
  const QByteArray answer = socket.readLine();
  if (answer == "OK\n")
    return THandOverResult::Delivered;
  if (answer == "NO\n")
    return THandOverResult::Refused;
  return THandOverResult::NoCopy;
}

// ---- the lock ------------------------------------------------------------

TInstanceLock::TInstanceLock(const QString &dataDirectory)
    : m_path(dataDirectory + QStringLiteral("/orlanview.lock")) {}

TInstanceLock::~TInstanceLock() {
  if (m_fd >= 0)
    ::close(m_fd);
}

bool TInstanceLock::TryAcquire() {
  if (m_held)
    return true;
  if (m_fd < 0) {
    const QByteArray path = desktop::PathToBytes(m_path);
    // Never through a link, never blocking on a FIFO planted under the name.
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0600);
    // A lock file on a folder that has become read-only still locks.
    if (m_fd < 0 && (errno == EACCES || errno == EROFS))
      m_fd = ::open(path.constData(), O_RDONLY | flags);
    if (m_fd < 0) {
      m_problem = QStringLiteral("%1 cannot be opened: %2").arg(m_path, ErrnoText(errno));
      return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      m_problem = QStringLiteral("%1 is not a regular file").arg(m_path);
      ::close(m_fd);
      m_fd = -1;
      return false;
    }
  }
  for (;;) {
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      m_held = true;
      return true;
    }
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      m_problem = QStringLiteral("%1 cannot be locked: %2").arg(m_path, ErrnoText(errno));
    return false;
  }
}

TStartOutcome ClaimOrHandOver(TInstanceLock &lock, const QString &socketPath, const QString &media,
                              int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  bool waited = false;
  for (;;) {
    if (lock.TryAcquire())
      return {TStartRole::Owner, QString()};
    if (!lock.Problem().isEmpty())
      return {TStartRole::Failed, lock.Problem()};
    if (socketPath.isEmpty())
      return {TStartRole::Failed,
              QStringLiteral("Another copy of the program is running with these files.")};
    QString problem;
    const THandOverResult result = HandToRunningCopy(
        socketPath, media, int(std::max<qint64>(deadline.remainingTime(), 1)), &problem);
    switch (result) {
    case THandOverResult::Delivered:
      return {TStartRole::HandedOver, QString()};
    case THandOverResult::Refused:
      return {TStartRole::Failed,
              QStringLiteral("The running copy of the program refused to open %1.").arg(media)};
    case THandOverResult::Untrusted:
      return {TStartRole::Failed,
              QStringLiteral("Nothing was handed to the running copy: %1.").arg(problem)};
    case THandOverResult::NoCopy:
      break;
    }
    if (deadline.hasExpired())
      return {TStartRole::Failed,
              QStringLiteral("Another copy of the program is running with these files but does "
                             "not answer.")};
    if (!waited) {
      qCDebug(lcApp) << "another start holds the files; waiting for it to listen";
      waited = true;
    }
    QThread::msleep(kRetryMs);
  }
}

// ---- the server ------------------------------------------------------------

// Sees every connection before Qt wraps it: one of another user, or one over
// the cap, is closed without a read.
class TInstanceServer::TGuardedServer : public QLocalServer {
public:
  TGuardedServer(TInstanceServer *owner) : QLocalServer(owner), m_owner(owner) {}

protected:
  void incomingConnection(quintptr fd) override {
    const std::optional<uid_t> peer = PeerUid(qintptr(fd));
    if (!peer || *peer != ::geteuid()) {
      qCWarning(lcApp) << "a hand-over from another user was refused" << (peer ? int(*peer) : -1);
      ::close(int(fd));
      return;
    }
    if (m_owner->PeerCount() >= kMaxPeers) {
      qCWarning(lcApp) << "too many hand-over connections at once; one was closed";
      ::close(int(fd));
      return;
    }
    QLocalServer::incomingConnection(fd);
  }

private:
  TInstanceServer *m_owner;
};

TInstanceServer::TInstanceServer(QObject *parent)
    : QObject(parent), m_server(new TGuardedServer(this)), m_sweep(new QTimer(this)),
      m_clock(&MonotonicMs) {
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket *peer = m_server->nextPendingConnection())
      Admit(peer);
  });
  m_sweep->setInterval(kSweepMs);
  connect(m_sweep, &QTimer::timeout, this, &TInstanceServer::Sweep);
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen(const QString &socketPath) {
  m_path = socketPath;
  if (!StartListening())
    return false;
  m_sweep->start();
  return true;
}

bool TInstanceServer::IsListening() const {
  return m_server->isListening();
}

bool TInstanceServer::StartListening() {
  // The lock is ours, so a socket under the name is one a crashed copy left.
  const QByteArray path = desktop::PathToBytes(m_path);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
    QLocalServer::removeServer(m_path);
  if (m_server->listen(m_path)) {
    m_relistenWarned = false;
    return true;
  }
  if (!m_relistenWarned)
    qCWarning(lcApp).noquote() << "cannot listen for other starts at" << m_path << ":"
                               << m_server->errorString();
  m_relistenWarned = true;
  return false;
}

void TInstanceServer::Admit(QLocalSocket *peer) {
  m_peers.insert(peer, m_clock());
  connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
    Forget(peer);
    peer->deleteLater();
  });
  connect(peer, &QLocalSocket::readyRead, this, [this, peer] { Read(peer); });
  // Bytes may have come with the connection.
  if (peer->bytesAvailable() > 0)
    Read(peer);
}

void TInstanceServer::Forget(QLocalSocket *peer) {
  m_peers.remove(peer);
}

void TInstanceServer::Drop(QLocalSocket *peer) {
  Forget(peer);
  peer->abort();
  peer->deleteLater();
}

void TInstanceServer::Answer(QLocalSocket *peer, const char *answer) {
  Forget(peer);
  peer->write(answer);
  // Written now: the socket goes once the peer has closed its end, and a
  // socket deleted with bytes still buffered would drop them.
  peer->flush();
  peer->disconnectFromServer();
}

void TInstanceServer::Read(QLocalSocket *peer) {
  if (!m_peers.contains(peer))
    return;
  if (peer->bytesAvailable() > kMaxMessage) {
    qCWarning(lcApp) << "a hand-over too long to be ours was refused";
    Drop(peer);
    return;
  }
  // The magic line, the folder line, the media line.
  const QByteArray all = peer->peek(kMaxMessage + 1);
  const qsizetype magicSize = qsizetype(sizeof(kMagic) - 1);
  if (all.size() < magicSize && QByteArray(kMagic).startsWith(all))
    return;
  if (all.startsWith(kMagic) && all.count('\n') < 3)
    return;
  const QByteArray message = peer->readAll();
  const std::optional<QString> media = DecodeHandOver(message);
  if (!media) {
    if (message.startsWith(kMagic)) {
      qCWarning(lcApp) << "a hand-over with a name that cannot be opened was refused";
      Answer(peer, "NO\n");
    } else {
      qCWarning(lcApp) << "a hand-over that is not ours was refused";
      Drop(peer);
    }
    return;
  }
  Answer(peer, "OK\n");
  if (OnMedia)
    OnMedia(*media);
}

void TInstanceServer::Sweep() {
  const qint64 now = m_clock();
  QList<QLocalSocket *> idle;
  for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it)
    if (now - it.value() >= kIdleMs)
      idle.append(it.key());
  int dropped = 0;
  for (QLocalSocket *peer : idle) {
    // A message that came while the event loop was busy for a while is
    // still taken: only what is not there yet counts as idle.
    peer->waitForReadyRead(0);
    Read(peer);
    if (m_peers.contains(peer)) {
      Drop(peer);
      ++dropped;
    }
  }
  if (dropped > 0)
    qCDebug(lcApp) << "dropped" << dropped << "hand-over connections that sent nothing in time";
  if (!m_path.isEmpty() && !m_server->isListening()) {
    if (!m_relistenWarned)
      qCWarning(lcApp).noquote() << "the hand-over socket was closed (" << m_server->errorString()
                                 << "); listening again";
    StartListening();
  }
}

} // namespace app
