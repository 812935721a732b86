// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small scripted HTTP/1.1 server on 127.0.0.1 for the download tests. It lives on the
// thread that creates it and answers while that thread runs its event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;

struct ServedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
};

struct Route {
    enum class Kind {
        answer,  // status, headers and body at once
        chunked, // 200 with the body in chunked transfer encoding
        stall,   // reads the request and never answers
        trickle, // 200 with a long Content-Length, then one byte every 50 ms for 8 s
        endless, // 200 without a length, then data as fast as the client takes it (64 MiB at most)
    };
    Kind kind = Kind::answer;
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    // With a TLS configuration the server speaks HTTPS. It listens on 127.0.0.1 unless
    // another address of this machine is given.
    explicit LocalHttpServer(std::optional<QSslConfiguration> tls = std::nullopt,
                             const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    ~LocalHttpServer() override;

    void route(const QByteArray &path, Route r) { routes_[path] = std::move(r); }
    QUrl url(const QByteArray &path) const;

    const QList<ServedRequest> &requests() const { return requests_; }
    // Bytes of body the endless route wrote before the client went away.
    qint64 endlessBytesSent() const { return endlessSent_; }
    bool endlessClientLeft() const { return endlessLeft_; }
    int connections() const { return connections_; }
    // TLS handshakes clients started (HTTPS only).
    int handshakes() const { return handshakes_; }

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const ServedRequest &request);

    std::unique_ptr<QTcpServer> server_;
    QMap<QByteArray, Route> routes_;
    QList<ServedRequest> requests_;
    qint64 endlessSent_ = 0;
    bool endlessLeft_ = false;
    int connections_ = 0;
    int handshakes_ = 0;
    QHostAddress address_;
};
