// SPDX-License-Identifier: GPL-3.0-or-later
// The redirect rule NoticeCenter::download ships with, against scripted servers on 127.0.0.1.
// Every redirect here points at this machine's loopback or at a URL that needs no network.
#include "LocalHttpServer.h"

#include "notices/NoticeCenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

const QByteArray feed = R"({"version": 1, "notices": []})";

// Runs the download on a worker thread, as the center does, while this thread serves.
std::optional<QByteArray> fetchOnWorker(const QUrl &url)
{
    std::optional<QByteArray> result;
    QEventLoop loop;
    QThreadPool::globalInstance()->start([&] {
        result = NoticeCenter::download(url);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    return result;
}

Route redirectTo(int status, const QByteArray &location)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!location.isEmpty())
        headers.append({"Location", location});
    return Route{Route::Kind::answer, status, "a redirect's body, not the feed", headers};
}

// The test certificate (for 127.0.0.1) as a server's identity; the download trusts it
// through the default TLS configuration, which this process alone uses.
QSslConfiguration trustedServerTls()
{
    QFile certFile(QStringLiteral(TESSEL_TEST_DATA "/data/test-only-cert.pem"));
    QFile keyFile(QStringLiteral(TESSEL_TEST_DATA "/data/test-only-key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return {};
    const QSslCertificate cert(&certFile, QSsl::Pem);
    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    if (!client.caCertificates().contains(cert)) {
        client.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(client);
    }
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(cert);
    server.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
}

// Two plain and two TLS servers, each of its own origin; each serves the feed at /feed.
enum Origin { http, otherHttp, https, otherHttps, originCount };

struct RedirectCase {
    const char *name;
    Origin from;
    int status;
    // Placeholders: {http}, {otherHttp}, {https}, {otherHttps} (a server's scheme, host and
    // port), {httpPort}, {dir} (a folder holding feed.json with the feed in it). Empty: the
    // redirect comes without a Location.
    const char *location;
    // The server whose /feed the download ends at; none when the redirect is refused.
    std::optional<Origin> reaches;
};

std::ostream &operator<<(std::ostream &os, const RedirectCase &c)
{
    return os << c.name;
}

class ShippedRedirectTest : public testing::TestWithParam<RedirectCase> {};

TEST_P(ShippedRedirectTest, FollowsOnlyRedirectsThatAreNoLessSafe)
{
    ASSERT_TRUE(QSslSocket::supportsSsl());
    const QSslConfiguration tls = trustedServerTls();
    ASSERT_FALSE(tls.localCertificate().isNull());
    LocalHttpServer plain, otherPlain, secure(tls), otherSecure(tls);
    const std::array<LocalHttpServer *, originCount> servers{&plain, &otherPlain, &secure, &otherSecure};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile local(dir.filePath(QStringLiteral("feed.json")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(feed);
    local.close();

    const RedirectCase &c = GetParam();
    QByteArray location(c.location);
    const std::array<const char *, originCount> names{"{http}", "{otherHttp}", "{https}", "{otherHttps}"};
    for (int o = 0; o < originCount; ++o)
        location.replace(names[o], servers[o]->url("").toEncoded());
    location.replace("{httpPort}", QByteArray::number(plain.url("/").port()));
    location.replace("{dir}", QFile::encodeName(dir.path()));
    for (LocalHttpServer *s : servers)
        s->route("/feed", Route{Route::Kind::answer, 200, feed, {}});
    servers[c.from]->route("/start", redirectTo(c.status, location));

    const std::optional<QByteArray> got = fetchOnWorker(servers[c.from]->url("/start"));

    // The first request always got through, over TLS too.
    ASSERT_FALSE(servers[c.from]->requests().isEmpty());
    EXPECT_EQ(servers[c.from]->requests().first().path, "/start");
    for (int o = 0; o < originCount; ++o) {
        const LocalHttpServer &s = *servers[o];
        const bool ended = c.reaches == Origin(o);
        const auto fed = std::count_if(s.requests().begin(), s.requests().end(),
                                       [](const ServedRequest &r) { return r.path == "/feed"; });
        EXPECT_EQ(fed, ended ? 1 : 0) << "server " << names[o];
        if (!c.reaches && o != c.from) {
            // A refused redirect is refused before anything connects to its target.
            EXPECT_EQ(s.connections(), 0) << "server " << names[o];
            EXPECT_EQ(s.handshakes(), 0) << "server " << names[o];
        }
    }
    if (c.reaches) {
        EXPECT_EQ(got, feed);
    } else {
        EXPECT_FALSE(got.has_value()) << got->toStdString();
        // Nothing else touched the first server either (an ftp:// to its port included).
        EXPECT_EQ(servers[c.from]->connections(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, ShippedRedirectTest,
    testing::Values(
        // Within plain HTTP, any status that redirects, to a path or another origin.
        RedirectCase{"RelativePath302", http, 302, "/feed", http},
        RedirectCase{"MovedPermanently301", http, 301, "{http}/feed", http},
        RedirectCase{"SeeOther303", http, 303, "{http}/feed", http},
        RedirectCase{"Temporary307", http, 307, "{http}/feed", http},
        RedirectCase{"Permanent308", http, 308, "{http}/feed", http},
        RedirectCase{"ToAnotherPort", http, 302, "{otherHttp}/feed", otherHttp},
        // Up to TLS, and within it.
        RedirectCase{"HttpToHttps", http, 302, "{https}/feed", https},
        RedirectCase{"HttpsToAnotherHttps", https, 302, "{otherHttps}/feed", otherHttps},
        // Down from TLS: refused, though the plain server would answer with the feed.
        RedirectCase{"HttpsToHttp", https, 302, "{http}/feed", std::nullopt},
        RedirectCase{"HttpsToHttp308", https, 308, "{http}/feed", std::nullopt},
        // Schemes that are not HTTP: refused, though each would give the feed.
        RedirectCase{"ToFile", http, 302, "file://{dir}/feed.json", std::nullopt},
        RedirectCase{"HttpsToFile", https, 302, "file://{dir}/feed.json", std::nullopt},
        RedirectCase{"ToFtp", http, 302, "ftp://127.0.0.1:{httpPort}/feed", std::nullopt},
        RedirectCase{"ToData", http, 302, "data:application/json;base64,eyJ2ZXJzaW9uIjogMSwgIm5vdGljZXMiOiBbXX0=", std::nullopt},
        // A redirect status without a Location is an answer, and not the feed.
        RedirectCase{"NoLocation", http, 302, "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShippedRedirectLoopTest, ALoopEndsWithNothing)
{
    LocalHttpServer one, two;
    one.route("/self", redirectTo(302, "/self"));
    one.route("/ping", redirectTo(307, two.url("/pong").toEncoded()));
    two.route("/pong", redirectTo(307, one.url("/ping").toEncoded()));
    for (const char *start : {"/self", "/ping"}) {
        SCOPED_TRACE(start);
        const qsizetype before = one.requests().size() + two.requests().size();
        EXPECT_FALSE(fetchOnWorker(one.url(start)).has_value());
        // The download's limit on redirects (10) ended it, not the whole-request timer: a loop on
        // loopback runs to thousands of requests in that time. Qt sends a request again now
        // and then when the server's "Connection: close" races it, hence the margin.
        const qsizetype served = one.requests().size() + two.requests().size() - before;
        EXPECT_GT(served, 1);
        EXPECT_LE(served, 200);
    }
}

} // namespace
