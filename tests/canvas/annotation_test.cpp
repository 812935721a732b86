// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/Annotation.h"

#include <gtest/gtest.h>

namespace {

// Checks the annotation model without painting anything: tools and their raw values, the palette,
// equality, and the order and numbers that drawingOrder() gives to marks. Numbers are not stored
// in a mark but worked out from its place in the list, so most checks build small lists with this
// helper and look at the result. The point and colour are arbitrary, as only the tool matters
// there.
Annotation mark(Tool t)
{
    return Annotation{t, {QPointF(1, 2)}, Palette::colors()[0], {}};
}

std::vector<int> numbersOf(const QList<Annotation> &marks, const Annotation *current = nullptr)
{
    std::vector<int> out;
    for (const PlacedMark &p : drawingOrder(marks, current))
        if (p.mark->tool == Tool::number)
            out.push_back(p.number);
    return out;
}

TEST(ToolTest, RawValuesMapToToolsAndOutOfRangeIsNone)
{
    EXPECT_EQ(toolFromRaw(7), Tool::blur);
    EXPECT_EQ(toolFromRaw(0), Tool::pen);
    EXPECT_EQ(toolFromRaw(8), std::nullopt);
    EXPECT_EQ(toolFromRaw(-1), std::nullopt);
    // Ties the order of allTools to the raw values, so moving an entry in one without the other
    // fails here.
    for (size_t i = 0; i < allTools.size(); ++i)
        EXPECT_EQ(rawValue(allTools[i]), int(i));
    std::string letters;
    for (Tool t : allTools)
        letters += toolLetter(t);
    EXPECT_EQ(letters, "phroatnb");
}

TEST(PaletteTest, SixColoursRedFirstBlackLast)
{
    const QList<QColor> &c = Palette::colors();
    ASSERT_EQ(c.size(), 6);
    EXPECT_EQ(c[0], QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(c[4], QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(c[5], QColor(Qt::black));
}

TEST(NumberingTest, NumbersCountOnlyNumberMarksAndBlurGoesFirst)
{
    QList<Annotation> three = {mark(Tool::number), mark(Tool::number), mark(Tool::number)};
    EXPECT_EQ(numbersOf(three), (std::vector<int>{1, 2, 3}));
    // The two marks left were 2 and 3 and are now 1 and 2: removing a mark renumbers those after
    // it.
    three.removeFirst();
    EXPECT_EQ(numbersOf(three), (std::vector<int>{1, 2}));

    const QList<Annotation> blurFirst = {mark(Tool::blur), mark(Tool::number), mark(Tool::rect), mark(Tool::number)};
    const QList<Annotation> blurLater = {mark(Tool::number), mark(Tool::rect), mark(Tool::number), mark(Tool::blur)};
    EXPECT_EQ(numbersOf(blurFirst), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbersOf(blurLater), (std::vector<int>{1, 2}));

    const std::vector<PlacedMark> order = drawingOrder(blurLater);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].mark->tool, Tool::blur);
    // Addresses are compared because a placed mark points into the list it was given, so that list
    // must outlive the result. The blur, last in the list, has moved to the front and the others
    // keep their order.
    EXPECT_EQ(order[1].mark, &blurLater[0]);
    EXPECT_EQ(order[2].mark, &blurLater[1]);
}

TEST(NumberingTest, TheMarkInProgressIsDrawnLastAndCounted)
{
    const QList<Annotation> marks = {mark(Tool::number)};
    const Annotation current = mark(Tool::number);
    const std::vector<PlacedMark> order = drawingOrder(marks, &current);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1].mark, &current);
    EXPECT_EQ(order[1].number, 2);
}

TEST(AnnotationTest, EqualityComparesAllFields)
{
    Annotation a{Tool::text, {QPointF(3, 4)}, Palette::colors()[1], QStringLiteral("hi")};
    Annotation b = a;
    EXPECT_EQ(a, b);
    b.text = QStringLiteral("ho");
    EXPECT_NE(a, b);
    b = a;
    b.points[0].rx() += 1;
    EXPECT_NE(a, b);
}

} // namespace
