// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/RecentCaptures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives RecentCaptures against a store file in a temporary folder, with a log callback that
// collects lines in `logged`. Members initialise in declaration order, so `dir` has to stay ahead
// of `store`, which is built from its path. The shots are only paths: no image is ever created, so
// the list must not depend on the files existing.
class RecentCapturesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString store = dir.filePath(QStringLiteral("Tessel/recent-captures.json"));
    QStringList logged;
    RecentCaptures::Log log = [this](const QString &line) { logged.append(line); };

    QString shot(int n) const { return dir.filePath(QStringLiteral("shot-%1.png").arg(n)); }
    // Stands in for the next run of the program: a second object on the same store sees only what
    // reached the disk. It shares `log`, so complaints from its load land in `logged` too.
    RecentCaptures reloaded()
    {
        RecentCaptures again(store, log);
        again.load();
        return again;
    }
    // Returns void because ASSERT_TRUE needs that; a failed open ends this helper, not the calling
    // test. The file closes on return, so a following load sees all the bytes.
    void writeStore(const QByteArray &contents)
    {
        QDir().mkpath(QFileInfo(store).absolutePath());
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
};

TEST_F(RecentCapturesTest, NewestFirstOnceEachAtMostTenKeptAcrossRuns)
{
    RecentCaptures recent(store, log);
    recent.load();
    EXPECT_TRUE(recent.files().isEmpty());
    for (int n = 1; n <= 12; ++n)
        recent.add(shot(n));
    // The same file saved again (named another way) moves to the front instead of repeating.
    recent.add(dir.path() + QStringLiteral("/./sub/../shot-5.png"));
    // After twelve adds the list is 12 down to 3, as 1 and 2 fell off the end. Adding 5 again
    // gives 5, 12, 11, 10, 9, 8, 7, 6, 4, 3: still ten.
    QStringList expected{shot(5)};
    for (int n = 12; n >= 3; --n)
        if (n != 5)
            expected.append(shot(n));
    ASSERT_EQ(expected.size(), RecentCaptures::capacity);
    EXPECT_EQ(recent.files(), expected);
    EXPECT_EQ(reloaded().files(), expected);
    // Covers the first load as well: a store that does not exist yet is no error.
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(RecentCapturesTest, FilesThatAreGoneLeaveTheListAndTheStore)
{
    RecentCaptures recent(store, log);
    for (int n = 1; n <= 4; ++n)
        recent.add(shot(n));
    const QStringList gone{shot(2), shot(4)};
    // The predicate answers whether a file is still there, and prune() returns whether it removed
    // something: 4, 3, 2, 1 becomes 3, 1.
    EXPECT_TRUE(recent.prune([&gone](const QString &f) { return !gone.contains(f); }));
    EXPECT_EQ(recent.files(), (QStringList{shot(3), shot(1)}));
    EXPECT_EQ(reloaded().files(), recent.files());
    EXPECT_FALSE(recent.prune([](const QString &) { return true; }));

    recent.clear();
    EXPECT_TRUE(reloaded().files().isEmpty());
}

TEST_F(RecentCapturesTest, AStoreThatIsNotAListIsLoggedAndStartsEmpty)
{
    for (const QByteArray &contents : {QByteArray("{\"files\": [\"/a.png\""), QByteArray("[\"/a.png\"]"),
                                       QByteArray("{\"files\": 3}"), QByteArray("\x89PNG\r\n")}) {
        // Without this, the line logged in the previous round would break the count of one below.
        logged.clear();
        writeStore(contents);
        RecentCaptures recent = reloaded();
        EXPECT_TRUE(recent.files().isEmpty()) << contents.toStdString();
        ASSERT_EQ(logged.size(), 1) << contents.toStdString();
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("recent captures: "))) << logged[0].toStdString();
        // The next save writes a good list over it.
        recent.add(shot(1));
        EXPECT_EQ(reloaded().files(), QStringList{shot(1)});
    }
    // Entries add() would never have written are left out, the rest kept.
    writeStore("{\"files\": [\"relative.png\", 7, \"/x/a.png\", \"/x/./a.png\", \"/x/b.png\"]}");
    // The number and the relative path go, and "/x/./a.png" cleans to "/x/a.png", which is already
    // listed.
    EXPECT_EQ(reloaded().files(), (QStringList{"/x/a.png", "/x/b.png"}));
}

} // namespace
