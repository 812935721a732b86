// SPDX-License-Identifier: GPL-3.0-or-later
// NoticeCenter::download: one ephemeral HTTP GET of the notice feed. Built into the download
// helper (tessel-fetch, NoticeFetchMain.cpp) and the tests, not into the program: Qt's network
// module and the TLS library its backend loads are mapped only while a helper runs.
#include "notices/NoticeCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <mutex>
#include <set>

namespace {

// A jar that keeps nothing and offers nothing, so no cookie is stored or sent, redirects
// included.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
// Test builds never reach past this machine, whatever address a test or the program asks for.
bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
#endif

// Reads the body as it arrives into a buffer that never grows past the cap plus one byte.
class BodyReader {
public:
    BodyReader(QNetworkReply *reply, qint64 maxBytes) : reply_(reply), maxBytes_(maxBytes) {}

    // Returns false once the body is over the cap (the reply is aborted then).
    bool drain()
    {
        while (!tooLarge_ && reply_->bytesAvailable() > 0) {
            const qint64 room = maxBytes_ + 1 - body_.size();
            body_.append(reply_->read(std::min<qint64>(reply_->bytesAvailable(), room)));
            if (body_.size() > maxBytes_) {
                tooLarge_ = true;
                reply_->abort();
            }
        }
        return !tooLarge_;
    }
    bool tooLarge() const { return tooLarge_; }
    QByteArray take() { return std::move(body_); }

private:
    QNetworkReply *reply_;
    qint64 maxBytes_;
    QByteArray body_;
    bool tooLarge_ = false;
};

// The downloads under way, so quitting can stop them; each reply lives in its worker's thread
// and is aborted there through a queued call.
struct Running {
    std::mutex mutex;
    bool stopped = false;
    std::set<QNetworkReply *> replies;
};

Running &running()
{
    static auto *instance = new Running; // never destroyed: workers may outlive static destruction
    return *instance;
}

bool isStopped()
{
    std::lock_guard guard(running().mutex);
    return running().stopped || NoticeCenter::downloadsStopped();
}

// NoticeCenter::stopDownloads calls this for the downloads of this process.
void abortRunningDownloads()
{
    std::lock_guard guard(running().mutex);
    running().stopped = true;
    for (QNetworkReply *reply : running().replies)
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace

namespace {

// Redirects followed before a download gives up.
constexpr int maxRedirects = 10;

// Whether a redirect from `from` to `to` may be followed: to HTTP or HTTPS only, never from
// HTTPS down to plain HTTP (the rule of Qt's NoLessSafeRedirectPolicy); test builds stay on
// loopback.
bool mayFollow(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (from.scheme() == QLatin1String("https") && scheme != QLatin1String("https"))
        return false;
#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
    if (!isLoopback(to))
        return false;
#endif
    return true;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request's outcome.
struct Answer {
    bool complete = false; // no error, no abort, the body within the cap
    int status = 0;
    QUrl location;         // resolved; empty when the answer names none
    QByteArray body;
};

} // namespace

std::optional<QByteArray> NoticeCenter::download(const QUrl &url, const NoticeDownloadSettings &settings)
{
#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
    if (!isLoopback(url))
        return std::nullopt;
#endif
    // Set before the stop is looked at: a stop from now on reaches this download's reply.
    NoticeCenter::setInProcessAbort(&abortRunningDownloads);
    // Quitting has begun (perhaps the application object is already gone): nothing starts.
    if (!url.isValid() || isStopped())
        return std::nullopt;

    // Every object lives in the calling thread and is gone before this returns; the local
    // event loop below is what drives them.
    QNetworkAccessManager manager;
    manager.setCookieJar(new NoCookieJar); // the manager owns it
    // Redirects are followed below, each as a request of its own. Qt's own following (6.4)
    // drops the safety net that deletes its HTTP objects of the requests under way when its
    // thread ends, and this manager ends soon after: a redirect loop left them behind now
    // and then (seen by LeakSanitizer).
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Orvane-notices"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(settings.dataTimeout.count()));

    // The whole download, redirects included, ends by this deadline.
    const QDeadlineTimer deadline(settings.totalTimeout);
    auto fetch = [&](const QNetworkRequest &one) {
        Answer answer;
        std::unique_ptr<QNetworkReply> reply(manager.get(one));
        // Keep Qt's own buffer small too: the body is read as it arrives.
        reply->setReadBufferSize(64 * 1024);
        BodyReader reader(reply.get(), settings.maxBytes);
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&reader] { reader.drain(); });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Quitting must not wait for a slow server: stopDownloads() aborts this reply, and a
        // stop that came before it was registered ends it here.
        bool stopped;
        {
            std::lock_guard guard(running().mutex);
            stopped = running().stopped || NoticeCenter::downloadsStopped();
            if (!stopped)
                running().replies.insert(reply.get());
        }
        if (stopped)
            reply->abort();
        bool timedOut = false;
        QTimer whole;
        whole.setSingleShot(true);
        QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        whole.start(std::max<qint64>(0, deadline.remainingTime()));
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        whole.stop();
        {
            std::lock_guard guard(running().mutex);
            running().replies.erase(reply.get());
        }

        const bool fits = reader.drain();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        answer.complete = fits && !timedOut && reply->error() == QNetworkReply::NoError && status.isValid();
        answer.status = status.toInt();
        const QByteArray location = reply->rawHeader(QByteArrayLiteral("Location"));
        if (!location.isEmpty())
            answer.location = reply->url().resolved(QUrl::fromEncoded(location));
        answer.body = reader.take();
        return answer;
    };

    std::optional<QByteArray> result;
    for (int redirects = 0;; ++redirects) {
        const Answer answer = fetch(request);
        if (!answer.complete)
            break;
        if (isRedirect(answer.status) && !answer.location.isEmpty()) {
            if (redirects == maxRedirects || !mayFollow(request.url(), answer.location) || isStopped() ||
                deadline.hasExpired())
                break;
            request.setUrl(answer.location);
            continue;
        }
        if (answer.status == 200)
            result = answer.body;
        break;
    }
    // Qt's network internals free some helpers with deleteLater; a worker thread may not
    // run an event loop again soon, so let them go now.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
