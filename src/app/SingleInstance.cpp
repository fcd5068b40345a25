#include "SingleInstance.h"

#include "AppLog.h"
#include "PathBytes.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <optional>

namespace app {

namespace {

constexpr char kMagic[] = "ORLANVIEW-OPEN 1\n";
// Far beyond any path; a peer that sends more is not one of ours.
constexpr qsizetype kMaxMessage = 64 * 1024;

} // namespace

QString InstanceName(const QString &dataDirectory) {
  const QByteArray hash =
      QCryptographicHash::hash(desktop::PathToBytes(dataDirectory), QCryptographicHash::Sha256);
  return QStringLiteral("orlanview-") + QString::fromLatin1(hash.toHex().left(24));
}

QByteArray EncodeHandOver(const QString &media) {
  return QByteArray(kMagic) + desktop::PathToBytes(media).toBase64() + '\n';
}

std::optional<QString> DecodeHandOver(const QByteArray &message) {
  if (!message.startsWith(kMagic) || !message.endsWith('\n') || message.size() > kMaxMessage)
    return std::nullopt;
  const QByteArray body = message.mid(qsizetype(sizeof(kMagic) - 1)).chopped(1);
  const auto decoded =
      QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    return std::nullopt;
  return desktop::PathFromBytes(*decoded);
}

bool HandToRunningCopy(const QString &name, const QString &media, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs))
    return false;
  socket.write(EncodeHandOver(media));
  if (!socket.waitForBytesWritten(timeoutMs))
    return false;
  // The answer says the running copy took it; without it, this copy opens
  // the media itself rather than lose it.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) {
      qCWarning(lcApp) << "the running copy did not answer the hand-over";
      return false;
    }
  }
  return socket.readLine() == "OK\n";
}

TInstanceServer::TInstanceServer(QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
  // Only this user's programs may hand media to the window.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->bytesAvailable() > kMaxMessage) {
          qCWarning(lcApp) << "a hand-over too long to be ours was refused";
          peer->abort();
          return;
        }
        // The magic line, then the media line.
        const QByteArray all = peer->peek(kMaxMessage + 1);
        if (all.count('\n') < 2)
          return;
        const std::optional<QString> media = DecodeHandOver(peer->readAll());
        if (!media) {
          qCWarning(lcApp) << "a hand-over that is not ours was refused";
          peer->abort();
          return;
        }
        peer->write("OK\n");
        peer->flush();
        if (OnMedia)
          OnMedia(*media);
      });
    }
  });
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen(const QString &name) {
  // Listening replaces a socket of the same name, so look first: a copy
  // that answers owns the name; a socket left by one that crashed answers no
  // one and may be replaced.
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(500))
    return false;
  QLocalServer::removeServer(name);
  if (m_server->listen(name))
    return true;
  qCWarning(lcApp) << "cannot listen for other starts:" << m_server->errorString();
  return false;
}

} // namespace app
