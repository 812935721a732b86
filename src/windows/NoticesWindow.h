// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class NoticeCenter;
struct AppNotice;
class QVBoxLayout;

// Opens an https link of a notice; without one the shared link opener sends it to the
// desktop's browser.
using NoticeLinkOpener = std::function<void(const QUrl &)>;

// The list of notices, newest first, with their badges, dates, titles, bodies and links.
// Follows the center live; `fresh` (the ids unread when the window opened) decides the
// "new" badges for as long as this view lives. Every feed text is shown as plain text.
class NoticesView : public QWidget {
    Q_OBJECT
public:
    NoticesView(NoticeCenter &center, QSet<QString> fresh, QColor accent, QString lang, NoticeLinkOpener open,
                QWidget *parent = nullptr);

    const QSet<QString> &fresh() const { return fresh_; }
    const QString &lang() const { return lang_; }

    // Whether a notice's picked link gets a button: https (any case) and a valid URL.
    static bool isOpenableLink(const QString &link);

    // The newest notices shown; a feed may hold thousands (the download cap allows about
    // 3000), and a row per notice would freeze the window as it opens.
    static constexpr int maxShown = 50;

    // A feed text as shown: the bidirectional controls (U+202A–U+202E, U+2066–U+2069) are
    // dropped, so no notice can turn its text, or the text after it, around.
    static QString displayed(const QString &feedText);

private:
    void rebuild();
    QWidget *makeList();
    QWidget *makeRow(const AppNotice &notice);

    NoticeCenter &center_;
    QSet<QString> fresh_;
    QColor accent_;
    QString lang_;
    NoticeLinkOpener open_;
    QVBoxLayout *layout_ = nullptr;
    QWidget *content_ = nullptr;
};

// The one notices window of the run: made on first use, hidden (not destroyed) on close.
// Each opening builds a new view, marks the unread notices it lists read (the ones past the
// newest NoticesView::maxShown are not listed, and stay unread) and starts a refresh.
class NoticesWindowController : public QObject {
    Q_OBJECT
public:
    explicit NoticesWindowController(NoticeCenter &center, QObject *parent = nullptr);
    ~NoticesWindowController() override;

    void show();

    QWidget *window() const { return window_.get(); }
    NoticesView *view() const { return view_; }

    // Replaces the shared link opener (tests).
    void setLinkOpener(NoticeLinkOpener open) { open_ = std::move(open); }

    static inline const QString appName = QStringLiteral("Tessel");

private:
    NoticeCenter &center_;
    std::unique_ptr<QWidget> window_;
    QPointer<NoticesView> view_;
    NoticeLinkOpener open_;
};
