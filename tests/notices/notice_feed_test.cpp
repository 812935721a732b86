// SPDX-License-Identifier: GPL-3.0-or-later
// The feed reader, the filter, text choice, display dates and the cache format.
#include "NoticeSamples.h"

#include "notices/NoticeCenter.h"

#include <gtest/gtest.h>

namespace {

// --- Reading a feed ---

struct ParseCase {
    const char *name;
    QByteArray data;
    // nullopt means that the feed as a whole is refused. An empty list means a valid feed with
    // nothing usable in it; the center keeps its old list in the first case and replaces it in the
    // second.
    std::optional<QList<AppNotice>> expected;
};

// Lets GoogleTest name the case in a failure message instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &os, const ParseCase &c)
{
    return os << c.name;
}

// Takes a notice by value and returns it with other products. The sample helper gives a notice the
// product "tsel" unless told otherwise, so cases whose element has no usable products need this to
// expect an empty list.
AppNotice withProducts(AppNotice n, QStringList products)
{
    n.products = std::move(products);
    return n;
}

// The list is built once, on the first call, and lives until the process ends. The instantiation
// below calls this function twice, for cbegin() and for cend(); both iterators must belong to the
// same list, so returning a fresh list by value would break it.
const QList<ParseCase> &parseCases()
{
    static const QList<ParseCase> cases = [] {
        // What the FullElement case must give: both products in order, the important flag from
        // "level", and the URL string under both languages. The French title and the unknown
        // member of the input leave no trace.
        AppNotice full = notice(QStringLiteral("n1"), QStringLiteral("2026-03-11"));
        full.products = {QStringLiteral("tsel"), QStringLiteral("other")};
        full.important = true;
        full.title = texts(QStringLiteral("Bản cập nhật 1.2"), QStringLiteral("Update 1.2"));
        full.body = texts(QStringLiteral("Nội dung"), QStringLiteral("Text"));
        full.url = both(QStringLiteral("https://orvane.example/a"));

        // The title has no "vi" entry at all. In the input that entry is a number, which is
        // dropped and not turned into an empty text.
        AppNotice onlyEn = notice(QStringLiteral("e"), QString(), QString(), {});
        onlyEn.title = {{QStringLiteral("en"), QStringLiteral("Hello")}};

        // The version must be a JSON number equal to 1: 1.0 and 1e0 pass, while 1.5, "1" and true
        // do not. Faults at the top level refuse the feed, whereas a faulty element is skipped
        // alone: of the 13 in BadElementsSkippedNeighboursKept, the first and the last remain. An
        // element needs a non-empty string id, a string date, which may be empty, and a non-empty
        // title in vi or en. Wrong types in products, level, body or url cost just that value, and
        // a repeated id is no fault.
        return QList<ParseCase>{
            {"NotJson", "{nope", std::nullopt},
            {"Empty", "", std::nullopt},
            {"TopLevelArray", "[]", std::nullopt},
            {"TopLevelNumber", "1", std::nullopt},
            {"VersionMissing", R"({"notices": []})", std::nullopt},
            {"VersionTwo", R"({"version": 2, "notices": []})", std::nullopt},
            {"VersionAsString", R"({"version": "1", "notices": []})", std::nullopt},
            {"VersionOnePointFive", R"({"version": 1.5, "notices": []})", std::nullopt},
            {"VersionTrue", R"({"version": true, "notices": []})", std::nullopt},
            {"NoticesMissing", R"({"version": 1})", std::nullopt},
            {"NoticesObject", R"({"version": 1, "notices": {}})", std::nullopt},
            {"NoticesNull", R"({"version": 1, "notices": null})", std::nullopt},
            {"EmptyFeed", feed("[]"), QList<AppNotice>{}},
            {"VersionOnePointZero", R"({"version": 1.0, "notices": []})", QList<AppNotice>{}},
            {"VersionExponent", R"({"version": 1e0, "notices": [], "extra": {"x": 1}})", QList<AppNotice>{}},
            {"FullElement",
             feed(R"([{"id": "n1", "date": "2026-03-11", "products": ["tsel", "other"], "level": "important",
                      "title": {"vi": "Bản cập nhật 1.2", "en": "Update 1.2", "fr": "Mise à jour"},
                      "body": {"vi": "Nội dung", "en": "Text"}, "url": "https://orvane.example/a",
                      "unknown": 5}])"),
             QList<AppNotice>{full}},
            {"NonObjectElementsSkipped", feed(R"([1, "x", null, [], {"id": "a", "date": "", "title": "T"}])"),
             QList<AppNotice>{withProducts(notice(QStringLiteral("a"), QString()), {})}},
            {"BadElementsSkippedNeighboursKept",
             feed(R"([{"id": "a", "date": "d1", "title": "T", "products": ["tsel"]},
                      {"id": "", "date": "d", "title": "T"},
                      {"id": 7, "date": "d", "title": "T"},
                      {"date": "d", "title": "T"},
                      {"id": "nodate", "title": "T"},
                      {"id": "numdate", "date": 20260311, "title": "T"},
                      {"id": "notitle", "date": "d"},
                      {"id": "emptytitles", "date": "d", "title": {"vi": "", "en": ""}},
                      {"id": "emptystring", "date": "d", "title": ""},
                      {"id": "othertitle", "date": "d", "title": {"fr": "Bonjour"}},
                      {"id": "numtitle", "date": "d", "title": 5},
                      {"id": "nonstringtitles", "date": "d", "title": {"vi": 1, "en": null}},
                      {"id": "b", "date": "d2", "title": "T", "products": ["tsel"]}])"),
             QList<AppNotice>{notice(QStringLiteral("a"), QStringLiteral("d1")),
                              notice(QStringLiteral("b"), QStringLiteral("d2"))}},
            {"TitleStringFillsBothLanguages", feed(R"([{"id": "a", "date": "", "title": "Xin chào"}])"),
             QList<AppNotice>{
                 withProducts(notice(QStringLiteral("a"), QString(), QStringLiteral("Xin chào")), {})}},
            {"TitleOnlyEnglish", feed(R"([{"id": "e", "date": "", "title": {"en": "Hello", "vi": 3}}])"),
             QList<AppNotice>{onlyEn}},
            {"ProductsKeepStringsInOrder",
             feed(R"([{"id": "a", "date": "", "title": "T", "products": ["tsel", 5, null, "x", {}]}])"),
             QList<AppNotice>{withProducts(notice(QStringLiteral("a"), QString()),
                                           {QStringLiteral("tsel"), QStringLiteral("x")})}},
            {"ProductsNotAnArray", feed(R"([{"id": "a", "date": "", "title": "T", "products": "tsel"}])"),
             QList<AppNotice>{withProducts(notice(QStringLiteral("a"), QString()), {})}},
            {"LevelIsCaseSensitive",
             feed(R"([{"id": "a", "date": "", "title": "T", "products": ["tsel"], "level": "Important"},
                      {"id": "b", "date": "", "title": "T", "products": ["tsel"], "level": true}])"),
             QList<AppNotice>{notice(QStringLiteral("a"), QString()),
                              notice(QStringLiteral("b"), QString())}},
            {"BodyAndUrlOfOtherTypesAreEmpty",
             feed(
                 R"([{"id": "a", "date": "", "title": "T", "products": ["tsel"], "body": 3, "url": ["x"]}])"),
             QList<AppNotice>{notice(QStringLiteral("a"), QString())}},
            {"DuplicateIdsBothKept", feed(R"([{"id": "a", "date": "1", "title": "T", "products": ["tsel"]},
                      {"id": "a", "date": "2", "title": "T", "products": ["tsel"]}])"),
             QList<AppNotice>{notice(QStringLiteral("a"), QStringLiteral("1")),
                              notice(QStringLiteral("a"), QStringLiteral("2"))}},
        };
    }();
    return cases;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheFeed)
{
    const ParseCase &c = GetParam();
    const std::optional<QList<AppNotice>> got = NoticeCenter::parse(c.data);
    // Compared first because the rest needs both lists. For a refused feed this is the whole test.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        // The sizes must match before at() is used on both lists. Comparing element by element
        // then names the index that differs.
        ASSERT_EQ(got->size(), c.expected->size());
        for (qsizetype i = 0; i < got->size(); ++i)
            EXPECT_EQ(got->at(i), c.expected->at(i)) << "element " << i;
    }
}

// The function at the end makes the case name part of the test name; GoogleTest requires these to
// be unique and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Feed, ParseTest, testing::ValuesIn(parseCases().cbegin(), parseCases().cend()),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Choosing a text ---

struct PickCase {
    const char *name;
    LanguageMap map;
    // The language asked for, which need not be in the map.
    QString lang;
    QString expected;
};

class PickTest : public testing::TestWithParam<PickCase> {};

TEST_P(PickTest, ChoosesTheText)
{
    // pick is static and works on a map alone, so the same choice serves the title, the body and
    // the URL of a notice.
    EXPECT_EQ(AppNotice::pick(GetParam().map, GetParam().lang), GetParam().expected);
}

// The order is the requested language, then vi, then en, and an empty text counts as missing.
// Asking for "fr" with "Chào" and "Hi" present gives "Chào"; asking for "vi" with an empty vi text
// gives "Hi"; asking for "en" with an empty en text gives "Chào". With nothing to choose from, the
// result is an empty string and not an error.
INSTANTIATE_TEST_SUITE_P(
    Texts, PickTest,
    testing::Values(PickCase{"RequestedLanguage", texts(QStringLiteral("Chào"), QStringLiteral("Hi")),
                             QStringLiteral("vi"), QStringLiteral("Chào")},
                    PickCase{"EmptyViFallsBackToEn", texts(QString(), QStringLiteral("Hi")),
                             QStringLiteral("vi"), QStringLiteral("Hi")},
                    PickCase{"EmptyEnFallsBackToVi", texts(QStringLiteral("Chào"), QString()),
                             QStringLiteral("en"), QStringLiteral("Chào")},
                    PickCase{"BothEmpty", texts(QString(), QString()), QStringLiteral("vi"), QString()},
                    PickCase{"OnlyEnglishForVi",
                             {{QStringLiteral("en"), QStringLiteral("Hi")}},
                             QStringLiteral("vi"),
                             QStringLiteral("Hi")},
                    PickCase{"OtherCodeFallsBackToVi", texts(QStringLiteral("Chào"), QStringLiteral("Hi")),
                             QStringLiteral("fr"), QStringLiteral("Chào")},
                    PickCase{"EmptyMap", {}, QStringLiteral("en"), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Display dates ---

struct DateCase {
    const char *name;
    QString date;
    // The expected text in each of the two languages for the same stored date.
    QString vi;
    QString en;
};

class DisplayDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(DisplayDateTest, ShowsTheDate)
{
    // The date goes in as free text: the feed reader accepts any string there, so displayDate has
    // to cope with all of them.
    const AppNotice n = notice(QStringLiteral("a"), GetParam().date);
    EXPECT_EQ(n.displayDate(QStringLiteral("vi")), GetParam().vi);
    EXPECT_EQ(n.displayDate(QStringLiteral("en")), GetParam().en);
}

// For vi the text is split at "-" and empty pieces are dropped; exactly three pieces are put in
// reverse order with "/" between them, and anything else is shown as stored. So "-2026--03-11-"
// gives 2026, 03, 11 and then 11/03/2026, while "2026-03" has two pieces and stays. Nothing checks
// that the pieces are numbers, as "a-b-c" shows. For en the stored text is returned unchanged,
// stray dashes included.
INSTANTIATE_TEST_SUITE_P(
    Dates, DisplayDateTest,
    testing::Values(DateCase{"YearMonthDay", QStringLiteral("2026-03-11"), QStringLiteral("11/03/2026"),
                             QStringLiteral("2026-03-11")},
                    DateCase{"Slashes", QStringLiteral("2026/03/11"), QStringLiteral("2026/03/11"),
                             QStringLiteral("2026/03/11")},
                    DateCase{"Empty", QString(), QString(), QString()},
                    DateCase{"EmptyPiecesDropped", QStringLiteral("-2026--03-11-"),
                             QStringLiteral("11/03/2026"), QStringLiteral("-2026--03-11-")},
                    DateCase{"PiecesNeedNotBeNumbers", QStringLiteral("a-b-c"), QStringLiteral("c/b/a"),
                             QStringLiteral("a-b-c")},
                    DateCase{"TwoPieces", QStringLiteral("2026-03"), QStringLiteral("2026-03"),
                             QStringLiteral("2026-03")},
                    DateCase{"FourPieces", QStringLiteral("2026-03-11-1"), QStringLiteral("2026-03-11-1"),
                             QStringLiteral("2026-03-11-1")}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Filtering and ordering ---

TEST(FilterTest, KeepsThisProductNewestFirstAndStable)
{
    const QString tsel = QStringLiteral("tsel");
    // The three notices that must go, "other", "none" and "upper", have the latest date, so one
    // kept by mistake would stand at the front. "B" and "C" share a date to test the order of
    // equals, and "C" names the product second, since its place in the list does not matter.
    const QList<AppNotice> list = {
        notice(QStringLiteral("A"), QStringLiteral("2026-01-05")),
        notice(QStringLiteral("other"), QStringLiteral("2026-12-31"), QStringLiteral("T"),
               {QStringLiteral("x")}),
        notice(QStringLiteral("B"), QStringLiteral("2026-03-01")),
        notice(QStringLiteral("none"), QStringLiteral("2026-12-31"), QStringLiteral("T"), {}),
        notice(QStringLiteral("undated"), QString()),
        notice(QStringLiteral("upper"), QStringLiteral("2026-12-31"), QStringLiteral("T"),
               {QStringLiteral("TSEL")}),
        notice(QStringLiteral("C"), QStringLiteral("2026-03-01"), QStringLiteral("T"),
               {QStringLiteral("x"), QStringLiteral("tsel")}),
    };
    // Newest first: B and C from March in their input order, then A from January. The notice
    // without a date comes last. The product comparison is case-sensitive, so "TSEL" is not a
    // match.
    EXPECT_EQ(ids(NoticeCenter::filter(list, tsel)),
              (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"),
                           QStringLiteral("undated")}));
    EXPECT_TRUE(NoticeCenter::filter({}, tsel).isEmpty());
}

TEST(FilterTest, ParsedFeedWithoutThisProductFiltersToNothing)
{
    const std::optional<QList<AppNotice>> list =
        NoticeCenter::parse(feed(R"([{"id": "a", "date": "", "title": "T", "products": ["other"]},
                                     {"id": "b", "date": "", "title": "T"}])"));
    ASSERT_TRUE(list);
    // The parser keeps notices of other products; choosing among them is the filter's work. The
    // second element names no product, which means that it is for none of them and not for all.
    EXPECT_EQ(list->size(), 2);
    EXPECT_TRUE(NoticeCenter::filter(*list, QStringLiteral("tsel")).isEmpty());
}

// --- The cache document ---

TEST(CacheTest, RoundTripsEveryField)
{
    // This notice has a value in every field, and the one below has an empty date and no products,
    // so both ends are covered.
    AppNotice a = notice(QStringLiteral("a"), QStringLiteral("2026-03-11"), QStringLiteral("Tiêu đề"),
                         {QStringLiteral("tsel"), QStringLiteral("x")});
    a.important = true;
    // Quotes, a line break and an angle bracket have to survive the escaping in JSON. The missing
    // "vi" entry must stay missing after the round trip.
    a.body = {{QStringLiteral("en"), QStringLiteral("Body \"quoted\"\n<b>")}};
    a.url = both(QStringLiteral("https://orvane.example/a"));
    const AppNotice b = notice(QStringLiteral("b"), QString(), QStringLiteral("T"), {});
    const QList<AppNotice> list = {a, b};

    const QByteArray bytes = NoticeCenter::encodeCache(list);
    EXPECT_EQ(NoticeCenter::decodeCache(bytes), list);
    // An empty list comes back as a list, not as nullopt, so a cache with no notices stays
    // distinct from one that cannot be read.
    EXPECT_EQ(NoticeCenter::decodeCache(NoticeCenter::encodeCache({})), QList<AppNotice>{});
    // The cache is its own form: no "level", text fields always objects.
    EXPECT_FALSE(bytes.contains("level")) << bytes.toStdString();
    // Searches the raw bytes, so it also depends on the compact form, with no space after the
    // colon.
    EXPECT_TRUE(bytes.contains(R"("important":true)")) << bytes.toStdString();
}

// Carries no expected value, because each case has to be refused.
struct CacheCase {
    const char *name;
    QByteArray data;
};

class DamagedCacheTest : public testing::TestWithParam<CacheCase> {};

// The opposite of the feed reader, which skips a bad element and keeps its neighbours. Here one
// bad element makes the whole document unreadable, and the center then starts with an empty list.
TEST_P(DamagedCacheTest, IsUnreadableAsAWhole)
{
    EXPECT_FALSE(NoticeCenter::decodeCache(GetParam().data).has_value());
}

// A complete element with all seven members at their plainest values. It is a macro because the
// compiler joins adjacent string literals, as in "[" GOOD ", 1]"; a constant could not be joined
// that way.
#define GOOD                                                                                                 \
    R"({"id": "g", "date": "", "products": [], "important": false, "title": {}, "body": {}, "url": {}})"

// Each document is wrong in one respect. The two that contain GOOD show that a sound first element
// does not save the list. A member must be present and have its exact type: "true" as a string is
// no boolean, and a title must be an object although a feed may give it as a string. The check
// goes inside as well, to the entries of products and of the text maps. FeedForm is valid as a
// feed but is refused here, because the cache is a bare array.
INSTANTIATE_TEST_SUITE_P(
    Cache, DamagedCacheTest,
    testing::Values(
        CacheCase{"NotJson", "[{"}, CacheCase{"Object", R"({"notices": []})"},
        CacheCase{"FeedForm", feed("[]")}, CacheCase{"NonObjectElement", "[" GOOD ", 1]"},
        CacheCase{"MissingImportant",
                  "[" GOOD
                  R"(, {"id": "a", "date": "", "products": [], "title": {}, "body": {}, "url": {}}])"},
        CacheCase{"ImportantAsString", R"([{"id": "a", "date": "", "products": [], "important": "true",
                                           "title": {}, "body": {}, "url": {}}])"},
        CacheCase{
            "MissingId",
            R"([{"date": "", "products": [], "important": false, "title": {}, "body": {}, "url": {}}])"},
        CacheCase{"DateNumber", R"([{"id": "a", "date": 1, "products": [], "important": false, "title": {},
                                    "body": {}, "url": {}}])"},
        CacheCase{"ProductsWithNumber",
                  R"([{"id": "a", "date": "", "products": ["tsel", 1], "important": false,
                                            "title": {}, "body": {}, "url": {}}])"},
        CacheCase{"TitleAsString",
                  R"([{"id": "a", "date": "", "products": [], "important": false, "title": "T",
                                       "body": {}, "url": {}}])"},
        CacheCase{"BodyWithNumber",
                  R"([{"id": "a", "date": "", "products": [], "important": false, "title": {},
                                        "body": {"vi": 1}, "url": {}}])"},
        CacheCase{"MissingUrl", R"([{"id": "a", "date": "", "products": [], "important": false, "title": {},
                                    "body": {}}])"}),
    [](const auto &info) { return std::string(info.param.name); });

// Strictness covers the members the cache needs, not extra ones: "level" is ignored here, and the
// flag comes from "important" alone.
TEST(CacheTest, ExtraMembersAreTolerated)
{
    const std::optional<QList<AppNotice>> got = NoticeCenter::decodeCache(
        R"([{"id": "a", "date": "d", "products": ["tsel"], "important": true, "level": "x",
             "title": {"vi": "V", "fr": "F"}, "body": {}, "url": {"en": "https://x.example/"}}])");
    ASSERT_TRUE(got);
    // Checked before at(0) is used below.
    ASSERT_EQ(got->size(), 1);
    EXPECT_TRUE(got->at(0).important);
    // The French text is kept here, while the feed reader drops languages other than vi and en.
    // The decoder takes the text maps as they are.
    EXPECT_EQ(got->at(0).title, (LanguageMap{{QStringLiteral("vi"), QStringLiteral("V")},
                                             {QStringLiteral("fr"), QStringLiteral("F")}}));
}

} // namespace
