// NoticeCenter::download: one ephemeral HTTP GET of the notice feed.
#include "notices/NoticeCenter.h"

#include <QCoreApplication>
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
    return running().stopped;
}

} // namespace

void NoticeCenter::stopDownloads()
{
    std::lock_guard guard(running().mutex);
    running().stopped = true;
    for (QNetworkReply *reply : running().replies)
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

std::optional<QByteArray> NoticeCenter::download(const QUrl &url, const NoticeDownloadSettings &settings)
{
#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
    if (!isLoopback(url))
        return std::nullopt;
#endif
    // Quitting has begun (perhaps the application object is already gone): nothing starts.
    if (!url.isValid() || isStopped())
        return std::nullopt;

    // Every object lives in the calling thread and is gone before this returns; the local
    // event loop below is what drives them.
    QNetworkAccessManager manager;
    manager.setCookieJar(new NoCookieJar); // the manager owns it
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Orvane-notices"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(settings.dataTimeout.count()));
#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
    // Each redirect waits for the check below. Aborting a redirect that Qt was already
    // following left its HTTP objects behind now and then (seen by LeakSanitizer).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
#endif

    bool timedOut = false;
    std::optional<QByteArray> result;
    {
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // Keep Qt's own buffer small too: the body is read as it arrives.
        reply->setReadBufferSize(64 * 1024);
        BodyReader reader(reply.get(), settings.maxBytes);
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&reader] { reader.drain(); });
#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
        QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&reply](const QUrl &to) {
            // The same rule as NoLessSafeRedirectPolicy, and loopback only.
            const bool lessSafe =
                reply->url().scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
            if (isLoopback(to) && !lessSafe)
                emit reply->redirectAllowed();
            else
                reply->abort();
        });
#endif
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Quitting must not wait for a slow server: stopDownloads() aborts this reply, and a
        // stop that came before it was registered ends it here.
        bool stopped;
        {
            std::lock_guard guard(running().mutex);
            stopped = running().stopped;
            if (!stopped)
                running().replies.insert(reply.get());
        }
        if (stopped)
            reply->abort();
        QTimer whole;
        whole.setSingleShot(true);
        QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        whole.start(settings.totalTimeout);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        whole.stop();
        {
            std::lock_guard guard(running().mutex);
            running().replies.erase(reply.get());
        }

        const bool fits = reader.drain();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (fits && !timedOut && reply->error() == QNetworkReply::NoError && status.isValid() &&
            status.toInt() == 200)
            result = reader.take();
    }
    // Qt's network internals free some helpers with deleteLater; a worker thread may not
    // run an event loop again soon, so let them go now.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
