// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/GrabCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct FakeConnection {
    static inline std::atomic<int> alive{0};
    FakeConnection() { ++alive; }
    ~FakeConnection() { --alive; }
};

struct FakeSegment {
    // Atomic because the concurrent test makes and destroys segments on several threads at once.
    static inline std::atomic<int> alive{0};
    explicit FakeSegment(int n) : id(n) { ++alive; }
    ~FakeSegment() { --alive; }
    int id;
    std::atomic<bool> inUse{false};
};

using Cache = GrabCache<FakeConnection, FakeSegment>;

class GrabCacheTest : public testing::Test {
protected:
    // The counters are static and outlive each fixture, so an object leaked by an earlier test
    // would spoil the counts here.
    void SetUp() override
    {
        ASSERT_EQ(FakeSegment::alive, 0);
        ASSERT_EQ(FakeConnection::alive, 0);
    }

    Cache::Lease lease(const QString &name = QStringLiteral("LEFT"), QRect rect = QRect(0, 0, 1440, 900))
    {
        // The new count doubles as the segment's id: the first one made is 1, the second 2.
        return cache.lease(name, rect, [this] { return std::make_unique<FakeSegment>(++made); });
    }
    std::shared_ptr<FakeConnection> connect()
    {
        return cache.connection([this] {
            ++opened;
            return std::make_shared<FakeConnection>();
        });
    }

    Cache cache;
    int made = 0;
    int opened = 0;
};

TEST_F(GrabCacheTest, ASegmentComesBackAndServesTheNextGrab)
{
    int first;
    {
        Cache::Lease a = lease();
        first = a.get()->id;
    }
    Cache::Lease b = lease();
    EXPECT_EQ(b.get()->id, first);
    EXPECT_EQ(made, 1);
}

TEST_F(GrabCacheTest, ASegmentStillHeldIsNeverLeasedAgain)
{
    Cache::Lease held = lease();
    Cache::Lease next = lease();
    EXPECT_NE(held.get(), next.get());
    EXPECT_EQ(made, 2);
}

// Segments made while others were held are destroyed as they come back: one stays.
TEST_F(GrabCacheTest, KeepsOneIdleSegmentPerScreen)
{
    {
        // Three leases held at once force three segments. When the block ends, one comes back to
        // stay idle and the other two are destroyed.
        Cache::Lease a = lease(), b = lease(), c = lease();
        EXPECT_EQ(FakeSegment::alive, 3);
    }
    EXPECT_EQ(cache.idleCount(QStringLiteral("LEFT")), 1u);
    EXPECT_EQ(FakeSegment::alive, 1);
}

TEST_F(GrabCacheTest, ScreensAreKeptApartByName)
{
    {
        Cache::Lease a = lease(QStringLiteral("LEFT"));
    }
    Cache::Lease b = lease(QStringLiteral("RIGHT"), QRect(1440, 0, 1280, 1024));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(cache.idleCount(QStringLiteral("LEFT")), 1u);
}

TEST_F(GrabCacheTest, AChangedRectangleReplacesTheScreensSegments)
{
    {
        Cache::Lease a = lease();
    }
    Cache::Lease b = lease(QStringLiteral("LEFT"), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(made, 2);
    // One alive means the idle segment of the old rectangle was destroyed and not kept beside the
    // new one.
    EXPECT_EQ(FakeSegment::alive, 1);
}

TEST_F(GrabCacheTest, ClearDropsTheConnectionAndIdleSegments)
{
    // A weak pointer does not keep the connection alive, so until clear() it is the cache that
    // holds it.
    std::weak_ptr<FakeConnection> weak = connect();
    EXPECT_EQ(connect(), weak.lock());
    {
        Cache::Lease a = lease();
    }
    cache.clear();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(FakeSegment::alive, 0);
    connect();
    lease();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(made, 2);
}

TEST_F(GrabCacheTest, ASegmentLeasedAcrossAClearIsDestroyedWhenItComesBack)
{
    {
        Cache::Lease held = lease();
        cache.clear();
        // clear() cannot take a segment away from its holder; it dies only once the lease ends.
        EXPECT_EQ(FakeSegment::alive, 1);
    }
    EXPECT_EQ(FakeSegment::alive, 0);
    EXPECT_EQ(cache.idleCount(QStringLiteral("LEFT")), 0u);
}

TEST_F(GrabCacheTest, AFailedOpenIsTriedAgainNextTime)
{
    EXPECT_EQ(cache.connection([] { return std::shared_ptr<FakeConnection>(); }), nullptr);
    EXPECT_NE(connect(), nullptr);
    EXPECT_EQ(opened, 1);
}

TEST_F(GrabCacheTest, AConnectionOpenedWhileTheCacheIsEmptiedIsNotKept)
{
    // The screens changed while the connection was being opened: it may describe the old set.
    std::weak_ptr<FakeConnection> early = cache.connection([this] {
        // Called from inside the opener on the same thread, so connection() must not hold a
        // non-recursive lock that clear() also takes.
        cache.clear();
        return std::make_shared<FakeConnection>();
    });
    EXPECT_TRUE(early.expired());
    connect();
    // The first opener does not touch the counter, so 1 shows that connect() had to open a new
    // one.
    EXPECT_EQ(opened, 1);
}

TEST_F(GrabCacheTest, TheWatcherIsInstalledOnce)
{
    EXPECT_TRUE(cache.startWatching());
    EXPECT_FALSE(cache.startWatching());
    cache.clear();
    EXPECT_FALSE(cache.startWatching());
}

TEST_F(GrabCacheTest, ConcurrentGrabsNeverShareASegment)
{
    std::atomic<int> shared{0};
    std::atomic<bool> stop{false};
    std::atomic<int> counter{0};
    std::thread clearer([&] {
        while (!stop)
            cache.clear();
    });
    std::vector<std::thread> grabbers;
    for (int t = 0; t < 6; ++t)
        grabbers.emplace_back([&, t] {
            const QString name = t % 2 ? QStringLiteral("LEFT") : QStringLiteral("RIGHT");
            for (int i = 0; i < 3000; ++i) {
                Cache::Lease l = cache.lease(name, QRect(0, 0, 10, 10),
                                             [&] { return std::make_unique<FakeSegment>(++counter); });
                // exchange() returns the previous flag, so true means another thread holds this
                // segment at the same moment.
                if (l.get()->inUse.exchange(true))
                    ++shared;
                // Must be reset before the lease ends, or the next holder would be counted as
                // sharing.
                l.get()->inUse = false;
            }
        });
    for (std::thread &t : grabbers)
        t.join();
    // Set after the grabbers are joined, so the clearing goes on through all 18000 leases.
    stop = true;
    clearer.join();
    EXPECT_EQ(shared, 0);
    cache.clear();
    EXPECT_EQ(FakeSegment::alive, 0);
}

} // namespace
