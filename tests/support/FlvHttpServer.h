#pragma once

// A local HTTP server for the engine's and the player control's stream tests.
// It serves one generated file on 127.0.0.1 the way a live stream comes: no
// length, no ranges, so the client cannot seek. It can hold back everything
// from a byte offset on until told to go on (a stalled server), never answer
// at all, or answer 404. Runs on the test's own thread: the test's event loop
// (QTest::qWaitFor and the like) drives it.

#include "TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

namespace ovtest {

class FlvHttpServer {
public:
  enum class Mode { Serve, NeverAnswer, NotFound };

  explicit FlvHttpServer(const std::string &fixture, Mode mode = Mode::Serve) : m_mode(mode) {
    QFile f(QString::fromStdString(ov::test::fixture(fixture)));
    if (f.open(QIODevice::ReadOnly))
      m_body = f.readAll();
    m_stallAt = m_body.size();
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
    send();
  }
  bool connected() const { return m_socket != nullptr; }
  bool requested() const { return m_answered; }
  // The request as it came, headers and all.
  QByteArray request() const { return m_request; }

private:
  void accept() {
    m_socket = m_server.nextPendingConnection();
    if (m_mode == Mode::NeverAnswer)
      return;
    QObject::connect(m_socket, &QTcpSocket::readyRead, [this] {
      m_request += m_socket->readAll();
      if (m_answered || !m_request.contains("\r\n\r\n"))
        return;
      m_answered = true;
      if (m_mode == Mode::NotFound) {
        m_socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        m_socket->disconnectFromHost();
        return;
      }
      m_socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-flv\r\n\r\n");
      send();
    });
  }
  void send() {
    if (!m_socket || !m_answered || m_mode != Mode::Serve)
      return;
    m_socket->write(m_body.mid(m_sent, m_stallAt - m_sent));
    m_sent = m_stallAt;
    if (m_sent >= m_body.size())
      m_socket->disconnectFromHost();
  }

  Mode m_mode;
  QTcpServer m_server;
  QTcpSocket *m_socket = nullptr; // the one connection, owned by m_server
  QByteArray m_body, m_request;
  bool m_answered = false;
  qsizetype m_sent = 0, m_stallAt = 0;
};

} // namespace ovtest
