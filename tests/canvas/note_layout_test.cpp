// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/NoteLayout.h"

#include <QFont>

#include <gtest/gtest.h>

namespace {

// The test mains point fontconfig at the DejaVu fonts in tests/support/fonts.
QFont noteFont(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so the metrics do not depend on the screen's resolution.
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const QString placeholder = QStringLiteral("Ghi chú, Enter để xong");
// The first and third lines carry capitals with two marks above them, so ink rises above the top
// line as well as between lines.
const QString threeLines = QStringLiteral("Ổ Ẩ Ỗ\nẨm ướt\nỘ Ặ bờ");

struct FieldCase {
    const char *name;
    QPointF anchor;
    QString text;
    QSizeF canvas;
    bool atAnchor; // the text starts at the click
    // When false, place must return a wrap width of zero or less, and lines break only at typed
    // newlines.
    bool wraps;
};

// googletest finds this overload by argument type and prints the case's name in a failure instead
// of its raw bytes.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class Placing : public testing::TestWithParam<FieldCase> {};

TEST_P(Placing, TheFieldHoldsEveryGlyphInsideTheCanvas)
{
    const FieldCase &c = GetParam();
    const QFont font = noteFont(20);
    const NoteLayout::Placement p = NoteLayout::place(c.anchor, c.text, placeholder, font, c.canvas);
    // An empty field shows the placeholder, so that is the string whose size and ink the field
    // must hold.
    const QString shown = c.text.isEmpty() ? placeholder : c.text;
    const NoteLayout::Lines lines(shown, font, p.wrapWidth);

    EXPECT_TRUE(QRectF(QPointF(0, 0), c.canvas).contains(QRectF(p.field))) << "inside the canvas";
    EXPECT_GE(p.field.width(), NoteLayout::minimumWidth);
    // Every glyph's ink, where the field's text lies, is inside the field: nothing is cut.
    const QRectF ink = lines.ink().translated(p.textOrigin());
    // QRect::bottom() is top + height - 1; the message adds 1 to print the edge that the QRectF
    // comparison uses.
    EXPECT_TRUE(QRectF(p.field).contains(ink)) << "ink " << ink.top() << ".." << ink.bottom() << " field "
                                               << p.field.top() << ".." << p.field.bottom() + 1;
    EXPECT_GE(p.field.width(), lines.size().width() + 2 * p.margin) << "every line fits across";
    EXPECT_GE(p.field.height(), lines.size().height() + 2 * p.margin) << "every line fits down";
    // Checked in both directions: a case with atAnchor false fails if the text did not move from
    // the click.
    EXPECT_EQ(p.textOrigin() == c.anchor, c.atAnchor);
    EXPECT_EQ(p.wrapWidth > 0, c.wraps);
    if (c.wraps) {
        EXPECT_EQ(p.field.width(), int(c.canvas.width())) << "as wide as the canvas";
        EXPECT_DOUBLE_EQ(p.wrapWidth, p.field.width() - 2 * p.margin) << "the field's own wrap width";
        // A text without newlines would count 0 + 1 = 1 line unwrapped, so wrapping has to give at
        // least 2.
        EXPECT_GT(lines.lineCount(), shown.count(QLatin1Char('\n')) + 1);
    }
}

// An anchor at x 650 leaves 50 pixels to the right edge and one at y 430 leaves 20 to the bottom,
// which forces those fields to move. Case names become test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, Placing,
    testing::Values(
        FieldCase{"emptyShowsThePlaceholder", {30, 50}, {}, {700, 450}, true, false},
        FieldCase{"shortWordIsTheNarrowest", {30, 50}, QStringLiteral("hi"), {700, 450}, true, false},
        FieldCase{"longSentenceGrows", {30, 50}, QStringLiteral("Sửa chỗ này trước khi gửi cho khách hàng nhé"),
                  {700, 450}, true, false},
        FieldCase{"threeStackedLines", {30, 50}, threeLines, {700, 450}, true, false},
        FieldCase{"aBlankLastLineCounts", {30, 50}, QStringLiteral("một\n"), {700, 450}, true, false},
        FieldCase{"nearTheRightEdgeMovesLeft", {650, 50}, QStringLiteral("Xem lại"), {700, 450}, false, false},
        FieldCase{"nearTheBottomMovesUp", {30, 430}, threeLines, {700, 450}, false, false},
        FieldCase{"widerThanTheCanvasWraps", {10, 10}, QStringLiteral("Một ghi chú rất dài không vừa vùng chọn"),
                  {200, 160}, false, true},
        FieldCase{"oneLongWordWrapsAnywhere", {10, 10}, QStringLiteral("Ổ") + QString(40, u'x'), {200, 160}, false,
                  true}),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.name); });

// Stacked Vietnamese marks rise above the line: the room around the text grows so their
// tops stay inside the field, at every size, and the text itself stays where it was typed.
TEST(NoteLayoutTest, StackedMarksGrowTheRoomAroundTheTextAtEverySize)
{
    for (int pixels : {14, 20, 30, 40, 60}) {
        const QFont font = noteFont(pixels);
        const QPointF anchor(100, 100);
        // "ao" has no marks above it and serves as the contrast: its margin has to stay at the
        // minimum.
        const NoteLayout::Placement plain = NoteLayout::place(anchor, QStringLiteral("ao"), placeholder, font, {1400, 900});
        const NoteLayout::Placement tall = NoteLayout::place(anchor, threeLines, placeholder, font, {1400, 900});
        const NoteLayout::Lines lines(threeLines, font);
        // Stops here if the font gives no ink above the line, because the margin check below would
        // then prove nothing.
        ASSERT_LT(lines.ink().top(), 0) << pixels << " px: the stacked marks should reach above the line";
        EXPECT_EQ(plain.margin, NoteLayout::minimumMargin) << pixels << " px";
        // At least one pixel to spare: ink starting at -3.5 asks for a margin of 4.5 or more.
        EXPECT_GE(tall.margin, -lines.ink().top() + 1) << pixels << " px";
        EXPECT_EQ(tall.textOrigin(), anchor) << pixels << " px: the text stays at the click";
    }
}

// More lines than the canvas holds: the field takes its whole height and scrolls them.
TEST(NoteLayoutTest, LinesTallerThanTheCanvasScrollInAFieldAsTallAsIt)
{
    const QFont font = noteFont(20);
    const NoteLayout::Placement p =
        NoteLayout::place({30, 40}, QStringLiteral("1\n2\n3\n4\n5"), placeholder, font, {300, 90});
    EXPECT_TRUE(p.scrolls);
    // The left edge sits 2 pixels before the click's x of 30, while the top has moved from near 40
    // up to 0 so that all 90 pixels of height are used.
    EXPECT_EQ(p.field, QRect(28, 0, 120, 90));
    EXPECT_FALSE(NoteLayout::place({30, 40}, threeLines, placeholder, font, {300, 200}).scrolls);
}

// A note taller than the canvas keeps the lines that fit, the last one ending in the sign;
// where the sign does not fit on that line, its last letters give way. The result never
// scrolls and never has more lines than fitted.
TEST(NoteLayoutTest, FitKeepsTheLinesThatFitAndEndsTheLastWithTheSign)
{
    const QFont font = noteFont(20);
    const QString sign = QStringLiteral("…");
    const QSizeF short_(300, 90); // three lines of this font
    EXPECT_EQ(NoteLayout::fit(threeLines, placeholder, font, {300, 200}, sign), threeLines) << "fits: unchanged";
    EXPECT_EQ(NoteLayout::fit(QStringLiteral("1\n2\n3\n4\n5"), placeholder, font, short_, sign),
              QStringLiteral("1\n2\n3…"));
    EXPECT_EQ(NoteLayout::fit(QStringLiteral("1\n2\n\n\n5"), placeholder, font, short_, sign), QStringLiteral("1\n2…"))
        << "blank lines at the cut give way to the sign";
    EXPECT_EQ(NoteLayout::fit(QStringLiteral("Ổn"), placeholder, font, {300, 10}, sign), QStringLiteral("Ổn"))
        << "not even one line fits: the one there is stays, without a sign";

    // Lines that fill the canvas's width: the sign takes the place of the last letters.
    const QString words = QStringLiteral("Một ghi chú rất dài không vừa vùng chọn này chút nào cả đâu nhé bạn ơi");
    const QSizeF narrow(150, 90);
    const QString kept = NoteLayout::fit(words, placeholder, font, narrow, sign);
    ASSERT_TRUE(kept.endsWith(sign)) << kept.toStdString();
    EXPECT_TRUE(words.startsWith(kept.chopped(1))) << kept.toStdString();
    const NoteLayout::Placement p = NoteLayout::place({}, kept, placeholder, font, narrow);
    EXPECT_FALSE(p.scrolls);
    EXPECT_EQ(NoteLayout::Lines(kept, font, p.wrapWidth).lineCount(), 3);
    EXPECT_EQ(NoteLayout::fit(kept, placeholder, font, narrow, sign), kept) << "fitting again changes nothing";
}

// Lines as typed: one per newline, blank ones included, one line height apart.
TEST(NoteLayoutTest, EveryTypedLineIsALineOfTheSameHeight)
{
    const QFont font = noteFont(20);
    const NoteLayout::Lines one(QStringLiteral("Ẩm"), font);
    const NoteLayout::Lines four(QStringLiteral("Ổ\n\nẨm ướt\n"), font);
    ASSERT_EQ(one.lineCount(), 1);
    // Three newlines make four lines: the second is blank, and so is the one after the final
    // newline.
    ASSERT_EQ(four.lineCount(), 4);
    const qreal height = one.size().height();
    EXPECT_EQ(height, std::ceil(height)) << "whole points, as the field's layout rounds them";
    EXPECT_DOUBLE_EQ(four.size().height(), 4 * height);
    const std::vector<QPointF> at = four.baselines();
    ASSERT_EQ(at.size(), 4u);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_DOUBLE_EQ(at[i].y() - at[i - 1].y(), height) << "line " << i;
    EXPECT_DOUBLE_EQ(four.size().width(), NoteLayout::Lines(QStringLiteral("Ẩm ướt"), font).size().width())
        << "the widest line";
}

} // namespace
