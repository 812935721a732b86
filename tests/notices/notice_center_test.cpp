// SPDX-License-Identifier: GPL-3.0-or-later
// The notice center: the due test, refreshes off the main thread, read state, titles, and
// the cache file the list is kept in.
#include "NoticeSamples.h"

#include "base/Log.h"
#include "base/Preferences.h"
#include "notices/NoticeCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// The fixed "now" of these tests. It is in UTC so that the stored times below can be compared with
// it whatever the machine's time zone.
const QDateTime t0(QDate(2026, 3, 11), QTime(8, 0), Qt::UTC);

// Deliberately out of date order, with one entry for another product, so both filtering and
// sorting show in the result. Titles come as plain strings and as a language map.
const QByteArray threeNotices = feed(R"([
    {"id": "old", "date": "2026-01-05", "title": "Old", "products": ["tsel"]},
    {"id": "elsewhere", "date": "2026-02-01", "title": "Other product", "products": ["other"]},
    {"id": "new", "date": "2026-03-01", "title": {"vi": "Mới", "en": "New"}, "products": ["tsel"]},
    {"id": "mid", "date": "2026-02-10", "title": "Mid", "products": ["tsel"], "level": "important"}])");

// A fetch whose answer the test sets; it records the calls and the thread they ran on.
struct FakeFeed {
    // The fetch runs on a worker thread while the test thread owns this object. Tests touch
    // answer, urls and checkTimeSeen without the lock only while no fetch is running.
    std::mutex lock;
    // No value stands for a failed download.
    std::optional<QByteArray> answer;
    QList<QUrl> urls;
    // Stays true once set, so a single fetch on the main thread is enough to fail the check.
    std::atomic<bool> ranOnMainThread{false};
    // The check time as the fetch saw it, to show it was stored before the download.
    std::optional<QDateTime> checkTimeSeen;
    Preferences *prefs = nullptr;

    NoticeCenter::Fetch fetch()
    {
        // Captures this, so the FakeFeed has to outlive every fetch made from it.
        return [this](const QUrl &url) {
            std::lock_guard guard(lock);
            urls << url;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ranOnMainThread = true;
            // Read inside the fetch, because after the refresh it would no longer be visible
            // whether the time was stored before or after the download.
            if (prefs)
                checkTimeSeen = prefs->date(PrefKey::noticesLastCheck);
            return answer;
        };
    }
    int calls()
    {
        std::lock_guard guard(lock);
        return int(urls.size());
    }
};

class NoticeCenterTest : public testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs =
        std::make_unique<Preferences>(dir.filePath(QStringLiteral("Tessel.conf")));
    FakeFeed server;
    QString cachePath = dir.filePath(QStringLiteral("cache/Tessel/notices.json"));

    std::unique_ptr<NoticeCenter> makeCenter()
    {
        server.prefs = prefs.get();
        return std::make_unique<NoticeCenter>(NoticeCenter::thisProduct, QStringLiteral("vi"), *prefs,
                                              NoticeCache(cachePath), server.fetch(), [] { return t0; });
    }

    // The cache file's bytes; nothing without one.
    std::optional<QByteArray> cacheFile() const
    {
        QFile file(cachePath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    void writeCacheFile(const QByteArray &bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cachePath).path()));
        QFile file(cachePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray prefsFile() const
    {
        QFile file(prefs->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs one refresh to its end.
    static void refresh(NoticeCenter &center, const QDateTime &now, bool force = false)
    {
        // The spy must be connected before the refresh starts, or an early signal would be missed.
        QSignalSpy done(&center, &NoticeCenter::refreshDone);
        center.refreshIfDue(now, force);
        // wait sees only signals that arrive after it is called, so refreshDone has to come
        // through the event loop even when nothing is due and no fetch is made. A failed ASSERT
        // leaves this helper, not the calling test.
        ASSERT_TRUE(done.wait(5000));
    }
};

TEST_F(NoticeCenterTest, RefreshesOncePerDayAndWhenTheClockGoesBack)
{
    auto center = makeCenter();
    server.answer = threeNotices;
    // Nothing has been stored yet, and a missing check time counts as due.
    EXPECT_TRUE(center->isDue(t0));

    refresh(*center, t0);
    EXPECT_EQ(server.calls(), 1);
    EXPECT_EQ(server.urls.value(0), NoticeCenter::feedURL());
    EXPECT_EQ(NoticeCenter::feedURL().scheme(), QStringLiteral("https"));
    EXPECT_FALSE(server.ranOnMainThread);
    EXPECT_EQ(prefs->date(PrefKey::noticesLastCheck), t0);

    struct Step {
        const char *name;
        QDateTime now;
        bool force;
        int callsAfter;
    };
    // The steps build on each other and callsAfter is the running total. The first two fall short
    // of 86400 seconds, so they neither fetch nor store a time; the third is only two hours after
    // t0 and fetches because it is forced.
    const Step steps[] = {
        {"one hour later", t0.addSecs(3600), false, 1},
        {"just under a day", t0.addSecs(86399), false, 1},
        {"forced inside the day", t0.addSecs(7200), true, 2},
    };
    for (const Step &s : steps) {
        refresh(*center, s.now, s.force);
        EXPECT_EQ(server.calls(), s.callsAfter) << s.name;
    }
    // The forced refresh stored its own time: a day after it is due again, not before.
    EXPECT_FALSE(center->isDue(t0.addSecs(7200 + 86399)));
    EXPECT_TRUE(center->isDue(t0.addSecs(7200 + 86400)));
    // A clock set back before the stored time makes it due at once.
    EXPECT_TRUE(center->isDue(t0.addSecs(7199)));
    // The stored time is now t0 + 7200 s, so t0 - 60 s lies before it and fetches without force.
    // The stored time then moves back as well, which keeps later checks from counting as a clock
    // set back again.
    refresh(*center, t0.addSecs(-60));
    EXPECT_EQ(server.calls(), 3);
    EXPECT_EQ(prefs->date(PrefKey::noticesLastCheck), t0.addSecs(-60));
}

// One center is used for all rows while the preference changes beneath it, so isDue has to read
// the stored value on every call rather than remember it.
TEST_F(NoticeCenterTest, DueTestReadsTheStoredCheckTime)
{
    auto center = makeCenter();
    struct Row {
        const char *name;
        QString stored; // empty: absent
        QDateTime now;
        bool due;
    };
    // The boundary is exactly 86400 seconds: 08:00:01 the day before is 86399 seconds ago and not
    // due, 08:00:00 is due. In the last row 09:30 at +02:00 is 07:30 UTC, half an hour before t0;
    // ignoring the offset would put it in the future and make it due.
    const Row rows[] = {
        {"absent", QString(), t0, true},
        {"not a date", QStringLiteral("yesterday"), t0, true},
        {"same moment", QStringLiteral("2026-03-11T08:00:00Z"), t0, false},
        {"23:59:59 later", QStringLiteral("2026-03-10T08:00:01Z"), t0, false},
        {"exactly 24 h later", QStringLiteral("2026-03-10T08:00:00Z"), t0, true},
        {"one second in the future", QStringLiteral("2026-03-11T08:00:01Z"), t0, true},
        {"other time zone", QStringLiteral("2026-03-11T09:30:00+02:00"), t0, false},
    };
    for (const Row &r : rows) {
        // Removes the key rather than storing an empty string, so the row tests a truly absent
        // value and not an unreadable one.
        if (r.stored.isEmpty())
            prefs->remove(PrefKey::noticesLastCheck);
        else
            prefs->setString(PrefKey::noticesLastCheck, r.stored);
        EXPECT_EQ(center->isDue(r.now), r.due) << r.name;
    }
}

TEST_F(NoticeCenterTest, ValidFeedIsFilteredPublishedOnTheMainThreadAndCached)
{
    auto center = makeCenter();
    server.answer = threeNotices;
    QSignalSpy changed(center.get(), &NoticeCenter::changed);
    bool publishedOnMain = false;
    QObject::connect(center.get(), &NoticeCenter::changed, center.get(), [&] {
        publishedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    refresh(*center, t0);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(publishedOnMain);
    EXPECT_EQ(ids(center->notices()),
              (QStringList{QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("old")}));
    EXPECT_EQ(server.checkTimeSeen, t0) << "the check time is stored before the download";
    const std::optional<QByteArray> cache = cacheFile();
    ASSERT_TRUE(cache);
    EXPECT_EQ(NoticeCenter::decodeCache(*cache), center->notices());
    EXPECT_FALSE(prefs->contains(PrefKey::noticesCache));

    // A new center starts from the cache as it is.
    auto again = makeCenter();
    EXPECT_EQ(again->notices(), center->notices());
}

TEST_F(NoticeCenterTest, FailedOrInvalidFeedsChangeNothingButTheCheckTime)
{
    auto center = makeCenter();
    server.answer = threeNotices;
    refresh(*center, t0);
    const QList<AppNotice> before = center->notices();
    const std::optional<QByteArray> cacheBefore = cacheFile();
    ASSERT_EQ(before.size(), 3);

    struct Row {
        const char *name;
        std::optional<QByteArray> answer;
    };
    const Row rows[] = {
        {"download failed", std::nullopt},
        {"version 2", QByteArray(R"({"version": 2, "notices": []})")},
        {"not json", QByteArray("<html>")},
        {"notices an object", QByteArray(R"({"version": 1, "notices": {}})")},
    };
    QDateTime now = t0;
    for (const Row &r : rows) {
        now = now.addDays(1);
        server.answer = r.answer;
        QSignalSpy changed(center.get(), &NoticeCenter::changed);
        refresh(*center, now);
        EXPECT_EQ(changed.count(), 0) << r.name;
        EXPECT_EQ(center->notices(), before) << r.name;
        EXPECT_EQ(cacheFile(), cacheBefore) << r.name;
        EXPECT_EQ(prefs->date(PrefKey::noticesLastCheck), now) << r.name;
    }

    // A valid feed without a notice for this product empties list and cache.
    server.answer = feed(R"([{"id": "x", "date": "", "title": "T", "products": ["other"]}])");
    refresh(*center, now.addDays(1));
    EXPECT_TRUE(center->notices().isEmpty());
    EXPECT_EQ(NoticeCenter::decodeCache(cacheFile().value_or("")), QList<AppNotice>{});
}

int logLines(const QString &text)
{
    QFile log(appLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(log.readAll()).count(text));
}

// A cache file the center cannot use is no cache: it starts empty, keeps the read set, says
// so in one log line, and the next valid feed replaces the file.
TEST_F(NoticeCenterTest, DamagedCacheFileStartsEmptyAndKeepsTheReadSet)
{
    QByteArray tooLarge = "[" + QByteArray(int(NoticeCache::maxFileSize), ' ') + "]";
    struct Row {
        const char *name;
        QByteArray bytes;
        bool folder; // a folder where the file should be
    };
    const Row rows[] = {
        {"one element lacks a member",
         R"([{"id": "a", "date": "", "products": ["tsel"], "important": false, "title": {"vi": "A"},
              "body": {}, "url": {}},
             {"id": "b", "date": "", "products": ["tsel"], "title": {"vi": "B"}, "body": {}, "url": {}}])",
         false},
        {"cut off", NoticeCenter::encodeCache({notice(QStringLiteral("a"), QString())}).chopped(3), false},
        {"not text", QByteArray("\x00\xff\xfe[[", 5), false},
        {"an object", R"({"notices": []})", false},
        {"past the size limit", tooLarge, false},
        {"a folder", {}, true},
    };
    const QString said = QStringLiteral("notices: cannot read the kept list ") + cachePath;
    for (const Row &r : rows) {
        QDir(cachePath).removeRecursively();
        QFile::remove(cachePath);
        if (r.folder)
            ASSERT_TRUE(QDir().mkpath(cachePath));
        else
            writeCacheFile(r.bytes);
        prefs->setStringList(PrefKey::noticesRead, {QStringLiteral("a"), QStringLiteral("gone")});
        const int before = logLines(said);
        auto center = makeCenter();
        EXPECT_TRUE(center->notices().isEmpty()) << r.name;
        EXPECT_EQ(center->readIDs(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("gone")})) << r.name;
        EXPECT_EQ(logLines(said), before + 1) << r.name;
    }

    // Once the damaged file can be replaced, the next feed is kept there again.
    QDir(cachePath).removeRecursively();
    writeCacheFile("junk");
    auto center = makeCenter();
    server.answer = threeNotices;
    refresh(*center, t0);
    EXPECT_EQ(NoticeCenter::decodeCache(cacheFile().value_or("")), center->notices());
    EXPECT_EQ(makeCenter()->notices().size(), 3);
}

// Earlier versions kept the list in the preferences: the first start moves it into the
// file and takes the key out of the preferences; the read set and the check time stay.
TEST_F(NoticeCenterTest, TheListKeptInThePreferencesMovesToTheCacheFile)
{
    const QList<AppNotice> kept = {notice(QStringLiteral("n2"), QStringLiteral("2026-03-02")),
                                   notice(QStringLiteral("n1"), QStringLiteral("2026-03-01"))};
    prefs->setData(PrefKey::noticesCache, NoticeCenter::encodeCache(kept));
    prefs->setStringList(PrefKey::noticesRead, {QStringLiteral("n1")});
    prefs->setDate(PrefKey::noticesLastCheck, t0);

    auto center = makeCenter();
    EXPECT_EQ(center->notices(), kept);
    EXPECT_EQ(center->unreadIDs(), QStringList{QStringLiteral("n2")});
    EXPECT_EQ(NoticeCenter::decodeCache(cacheFile().value_or("")), kept);
    EXPECT_FALSE(prefs->contains(PrefKey::noticesCache));
    EXPECT_FALSE(prefsFile().contains("notices.cache")) << prefsFile().toStdString();
    EXPECT_EQ(Preferences(prefs->filePath()).stringList(PrefKey::noticesRead),
              QStringList{QStringLiteral("n1")});
    EXPECT_EQ(Preferences(prefs->filePath()).date(PrefKey::noticesLastCheck), t0);
    EXPECT_FALSE(center->isDue(t0.addSecs(60))) << "the move is no reason to download";

    // The next start reads the file.
    center.reset();
    EXPECT_EQ(makeCenter()->notices(), kept);

    // A value under the old key that is no list is dropped; the file's list stays.
    prefs->setString(PrefKey::noticesCache, QStringLiteral("not a list"));
    EXPECT_EQ(makeCenter()->notices(), kept);
    EXPECT_FALSE(prefs->contains(PrefKey::noticesCache));
}

// Where the cache file cannot be written, the moved list is still shown and the key stays,
// so the list is not lost and the next start tries again.
TEST_F(NoticeCenterTest, AListThatCannotMoveStaysInThePreferences)
{
    const QList<AppNotice> kept = {notice(QStringLiteral("n1"), QStringLiteral("2026-03-01"))};
    prefs->setData(PrefKey::noticesCache, NoticeCenter::encodeCache(kept));
    // A file where the cache's folder should be: nothing can be made there, whoever runs this.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QFile(blocked).open(QIODevice::WriteOnly));
    cachePath = blocked + QStringLiteral("/notices.json");
    const QString said = QStringLiteral("notices: cannot keep the list in ") + cachePath;
    const int before = logLines(said);

    auto center = makeCenter();
    EXPECT_EQ(center->notices(), kept);
    EXPECT_EQ(prefs->data(PrefKey::noticesCache), NoticeCenter::encodeCache(kept));
    // A feed that cannot be kept either is still shown; the store says so once.
    server.answer = threeNotices;
    refresh(*center, t0);
    EXPECT_EQ(center->notices().size(), 3);
    EXPECT_EQ(logLines(said), before + 1);

    QFile::remove(blocked);
    EXPECT_EQ(makeCenter()->notices(), kept);
    EXPECT_FALSE(prefs->contains(PrefKey::noticesCache));
    EXPECT_EQ(NoticeCenter::decodeCache(cacheFile().value_or("")), kept);
}

// The preferences file is the same after a feed of three notices and one of two thousand;
// the cache file takes the difference.
TEST_F(NoticeCenterTest, ThePreferencesFileDoesNotGrowWithTheFeed)
{
    auto center = makeCenter();
    server.answer = threeNotices;
    refresh(*center, t0);
    const QByteArray small = prefsFile();
    const qint64 smallCache = QFileInfo(cachePath).size();

    QByteArray many = "[";
    for (int i = 0; i < 2000; ++i)
        many += (i ? "," : "") + QByteArray(R"({"id": "id)") + QByteArray::number(i) +
                R"(", "date": "2026-03-01", "title": "A notice with a longer title", "products": ["tsel"]})";
    many += "]";
    server.answer = feed(many.constData());
    refresh(*center, t0.addDays(1));
    ASSERT_EQ(center->notices().size(), 2000);
    EXPECT_EQ(prefsFile().size(), small.size()) << prefsFile().toStdString();
    EXPECT_FALSE(prefsFile().contains("notices.cache"));
    EXPECT_GT(QFileInfo(cachePath).size(), smallCache + 100'000);
}

TEST_F(NoticeCenterTest, UnreadCountTitlesAndMarkingRead)
{
    ASSERT_TRUE(NoticeCache(cachePath).save({notice(QStringLiteral("n3"), QStringLiteral("2026-03-03")),
                                             notice(QStringLiteral("n2"), QStringLiteral("2026-03-02")),
                                             notice(QStringLiteral("n1"), QStringLiteral("2026-03-01"))}));
    prefs->setStringList(PrefKey::noticesRead, {QStringLiteral("n2"), QStringLiteral("left-the-feed")});
    auto center = makeCenter();

    EXPECT_EQ(center->unreadIDs(), (QStringList{QStringLiteral("n3"), QStringLiteral("n1")}));
    EXPECT_EQ(center->unreadCount(), 2);
    EXPECT_EQ(center->menuTitle(QStringLiteral("vi")), QStringLiteral("Thông báo (2)"));
    EXPECT_EQ(center->menuTitle(QStringLiteral("en")), QStringLiteral("Notices (2)"));
    EXPECT_EQ(center->accessibilityTitle(QStringLiteral("vi")), QStringLiteral("Thông báo, 2 chưa đọc"));
    EXPECT_EQ(center->accessibilityTitle(QStringLiteral("en")), QStringLiteral("Notices, 2 unread"));

    QSignalSpy changed(center.get(), &NoticeCenter::changed);
    center->markRead({QStringLiteral("n3"), QStringLiteral("stranger")});
    EXPECT_EQ(changed.count(), 1);
    // The stranger is not listed and the notice that left the feed loses its mark.
    EXPECT_EQ(prefs->stringList(PrefKey::noticesRead),
              (QStringList{QStringLiteral("n2"), QStringLiteral("n3")}));
    EXPECT_EQ(center->menuTitle(QStringLiteral("vi")), QStringLiteral("Thông báo (1)"));

    center->markRead({QStringLiteral("n1")});
    EXPECT_EQ(prefs->stringList(PrefKey::noticesRead),
              (QStringList{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    EXPECT_EQ(center->unreadCount(), 0);
    EXPECT_EQ(center->menuTitle(QStringLiteral("vi")), QStringLiteral("Thông báo"));
    EXPECT_EQ(center->menuTitle(QStringLiteral("en")), QStringLiteral("Notices"));
    EXPECT_EQ(center->accessibilityTitle(QStringLiteral("vi")), QStringLiteral("Thông báo"));
    EXPECT_EQ(center->accessibilityTitle(QStringLiteral("en")), QStringLiteral("Notices"));
}

TEST_F(NoticeCenterTest, ANoticeThatReturnsAfterLeavingIsUnreadAgain)
{
    auto center = makeCenter();
    server.answer = feed(R"([{"id": "a", "date": "2", "title": "A", "products": ["tsel"]},
                             {"id": "b", "date": "1", "title": "B", "products": ["tsel"]}])");
    refresh(*center, t0);
    // Both marks are stored first, so the later loss of one of them can be seen.
    center->markRead({QStringLiteral("a"), QStringLiteral("b")});

    server.answer = feed(R"([{"id": "b", "date": "1", "title": "B", "products": ["tsel"]}])");
    refresh(*center, t0.addDays(1));
    // Marks nothing new. After it the stored set must hold only b, because a has left the feed.
    center->markRead({});
    EXPECT_EQ(prefs->stringList(PrefKey::noticesRead), QStringList{QStringLiteral("b")});

    server.answer = feed(R"([{"id": "a", "date": "2", "title": "A", "products": ["tsel"]},
                             {"id": "b", "date": "1", "title": "B", "products": ["tsel"]}])");
    refresh(*center, t0.addDays(2));
    // Had the old mark for a survived its absence, a would come back as already read; b stayed
    // listed and keeps its mark.
    EXPECT_EQ(center->unreadIDs(), QStringList{QStringLiteral("a")});
}

TEST_F(NoticeCenterTest, AResultArrivingAfterTheCenterIsGoneIsDropped)
{
    std::atomic<bool> release{false};
    auto center = std::make_unique<NoticeCenter>(NoticeCenter::thisProduct, QStringLiteral("vi"), *prefs,
                                                 NoticeCache(cachePath), [&](const QUrl &) {
                                                     while (!release)
                                                         QThread::msleep(1);
                                                     return std::optional<QByteArray>(threeNotices);
                                                 });
    center->refreshIfDue(t0);
    center.reset();
    release = true;
    // Let the worker finish and its queued result arrive; nothing may touch the old center.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(cachePath));
}

} // namespace
