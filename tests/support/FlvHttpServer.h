#pragma once

// A local HTTP server for the engine's and the player control's stream tests.
// It serves one generated file on 127.0.0.1. By default it serves it the way
// a progressive download without ranges comes: with its length but no
// ranges, so the client can only read on (or ask again from the start). With ranges on it
// answers "Range: bytes=N-" with 206 and says the length, as a web server
// does. In growing mode it is a live stream: it sends what was released so
// far (grow()) and keeps the connection open for more; a client that comes
// later starts at a key frame given by setJoinPoints, after the file's head.
// It can hold back everything from a byte offset on until told to go on (a
// stalled server), drop its connections, never answer at all, or answer 404.
// Runs on the test's own thread: the test's event loop (QTest::qWaitFor and
// the like) drives it.

#include "TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

class FlvHttpServer {
public:
  enum class Mode { Serve, NeverAnswer, NotFound, Growing };

  explicit FlvHttpServer(const std::string &fixture, Mode mode = Mode::Serve) : m_mode(mode) {
    QFile f(QString::fromStdString(ov::test::fixture(fixture)));
    if (f.open(QIODevice::ReadOnly))
      m_body = f.readAll();
    m_stallAt = m_body.size();
    m_released = mode == Mode::Growing ? 0 : m_body.size();
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    m_server.listen(QHostAddress::LocalHost, 0);
  }
  FlvHttpServer(const FlvHttpServer &) = delete;
  FlvHttpServer &operator=(const FlvHttpServer &) = delete;

  // Any path gets the file; a name with a blank shows how the client escapes it.
  QString url(const QString &name = QStringLiteral("clip.flv")) const {
    return QStringLiteral("http://127.0.0.1:%1/%2")
        .arg(QString::number(m_server.serverPort()), name);
  }
  // The size of what is served: a test that stalls it picks an offset inside.
  qsizetype size() const { return m_body.size(); }
  void stallAt(qsizetype offset) { m_stallAt = offset; }
  void resume() {
    m_stallAt = m_body.size();
    sendAll();
  }
  // Ranged requests are answered with the part asked for (206) and the
  // length; without, the whole file comes with neither.
  void setRanges(bool on) { m_ranges = on; }
  // New requests get 404 from now on (a live stream that is gone), or no
  // answer at all (a relay that holds them until a publisher comes).
  void setNotFound() { m_mode = Mode::NotFound; }
  void setNeverAnswer() { m_mode = Mode::NeverAnswer; }
  int connections() const { return int(m_connections.size()); }

  // Growing mode: the head every client gets first (the file header and the
  // tags before the first key frame), and the key frames a later client may
  // start at (byte offsets, ascending).
  void setJoinPoints(qsizetype headEnd, std::vector<qsizetype> keyframes) {
    m_headEnd = headEnd;
    m_joinPoints = std::move(keyframes);
  }
  // Growing mode: the stream has reached `offset`; clients get it now.
  void grow(qsizetype offset) {
    m_released = std::clamp<qsizetype>(offset, m_released, m_body.size());
    sendAll();
  }
  qsizetype released() const { return m_released; }
  // Closes every connection, as a network that drops them.
  void dropConnections() {
    for (auto &c : m_connections)
      if (c->socket)
        c->socket->abort();
  }
  // Stops listening and drops every connection: the server is gone.
  void shutDown() {
    m_server.close();
    dropConnections();
  }
  // Growing mode: the stream ends; every connection closes once it has all.
  void finish() {
    m_finished = true;
    sendAll();
  }

  bool connected() const { return !m_connections.empty(); }
  bool requested() const { return m_answeredCount > 0; }
  int requests() const { return m_answeredCount; }
  // The first request as it came, headers and all.
  QByteArray request() const {
    return m_connections.empty() ? QByteArray() : m_connections.front()->request;
  }
  // Where the ranged requests started, in order (0 for one without a range).
  const std::vector<qsizetype> &requestOffsets() const { return m_offsets; }
  // Bytes handed to the sockets over all connections.
  qsizetype bytesSent() const { return m_bytesSent; }

private:
  struct Connection {
    QPointer<QTcpSocket> socket; // owned by m_server
    QByteArray request;
    bool answered = false;
    qsizetype sent = 0, end = 0;
    QByteArray head; // growing mode: sent before the body from `sent` on
  };

  void accept() {
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
      m_connections.push_back(std::make_unique<Connection>());
      Connection *c = m_connections.back().get();
      c->socket = s;
      if (m_mode == Mode::NeverAnswer)
        continue;
      QObject::connect(s, &QTcpSocket::readyRead, [this, c] { onRequest(*c); });
    }
  }

  void onRequest(Connection &c) {
    c.request += c.socket->readAll();
    if (c.answered || !c.request.contains("\r\n\r\n"))
      return;
    c.answered = true;
    ++m_answeredCount;
    if (m_mode == Mode::NotFound) {
      c.socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      c.socket->disconnectFromHost();
      return;
    }
    qsizetype from = 0;
    static const QRegularExpression range(QStringLiteral("\\r\\nRange: *bytes=(\\d+)-"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = range.match(QString::fromLatin1(c.request));
    if (m_mode == Mode::Serve && m_ranges && m.hasMatch())
      from = m.captured(1).toLongLong();
    m_offsets.push_back(from);
    c.end = m_body.size();
    if (m_mode == Mode::Growing) {
      c.socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-flv\r\n\r\n");
      // A later client starts at the newest key frame released, after the head.
      qsizetype join = 0;
      if (m_answeredCount > 1)
        for (qsizetype k : m_joinPoints)
          if (k < m_released && k > m_headEnd)
            join = k;
      if (join > 0) {
        c.head = m_body.left(m_headEnd);
        from = join;
      }
    } else if (m_ranges) {
      if (from >= m_body.size()) {
        c.socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
        c.socket->disconnectFromHost();
        return;
      }
      const QByteArray length = QByteArray::number(m_body.size() - from);
      if (m.hasMatch())
        c.socket->write("HTTP/1.1 206 Partial Content\r\nContent-Type: video/x-flv\r\n"
                        "Accept-Ranges: bytes\r\nConnection: close\r\nContent-Range: bytes " +
                        QByteArray::number(from) + "-" + QByteArray::number(m_body.size() - 1) +
                        "/" + QByteArray::number(m_body.size()) + "\r\nContent-Length: " + length +
                        "\r\n\r\n");
      else
        c.socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nAccept-Ranges: bytes\r\n"
                        "Connection: close\r\nContent-Length: " +
                        length + "\r\n\r\n");
    } else {
      c.socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\n\r\n");
    }
    c.sent = from;
    send(c);
  }

  void sendAll() {
    for (auto &c : m_connections)
      send(*c);
  }
  void send(Connection &c) {
    if (!c.socket || !c.socket->isOpen() || !c.answered || m_mode == Mode::NotFound ||
        m_mode == Mode::NeverAnswer)
      return;
    if (!c.head.isEmpty()) {
      c.socket->write(c.head);
      m_bytesSent += c.head.size();
      c.head.clear();
    }
    const qsizetype upTo = std::min({m_stallAt, m_released, c.end});
    if (upTo > c.sent) {
      c.socket->write(m_body.mid(c.sent, upTo - c.sent));
      m_bytesSent += upTo - c.sent;
      c.sent = upTo;
    }
    if (c.sent >= c.end && (m_mode != Mode::Growing || m_finished))
      c.socket->disconnectFromHost();
  }

  Mode m_mode;
  QTcpServer m_server;
  std::vector<std::unique_ptr<Connection>> m_connections;
  std::vector<qsizetype> m_offsets, m_joinPoints;
  QByteArray m_body;
  bool m_ranges = false, m_finished = false;
  int m_answeredCount = 0;
  qsizetype m_stallAt = 0, m_released = 0, m_headEnd = 0, m_bytesSent = 0;
};

} // namespace ovtest
