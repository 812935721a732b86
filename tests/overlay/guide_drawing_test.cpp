// SPDX-License-Identifier: GPL-3.0-or-later
// The guide layer's drawing: pixel probes at the places the rules name, and golden images of
// each phase. Goldens: a pixel differs when one channel is off by more than 8; at most
// 0.25 % of the pixels may differ. TESSEL_UPDATE_GOLDEN=1 rewrites them.
#include "TestEnv.h"
#include "overlay/GuideLayout.h"
#include "overlay/GuidePainter.h"
#include "base/Brand.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <iostream>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString credit = QStringLiteral("/by_darvik");

// A frozen screen stand-in: a soft gradient with a grid, so dimming and strokes show.
QImage background(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(235, 238, 242));
    g.setColorAt(1, QColor(180, 200, 215));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(150, 160, 170));
    for (int x = 0; x < size.width(); x += 40)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 40)
        p.drawLine(0, y, size.width(), y);
    return img;
}

QImage render(const GuideState &s, QSize size, QImage base, bool caretOn = true)
{
    QPainter p(&base);
    GuidePainter::paint(p, s, QSizeF(size), caretOn, credit);
    return base;
}

QImage flatWhite(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

int maxChannelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

bool near(QRgb actual, QColor expected, int tolerance = 3)
{
    return maxChannelDiff(actual, expected.rgba()) <= tolerance;
}

// White under a colour of the given alpha.
QColor over(QColor c, qreal alpha, QColor under = Qt::white)
{
    auto mix = [&](int a, int u) { return int(std::lround(a * alpha + u * (1 - alpha))); };
    return QColor(mix(c.red(), under.red()), mix(c.green(), under.green()), mix(c.blue(), under.blue()));
}

TEST(GuideDrawing, CrosshairAndShadowLandOnTheNamedPixels)
{
    // Pointer (100.3, 200.7) on a 900-point screen: lines at x = 100.5 and y = 201.5
    // (view row 698), shadows at x = 101.5 and y = 200.5 (view row 699).
    const QImage img = render({.pointer = QPointF(100.3, 200.7)}, {1440, 900}, flatWhite({1440, 900}));
    const QColor guide = over(Brand::cobaltOnDark(), 0.95);
    const QColor shadow = over(Qt::black, 0.28);
    // The vertical lines start at the bottom edge with a dash: rows 895-899 are drawn.
    EXPECT_TRUE(near(img.pixel(100, 897), guide));
    EXPECT_TRUE(near(img.pixel(101, 897), shadow));
    EXPECT_TRUE(near(img.pixel(100, 892), Qt::white)); // the 4-point gap
    // The horizontal lines start at the left edge.
    EXPECT_TRUE(near(img.pixel(2, 698), guide));
    EXPECT_TRUE(near(img.pixel(2, 699), shadow));
    EXPECT_TRUE(near(img.pixel(2, 697), Qt::white));
    EXPECT_TRUE(near(img.pixel(2, 700), Qt::white));
    // Nothing is dimmed before the first drag.
    EXPECT_TRUE(near(img.pixel(700, 100), Qt::white));
}

TEST(GuideDrawing, DimsAroundTheHoleAndOutlinesItHalfAPointOut)
{
    // Hole (60, 50, 200, 120) on a 300-point-high view is view rectangle (60, 130, 200, 120).
    const QImage img = render({.hole = QRectF(60, 50, 200, 120)}, {480, 300}, flatWhite({480, 300}));
    const QColor dim = over(Qt::black, 0.30);
    EXPECT_TRUE(near(img.pixel(20, 20), dim));
    EXPECT_TRUE(near(img.pixel(470, 290), dim));
    EXPECT_TRUE(near(img.pixel(150, 200), Qt::white));                 // inside the hole
    EXPECT_TRUE(near(img.pixel(59, 200), over(Qt::white, 0.9, dim)));  // outline column left of the hole
    EXPECT_TRUE(near(img.pixel(150, 250), over(Qt::white, 0.9, dim))); // and the row under it
    EXPECT_TRUE(near(img.pixel(59, 129), over(Qt::white, 0.9, dim)));  // mitred corners, drawn whole
    EXPECT_TRUE(near(img.pixel(260, 250), over(Qt::white, 0.9, dim)));
    EXPECT_TRUE(near(img.pixel(58, 200), dim)); // one point wide
}

TEST(GuideDrawing, TheCaretComesAndGoes)
{
    const GuideState s{.pointer = QPointF(100, 200)};
    const QImage on = render(s, {480, 300}, flatWhite({480, 300}), true);
    const QImage off = render(s, {480, 300}, flatWhite({480, 300}), false);
    // Only the caret's pixels differ, and they lie inside the caret rectangle.
    QRect changed;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 480; ++x)
            if (on.pixel(x, y) != off.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_LE(changed.width(), 2);
    EXPECT_GE(changed.height(), 6);
}

// A view over two outputs (one window each shows its part): a 600x400 one and, right of it, a
// 500x250 one whose top is the view's, so the view's lower right corner lies on no output.
// Whatever goes beside the pointer stays on the pointer's output; the hint tops it.
TEST(GuideDrawing, OverSeveralOutputsTheHintAndPlateStayOnThePointersOutput)
{
    const QSize size(1100, 400);
    const QList<QRectF> outputs{QRectF(0, 0, 600, 400), QRectF(600, 150, 500, 250)};
    const auto inked = [](const QImage &img, const QRect &r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (maxChannelDiff(img.pixel(x, y), qRgb(255, 255, 255)) > 60)
                    return true;
        return false;
    };
    {
        SCOPED_TRACE("the hint on the right output");
        const QImage img =
            render({.pointer = QPointF(900, 300), .hint = true, .outputs = outputs}, size, flatWhite(size));
        EXPECT_TRUE(inked(img, QRect(600, 12, 500, 20)));
        EXPECT_FALSE(inked(img, QRect(0, 0, 600, 40)));
    }
    {
        // On one screen the plate would go right of the pointer, onto the other output.
        SCOPED_TRACE("the plate at the left output's right edge");
        const QImage img = render({.pointer = QPointF(590, 300), .outputs = outputs}, size, flatWhite(size));
        EXPECT_TRUE(inked(img, QRect(450, 110, 130, 50)));
        EXPECT_FALSE(inked(img, QRect(602, 102, 200, 80))); // below the horizontal guide
    }
    {
        // Below the pointer would be below the right output, where no output shows it.
        SCOPED_TRACE("the plate at the right output's bottom edge");
        const QImage img = render({.pointer = QPointF(900, 160), .outputs = outputs}, size, flatWhite(size));
        EXPECT_TRUE(inked(img, QRect(910, 170, 150, 70)));
        EXPECT_FALSE(inked(img, QRect(902, 250, 198, 150)));
    }
}

struct GoldenCase {
    const char *name;
    GuideState state;
};

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesTheReferenceImage)
{
    const QSize size(480, 300);
    const QImage actual =
        render(GetParam().state, size, background(size)).convertToFormat(QImage::Format_RGB32);
    const QString path =
        QStringLiteral(TESSEL_TEST_DATA "/golden/guide-%1.png").arg(QString::fromUtf8(GetParam().name));
    if (qEnvironmentVariableIsSet("TESSEL_UPDATE_GOLDEN")) {
        QDir().mkpath(QStringLiteral(TESSEL_TEST_DATA "/golden"));
        ASSERT_TRUE(actual.save(path));
        GTEST_SKIP() << "rewrote " << path.toStdString();
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
    ASSERT_EQ(golden.size(), actual.size());
    qint64 differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (maxChannelDiff(golden.pixel(x, y), actual.pixel(x, y)) > 8)
                ++differing;
    const qint64 allowed = qint64(size.width()) * size.height() / 400;
    if (differing > allowed) {
        const QString out = failureImagePath(QStringLiteral("guide-%1-actual.png").arg(GetParam().name));
        actual.save(out);
        FAIL() << differing << " pixels differ (allowed " << allowed
               << "); actual image: " << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, Golden,
    testing::Values(
        GoldenCase{"before-first-drag", {.pointer = QPointF(200.3, 150.7)}},
        GoldenCase{"drawing",
                   {.pointer = QPointF(260, 50), .hole = QRectF(60, 50, 200, 120), .dragging = true}},
        GoldenCase{"settled", {.hole = QRectF(60, 50, 200, 120), .handles = QRectF(60, 50, 200, 120)}},
        GoldenCase{"settled-with-size",
                   {.hole = QRectF(60, 50, 200, 120),
                    .handles = QRectF(60, 50, 200, 120),
                    .sizeLabel = QRectF(60, 50, 200, 120)}},
        GoldenCase{"aiming-at-a-window",
                   {.pointer = QPointF(200.3, 150.7), .snap = QRectF(120, 90, 220, 140), .hint = true, .hintWindows = true}},
        GoldenCase{"adjusting-bottom-right",
                   {.pointer = QPointF(462, 12), .hole = QRectF(60, 12, 402, 158), .resizing = true}}),
    [](const auto &info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

} // namespace
