// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Serves scripted HTTP or HTTPS responses from the event loop, so nothing is answered while the
// owning thread blocks. Each accepted connection is handed to serve(), which collects bytes until
// the header block is complete, records the request and passes it to answer(). That looks up the
// route by path and plays its kind, from a plain response to a stalled or endless one. Counters
// for connections, handshakes and endless data let tests check what the client did.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(std::optional<QSslConfiguration> tls, const QHostAddress &address)
    : address_(address)
{
    if (tls) {
        auto *ssl = new QSslServer;
        ssl->setSslConfiguration(*tls);
        connect(ssl, &QSslServer::startedEncryptionHandshake, this, [this] { ++handshakes_; });
        server_.reset(ssl);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // Port 0 lets the system pick a free port, which url() reads back from the server.
    server_->listen(address_, 0);
    // pendingConnectionAvailable fires for TLS sockets only once they are encrypted.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *socket = server_->nextPendingConnection())
            serve(socket);
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QUrl LocalHttpServer::url(const QByteArray &path) const
{
    // The type of the server object is the only record of whether TLS is in use.
    const bool tls = qobject_cast<QSslServer *>(server_.get()) != nullptr;
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), address_.toString())
                    .arg(server_->serverPort())
                    .arg(QString::fromLatin1(path)));
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    ++connections_;
    // Takes the socket over from the QTcpServer, so it is deleted with this object.
    socket->setParent(this);
    // A request can arrive in several reads. The handler holds the buffer, which therefore lives
    // as long as the connection to the signal.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        ServedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splits at the first colon, so a value may hold more of them. Trimming also removes
            // the carriage return left by the split: "Range: bytes=5-" is stored as "range" with
            // "bytes=5-".
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        requests_.append(request);
        answer(socket, request);
    });
}

void LocalHttpServer::answer(QTcpSocket *socket, const ServedRequest &request)
{
    // A path without a route gets a 404 with the body "missing".
    const Route r = routes_.value(request.path, Route{Route::Kind::answer, 404, "missing", {}});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    for (const auto &[name, value] : r.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n";

    switch (r.kind) {
    case Route::Kind::answer:
        // Responses with status 204 or 304 carry no body, so no length is announced.
        if (r.status != 204 && r.status != 304)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        socket->write(head + "\r\n" + r.body);
        // Closes only after the queued bytes have been written.
        socket->disconnectFromHost();
        break;
    case Route::Kind::chunked: {
        QByteArray out = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < r.body.size(); at += 4096) {
            const QByteArray piece = r.body.mid(at, 4096);
            // Chunk sizes are hexadecimal: a body of 5000 bytes goes out as chunks of 1000 and
            // 388, that is 4096 and 904 bytes. An empty body sends just the closing zero chunk.
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        socket->write(out + "0\r\n\r\n");
        socket->disconnectFromHost();
        break;
    }
    // The socket stays open, so the client has to give up by itself.
    case Route::Kind::stall:
        break;
    case Route::Kind::trickle: {
        socket->write(head + "Content-Length: 100000\r\n\r\n");
        // For 8 s at most, then it hangs up, so a client without a total time-out still ends.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [socket, sent] {
            // 160 ticks of 50 ms make the 8 s. The next tick aborts with 160 of the promised
            // 100000 bytes sent.
            if (++*sent > 160)
                socket->abort();
            else
                socket->write("x");
        });
        timer->start(50);
        break;
    }
    case Route::Kind::endless: {
        // Without a length the body ends only when the connection closes.
        socket->write(head + "\r\n");
        const QByteArray block(64 * 1024, 'x');
        auto feedMore = [this, socket, block] {
            // Keep at most two blocks queued: the client's reading paces the server.
            // A ceiling stops a client that never stops reading.
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 2 * block.size() && endlessSent_ < 64LL * 1024 * 1024) {
                socket->write(block);
                // Counts bytes queued on the socket, which may exceed what the client received.
                // The total and its ceiling span all endless requests to this server.
                endlessSent_ += block.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feedMore);
        connect(socket, &QTcpSocket::disconnected, this, [this] { endlessLeft_ = true; });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { endlessLeft_ = true; });
        feedMore();
        break;
    }
    }
}
