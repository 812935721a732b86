// SPDX-License-Identifier: GPL-3.0-or-later
#include "notices/NoticeCenter.h"

#include "base/Preferences.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

NoticeCenter::NoticeCenter(QString product, QString language, Preferences &defaults, NoticeCache cache,
                           Fetch fetch, Clock clock, QObject *parent)
    : QObject(parent), product_(std::move(product)), language_(std::move(language)), defaults_(defaults),
      cache_(std::move(cache)), fetch_(std::move(fetch)), clock_(std::move(clock))
{
    if (!fetch_)
        fetch_ = [](const QUrl &url) { return download(url); };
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
