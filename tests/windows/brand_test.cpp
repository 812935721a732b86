// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Brand.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The credits as a reader sees them: plain text, line breaks as "\n", and each linked run
// written as [text](address).
std::string readable(const QString &html)
{
    // Reading the HTML back through a document ties the expectations to text, breaks and links,
    // not to the exact tags that produce them.
    QTextDocument doc;
    doc.setHtml(html);
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin())
            out += QLatin1Char('\n');
        // The link and the text collected so far; an empty href means plain text. Both start empty
        // in each block, so a link does not carry over a paragraph break.
        QString href, run;
        // Writes the collected run and empties it, leaving href for the caller to change. With
        // both empty it adds nothing, so a block that opens with a link gets no stray text.
        // Passing both values to one arg() call keeps a "%1" inside the text from being filled in.
        auto flush = [&] {
            out += href.isEmpty() ? run : QStringLiteral("[%1](%2)").arg(run, href);
            run.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString h = f.charFormat().anchorHref();
            // One link can be split into several fragments where its formatting changes, so a run
            // ends when the address changes and not at each fragment.
            if (h != href) {
                flush();
                href = h;
            }
            run += f.text();
        }
        // The last run has no change of address after it and would be lost without this call.
        flush();
    }
    // A <br> stays inside its block as a line separator character; turning it into "\n" makes it
    // read the same as a paragraph break.
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out.toStdString();
}

// One row of input for Brand::credits; expected is written in the notation of readable(), and a
// missing optional means that address is not given.
struct CreditsCase {
    const char *name;
    Brand::MakerLines lines;
    QString page;
    std::optional<QUrl> eula, privacy;
    std::string expected;
};

// In order: the opening line, the line after the gap, the text of the link under it, and that
// link's address.
const Brand::MakerLines maker{QStringLiteral("Nhỏ mà có võ."), QStringLiteral("Orvane"),
                              QStringLiteral("by Darvik"), QStringLiteral("https://darvik.example/about")};
const QUrl eula(QStringLiteral("https://orvane.example/tsel/eula"));
const QUrl privacy(QStringLiteral("https://orvane.example/tsel/privacy"));

// Adds nothing to the base class; it names the suite and carries the row type.
class CreditsTest : public testing::TestWithParam<CreditsCase> {};

TEST_P(CreditsTest, ShowsEachPieceWithItsLink)
{
    const CreditsCase &c = GetParam();
    EXPECT_EQ(readable(Brand::credits(QStringLiteral("Tessel"), c.page, c.eula, c.privacy, c.lines)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CreditsTest,
    testing::Values(
        CreditsCase{"PageWithoutSchemeAndTermsLine", maker, QStringLiteral("https://orvane.example/tsel"),
                    eula, privacy,
                    "Nhỏ mà có võ.\n\nOrvane\n[by Darvik](https://darvik.example/about)\n\n"
                    "[orvane.example/tsel](https://orvane.example/tsel)\n"
                    "[Điều khoản (EULA)](https://orvane.example/tsel/eula) · "
                    "[Quyền riêng tư](https://orvane.example/tsel/privacy)"},
        CreditsCase{"EulaWithoutPrivacyHasNoTermsLine", maker, QStringLiteral("https://orvane.example/tsel"),
                    eula, std::nullopt,
                    "Nhỏ mà có võ.\n\nOrvane\n[by Darvik](https://darvik.example/about)\n\n"
                    "[orvane.example/tsel](https://orvane.example/tsel)"},
        CreditsCase{"PrivacyWithoutEulaHasNoTermsLine", maker, QStringLiteral("https://orvane.example/tsel"),
                    std::nullopt, privacy,
                    "Nhỏ mà có võ.\n\nOrvane\n[by Darvik](https://darvik.example/about)\n\n"
                    "[orvane.example/tsel](https://orvane.example/tsel)"},
        CreditsCase{"EveryHttpsPrefixGoesOnlyHttpStays", maker, QStringLiteral("https://a.example/https://b"),
                    std::nullopt, std::nullopt,
                    "Nhỏ mà có võ.\n\nOrvane\n[by Darvik](https://darvik.example/about)\n\n"
                    "[a.example/b](https://a.example/https://b)"},
        CreditsCase{"PlainHttpKeepsItsScheme", maker, QStringLiteral("http://a.example"), std::nullopt,
                    std::nullopt,
                    "Nhỏ mà có võ.\n\nOrvane\n[by Darvik](https://darvik.example/about)\n\n"
                    "[http://a.example](http://a.example)"},
        CreditsCase{
            "UnparsableAddressesStayPlainText",
            {QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("not an address")},
            QStringLiteral("https://a.example/<x>"),
            std::nullopt,
            std::nullopt,
            "T\n\nB\nA\n\na.example/<x>"},
        CreditsCase{
            "MarkupInTextIsShownNotInterpreted",
            {QStringLiteral("<b>Nhanh</b> & \"gọn\""), QStringLiteral("<i>O</i>"),
             QStringLiteral("<a href=\"x\">A</a>"), QStringLiteral("https://darvik.example/about")},
            QStringLiteral("page<br>"),
            std::nullopt,
            std::nullopt,
            "<b>Nhanh</b> & \"gọn\"\n\n<i>O</i>\n[<a href=\"x\">A</a>](https://darvik.example/about)\n\n"
            "page<br>"},
        CreditsCase{"EmptyMakerLinesLeaveTheirLineBreaks",
                    {},
                    QStringLiteral("https://orvane.example"),
                    std::nullopt,
                    std::nullopt,
                    "\n\n\n\n\n[orvane.example](https://orvane.example)"}),
    [](const testing::TestParamInfo<CreditsCase> &info) { return std::string(info.param.name); });

// The rows above run as Rows/CreditsTest, so this plain test can use the same name without their
// fixture. It passes no maker lines and so covers the default ones.
TEST(CreditsTest, IsCentred)
{
    QTextDocument doc;
    doc.setHtml(
        Brand::credits(QStringLiteral("Tessel"), QStringLiteral("https://orvane.example"), eula, privacy));
    // Each block carries its own alignment, so one left uncentred fails here. The mask drops the
    // vertical bits, which would otherwise spoil the comparison.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// Without a colour group, setColor covers the active, inactive and disabled states, so the result
// does not depend on which one is read.
QPalette paletteWithWindow(const QColor &window, const QColor &text)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    return p;
}

struct AccentCase {
    const char *name;
    QColor window, text;
    QColor expected;
};

class AccentTest : public testing::TestWithParam<AccentCase> {};

// name() reduces both colours to "#rrggbb", so how a colour is stored does not matter and a
// failure prints readable values.
TEST_P(AccentTest, FollowsTheWindowColour)
{
    const AccentCase &c = GetParam();
    EXPECT_EQ(Brand::accent(paletteWithWindow(c.window, c.text)).name(), c.expected.name());
}

// Mid grey, 0x80 in each channel, marks the light side of the boundary. The saturated blue has one
// fairly high channel, 0x60, and must still count as dark.
INSTANTIATE_TEST_SUITE_P(
    Rows, AccentTest,
    testing::Values(AccentCase{"Dark", QColor(0x1E, 0x1E, 0x1E), Qt::white, QColor(0x8C97FF)},
                    AccentCase{"Light", QColor(0xF6, 0xF6, 0xF6), Qt::black, QColor(0x2B3BFF)},
                    AccentCase{"MidGreyCountsAsLight", QColor(0x80, 0x80, 0x80), Qt::black, QColor(0x2B3BFF)},
                    AccentCase{"DarkSaturatedWindow", QColor(0x10, 0x20, 0x60), Qt::white, QColor(0x8C97FF)}),
    [](const testing::TestParamInfo<AccentCase> &info) { return std::string(info.param.name); });

// Changes the application palette between two calls; an accent remembered from the first call
// would fail the second check.
TEST(AccentTest, AsksTheApplicationPaletteEachTime)
{
    // The palette is shared by the whole test process, so it is saved here and put back at the
    // end. The checks between are EXPECT, which lets a failed one still reach the restore.
    const QPalette before = QGuiApplication::palette();
    QGuiApplication::setPalette(paletteWithWindow(QColor(0x20, 0x20, 0x20), Qt::white));
    EXPECT_EQ(Brand::accent().name(), QColor(0x8C97FF).name());
    QGuiApplication::setPalette(paletteWithWindow(QColor(0xFA, 0xFA, 0xFA), Qt::black));
    EXPECT_EQ(Brand::accent().name(), QColor(0x2B3BFF).name());
    QGuiApplication::setPalette(before);
}

} // namespace
