// SPDX-License-Identifier: GPL-3.0-or-later
// A notice feed for the fault tests, on 127.0.0.1: prints its address and serves until killed.
//   tessel_feed_server stall        the request is read and never answered
//   tessel_feed_server FILE         FILE's bytes as a 200 answer
#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessel_feed_server stall|FILE\n");
        return 2;
    }
    LocalHttpServer server;
    Route route;
    if (QByteArray(argv[1]) == "stall") {
        route.kind = Route::Kind::stall;
    } else {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tessel_feed_server: cannot read %s\n", argv[1]);
            return 1;
        }
        route.body = file.readAll();
        route.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    }
    server.route(QByteArrayLiteral("/feed.json"), route);
    std::printf("%s\n", server.url(QByteArrayLiteral("/feed.json")).toString().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
