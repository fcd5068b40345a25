#pragma once

// One running copy owns the list files of its data directory. A second start
// hands its command-line media to that copy over a local socket and ends, so
// the two never overwrite each other's lists; a double click on a second file
// in the file manager lands in the window already open.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;

namespace app {

// The socket's name: one per data directory, the same for every copy using it.
QString InstanceName(const QString &dataDirectory);

// The message a second copy sends: a magic line and the media's bytes (the
// name may not be valid text) in base64; EncodeHandOver's inverse gives
// nothing for anything else.
QByteArray EncodeHandOver(const QString &media);
std::optional<QString> DecodeHandOver(const QByteArray &message);

// Gives `media` (empty for none) to the copy listening under `name`; true
// when one took it, false when none runs.
bool HandToRunningCopy(const QString &name, const QString &media, int timeoutMs = 3000);

// The running copy's end: media handed over arrive through OnMedia.
class TInstanceServer : public QObject {
  Q_OBJECT
public:
  explicit TInstanceServer(QObject *parent = nullptr);
  ~TInstanceServer() override;
  // False when another copy listens already (or the socket cannot be made).
  bool Listen(const QString &name);
  std::function<void(const QString &media)> OnMedia;

private:
  QLocalServer *m_server;
};

} // namespace app
