#include "PlayerHarness.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using media::PlayState;
using mediatest::Harness;

// A certificate authority of the test's own and a certificate it signed for
// 127.0.0.1, made with the openssl command.
class TestAuthority {
public:
  TestAuthority() {
    const QString d = dir_.path();
    ok_ =
        dir_.isValid() &&
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", d + "/ca.key", "-out", d + "/ca.pem", "-days", "2", "-subj",
             "/CN=Orlan View test authority", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
        Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", d + "/server.key", "-out", d + "/server.csr", "-subj", "/CN=127.0.0.1"}) &&
        Write(d + "/ext.cnf", "subjectAltName=IP:127.0.0.1\n"
                              "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n") &&
        Run({"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey",
             d + "/ca.key", "-CAcreateserial", "-out", d + "/server.pem", "-days", "2", "-extfile",
             d + "/ext.cnf"});
  }
  bool ok() const { return ok_; }
  QString caFile() const { return dir_.path() + QStringLiteral("/ca.pem"); }
  QString certFile() const { return dir_.path() + QStringLiteral("/server.pem"); }
  QString keyFile() const { return dir_.path() + QStringLiteral("/server.key"); }

private:
  static bool Run(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  static bool Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }
  QTemporaryDir dir_;
  bool ok_ = false;
};

// Serves the fixture at /clip.flv over https (with the authority's
// certificate) or plain http on a free port of 127.0.0.1; any other path is
// a redirect to `redirect` when one is set.
class ClipServer : public QTcpServer {
public:
  ClipServer(const std::string &fixture, const TestAuthority *tls) : tls_(tls) {
    QFile f(QString::fromStdString(ov::test::fixture(fixture)));
    if (f.open(QIODevice::ReadOnly))
      body_ = f.readAll();
    listen(QHostAddress::LocalHost, 0);
  }
  QString url(const char *path = "/clip.flv") const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ ? "https" : "http")
        .arg(serverPort())
        .arg(QLatin1String(path));
  }
  QString redirect;
  int requests = 0;

protected:
  void incomingConnection(qintptr fd) override {
    QTcpSocket *s;
    if (tls_) {
      auto *ssl = new QSslSocket(this);
      ssl->setSocketDescriptor(fd);
      ssl->setLocalCertificate(tls_->certFile());
      ssl->setPrivateKey(tls_->keyFile(), QSsl::Ec);
      // A client that refuses the certificate ends the handshake; nothing to do.
      QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [] {});
      ssl->startServerEncryption();
      s = ssl;
    } else {
      s = new QTcpSocket(this);
      s->setSocketDescriptor(fd);
    }
    auto request = std::make_shared<QByteArray>();
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
      *request += s->readAll();
      if (!request->contains("\r\n\r\n"))
        return;
      ++requests;
      const QByteArray path = request->split(' ').value(1);
      request->clear();
      if (path != "/clip.flv" && !redirect.isEmpty()) {
        s->write("HTTP/1.1 302 Found\r\nLocation: " + redirect.toUtf8() +
                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      } else {
        s->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: " +
                 QByteArray::number(body_.size()) + "\r\n\r\n");
        s->write(body_);
      }
      s->disconnectFromHost();
    });
  }

private:
  const TestAuthority *tls_;
  QByteArray body_;
};

class MediaHttps : public ::testing::Test {
protected:
  void SetUp() override {
    if (!QSslSocket::supportsSsl())
      GTEST_SKIP() << "Qt has no TLS back end here to serve the test";
    ASSERT_TRUE(ca.ok()) << "the openssl command could not make the test authority";
  }
  void TearDown() override { ::unsetenv("OV_CA_FILE"); }
  void Trust(bool testAuthority) {
    // Through Qt, whose lock the engine's reading takes too: engine threads
    // of earlier tests may still be reading the environment.
    if (testAuthority)
      qputenv("OV_CA_FILE", QFile::encodeName(ca.caFile()));
    else
      qunsetenv("OV_CA_FILE");
  }
  // Plays `url` to its end; false with the reason when it does not.
  ::testing::AssertionResult PlaysToTheEnd(const QString &url) {
    Harness h;
    h.player.open(url, {1.0, false});
    if (!h.waitUntil([&] { return h.ends.count() > 0 || h.failed.count() > 0; }))
      return ::testing::AssertionFailure() << "neither played nor failed";
    h.drain();
    if (h.failed.count() > 0)
      return ::testing::AssertionFailure() << h.failed.at(0).at(0).toString().toStdString();
    if (h.frames.count() == 0)
      return ::testing::AssertionFailure() << "no picture";
    return ::testing::AssertionSuccess();
  }
  QString FailureOf(const QString &url) {
    Harness h;
    h.player.open(url, {1.0, false});
    if (!h.waitUntil([&] { return h.ends.count() > 0 || h.failed.count() > 0; }))
      return QStringLiteral("(no answer)");
    h.drain();
    return h.failed.isEmpty() ? QStringLiteral("(played)") : h.failed.at(0).at(0).toString();
  }
  TestAuthority ca;
};

TEST_F(MediaHttps, PlaysFromAServerWhoseCertificateIsTrusted) {
  ClipServer server("h263_mp3.flv", &ca);
  Trust(true);
  EXPECT_TRUE(PlaysToTheEnd(server.url()));
}

TEST_F(MediaHttps, AnUnknownCertificateIsRefusedAndSaysSo) {
  ClipServer server("h263_mp3.flv", &ca);
  // The system's authorities do not know the test's.
  Trust(false);
  EXPECT_EQ(FailureOf(server.url()),
            QStringLiteral("The server's certificate could not be verified."));
  // Nor does a certificate for another name (it names 127.0.0.1 only) pass
  // with the right authority.
  Trust(true);
  EXPECT_EQ(FailureOf(QStringLiteral("https://localhost:%1/clip.flv").arg(server.serverPort())),
            QStringLiteral("The server's certificate could not be verified."));
}

TEST_F(MediaHttps, RedirectsBetweenHttpAndHttpsAreFollowed) {
  Trust(true);
  ClipServer secure("h263_mp3.flv", &ca), plain("h263_mp3.flv", nullptr);
  plain.redirect = secure.url();
  secure.redirect = plain.url();
  EXPECT_TRUE(PlaysToTheEnd(plain.url("/moved.flv"))) << "http to https";
  EXPECT_GE(secure.requests, 1);
  EXPECT_TRUE(PlaysToTheEnd(secure.url("/moved.flv"))) << "https to http";
  EXPECT_GE(plain.requests, 2);
}

} // namespace
