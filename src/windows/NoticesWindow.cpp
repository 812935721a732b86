// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoticesWindow.h"

#include "windows/NoticeBadge.h"
#include "notices/NoticeCenter.h"
#include "base/Brand.h"
#include "windows/Links.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the center's notices in a window and marks the listed ones read. Each opening collects the
// unread ids, builds a new view with them, marks them read and then asks for a refresh; the view
// keeps its own copy of the ids, so the "new" badges outlast the marking. When the center signals
// a change, the view throws its content away and builds it again, either as one line of text or as
// a scrolling column of rows. Feed texts pass through displayed() before they reach a label or an
// accessible name.
bool isVi(const QString &lang)
{
    return lang == QLatin1String("vi");
}

// The named text styles in the program's design points (the desktop's UI font stands for 13).
QFont styled(qreal points, QFont::Weight weight = QFont::Normal)
{
    return Brand::systemFont(points, weight);
}
constexpr qreal smallestCaption = 10;
constexpr qreal caption = 10;
constexpr qreal callout = 12;
constexpr qreal headline = 13;

QColor secondaryColour(const QWidget *w)
{
    return Brand::secondaryLabel(w->palette());
}

// Every feed text goes through here: plain text only, never markup.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(NoticesView::displayed(text));
    return label;
}

// Sets two palette roles because labels draw their text with WindowText and buttons with
// ButtonText; the other roles stay as they were.
void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

} // namespace

// --- NoticesView ---

NoticesView::NoticesView(NoticeCenter &center, QSet<QString> fresh, QColor accent, QString lang,
                         NoticeLinkOpener open, QWidget *parent)
    : QWidget(parent), center_(center), fresh_(std::move(fresh)), accent_(accent), lang_(std::move(lang)),
      open_(std::move(open))
{
    setMinimumSize(420, 320);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The center's values are in place when it signals; rebuild on the next turn.
    connect(&center_, &NoticeCenter::changed, this, &NoticesView::rebuild, Qt::QueuedConnection);
    // The first fill is a direct call, so the view has its content before the constructor returns.
    rebuild();
}

bool NoticesView::isOpenableLink(const QString &link)
{
    if (!link.toLower().startsWith(QLatin1String("https://")))
        return false;
    return QUrl(link, QUrl::StrictMode).isValid();
}

QString NoticesView::displayed(const QString &feedText)
{
    QString text = feedText;
    // The dropped characters all fit in one UTF-16 unit, so testing unit by unit cannot split a
    // surrogate pair.
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

void NoticesView::rebuild()
{
    // Rebuilds run from the event loop (a queued signal), never inside the old content's
    // own handlers, so it can go at once.
    delete content_;
    // Null on the first call too, where the delete above does nothing.
    content_ = nullptr;
    if (center_.notices().isEmpty()) {
        QLabel *empty = plainLabel(
            isVi(lang_) ? QStringLiteral("Chưa có thông báo nào.") : QStringLiteral("No notices yet."), this);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        setTextColour(empty, secondaryColour(this));
        content_ = empty;
    } else {
        content_ = makeList();
    }
    // Deleting the old content also took it out of the layout, so the layout holds one widget
    // again after this.
    layout_->addWidget(content_);
}

// Builds the whole list anew and returns the scroll area, which rebuild() puts into the layout and
// deletes at the next change.
QWidget *NoticesView::makeList()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("noticeList"));
    scroll->setAccessibleName(isVi(lang_) ? QStringLiteral("Danh sách thông báo")
                                          : QStringLiteral("Notices"));
    // The rows follow the width of the viewport, so long titles and bodies wrap; without this,
    // text could run out of reach, as there is no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);

    auto *rows = new QWidget(scroll);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(0);
    const QList<AppNotice> &all = center_.notices();
    // With 120 notices, 50 get a row and the line at the end counts the other 70; with 50 or
    // fewer, that line is left out.
    const qsizetype shown = std::min<qsizetype>(all.size(), maxShown);
    for (qsizetype i = 0; i < shown; ++i) {
        // The line goes before each row but the first, so none stands above the list or below the
        // last row.
        if (i > 0) {
            auto *line = new QFrame(rows);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            column->addWidget(line);
        }
        // The row is made without a parent; adding it to the column gives it to the rows widget,
        // which then owns it.
        column->addWidget(makeRow(all[i]));
    }
    if (all.size() > shown) {
        const qsizetype older = all.size() - shown;
        QLabel *more = plainLabel(isVi(lang_) ? QStringLiteral("Còn %1 thông báo cũ hơn không hiện ở đây.").arg(older)
                                              : QStringLiteral("%1 older notices are not shown.").arg(older),
                                  rows);
        more->setObjectName(QStringLiteral("olderCount"));
        more->setFont(styled(caption));
        more->setContentsMargins(0, 8, 0, 4);
        setTextColour(more, secondaryColour(this));
        column->addWidget(more);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(rows);
    return scroll;
}

// Builds one row from top to bottom: badges and date, title, then the body and the link button if
// the notice has them. The notice is only borrowed for the call, so whatever must outlive it is
// copied.
QWidget *NoticesView::makeRow(const AppNotice &notice)
{
    const bool vi = isVi(lang_);
    const QString title = AppNotice::pick(notice.title, lang_);
    const QString date = notice.displayDate(lang_);

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("noticeRow"));
    row->setProperty("noticeId", notice.id);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 6, 0, 6);
    lines->setSpacing(6);

    // Gathers the row's accessible name in step with the labels, for example "New, Important,
    // title, date".
    QStringList spoken;
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    if (fresh_.contains(notice.id)) {
        const QString text = vi ? QStringLiteral("Mới") : QStringLiteral("New");
        auto *badge = new NoticeBadge(text, NoticeBadge::Look::filled, Brand::cobalt(), row);
        badge->setObjectName(QStringLiteral("newBadge"));
        badge->setFont(styled(smallestCaption, QFont::Bold));
        header->addWidget(badge);
        spoken << text;
    }
    if (notice.important) {
        const QString text = vi ? QStringLiteral("Quan trọng") : QStringLiteral("Important");
        auto *badge = new NoticeBadge(text, NoticeBadge::Look::outlined, accent_, row);
        badge->setObjectName(QStringLiteral("importantBadge"));
        badge->setFont(styled(smallestCaption, QFont::DemiBold));
        header->addWidget(badge);
        spoken << text;
    }
    QLabel *dateLabel = plainLabel(date, row);
    dateLabel->setObjectName(QStringLiteral("date"));
    dateLabel->setFont(styled(caption));
    setTextColour(dateLabel, secondaryColour(this));
    header->addWidget(dateLabel);
    header->addStretch(1);
    lines->addLayout(header);

    QLabel *titleLabel = plainLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setFont(styled(headline, QFont::DemiBold));
    titleLabel->setWordWrap(true);
    lines->addWidget(titleLabel);
    spoken << title;
    // An empty date is left out, or the spoken name would end in a stray comma.
    if (!date.isEmpty())
        spoken << date;

    const QString body = AppNotice::pick(notice.body, lang_);
    if (!body.isEmpty()) {
        QLabel *bodyLabel = plainLabel(body, row);
        bodyLabel->setObjectName(QStringLiteral("body"));
        bodyLabel->setFont(styled(callout));
        bodyLabel->setWordWrap(true);
        bodyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setTextColour(bodyLabel, secondaryColour(this));
        lines->addWidget(bodyLabel);
    }

    const QString link = AppNotice::pick(notice.url, lang_);
    // A notice with no link, or with one that is not https, still gets its row, just without a
    // button.
    if (isOpenableLink(link)) {
        // Parsed in the same strict mode as the test above, so the address opened is the one that
        // was checked.
        const QUrl url(link, QUrl::StrictMode);
        auto *button =
            new QPushButton(vi ? QStringLiteral("Xem chi tiết") : QStringLiteral("Read more"), row);
        button->setObjectName(QStringLiteral("link"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The button carries its address as every link button does; the encoded form holds
        // no markup, so the tooltip cannot turn into rich text.
        const QString address = url.toString(QUrl::FullyEncoded);
        button->setProperty(Links::urlProperty, address);
        button->setToolTip(address);
        button->setAccessibleName((vi ? QStringLiteral("Mở liên kết") : QStringLiteral("Open link")) +
                                  QStringLiteral(": ") + displayed(title));
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                .arg(accent_.name()));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Holds copies of the opener and the URL, because the notice belongs to the center's list,
        // which may have changed by the time of the click. With no opener set, Links reads the
        // address back from the property set above.
        connect(button, &QPushButton::clicked, this, [open = open_, url, button] {
            if (open)
                open(url);
            else
                Links::openFrom(button);
        });
        lines->addWidget(button);
    }

    // The pieces were collected as raw feed text, so the direction controls are dropped here, once
    // for the joined name.
    row->setAccessibleName(displayed(spoken.join(QStringLiteral(", "))));
    return row;
}

// --- NoticesWindowController ---

NoticesWindowController::NoticesWindowController(NoticeCenter &center, QObject *parent)
    : QObject(parent), center_(center)
{
    // Titled, closable, resizable; no minimise button. Closing only hides it.
    window_ =
        std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                               Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    window_->setObjectName(QStringLiteral("noticesWindow"));
    // Stays with the window for the whole run; show() swaps the view inside it.
    auto *layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the starting size: the window is hidden on close, not destroyed, so a size the user
    // chose lasts until the next opening.
    window_->resize(460, 420);
}

// Destroying the window also deletes the view, which is its child.
NoticesWindowController::~NoticesWindowController() = default;

// The order matters: the unread ids are taken before markRead() is called, since the new view
// needs them for its badges.
void NoticesWindowController::show()
{
    const QString lang = center_.language();
    // Only what the window lists is read by opening it; the notices past the newest
    // NoticesView::maxShown stay unread, as the menu's count says.
    QSet<QString> listed;
    const QList<AppNotice> &all = center_.notices();
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), NoticesView::maxShown); ++i)
        listed.insert(all[i].id);
    QStringList unread;
    // If 60 notices are all unread, the 50 listed ids pass and the 10 oldest are left for the
    // menu's count.
    for (const QString &id : center_.unreadIDs())
        if (listed.contains(id))
            unread << id;
    const QSet<QString> fresh(unread.cbegin(), unread.cend());

    window_->setWindowTitle(appName + QStringLiteral(" · ") +
                            (isVi(lang) ? QStringLiteral("Thông báo") : QStringLiteral("Notices")));

    // Deleted at once, which also ends its connection to the center and clears view_. A new view
    // is needed because the badge ids, the language and the accent colour are fixed when a view is
    // made.
    if (view_)
        delete view_.data();
    view_ = new NoticesView(center_, fresh, Brand::accent(window_->palette()), lang, open_, window_.get());
    window_->layout()->addWidget(view_);

    // The badges come from fresh, so they stay while the menu title loses its count.
    center_.markRead(unread);

    // Centred when it comes on screen; a window already showing keeps its place and size.
    if (!window_->isVisible()) {
        // The screen under the pointer is preferred; screenAt() gives null when the point lies on
        // no screen, and the primary screen may be missing too.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // move() places the frame's corner, so the frame is what gets centred: 460 by 420 on
            // an available area of 1920 by 1040 at the origin lands at 730, 310.
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    bringToFront(window_.get());

    // Comes last, with the window up: if the refresh changes the notices, the view rebuilds.
    // Notices that arrive this way are not among the view's ids, so they get no "new" badge in it.
    center_.refreshIfDue(center_.now(), false);
}
