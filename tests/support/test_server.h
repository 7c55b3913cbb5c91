// SPDX-License-Identifier: GPL-3.0-or-later
// Web servers on 127.0.0.1 for the network tests.
//
// TestServer: plain HTTP, one request at a time: it reads the request up to
// its empty line, keeps it, sends the canned response and closes the
// connection, as an HTTP/1.0 server does. Without a response it accepts
// the connection and never answers.
//
// TlsTestServer: the same over TLS, with a response for each path, under a
// certificate for 127.0.0.1 made for the test run, which the process's
// default TLS configuration trusts once a server exists.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

class TestServer {
public:
  explicit TestServer(std::optional<QByteArray> response) : response_(std::move(response)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      QTcpSocket* client = server_.nextPendingConnection();
      QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
        request += client->readAll();
        if (!response_ || !request.contains("\r\n\r\n")) return;
        client->write(*response_);
        client->disconnectFromHost();
      });
    });
  }

  quint16 Port() const { return server_.serverPort(); }
  QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(Port()); }
  QString Url(const QString& path) const { return QStringLiteral("http://") + Host() + path; }

  static QByteArray Response(int status, const QByteArray& body) {
    return "HTTP/1.0 " + QByteArray::number(status) + " Whatever\r\nContent-Type: text/plain\r\n\r\n" + body;
  }

  // A port on which nothing listens, so connecting to it is refused.
  static quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    quint16 port = probe.serverPort();
    probe.close();
    return port;
  }

  QByteArray request;

private:
  QTcpServer server_;
  std::optional<QByteArray> response_;
};

class TlsTestServer : public QTcpServer {
public:
  // What each path answers; a path not named gets a 404 page, and a path
  // named without a response is accepted and never answered.
  using Responses = std::map<QByteArray, std::optional<QByteArray>>;

  TlsTestServer(std::initializer_list<Responses::value_type> responses) : responses_(responses) {
    Identity();  // trusted before any client asks
    listen(QHostAddress::LocalHost, 0);
  }

  // False, with the reason, when no certificate could be made here.
  static bool Usable(QString* why) {
    *why = Identity().problem;
    return why->isEmpty();
  }

  QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(serverPort()); }
  QString Url(const QString& path) const { return QStringLiteral("https://") + Host() + path; }

  QList<QByteArray> paths;  // the path of each request, in order

protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(Identity().certificate);
    socket->setPrivateKey(Identity().key);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
      *request += socket->readAll();
      if (!request->contains("\r\n\r\n")) return;
      const QByteArray path = request->split(' ').value(1);
      paths.append(path);
      const auto found = responses_.find(path);
      if (found != responses_.end() && !found->second) return;
      socket->write(found == responses_.end() ? TestServer::Response(404, "<html>Not Found</html>") : *found->second);
      socket->disconnectFromHost();
    });
    socket->startServerEncryption();
  }

private:
  struct Made {
    QSslCertificate certificate;
    QSslKey key;
    QString problem;
  };

  // A self-signed certificate for 127.0.0.1, made once with openssl and
  // added to the authorities the process trusts.
  static const Made& Identity() {
    static const Made made = [] {
      Made result;
      QTemporaryDir dir;
      QProcess openssl;
      openssl.start(QStringLiteral("openssl"),
                    {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                     "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                     dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
      if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        result.problem = QStringLiteral("openssl could not make a certificate: ") +
                         QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
        return result;
      }
      QFile cert(dir.filePath("cert.pem"));
      QFile key(dir.filePath("key.pem"));
      if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("the certificate openssl made cannot be read");
        return result;
      }
      result.certificate = QSslCertificate(cert.readAll());
      result.key = QSslKey(key.readAll(), QSsl::Ec);
      QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
      trusting.addCaCertificate(result.certificate);
      QSslConfiguration::setDefaultConfiguration(trusting);
      return result;
    }();
    return made;
  }

  Responses responses_;
};
