#include "canvas/NoteLayout.h"

#include <QFont>
#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

// The test mains point fontconfig at the DejaVu fonts in tests/support/fonts.
QFontMetricsF metrics(qreal pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(pixelSize));
    f.setWeight(QFont::DemiBold);
    return QFontMetricsF(f);
}

const QString placeholder = QStringLiteral("Ghi chú, Enter để xong");

struct FieldCase {
    const char *name;
    QPointF anchor;
    const char *text;
    QSizeF canvas;
};

class FieldRect : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldRect, HoldsItsTextInsideTheCanvas)
{
    const FieldCase &c = GetParam();
    const QFontMetricsF fm = metrics(20);
    const QString text = QString::fromUtf8(c.text);
    const QRectF r = NoteLayout::fieldRect(c.anchor, text, placeholder, fm, c.canvas);
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), c.canvas.width() + 1e-9);
    const qreal needed = fm.horizontalAdvance(text.isEmpty() ? placeholder : text) + 2 * NoteLayout::padding;
    if (needed <= c.canvas.width()) {
        EXPECT_GE(r.width(), needed) << "the text must fit";
    } else {
        EXPECT_DOUBLE_EQ(r.width(), c.canvas.width()) << "never wider than the canvas";
    }
    if (c.anchor.x() + r.width() <= c.canvas.width()) {
        EXPECT_DOUBLE_EQ(r.left(), c.anchor.x()) << "at the click when it fits there";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldRect,
    testing::Values(
        FieldCase{"emptyShowsThePlaceholder", {30, 50}, "", {700, 450}},
        FieldCase{"shortWord", {30, 50}, "hi", {700, 450}},
        FieldCase{"longSentenceGrows", {30, 50}, "Sửa chỗ này trước khi gửi cho khách hàng nhé", {700, 450}},
        FieldCase{"nearTheRightEdgeMovesLeft", {650, 50}, "Xem lại", {700, 450}},
        FieldCase{
            "widerThanTheCanvas", {10, 10}, "Một ghi chú rất dài không vừa trong vùng chọn nhỏ", {200, 120}}),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.name); });

// Stacked Vietnamese marks rise above the font's ascent: the field grows so their tops are
// inside it, the same above and below so the text keeps its baseline.
TEST(NoteLayoutTest, StackedMarksGrowTheFieldAtEveryScale)
{
    for (qreal scale : {1.0, 2.0}) {
        const QFontMetricsF fm = metrics(20 * scale);
        const QPointF anchor(30 * scale, 50 * scale);
        const QRectF plain =
            NoteLayout::fieldRect(anchor, QStringLiteral("ao"), placeholder, fm, {1400, 900});
        const QString stacked = QStringLiteral("ỔẨỖ");
        const QRectF tall = NoteLayout::fieldRect(anchor, stacked, placeholder, fm, {1400, 900});
        // The glyph tops, with the text centred in the field as QLineEdit draws it.
        const qreal baseline = tall.center().y() + (fm.ascent() - fm.descent()) / 2;
        const qreal glyphTop = baseline + fm.tightBoundingRect(stacked).top();
        EXPECT_GE(glyphTop, tall.top()) << "scale " << scale;
        EXPECT_NEAR(tall.center().y(), plain.center().y(), 0.5) << "the baseline stays";
    }
}

} // namespace
