// SPDX-License-Identifier: GPL-3.0-or-later
// NoticeCenter::download against a scripted server on 127.0.0.1.
#include "LocalHttpServer.h"
#include "Wait.h"

#include "notices/NoticeCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// The smallest body with version 1 and an empty list. The download returns bytes without parsing
// them, so the tests compare its result with this value byte for byte.
const QByteArray feedBody = R"({"version": 1, "notices": []})";

// Runs the download on a worker thread, as the center does, while this thread serves.
std::optional<QByteArray> downloadOffMainThread(const QUrl &url, const NoticeDownloadSettings &settings = {})
{
    // The worker writes this local by reference. That holds because the function does not return
    // before the loop has handled the quit, which the worker posts after its write; the read below
    // therefore comes after the write.
    std::optional<QByteArray> result;
    QEventLoop loop;
    QThreadPool::globalInstance()->start([&] {
        result = NoticeCenter::download(url, settings);
        // Queued, so the quit is an event for the thread that owns the loop. If the worker
        // finishes before exec() begins, the event waits in the queue and still ends the loop,
        // whereas a direct quit() at that moment would have no effect and exec() would never
        // return.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // While this loop runs, the scripted server, which lives on this thread, can accept and
    // answer. Blocking here on the worker instead would leave the request without an answer.
    loop.exec();
    return result;
}

// Builds a plain answer route. The initializer follows the member order of Route: kind, status,
// body, then headers as name and value pairs.
Route answer(int status, QByteArray body = {}, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    return Route{Route::Kind::answer, status, std::move(body), std::move(headers)};
}

struct StatusCase {
    const char *name;
    int status;
    // Whether the download must return a body; false means it must return nullopt.
    bool accepted;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the output
// would be the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const StatusCase &c)
{
    return os << c.name;
}

class DownloadStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(DownloadStatusTest, OnlyStatus200IsAFeed)
{
    LocalHttpServer server;
    // HTTP allows no body with 204 and 304. The other refused statuses are sent with a perfectly
    // good feed body, so their refusal can come from the status alone.
    const bool hasBody = GetParam().status != 204 && GetParam().status != 304;
    server.route("/notices.json", answer(GetParam().status, hasBody ? feedBody : QByteArray()));
    const std::optional<QByteArray> got = downloadOffMainThread(server.url("/notices.json"));
    EXPECT_EQ(got.has_value(), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(*got, feedBody);
    }
}

// 206 is a success status as well, but it stands for part of a document, so it is refused like the
// errors. The last argument turns the case name into the end of the test name, as in
// OnlyStatus200IsAFeed/Partial, which is why the names are unique and made of letters only.
INSTANTIATE_TEST_SUITE_P(Statuses, DownloadStatusTest,
                         testing::Values(StatusCase{"Ok", 200, true}, StatusCase{"NoContent", 204, false},
                                         StatusCase{"NotModified", 304, false},
                                         StatusCase{"NotFound", 404, false},
                                         StatusCase{"ServerError", 500, false},
                                         StatusCase{"Partial", 206, false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct SizeCase {
    const char *name;
    // Chooses how the body is framed. A chunked answer does not announce its total length, so the
    // cap has to hold for the bytes as they are counted and not just for a declared size.
    Route::Kind kind;
    qsizetype bytes;
    bool accepted;
};

std::ostream &operator<<(std::ostream &os, const SizeCase &c)
{
    return os << c.name;
}

class DownloadSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(DownloadSizeTest, BodiesOverTheCapAreRefused)
{
    LocalHttpServer server;
    const QByteArray body(GetParam().bytes, 'x');
    server.route("/big", Route{GetParam().kind, 200, body, {}});
    const std::optional<QByteArray> got = downloadOffMainThread(server.url("/big"));
    // Stops on a mismatch, so the body is compared only where one was expected and one came.
    ASSERT_EQ(got.has_value(), GetParam().accepted);
    if (got) {
        EXPECT_EQ(*got, body);
    }
}

// The cap is 256 × 1024 = 262,144 bytes and is inclusive: a body of that size passes and 262,145
// is refused, in both framings. An empty body with status 200 is a result with zero bytes, not a
// failure; judging the content is left to the parser.
INSTANTIATE_TEST_SUITE_P(Sizes, DownloadSizeTest,
                         testing::Values(SizeCase{"ExactlyTheCap", Route::Kind::answer, 262'144, true},
                                         SizeCase{"OneByteOver", Route::Kind::answer, 262'145, false},
                                         SizeCase{"ChunkedAtTheCap", Route::Kind::chunked, 262'144, true},
                                         SizeCase{"ChunkedOneByteOver", Route::Kind::chunked, 262'145, false},
                                         SizeCase{"Empty", Route::Kind::answer, 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DownloadTest, AnEndlessBodyIsStoppedWhileItStreams)
{
    LocalHttpServer server;
    server.route("/endless", Route{Route::Kind::endless, 200, {}, {}});
    EXPECT_FALSE(downloadOffMainThread(server.url("/endless")).has_value());
    // The download has returned by now, but the server learns of the closed connection through
    // events on this thread, so they have to run for a while. The expectation below checks the
    // condition again and decides the test.
    waitFor([&] { return server.endlessClientLeft(); }, 5000);
    EXPECT_TRUE(server.endlessClientLeft());
    // The client hung up after a few blocks, not after the server's 64 MiB ceiling.
    EXPECT_LT(server.endlessBytesSent(), 16LL * 1024 * 1024);
}

TEST(DownloadTest, SendsItsHeadersAndNoCacheValidators)
{
    LocalHttpServer server;
    server.route("/notices.json", answer(200, feedBody));
    ASSERT_TRUE(downloadOffMainThread(server.url("/notices.json")));
    // An assertion, because first() below needs a non-empty list.
    ASSERT_EQ(server.requests().size(), 1);
    const ServedRequest &r = server.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.headers.value("user-agent"), "Orvane-notices");
    EXPECT_EQ(r.headers.value("accept"), "application/json");
    EXPECT_FALSE(r.headers.contains("cookie"));
    // With either validator the server could answer 304, which has no body and which the download
    // treats as a failure.
    EXPECT_FALSE(r.headers.contains("if-none-match"));
    EXPECT_FALSE(r.headers.contains("if-modified-since"));
}

TEST(DownloadTest, FollowsRedirectsWithoutSendingCookiesBack)
{
    LocalHttpServer server;
    // The redirect has a body of its own, so the comparison below shows that the target's body is
    // returned and not this one. Both cookies have Path=/ and would match every later request here
    // if a cookie jar were in use.
    server.route("/moved", answer(302, "this body is not the feed",
                                  {{"Location", "/notices.json"}, {"Set-Cookie", "session=abc; Path=/"}}));
    server.route("/notices.json", answer(200, feedBody, {{"Set-Cookie", "second=def; Path=/"}}));

    EXPECT_EQ(downloadOffMainThread(server.url("/moved")), feedBody);
    // A second download in the same process: it would show cookies kept from the first one, not
    // just those kept across a redirect.
    EXPECT_EQ(downloadOffMainThread(server.url("/notices.json")), feedBody);

    // Two requests from the redirected download and one from the direct one. The indexing below
    // relies on this count.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[1].path, "/notices.json");
    for (const ServedRequest &r : server.requests()) {
        EXPECT_FALSE(r.headers.contains("cookie"))
            << r.path.toStdString() << ": " << r.headers.value("cookie").toStdString();
        // Headers travel with the redirected request too.
        EXPECT_EQ(r.headers.value("user-agent"), "Orvane-notices");
        EXPECT_EQ(r.headers.value("accept"), "application/json");
    }
}

TEST(DownloadTest, ARedirectLoopFails)
{
    LocalHttpServer server;
    // The route points to itself and never gives a final answer, so the download has to give up on
    // its own.
    server.route("/loop", answer(302, {}, {{"Location", "/loop"}}));
    EXPECT_FALSE(downloadOffMainThread(server.url("/loop")).has_value());
}

TEST(DownloadTest, AServerThatSendsNothingTimesOutWaitingForData)
{
    LocalHttpServer server;
    server.route("/stall", Route{Route::Kind::stall, 200, {}, {}});
    NoticeDownloadSettings settings;
    // The two limits lie far apart so that the elapsed time tells which one fired: about 300 ms
    // for this one, 30 s for the other, with the bound of 15 s between them.
    settings.dataTimeout = 300ms;
    settings.totalTimeout = 30s;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(downloadOffMainThread(server.url("/stall"), settings).has_value());
    // The data time-out ended it, long before the whole-request timer could.
    EXPECT_LT(t.elapsed(), 15'000);
    // A download that timed out is not tried again.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(DownloadTest, AServerThatTricklesHitsTheWholeRequestTimeOut)
{
    LocalHttpServer server;
    server.route("/trickle", Route{Route::Kind::trickle, 200, {}, {}});
    NoticeDownloadSettings settings;
    settings.dataTimeout = 30s; // a byte every 50 ms keeps this one from firing
    // The reverse of the stall test: here the total limit is the short one. Data keeps arriving,
    // so a limit on silence alone would let a slow server hold the worker for as long as it likes.
    settings.totalTimeout = 500ms;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(downloadOffMainThread(server.url("/trickle"), settings).has_value());
    // The whole-request timer ended it, before the server's own 8 s.
    EXPECT_LT(t.elapsed(), 6'000);
}

// Quitting stops downloads for the rest of the process: these run in a process of their own
// (see CMakeLists.txt).
TEST(DownloadStop, QuittingEndsADownloadAtOnceAndNoneStartsAfterIt)
{
    LocalHttpServer server;
    server.route("/stall", Route{Route::Kind::stall, 200, {}, {}});
    NoticeDownloadSettings settings;
    settings.dataTimeout = 30s;
    // Both limits are ten times the 3 s allowed below, so a quick end can only come from the stop.
    settings.totalTimeout = 30s;
    // Starts with a value, so that finding none at the end proves the worker stored a failure.
    std::optional<QByteArray> result{QByteArray("untouched")};
    std::atomic<bool> done{false};
    QThreadPool::globalInstance()->start([&] {
        result = NoticeCenter::download(server.url("/stall"), settings);
        // Set after the result is written. Once the main thread has seen it as true, it can read
        // the result without a race.
        done = true;
    });
    // Let the request reach the server, then quit as the application does on exit.
    QElapsedTimer t;
    t.start();
    waitFor([&] { return !server.requests().isEmpty(); }, 5000);
    ASSERT_EQ(server.requests().size(), 1);
    // Starts the clock again, so that the time the request took to arrive does not count against
    // the stop.
    t.restart();
    // Called on the main thread while the download waits on a pool thread, so the stop has to
    // reach across threads.
    NoticeCenter::stopDownloads();
    waitFor([&] { return done.load(); }, 5000);
    ASSERT_TRUE(done);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(result.has_value());

    // A download that begins once quitting has begun (a worker that started late) does not
    // reach the server at all.
    t.restart();
    EXPECT_FALSE(downloadOffMainThread(server.url("/stall"), settings).has_value());
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(DownloadTest, NothingListensFails)
{
    QUrl url;
    {
        // This server exists just to supply a URL with a real port. It is gone at the end of the
        // block, so the download below finds nobody there.
        LocalHttpServer server;
        url = server.url("/notices.json");
    }
    EXPECT_FALSE(downloadOffMainThread(url).has_value());
}

TEST(DownloadTest, UntrustedCertificateIsRefused)
{
    ASSERT_TRUE(QSslSocket::supportsSsl());
    QFile certFile(QStringLiteral(TESSEL_TEST_DATA "/data/test-only-cert.pem"));
    QFile keyFile(QStringLiteral(TESSEL_TEST_DATA "/data/test-only-key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(cert);
    tls.setPrivateKey(key);
    // Set for the server's side: it asks the client for no certificate. The check under test is
    // the one the client makes.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    LocalHttpServer server(tls);
    server.route("/notices.json", answer(200, feedBody));

    // The server itself works for a client that trusts its certificate.
    QSslSocket trusting;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // Makes the test certificate the sole authority for this one socket. The default
    // configuration, and with it the download, does not learn of it.
    trust.setCaCertificates({cert});
    trusting.setSslConfiguration(trust);
    trusting.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(server.url("/").port()));
    waitFor([&] { return trusting.isEncrypted(); }, 5000);
    // The control for this test: the certificate, the key and the server do complete a handshake,
    // so the refusal below is a matter of trust and not of a broken setup.
    ASSERT_TRUE(trusting.isEncrypted());
    trusting.disconnectFromHost();
    // Taken after the control connection, so that the increase checked below belongs to the
    // download.
    const int handshakesBefore = server.handshakes();

    EXPECT_FALSE(downloadOffMainThread(server.url("/notices.json")).has_value());
    EXPECT_GT(server.handshakes(), handshakesBefore) << "the download reached the server";
    EXPECT_TRUE(server.requests().isEmpty()) << "no request goes over an untrusted connection";
}

TEST(DownloadTest, RunsOnTheCallingThreadToo)
{
    // The download drives its own event loop, so the main thread can use it as well; the
    // server answers from inside that loop.
    LocalHttpServer server;
    server.route("/notices.json", answer(200, feedBody));
    EXPECT_EQ(NoticeCenter::download(server.url("/notices.json")), feedBody);
}

#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
TEST(DownloadTest, TestBuildsOnlyDownloadFromLoopback)
{
    // Another address of this very machine: the traffic stays here either way.
    QHostAddress own;
    // Keeps the last IPv4 address that is not loopback; if there is none, the address stays null
    // and the test is skipped.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            own = a;
    if (own.isNull())
        GTEST_SKIP() << "this machine has no address besides loopback";
    LocalHttpServer server(std::nullopt, own);
    server.route("/notices.json", answer(200, feedBody));
    server.route("/away", answer(302, {}, {{"Location", server.url("/notices.json").toEncoded()}}));
    LocalHttpServer loopback;
    // This redirect starts on loopback and leads to the other address, so checking just the first
    // URL would let it through.
    loopback.route("/away", answer(302, {}, {{"Location", server.url("/notices.json").toEncoded()}}));

    EXPECT_FALSE(downloadOffMainThread(server.url("/notices.json")).has_value());
    EXPECT_FALSE(downloadOffMainThread(loopback.url("/away")).has_value());
    // Counts connections and not requests: the refusal has to come before a socket is opened to
    // the other address.
    EXPECT_EQ(server.connections(), 0);
    // Shows that the first hop was made, so the second download failed at the redirect and not
    // before it.
    EXPECT_EQ(loopback.requests().size(), 1);
}
#endif

} // namespace
