// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "notices/AppNotice.h"
#include "notices/NoticeCache.h"
#include "notices/NoticeDownloadSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>

class Preferences;

// Keeps this program's notices: downloads the maker's feed at most once a day, keeps the
// list in memory and in its cache file, remembers which notices the user has seen (in the
// preferences) and makes the titles of the notices menu item and link. Lives on the main
// thread; only the due test, the download, parsing and filtering of a refresh run on a
// worker.
class NoticeCenter : public QObject {
    Q_OBJECT
public:
    // The download; runs on a worker thread. Nothing means it failed.
    using Fetch = std::function<std::optional<QByteArray>(const QUrl &)>;
    using Clock = std::function<QDateTime()>;

    // This program's product key in the feed.
    static inline const QString thisProduct = QStringLiteral("tsel");

    // language is the interface language ("vi" or "en", see base/Language.h): every notice
    // text and title is shown in it. Reads the list from cache (moving one that defaults
    // still hold there first) and the read set from defaults. Without fetch the center
    // downloads feedURL() with downloadInHelper(); without clock it uses the system clock. defaults
    // must outlive every refresh the center starts.
    NoticeCenter(QString product, QString language, Preferences &defaults, NoticeCache cache,
                 Fetch fetch = {}, Clock clock = {}, QObject *parent = nullptr);
    ~NoticeCenter() override;

    // --- The feed format ---

    // Feed bytes to notices, in feed order and unfiltered. Nothing when the bytes are not a
    // feed (not JSON, not an object, "version" not the number 1, "notices" not an array);
    // elements that break a rule are skipped.
    static std::optional<QList<AppNotice>> parse(const QByteArray &data);
    // The notices that name product, newest first by their date text; stable for equal dates.
    static QList<AppNotice> filter(const QList<AppNotice> &notices, const QString &product);
    // The cache document: a JSON array of the records' own encoding.
    static QByteArray encodeCache(const QList<AppNotice> &notices);
    // All or nothing: one element with a missing or mistyped member makes it unreadable.
    static std::optional<QList<AppNotice>> decodeCache(const QByteArray &data);

    // --- The network ---

    // The feed's https address, a build setting.
    static QUrl feedURL();
    // One GET of url, blocking the calling thread (which runs its own event loop meanwhile):
    // the body when the final response, after redirects, has status 200 and a body of at
    // most settings.maxBytes; nothing otherwise. Nothing is cached, no cookie is kept or sent.
    static std::optional<QByteArray> download(const QUrl &url, const NoticeDownloadSettings &settings = {});
    // The program's download: download() run by the helper program tessel-fetch beside
    // this one, its body read from the helper's output (at most settings.maxBytes, within
    // settings.totalTimeout and a little more). Nothing when the helper is missing, fails or
    // is stopped. The helper's process, and the network and TLS libraries it loads, are gone
    // when this returns.
    static std::optional<QByteArray> downloadInHelper(const QUrl &url, const NoticeDownloadSettings &settings = {});
    // The helper's path: beside this program (test builds: the one built, when not there).
    static QString helperPath();
    // For quitting, from any thread: downloads under way give up at once (a helper is
    // killed), and every later download returns nothing without touching the network (or
    // any Qt object), so no worker is left waiting on a server while the program ends.
    static void stopDownloads();
    // Whether stopDownloads() was called. download() registers how its replies are aborted.
    static bool downloadsStopped();
    static void setInProcessAbort(void (*abort)());

    // --- The center ---

    const QString &product() const { return product_; }
    // The language of the titles and of the notices' texts.
    const QString &language() const { return language_; }
    QDateTime now() const;

    // Due when no check time is stored, 24 hours have passed since it, or the clock went
    // back before it.
    bool isDue(const QDateTime &now) const;
    // Unless force is set and when due: stores now as the check time, downloads, parses
    // and filters on a worker, then publishes the list and writes the cache file on the
    // main thread when the feed is valid. Returns at once; refreshDone follows in every case.
    void refreshIfDue(const QDateTime &now, bool force = false);

    const QList<AppNotice> &notices() const { return notices_; }
    const QSet<QString> &readIDs() const { return readIDs_; }
    // Ids of the listed notices not read yet, in list order.
    QStringList unreadIDs() const;
    int unreadCount() const;
    // Adds ids to the read set, keeping only ids of notices still listed, and stores it.
    void markRead(const QStringList &ids);

    // "Thông báo (2)" / "Notices (2)"; the bare word without unread notices.
    QString menuTitle(const QString &lang) const;
    // "Thông báo, 2 chưa đọc" / "Notices, 2 unread"; the bare word without unread notices.
    QString accessibilityTitle(const QString &lang) const;

signals:
    // The list or the read set has a new value (already in place when this fires).
    void changed();
    // A refresh ended, whatever it did. Fires on the main thread.
    void refreshDone();

private:
    static bool dueIn(const Preferences &defaults, const QDateTime &now);
    void publish(const std::optional<QList<AppNotice>> &list);

    QString product_;
    QString language_;
    Preferences &defaults_;
    NoticeCache cache_;
    Fetch fetch_;
    Clock clock_;
    QList<AppNotice> notices_;
    QSet<QString> readIDs_;
};
