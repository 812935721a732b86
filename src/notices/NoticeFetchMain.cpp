// SPDX-License-Identifier: GPL-3.0-or-later
// tessel-fetch URL: the notice feed's one download, in a process of its own, so the program
// itself never loads Qt's network module or a TLS library. Writes the body to standard
// output and exits 0; exits 1 when the download fails (NoticeCenter::download's rules), 2
// for a wrong command line.
#include "notices/NoticeCenter.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: tessel-fetch URL (run by Tessel for its notice feed)\n", stderr);
        return 2;
    }
    const QUrl url(QString::fromUtf8(argv[1]), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        std::fputs("tessel-fetch: not an http or https address\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::optional<QByteArray> body = NoticeCenter::download(url);
    if (!body)
        return 1;
    return std::fwrite(body->constData(), 1, size_t(body->size()), stdout) == size_t(body->size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
