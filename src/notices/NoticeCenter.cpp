// SPDX-License-Identifier: GPL-3.0-or-later
#include "notices/NoticeCenter.h"

#include "base/Preferences.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include <csignal>
#include <unistd.h>

namespace {

std::atomic_bool stopped{false};
std::atomic<void (*)()> inProcessAbort{nullptr};

// The helpers under way, so a stop can end them.
struct Helpers {
    std::mutex mutex;
    std::set<qint64> pids;
};

Helpers &helpers()
{
    static auto *instance = new Helpers; // never destroyed: workers may outlive static destruction
    return *instance;
}

// Time the helper gets past the download's own deadline to start and to end.
constexpr int helperGraceMs = 3000;

} // namespace

void NoticeCenter::stopDownloads()
{
    stopped = true;
    if (void (*abort)() = inProcessAbort.load())
        abort();
    std::lock_guard guard(helpers().mutex);
    for (const qint64 pid : helpers().pids)
        ::kill(pid_t(pid), SIGKILL);
}

bool NoticeCenter::downloadsStopped()
{
    return stopped;
}

void NoticeCenter::setInProcessAbort(void (*abort)())
{
    inProcessAbort = abort;
}

QString NoticeCenter::helperPath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    const QString beside = QFileInfo(QString::fromLocal8Bit(self)).absolutePath() + QLatin1String("/tessel-fetch");
#if defined(TESSEL_TEST_FEED_ADDRESS) && defined(TESSEL_FETCH_BUILT_AT)
    // Test builds: the tests' programs live elsewhere in the build tree.
    if (!QFileInfo(beside).isExecutable())
        return QString::fromUtf8(TESSEL_FETCH_BUILT_AT);
#endif
    return beside;
}

std::optional<QByteArray> NoticeCenter::downloadInHelper(const QUrl &url, const NoticeDownloadSettings &settings)
{
    if (!url.isValid() || stopped)
        return std::nullopt;
    QProcess helper;
    helper.setProgram(helperPath());
    // The address is one argument, never a shell's words; the helper checks it again.
    helper.setArguments({url.toString(QUrl::FullyEncoded)});
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(settings.totalTimeout.count() + helperGraceMs);
    helper.start(QIODevice::ReadOnly);
    if (!helper.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    {
        std::lock_guard guard(helpers().mutex);
        helpers().pids.insert(helper.processId());
    }
    // A stop that came before the helper was registered ends it here.
    if (stopped)
        ::kill(pid_t(helper.processId()), SIGKILL);
    QByteArray body;
    bool tooLarge = false;
    while (helper.state() != QProcess::NotRunning) {
        helper.waitForReadyRead(100);
        body += helper.read(settings.maxBytes + 1 - body.size());
        tooLarge = body.size() > settings.maxBytes;
        if (tooLarge || stopped || deadline.hasExpired()) {
            helper.kill();
            helper.waitForFinished(1000);
            break;
        }
    }
    {
        std::lock_guard guard(helpers().mutex);
        helpers().pids.erase(helper.processId());
    }
    if (!tooLarge)
        body += helper.read(settings.maxBytes + 1 - body.size());
    if (tooLarge || body.size() > settings.maxBytes || stopped || helper.exitStatus() != QProcess::NormalExit ||
        helper.exitCode() != 0)
        return std::nullopt;
    return body;
}

NoticeCenter::NoticeCenter(QString product, QString language, Preferences &defaults, NoticeCache cache,
                           Fetch fetch, Clock clock, QObject *parent)
    : QObject(parent), product_(std::move(product)), language_(std::move(language)), defaults_(defaults),
      cache_(std::move(cache)), fetch_(std::move(fetch)), clock_(std::move(clock))
{
    if (!fetch_)
        fetch_ = [](const QUrl &url) { return downloadInHelper(url); };
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTimeUtc(); };

    // The cached list is this product's already: it is taken as it is.
    std::optional<QList<AppNotice>> cached = cache_.moveFrom(defaults_);
    if (!cached)
        cached = cache_.load();
    if (cached)
        notices_ = std::move(*cached);
    const QStringList read = defaults_.stringList(PrefKey::noticesRead);
    readIDs_ = QSet<QString>(read.cbegin(), read.cend());
}

NoticeCenter::~NoticeCenter() = default;

QUrl NoticeCenter::feedURL()
{
#ifdef TESSEL_TEST_FEED_ADDRESS
    // Test builds: the fault tests serve a feed of their own from this machine.
    if (const QByteArray address = qgetenv("TESSEL_TEST_NOTICES_URL"); !address.isEmpty())
        return QUrl(QString::fromUtf8(address), QUrl::StrictMode);
#endif
    return QUrl(QString::fromUtf8(build::noticesUrl), QUrl::StrictMode);
}

QDateTime NoticeCenter::now() const
{
    return clock_();
}

bool NoticeCenter::dueIn(const Preferences &defaults, const QDateTime &now)
{
    const std::optional<QDateTime> last = defaults.date(PrefKey::noticesLastCheck);
    if (!last)
        return true;
    const qint64 elapsed = last->msecsTo(now);
    return elapsed >= 86'400'000 || elapsed < 0;
}

bool NoticeCenter::isDue(const QDateTime &now) const
{
    return dueIn(defaults_, now);
}

void NoticeCenter::refreshIfDue(const QDateTime &now, bool force)
{
    // The worker touches only copies and the preferences (which are thread-safe); the
    // result comes back through the application object, and the center is looked up on
    // the main thread, so a center destroyed meanwhile is never touched.
    QPointer<NoticeCenter> self(this);
    Preferences *defaults = &defaults_;
    QThreadPool::globalInstance()->start([self, defaults, fetch = fetch_, product = product_, now, force] {
        std::optional<QList<AppNotice>> list;
        if (force || dueIn(*defaults, now)) {
            // Stored first, so a failed download also counts as the day's attempt.
            defaults->setDate(PrefKey::noticesLastCheck, now);
            if (const std::optional<QByteArray> bytes = fetch(feedURL()))
                if (const std::optional<QList<AppNotice>> feed = parse(*bytes))
                    list = filter(*feed, product);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, list = std::move(list)] {
                if (self)
                    self->publish(list);
            },
            Qt::QueuedConnection);
    });
}

void NoticeCenter::publish(const std::optional<QList<AppNotice>> &list)
{
    if (list) {
        notices_ = *list;
        emit changed();
        cache_.save(notices_);
    }
    emit refreshDone();
}

QStringList NoticeCenter::unreadIDs() const
{
    QStringList ids;
    for (const AppNotice &n : notices_)
        if (!readIDs_.contains(n.id))
            ids.append(n.id);
    return ids;
}

int NoticeCenter::unreadCount() const
{
    return int(unreadIDs().size());
}

void NoticeCenter::markRead(const QStringList &ids)
{
    QSet<QString> current;
    for (const AppNotice &n : notices_)
        current.insert(n.id);
    QSet<QString> read = readIDs_;
    for (const QString &id : ids)
        read.insert(id);
    // Marks of notices that left the feed go, so such a notice is new again if it returns.
    read.intersect(current);
    readIDs_ = read;
    emit changed();

    QStringList stored(read.cbegin(), read.cend());
    std::sort(stored.begin(), stored.end());
    defaults_.setStringList(PrefKey::noticesRead, stored);
}

QString NoticeCenter::menuTitle(const QString &lang) const
{
    const QString base =
        lang == QLatin1String("vi") ? QStringLiteral("Thông báo") : QStringLiteral("Notices");
    const int n = unreadCount();
    return n == 0 ? base : base + QStringLiteral(" (%1)").arg(n);
}

QString NoticeCenter::accessibilityTitle(const QString &lang) const
{
    const bool vi = lang == QLatin1String("vi");
    const QString base = vi ? QStringLiteral("Thông báo") : QStringLiteral("Notices");
    const int n = unreadCount();
    if (n == 0)
        return base;
    return base + QStringLiteral(", %1 ").arg(n) +
           (vi ? QStringLiteral("chưa đọc") : QStringLiteral("unread"));
}
