// SPDX-License-Identifier: GPL-3.0-or-later
// Under Xvfb, in the session's language: the tray item's and the settings link's titles
// follow the unread count, and opening the window badges the unread notices and drops the
// count.
#include "NoticeSamples.h"

#include "app/AppDelegate.h"
#include "base/Language.h"
#include "base/Preferences.h"
#include "app/TrayMenu.h"
#include "windows/NoticeBadge.h"
#include "notices/NoticeCenter.h"
#include "windows/NoticesWindow.h"
#include "windows/Legal.h"
#include "windows/SettingsWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(NoticesSession, TitlesCountUnreadUntilTheWindowOpens)
{
    const bool vi = qgetenv("LANG").startsWith("vi");
    const QString language = Language::install();
    ASSERT_EQ(language, vi ? QStringLiteral("vi") : QStringLiteral("en"));

    // The user's own preferences (in the session's temporary home): three cached notices,
    // one of them read.
    Preferences &prefs = Preferences::standard();
    AppNotice update = notice(QStringLiteral("n3"), QStringLiteral("2026-03-11"));
    update.title = texts(QStringLiteral("Bản cập nhật 1.2"), QStringLiteral("Update 1.2"));
    update.body =
        texts(QStringLiteral("Sửa lỗi chụp trên màn hình thứ hai, thêm công cụ làm mờ và cho phép "
                             "chỉnh kích thước vùng chọn bằng phím mũi tên trong khi ghi chú. "
                             "Cảm ơn mọi người đã gửi góp ý."),
              QStringLiteral("Fixes capture on a second screen, adds the blur tool and lets the arrow "
                             "keys resize the selection while annotating. Thanks for the feedback."));
    update.important = true;
    update.url = both(QStringLiteral("https://orvane.example/tsel/1.2"));
    AppNotice tip = notice(QStringLiteral("n2"), QStringLiteral("2026-03-02"));
    tip.title = texts(QStringLiteral("Mẹo: giữ Ctrl để di chuyển vùng chọn"),
                      QStringLiteral("Tip: hold Ctrl to move"));
    AppNotice old = notice(QStringLiteral("n1"), QStringLiteral("2026-01-05"));
    old.title = texts(QStringLiteral("Chào mừng"), QStringLiteral("Welcome"));
    NoticeCache cache(NoticeCache::standardPath());
    ASSERT_TRUE(cache.save({update, tip, old}));
    prefs.setStringList(PrefKey::noticesRead, {QStringLiteral("n2")});

    // The terms notice has been seen: this session is about notices only.
    prefs.setString(PrefKey::legalSeenVersion, QString::fromLatin1(Legal::termsVersion));

    std::atomic<int> fetches{0};
    AppDelegate app(CommandLine{});
    app.setNotices(std::make_unique<NoticeCenter>(
        NoticeCenter::thisProduct, language, prefs, cache, [&](const QUrl &url) {
            ++fetches;
            EXPECT_EQ(url, NoticeCenter::feedURL());
            return std::optional<QByteArray>(); // offline: the cache stays
        }));
    QSignalSpy refreshed(&app.notices(), &NoticeCenter::refreshDone);

    // The whole launch sequence: tray menu, settings window's link and notices included.
    app.start();
    ASSERT_TRUE(app.trayMenu());
    QAction *item = app.trayMenu()->noticesItem;
    QPushButton *link = app.settingsWindow().noticesButton;
    const QString counted = vi ? QStringLiteral("Thông báo (2)") : QStringLiteral("Notices (2)");
    const QString bare = vi ? QStringLiteral("Thông báo") : QStringLiteral("Notices");
    const QString spoken = vi ? QStringLiteral("Thông báo, 2 chưa đọc") : QStringLiteral("Notices, 2 unread");
    EXPECT_EQ(item->text(), counted);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->toolTip(), spoken);
    EXPECT_EQ(link->text(), counted);
    EXPECT_EQ(link->accessibleName(), spoken);
    ASSERT_TRUE(waitFor([&] { return refreshed.count() >= 1; }));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(item->text(), counted) << "a failed download keeps the list";

    app.openNotices();
    QWidget *window = app.noticesWindow().window();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessel · ") + bare);
    QStringList badges;
    for (NoticeBadge *b : window->findChildren<NoticeBadge *>(QStringLiteral("newBadge")))
        badges << b->text();
    EXPECT_EQ(badges, QStringList(2, vi ? QStringLiteral("Mới") : QStringLiteral("New")));

    // The titles lose the count on the next turn of the event loop.
    EXPECT_TRUE(waitFor([&] { return item->text() == bare; })) << item->text().toStdString();
    EXPECT_EQ(item->toolTip(), bare);
    EXPECT_EQ(link->text(), bare);
    EXPECT_EQ(link->accessibleName(), bare);
    // The opening's refresh (it may have ended already): inside the day, no download.
    ASSERT_TRUE(waitFor([&] { return refreshed.count() >= 2; }));
    EXPECT_EQ(fetches, 1);

    // A look at the window as the user sees it, when a folder for it is given.
    const QByteArray shots = qgetenv("TESSEL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QCoreApplication::processEvents();
        QThread::msleep(300);
        QCoreApplication::processEvents();
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           QString::fromLocal8Bit(shots) + QStringLiteral("/notices-") + language +
                               QStringLiteral(".png")});
    }
    QThreadPool::globalInstance()->waitForDone();
}

// The hourly refresh: a tick inside the day downloads nothing, the first tick after 24 hours
// downloads the feed.
TEST(NoticesSession, TheHourlyTimerRefreshesOnceADayHasPassed)
{
    Preferences &prefs = Preferences::standard();
    prefs.remove(PrefKey::noticesLastCheck);
    prefs.setString(PrefKey::legalSeenVersion, QString::fromLatin1(Legal::termsVersion));
    std::atomic<int> fetches{0};
    std::atomic<qint64> offsetHours{0};
    const QDateTime start = QDateTime::currentDateTimeUtc();
    AppDelegate app(CommandLine{});
    app.setNotices(std::make_unique<NoticeCenter>(
        NoticeCenter::thisProduct, Language::current(), prefs, NoticeCache(NoticeCache::standardPath()),
        [&](const QUrl &) {
            ++fetches;
            return std::optional<QByteArray>();
        },
        [&] { return start.addSecs(offsetHours * 3600); }));
    QSignalSpy refreshed(&app.notices(), &NoticeCenter::refreshDone);
    app.startNotices();
    ASSERT_TRUE(waitFor([&] { return refreshed.count() >= 1; }));
    EXPECT_EQ(fetches, 1) << "the refresh at start";

    QTimer &timer = app.noticesRefreshTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 3600 * 1000);
    timer.setInterval(20);
    offsetHours = 1;
    ASSERT_TRUE(waitFor([&] { return refreshed.count() >= 2; }));
    EXPECT_EQ(fetches, 1) << "an hour later: not due";
    offsetHours = 25;
    EXPECT_TRUE(waitFor([&] { return fetches == 2; }));
    timer.stop();
}

} // namespace
