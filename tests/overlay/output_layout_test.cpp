// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of a selection over several outputs: which scale it takes, and where each
// output's pixels land in it.
#include "overlay/OutputLayout.h"

#include <gtest/gtest.h>

namespace {

// An output whose every pixel tells where it is: red = its own x pixel, green = y, blue = id.
// Its pixel ratio is the output's scale, as a grab sets it.
OutputPart layoutOutput(QRectF frame, qreal scale, int id)
{
    QImage image(QSize(int(frame.width() * scale), int(frame.height() * scale)), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, id));
    image.setDevicePixelRatio(scale);
    return {frame, image};
}

struct LayoutCropCase {
    const char *name;
    qreal leftScale, rightScale;
    QRectF selection;   // layout points
    qreal pictureScale; // what the picture is taken at
};

class LayoutCrop : public testing::TestWithParam<LayoutCropCase> {};

// Left output 100x80 points at the origin, right one 120x60 beside it.
TEST_P(LayoutCrop, TakesTheHighestScaleItTouchesAndKeepsEachOutputsOwnPixels)
{
    const LayoutCropCase &c = GetParam();
    const QList<OutputPart> parts{layoutOutput(QRectF(0, 0, 100, 80), c.leftScale, 1),
                                  layoutOutput(QRectF(100, 0, 120, 60), c.rightScale, 2)};
    const QImage picture = OutputLayout::crop(parts, c.selection);
    ASSERT_EQ(picture.size(), (c.selection.size() * c.pictureScale).toSize());
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), c.pictureScale);
    // Each point's first pixel, checked against the output it lies on.
    for (int py = 0; py < int(c.selection.height()); ++py)
        for (int px = 0; px < int(c.selection.width()); ++px) {
            const QPointF at = c.selection.topLeft() + QPointF(px, py);
            const QRgb got = picture.pixel(int(px * c.pictureScale), int(py * c.pictureScale));
            const OutputPart *on = nullptr;
            for (const OutputPart &p : parts)
                if (at.x() >= p.frame.left() && at.x() < p.frame.right() && at.y() >= p.frame.top() &&
                    at.y() < p.frame.bottom())
                    on = &p;
            if (!on) {
                ASSERT_EQ(got, qRgb(0, 0, 0)) << "on no output at " << px << "," << py;
                continue;
            }
            const qreal own = OutputLayout::scaleOf(*on);
            ASSERT_EQ(qBlue(got), on == &parts[0] ? 1 : 2) << px << "," << py;
            if (own == c.pictureScale) { // the output's own pixels, exactly
                const QPoint src(int((at.x() - on->frame.x()) * own), int((at.y() - on->frame.y()) * own));
                ASSERT_EQ(got, on->image.pixel(src)) << px << "," << py;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutCrop,
    testing::Values(LayoutCropCase{"sameScaleAcross", 1, 1, QRectF(60, 10, 80, 40), 1},
                    LayoutCropCase{"doubleAcross", 2, 2, QRectF(60, 10, 80, 40), 2},
                    LayoutCropCase{"mixedAcrossTakesTheHigher", 1, 2, QRectF(60, 10, 80, 40), 2},
                    LayoutCropCase{"mixedOnTheLowOutputKeepsItsScale", 1, 2, QRectF(10, 10, 50, 40), 1},
                    LayoutCropCase{"belowTheShorterOutputIsBlack", 1.5, 1, QRectF(80, 40, 60, 30), 1.5}),
    [](const testing::TestParamInfo<LayoutCropCase> &info) { return std::string(info.param.name); });

} // namespace
