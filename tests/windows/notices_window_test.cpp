// SPDX-License-Identifier: GPL-3.0-or-later
// The notices window and its view, offscreen.
#include "NoticeSamples.h"

#include "base/Preferences.h"
#include "windows/NoticeBadge.h"
#include "notices/NoticeCenter.h"
#include "windows/NoticesWindow.h"
#include "base/Brand.h"
#include "windows/Links.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Exercises the list of notices at two levels: NoticesView built straight over a NoticeCenter, to
// see what a row shows, and NoticesWindowController, to see what opening, closing and reopening do
// to the read marks. The fixture builds each center from a saved list, stored read marks, a
// counted fetch and a clock that stands still at this moment, so a result does not depend on the
// network or the day. Widgets are looked up by object name, such as noticeRow or newBadge, so
// renaming one in the view breaks the lookups here. Tests that open the window let the event loop
// run before they look at what signals or a refresh changed.
const QDateTime t0(QDate(2026, 3, 11), QTime(8, 0), Qt::UTC);

// A test's center is a local of the test body and is gone before TearDown runs, while a refresh
// may still be on the thread pool. What that refresh touches therefore lives here as members,
// which last until the pool has been waited for.
class NoticesWindowTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Its path comes from dir, so dir has to stay declared above it: members are built in
    // declaration order and destroyed in reverse, which also keeps the folder until prefs is gone.
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    // Atomic because the fetch may count on a pool thread while the test thread reads the number.
    std::atomic<int> fetches{0};
    // Without a value the fetch returns nothing, which is what a test gets unless it sets one. Set
    // it before the window is shown: the fetch reads it without a lock.
    std::optional<QByteArray> answer;

    // Refreshes that openings started use the preferences and the fetch above.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // A center in English over the given cached list; its fetch answers `answer`.
    std::unique_ptr<NoticeCenter> center(const QList<AppNotice> &cached, const QStringList &read = {})
    {
        // The list goes to disk first and the center is then given this cache, so a test starts
        // from stored notices as a restarted program would.
        NoticeCache cache(dir.filePath(QStringLiteral("notices.json")));
        EXPECT_TRUE(cache.save(cached));
        // Written before the center is built, so the marks are in place whenever it reads them.
        // The default argument stores an empty list, which makes every notice unread.
        prefs.setStringList(PrefKey::noticesRead, read);
        return std::make_unique<NoticeCenter>(
            NoticeCenter::thisProduct, QStringLiteral("en"), prefs, cache,
            [this](const QUrl &) {
                // Runs through the captured fixture, which is why the fixture may not be destroyed
                // before the pool is idle.
                ++fetches;
                return answer;
            },
            [] { return t0; });
    }

    // Gives the rows in the order of the object tree, not by their position on screen; the tests
    // take index 0 as the top row.
    static QList<QWidget *> rows(QWidget *root)
    {
        QList<QWidget *> out;
        for (QWidget *w : root->findChildren<QWidget *>(QStringLiteral("noticeRow")))
            out << w;
        return out;
    }
    // T must have a text() method, and a widget of another type with the same name is left out.
    // Comparing the result with a list of one text also proves that there is exactly one such
    // widget, and a missing widget gives an empty list instead of a null pointer to trip over.
    template <typename T> static QStringList shown(QWidget *root, const QString &name)
    {
        QStringList out;
        for (T *w : root->findChildren<T *>(name))
            out << w->text();
        return out;
    }
};

// A notice with markup in its title, body and link. The first argument of texts() is the
// Vietnamese one, so a view in "vi" shows the img title and one in "en" would show the b title.
AppNotice richNotice()
{
    AppNotice n = notice(QStringLiteral("rich"), QStringLiteral("2026-03-11"));
    n.title = texts(QStringLiteral("<img src=x>"), QStringLiteral("<b>Update</b> &amp; more"));
    n.body = both(QStringLiteral("<a href=\"https://evil.example\">click</a><br>line"));
    n.important = true;
    // Scheme and host would pass, so it is the angle brackets in the path that must keep the
    // button away.
    n.url = both(QStringLiteral("https://orvane.example/<b>x</b>"));
    return n;
}

TEST_F(NoticesWindowTest, FeedTextIsPlainTextEverywhere)
{
    auto c = center({richNotice()});
    // The second argument holds the ids to badge as new, the fourth the language of the texts. The
    // last is called with a clicked link and stays empty where a test clicks none.
    NoticesView view(*c, {QStringLiteral("rich")}, Brand::cobalt(), QStringLiteral("vi"), {});
    EXPECT_EQ(shown<QLabel>(&view, QStringLiteral("title")), QStringList{QStringLiteral("<img src=x>")});
    EXPECT_EQ(shown<QLabel>(&view, QStringLiteral("body")),
              QStringList{QStringLiteral("<a href=\"https://evil.example\">click</a><br>line")});
    const QList<QLabel *> labels = view.findChildren<QLabel *>();
    // Without a lower bound the loop below would pass on a view that has no labels at all.
    ASSERT_GE(labels.size(), 5);
    for (QLabel *l : labels) {
        // A QLabel starts with Qt::AutoText, which guesses from the text whether to render it as
        // rich text, so each label needs PlainText set on it.
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
        EXPECT_FALSE(l->openExternalLinks());
    }
    // The literal characters take the room of the characters, not of an image.
    QLabel *title = view.findChild<QLabel *>(QStringLiteral("title"));
    // The size hint is used because the view is not shown, so no final width has been laid out.
    EXPECT_GE(title->sizeHint().width(),
              title->fontMetrics().horizontalAdvance(QStringLiteral("<img src=x>")));
    // Markup in a link is no valid URL: no button, so no tooltip that could render it.
    EXPECT_FALSE(view.findChild<QPushButton *>(QStringLiteral("link")));
}

// U+202E in a feed turned its text (and what followed it) around on screen.
TEST_F(NoticesWindowTest, BidirectionalControlsAreDropped)
{
    AppNotice n = notice(QStringLiteral("bidi"), QStringLiteral("2026-03-11"));
    // U+202E reverses what follows up to U+202C, so "gnp.exe" would be read on screen as
    // "exe.png". With both dropped, the letters stay in their stored order.
    n.title = both(QStringLiteral("Update \u202Egnp.exe\u202C done"));
    n.body = both(QStringLiteral("\u2066a\u2067b\u2068c\u2069 \u202Ad\u202Be\u202Df"));
    auto c = center({n});
    NoticesView view(*c, {}, Brand::cobalt(), QStringLiteral("en"), {});
    EXPECT_EQ(shown<QLabel>(&view, QStringLiteral("title")), QStringList{QStringLiteral("Update gnp.exe done")});
    EXPECT_EQ(shown<QLabel>(&view, QStringLiteral("body")), QStringList{QStringLiteral("abc def")});
    const QList<QWidget *> list = rows(&view);
    ASSERT_EQ(list.size(), 1);
    // The accessible name contains the title as well, so it needs the same filtering as the label.
    EXPECT_FALSE(list[0]->accessibleName().contains(QChar(0x202E)));
}

// A feed as big as the download cap allows: the window shows the newest notices and says how
// many older ones there are, instead of building thousands of rows.
TEST_F(NoticesWindowTest, BigFeedShowsTheNewestAndCountsTheRest)
{
    QList<AppNotice> many;
    for (int i = 0; i < 3000; ++i)
        many << notice(QStringLiteral("n%1").arg(i), QStringLiteral("2026-03-11"));
    auto c = center(many);
    NoticesView view(*c, {}, Brand::cobalt(), QStringLiteral("vi"), {});
    const QList<QWidget *> list = rows(&view);
    ASSERT_EQ(list.size(), NoticesView::maxShown);
    // All 3000 share one date, so n0 on top means that notices of equal date keep the order of the
    // stored list.
    EXPECT_EQ(list[0]->property("noticeId").toString(), QStringLiteral("n0"));
    // 3000 notices less the 50 shown leave 2950. The number is written out, so a change of
    // maxShown has to be followed here.
    EXPECT_EQ(shown<QLabel>(&view, QStringLiteral("olderCount")),
              QStringList{QStringLiteral("Còn 2950 thông báo cũ hơn không hiện ở đây.")});
}

// Notice a has every part a row can show and notice b has just a title and a date, so the pair
// covers each optional part both present and absent.
TEST_F(NoticesWindowTest, RowShowsBadgesDateTitleBodyAndLinkInVietnamese)
{
    AppNotice a = notice(QStringLiteral("a"), QStringLiteral("2026-03-11"));
    a.title = texts(QStringLiteral("Bản cập nhật 1.2"), QStringLiteral("Update 1.2"));
    a.body = texts(QStringLiteral("Có gì mới"), QStringLiteral("What's new"));
    a.important = true;
    // The view below is Vietnamese and there is no Vietnamese address, so the link must fall back
    // to the English one.
    a.url = {{QStringLiteral("en"), QStringLiteral("https://orvane.example/en")}}; // only English
    AppNotice b = notice(QStringLiteral("b"), QStringLiteral("2026-03-01"), QStringLiteral("Plain"));
    auto c = center({a, b});
    QList<QUrl> opened;
    // The accent colour is one that nothing else uses: finding it on the "important" badge proves
    // that it came through this argument. The callback writes to opened, which is declared first
    // and so outlives the view.
    NoticesView view(*c, {QStringLiteral("a")}, QColor(0x12, 0x34, 0x56), QStringLiteral("vi"),
                     [&](const QUrl &u) { opened << u; });

    const QList<QWidget *> r = rows(&view);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]->property("noticeId").toString(), QStringLiteral("a"));
    // Badges, title and date are joined with commas in that order, and 2026-03-11 is written day
    // first as 11/03/2026. Row b has no badges, so its name starts with the title.
    EXPECT_EQ(r[0]->accessibleName(), QStringLiteral("Mới, Quan trọng, Bản cập nhật 1.2, 11/03/2026"));
    EXPECT_EQ(r[1]->accessibleName(), QStringLiteral("Plain, 01/03/2026"));
    EXPECT_EQ(view.findChild<QScrollArea *>(QStringLiteral("noticeList"))->accessibleName(),
              QStringLiteral("Danh sách thông báo"));

    auto *fresh = r[0]->findChild<NoticeBadge *>(QStringLiteral("newBadge"));
    auto *important = r[0]->findChild<NoticeBadge *>(QStringLiteral("importantBadge"));
    // findChild gives null when nothing matches, so both are checked before they are used.
    ASSERT_TRUE(fresh && important);
    EXPECT_EQ(fresh->text(), QStringLiteral("Mới"));
    EXPECT_EQ(fresh->look(), NoticeBadge::Look::filled);
    // A fixed colour, unlike that of the "important" badge, which follows the accent passed to the
    // view.
    EXPECT_EQ(fresh->colour(), QColor(43, 59, 255));
    EXPECT_EQ(important->text(), QStringLiteral("Quan trọng"));
    EXPECT_EQ(important->look(), NoticeBadge::Look::outlined);
    EXPECT_EQ(important->colour(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(r[0]->findChild<QLabel *>(QStringLiteral("date"))->text(), QStringLiteral("11/03/2026"));
    EXPECT_EQ(r[0]->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Bản cập nhật 1.2"));

    QLabel *body = r[0]->findChild<QLabel *>(QStringLiteral("body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(), QStringLiteral("Có gì mới"));
    EXPECT_TRUE(body->wordWrap());
    EXPECT_TRUE(body->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    QPushButton *link = r[0]->findChild<QPushButton *>(QStringLiteral("link"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), QStringLiteral("Xem chi tiết"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("https://orvane.example/en"));
    EXPECT_EQ(link->property(Links::urlProperty).toString(), QStringLiteral("https://orvane.example/en"));
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Mở liên kết: Bản cập nhật 1.2"));
    QTest::mouseClick(link, Qt::LeftButton);
    // Comparing the whole list also catches a click that opens the link twice.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://orvane.example/en"))});

    // The second row: no badge, and no body or link line without texts.
    EXPECT_TRUE(r[1]->findChildren<NoticeBadge *>().isEmpty());
    EXPECT_FALSE(r[1]->findChild<QLabel *>(QStringLiteral("body")));
    EXPECT_FALSE(r[1]->findChild<QPushButton *>(QStringLiteral("link")));
}

// The counterpart of the Vietnamese row: the date keeps its year-first form, and the "T" in the
// link's accessible name is the title notice() gives when none is passed.
TEST_F(NoticesWindowTest, EnglishTexts)
{
    AppNotice a = notice(QStringLiteral("a"), QStringLiteral("2026-03-11"));
    a.important = true;
    a.url = both(QStringLiteral("https://orvane.example/"));
    auto c = center({a});
    NoticesView view(*c, {QStringLiteral("a")}, Brand::cobalt(), QStringLiteral("en"), {});
    EXPECT_EQ(shown<NoticeBadge>(&view, QStringLiteral("newBadge")), QStringList{QStringLiteral("New")});
    EXPECT_EQ(shown<NoticeBadge>(&view, QStringLiteral("importantBadge")),
              QStringList{QStringLiteral("Important")});
    EXPECT_EQ(shown<QLabel>(&view, QStringLiteral("date")), QStringList{QStringLiteral("2026-03-11")});
    EXPECT_EQ(shown<QPushButton>(&view, QStringLiteral("link")), QStringList{QStringLiteral("Read more")});
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("link"))->accessibleName(),
              QStringLiteral("Open link: T"));
    EXPECT_EQ(view.findChild<QScrollArea *>(QStringLiteral("noticeList"))->accessibleName(),
              QStringLiteral("Notices"));
}

// One address and whether it may get a button. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct LinkCase {
    const char *name;
    const char *url;
    bool button;
};

// Lets GoogleTest print a failing case by its name; without it the struct would be dumped as raw
// bytes.
std::ostream &operator<<(std::ostream &os, const LinkCase &c)
{
    return os << c.name;
}

// isOpenableLink is static, so these cases need no center, preferences or view.
class NoticeLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(NoticeLinkTest, OnlyHttpsLinksGetAButton)
{
    EXPECT_EQ(NoticesView::isOpenableLink(QString::fromUtf8(GetParam().url)), GetParam().button);
}

// The scheme is compared without regard to case, so "HTTPS" passes while http, ftp, javascript and
// file do not. "SpaceInside" pins strict parsing: QUrl's tolerant mode would turn the space into
// %20 and accept the address.
INSTANTIATE_TEST_SUITE_P(Links, NoticeLinkTest,
                         testing::Values(LinkCase{"Https", "https://orvane.example/a", true},
                                         LinkCase{"UpperCaseScheme", "HTTPS://orvane.example/a", true},
                                         LinkCase{"Http", "http://orvane.example/a", false},
                                         LinkCase{"Ftp", "ftp://orvane.example/a", false},
                                         LinkCase{"JavaScript", "javascript:alert(1)", false},
                                         LinkCase{"File", "file:///etc/passwd", false},
                                         LinkCase{"NotAUrl", "Xem trang chủ", false},
                                         LinkCase{"SpaceInside", "https://orvane.example/a b", false},
                                         LinkCase{"LeadingSpace", " https://orvane.example/", false},
                                         LinkCase{"Empty", "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NoticesWindowTest, EmptyListShowsOnlyTheEmptyText)
{
    auto c = center({});
    NoticesView vi(*c, {}, Brand::cobalt(), QStringLiteral("vi"), {});
    NoticesView en(*c, {}, Brand::cobalt(), QStringLiteral("en"), {});
    EXPECT_EQ(shown<QLabel>(&vi, QStringLiteral("emptyText")),
              QStringList{QStringLiteral("Chưa có thông báo nào.")});
    EXPECT_EQ(shown<QLabel>(&en, QStringLiteral("emptyText")),
              QStringList{QStringLiteral("No notices yet.")});
    EXPECT_EQ(vi.findChild<QLabel *>(QStringLiteral("emptyText"))->alignment(), Qt::AlignCenter);
    // Searched by type without a name, so any scroll area fails the test: the text takes the place
    // of the list instead of standing inside an empty one.
    EXPECT_FALSE(vi.findChild<QScrollArea *>());
}

// Starts with n2 read and n3 and n1 unread. The first opening badges those two and marks them
// read; the second finds nothing unread and so has no badges to show.
TEST_F(NoticesWindowTest, OpeningMarksReadKeepsBadgesAndReopeningDropsThem)
{
    auto c = center({notice(QStringLiteral("n3"), QStringLiteral("2026-03-03")),
                     notice(QStringLiteral("n2"), QStringLiteral("2026-03-02")),
                     notice(QStringLiteral("n1"), QStringLiteral("2026-03-01"))},
                    {QStringLiteral("n2")});
    NoticesWindowController controller(*c);
    // Connected before show(), which starts the refresh; a spy made later could miss the first
    // signal and the wait below would run out.
    QSignalSpy refreshed(c.get(), &NoticeCenter::refreshDone);

    controller.show();
    ASSERT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Tessel · Notices"));
    // The extra parentheses are needed because the macro would take the comma inside the braces as
    // the end of its argument.
    EXPECT_EQ(controller.view()->fresh(), (QSet<QString>{QStringLiteral("n3"), QStringLiteral("n1")}));
    // Checked before any event is processed: the marks must be set by show() itself.
    EXPECT_EQ(c->unreadCount(), 0);
    // The earlier mark for n2 is kept, and the stored list is expected in order of id, not in the
    // order of the rows.
    EXPECT_EQ(prefs.stringList(PrefKey::noticesRead),
              (QStringList{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    // The read marks arrive through the change signal; the badges stay.
    QCoreApplication::processEvents();
    // Nothing is unread by now, yet two badges remain: they follow the set taken at the opening,
    // not the current read state.
    EXPECT_EQ(shown<NoticeBadge>(controller.window(), QStringLiteral("newBadge")).size(), 2);
    // Opening also starts a refresh (due here: nothing is stored yet).
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 1; }));
    // answer has no value here, so this fetch brought nothing, and refreshDone was still emitted.
    EXPECT_EQ(fetches, 1);

    controller.window()->close();
    EXPECT_FALSE(controller.window()->isVisible());
    controller.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller.window()->findChildren<NoticeBadge *>(QStringLiteral("newBadge")).isEmpty());
    EXPECT_EQ(rows(controller.window()).size(), 3);
    // Inside the day the refresh does nothing.
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 2; }));
    // The second refreshDone came without a fetch, as the clock has not moved from t0. A fetch
    // that returned nothing thus still counts as the one for that day.
    EXPECT_EQ(fetches, 1);
}

// Opening the window reads what it lists, nothing more: with more notices than it shows, the
// ones it does not list stay unread, and the menu's count says so.
TEST_F(NoticesWindowTest, OpeningMarksReadOnlyTheNoticesItLists)
{
    // With maxShown at 50 this makes 57 notices, n0 to n56, of which n50 to n56 do not fit in the
    // list.
    QList<AppNotice> many;
    for (int i = 0; i < NoticesView::maxShown + 7; ++i)
        many << notice(QStringLiteral("n%1").arg(i), QStringLiteral("2026-03-11"));
    // One read notice on each side of the limit: n3 is listed, n51 is not.
    auto c = center(many, {QStringLiteral("n3"), QStringLiteral("n%1").arg(NoticesView::maxShown + 1)});
    NoticesWindowController controller(*c);
    controller.show();
    ASSERT_EQ(rows(controller.window()).size(), NoticesView::maxShown);
    // 50 rows less n3, which was read before, leave 49.
    EXPECT_EQ(controller.view()->fresh().size(), NoticesView::maxShown - 1);
    QStringList hidden;
    for (int i = NoticesView::maxShown; i < NoticesView::maxShown + 7; ++i)
        if (i != NoticesView::maxShown + 1)
            hidden << QStringLiteral("n%1").arg(i);
    EXPECT_EQ(c->unreadIDs(), hidden);
    // Of the seven notices beyond the limit n51 was already read, which leaves n50 and n52 to n56.
    EXPECT_EQ(c->unreadCount(), 6);
    controller.window()->close();
}

TEST_F(NoticesWindowTest, ListFollowsTheCenterLiveWithoutNewBadges)
{
    auto c = center({notice(QStringLiteral("a"), QStringLiteral("2026-03-01"))});
    // The refresh the opening starts brings a second notice while the window is open.
    answer = feed(R"([{"id": "b", "date": "2026-03-05", "title": "B", "products": ["tsel"]},
                      {"id": "a", "date": "2026-03-01", "title": "T", "products": ["tsel"]}])");
    QSignalSpy refreshed(c.get(), &NoticeCenter::refreshDone);
    NoticesWindowController controller(*c);
    controller.show();
    // show() itself lists what was stored; the fetched notice may come in only through the event
    // loop.
    EXPECT_EQ(rows(controller.window()).size(), 1);
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 1; }));
    // refreshDone alone does not prove that the rows have been rebuilt, so pending events are
    // handled before they are counted.
    QCoreApplication::processEvents();
    const QList<QWidget *> r = rows(controller.window());
    ASSERT_EQ(r.size(), 2);
    // b has the later date and so goes above a, which moves to index 1.
    EXPECT_EQ(r[0]->property("noticeId").toString(), QStringLiteral("b"));
    // b arrived after the opening: unread and counted, but not badged until the next one;
    // a keeps the badge of this opening.
    EXPECT_TRUE(r[0]->findChildren<NoticeBadge *>(QStringLiteral("newBadge")).isEmpty());
    EXPECT_EQ(r[1]->findChildren<NoticeBadge *>(QStringLiteral("newBadge")).size(), 1);
    EXPECT_EQ(c->unreadIDs(), QStringList{QStringLiteral("b")});
}

TEST_F(NoticesWindowTest, MinimumSizeAndCentringOnlyWhenNotOnScreen)
{
    auto c = center({});
    NoticesWindowController controller(*c);
    QWidget *w = controller.window();
    // The size before the first showing, larger than the minimum checked further down.
    EXPECT_EQ(w->size(), QSize(460, 420));
    controller.show();
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The content is centred; the frame (if the platform draws one) may shift it by its width.
    const QSize frame = w->frameGeometry().size() - w->size();
    // The frame's share is zero where the platform draws none. The 2 allows one pixel on each
    // axis, since QRect::center() rounds to whole pixels.
    EXPECT_LE((w->geometry().center() - screen.center()).manhattanLength(),
              frame.width() + frame.height() + 2);

    // Asks for less than the minimum on both sides, so the window must stop at 420 by 320.
    w->resize(100, 100);
    EXPECT_GE(w->width(), 420);
    EXPECT_GE(w->height(), 320);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // Opened again while on screen: it keeps its place and size.
    w->setGeometry(QRect(QPoint(10, 20), QSize(500, 400)));
    // Read back instead of reusing the requested rectangle, so an adjustment by the platform does
    // not count as a move made by show().
    const QRect placed = w->geometry();
    controller.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), placed);
}

} // namespace
