// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside the program, as a terminal and a notification server get it.
#include "base/SafeText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Runs each sample string through the four ways SafeText prepares outside text: for a terminal on
// one line or with lines kept, and for a notification as plain text or markup. Each row holds the
// input and the four expected results, and one parameterised test compares them all, so a new kind
// of input needs only a new row.
struct TextCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char *name;
    QString given;
    QString terminal;     // forTerminal, one line
    // Newline and tab pass through here, but a carriage return is still written as \x0d.
    QString terminalText; // forTerminal with its lines kept
    QString plain;        // forNotification, plain text
    QString markup;       // forNotification, for a server that reads markup
};

class SafeTextCases : public testing::TestWithParam<TextCase> {};

TEST_P(SafeTextCases, ControlsAreEscapedOrDroppedAndMarkupShowsAsText)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(SafeText::forTerminal(c.given), c.terminal);
    EXPECT_EQ(SafeText::forTerminal(c.given, true), c.terminalText);
    EXPECT_EQ(SafeText::forNotification(c.given, false), c.plain);
    EXPECT_EQ(SafeText::forNotification(c.given, true), c.markup);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SafeTextCases,
    testing::Values(
        TextCase{"plainVietnamese", QStringLiteral("Ảnh chụp.png"), QStringLiteral("Ảnh chụp.png"),
                 QStringLiteral("Ảnh chụp.png"), QStringLiteral("Ảnh chụp.png"), QStringLiteral("Ảnh chụp.png")},
        TextCase{"colourAndTitleSequences", QStringLiteral("a\x1b[31mb\x1b]0;t\x07"),
                 QStringLiteral("a\\x1b[31mb\\x1b]0;t\\x07"), QStringLiteral("a\\x1b[31mb\\x1b]0;t\\x07"),
                 QStringLiteral("a\uFFFD[31mb\uFFFD]0;t\uFFFD"), QStringLiteral("a\uFFFD[31mb\uFFFD]0;t\uFFFD")},
        TextCase{"linesAndCarriageReturn", QStringLiteral("1\n2\t3\r4"), QStringLiteral("1\\x0a2\\x093\\x0d4"),
                 QStringLiteral("1\n2\t3\\x0d4"), QStringLiteral("1\uFFFD2\uFFFD3\uFFFD4"),
                 QStringLiteral("1\uFFFD2\uFFFD3\uFFFD4")},
        TextCase{"c1AndDelete", QStringLiteral("x\u009By\u007F"), QStringLiteral("x\\x9by\\x7f"),
                 QStringLiteral("x\\x9by\\x7f"), QStringLiteral("x\uFFFDy\uFFFD"), QStringLiteral("x\uFFFDy\uFFFD")},
        TextCase{"bidiControls", QStringLiteral("a\u202Egnp.exe\u202C\u2066b\u2069\u200Fc"),
                 QStringLiteral("a\\u202egnp.exe\\u202c\\u2066b\\u2069\\u200fc"),
                 QStringLiteral("a\\u202egnp.exe\\u202c\\u2066b\\u2069\\u200fc"), QStringLiteral("agnp.exebc"),
                 QStringLiteral("agnp.exebc")},
        TextCase{"markup", QStringLiteral("<b>a</b> & <img src=x>.png"), QStringLiteral("<b>a</b> & <img src=x>.png"),
                 QStringLiteral("<b>a</b> & <img src=x>.png"), QStringLiteral("<b>a</b> & <img src=x>.png"),
                 QStringLiteral("&lt;b&gt;a&lt;/b&gt; &amp; &lt;img src=x&gt;.png")}),
    [](const testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

} // namespace
