// SPDX-License-Identifier: GPL-3.0-or-later
// The stitcher against synthetic pages whose whole picture is known: frames are cut out of
// a document at given scroll positions, with a sticky header and footer and a scroll bar
// when asked, and the stitched picture must equal the document's rows exactly.
#include "capture/PageStitcher.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside others with their own Case.
namespace page_stitcher_test {

constexpr int pageWidth = 160;
constexpr int viewHeight = 200;

// Row y of a band of rows: noise seeded by `seed`, or white in the gaps between "paragraphs".
void fillRow(QImage &image, int y, unsigned seed, bool gap)
{
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    std::mt19937 rng(seed);
    for (int x = 0; x < image.width(); ++x)
        line[x] = gap ? qRgb(255, 255, 255) : qRgb(rng() & 0xff, rng() & 0xff, rng() & 0xff);
}

struct Page {
    int length = 1000;  // rows of the document
    int period = 0;     // its rows repeat every `period` rows; 0: every row its own
    int header = 0;     // rows of a sticky header over the document, and of a footer under it
    int footer = 0;
    int scrollBar = 0;  // columns of a scroll bar on the right

    int body() const { return viewHeight - header - footer; }

    QImage document() const
    {
        QImage doc(pageWidth - scrollBar, length, QImage::Format_RGB32);
        for (int y = 0; y < length; ++y) {
            const int row = period ? y % period : y;
            fillRow(doc, y, unsigned(row) + 1, row % 50 >= 42);
        }
        return doc;
    }

    // What the region shows with the document scrolled down by `scroll` rows; `changed`
    // alters one pixel in the middle of the document's rows, as an animation would.
    QImage frame(const QImage &doc, int scroll, bool changed = false) const
    {
        QImage f(pageWidth, viewHeight, QImage::Format_RGB32);
        f.fill(qRgb(200, 200, 200));
        for (int y = 0; y < header; ++y)
            fillRow(f, y, 100000u + unsigned(y), false);
        for (int y = 0; y < footer; ++y)
            fillRow(f, viewHeight - footer + y, 200000u + unsigned(y), false);
        for (int y = 0; y < body(); ++y)
            std::memcpy(f.scanLine(header + y), doc.constScanLine(scroll + y), size_t(doc.width()) * 4);
        if (scrollBar) {
            const int thumb = 30;
            const int at = (body() - thumb) * scroll / std::max(1, length - body());
            for (int y = 0; y < viewHeight; ++y)
                for (int x = pageWidth - scrollBar; x < pageWidth; ++x)
                    f.setPixel(x, y, y >= header + at && y < header + at + thumb ? qRgb(60, 60, 60)
                                                                                : qRgb(230, 230, 230));
        }
        if (changed)
            f.setPixel(pageWidth / 2, header + body() / 2, qRgb(255, 0, 255));
        return f;
    }

    // The whole page down to `scroll`: header, the document's rows, footer; no scroll bar.
    QImage expected(const QImage &doc, int scroll) const
    {
        QImage e(pageWidth - scrollBar, header + scroll + body() + footer, QImage::Format_RGB32);
        const QImage top = frame(doc, 0);
        for (int y = 0; y < e.height(); ++y) {
            const uchar *src = y < header ? top.constScanLine(y)
                               : y < header + scroll + body()
                                   ? doc.constScanLine(y - header)
                                   : top.constScanLine(viewHeight - (e.height() - y));
            std::memcpy(e.scanLine(y), src, size_t(e.width()) * 4);
        }
        return e;
    }
};

using R = PageStitcher::Result;

// One frame fed to the stitcher: the scroll position it shows and what must come of it.
struct Shot {
    int scroll;
    R result;
    bool changed = false;
};

struct StitchCase {
    std::string name;
    Page page;
    std::vector<Shot> shots;
    int maxHeight = 30000;
};

class Stitching : public testing::TestWithParam<StitchCase> {};

TEST_P(Stitching, PicturesEqualTheDocument)
{
    const StitchCase &c = GetParam();
    const QImage doc = c.page.document();
    PageStitcher stitcher(c.maxHeight);
    int lastPlaced = 0;
    for (size_t i = 0; i < c.shots.size(); ++i) {
        const Shot &s = c.shots[i];
        const PageStitcher::Step step = stitcher.add(c.page.frame(doc, s.scroll, s.changed));
        EXPECT_EQ(int(step.result), int(s.result)) << "frame " << i << " at " << s.scroll;
        if (step.result == R::placed) {
            EXPECT_EQ(step.offset, s.scroll - lastPlaced) << "frame " << i;
            lastPlaced = s.scroll;
        }
    }
    const QImage want = c.page.expected(doc, lastPlaced);
    const QImage view = stitcher.view();
    ASSERT_EQ(view.size(), want.size());
    for (int y = 0; y < want.height(); ++y)
        ASSERT_EQ(std::memcmp(view.constScanLine(y), want.constScanLine(y), size_t(want.width()) * 4), 0)
            << "row " << y;
    const QImage taken = stitcher.take();
    EXPECT_EQ(taken, want);
    EXPECT_TRUE(stitcher.view().isNull());
}

std::vector<Shot> steady(int step, int last)
{
    std::vector<Shot> shots{{0, R::first}};
    for (int s = step; s <= last; s += step)
        shots.push_back({s, R::placed});
    return shots;
}

const StitchCase cases[] = {
    {"plainScroll", {}, steady(60, 780)},
    {"stickyHeaderAndFooter", {.header = 30, .footer = 24}, steady(45, 800)},
    {"scrollBarColumn", {.header = 20, .scrollBar = 12}, steady(50, 800)},
    // The page ends 40 rows after the last full step.
    {"partialLastStep", {.footer = 10}, [] {
         std::vector<Shot> s = steady(60, 780);
         s.push_back({810, R::placed});
         s.push_back({810, R::unchanged});
         return s;
     }()},
    // Lines that repeat every 40 rows fit at 20 and at 60 rows: refused, the first frame stays.
    {"repeatedContentIsAmbiguous", {.period = 40}, {{0, R::first}, {20, R::ambiguous}, {20, R::ambiguous}}},
    {"noMovement", {.header = 20, .footer = 20}, {{0, R::first}, {0, R::unchanged}, {0, R::unchanged}}},
    // Scrolled past the frame before it (no shared rows), then back within reach.
    {"noOverlapRefusedThenPlaced", {}, {{0, R::first}, {300, R::noMatch}, {120, R::placed}}},
    // A frame whose overlap changed is refused; the next one is placed against the last kept.
    {"changedFrameRefused", {.header = 16}, {{0, R::first}, {50, R::noMatch, true}, {80, R::placed}}},
    {"scrolledUpRefused", {}, {{0, R::first}, {100, R::placed}, {40, R::noMatch}}},
    // 200 + 150 rows fit under 420; a third frame would make 500.
    {"heightLimit", {}, {{0, R::first}, {150, R::placed}, {300, R::full}}, 420},
};

INSTANTIATE_TEST_SUITE_P(Pages, Stitching, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<StitchCase> &i) { return i.param.name; });

TEST(PageStitcher, RefusesFramesOfAnotherSize)
{
    PageStitcher stitcher(1000);
    QImage a(100, 100, QImage::Format_RGB32);
    a.fill(Qt::white);
    EXPECT_EQ(stitcher.add(a).result, R::first);
    EXPECT_EQ(stitcher.add(a.copy(0, 0, 100, 90)).result, R::wrongSize);
    EXPECT_EQ(stitcher.add(a.convertToFormat(QImage::Format_RGB888)).result, R::wrongSize);
    EXPECT_EQ(stitcher.height(), 100);
}

TEST(PageStitcher, HeightLimitKeepsWidePicturesWithinThePixelBudget)
{
    const qint64 budget = qint64(64) << 20;
    EXPECT_EQ(PageStitcher::heightWithin(1440, 30000, budget), 30000);
    EXPECT_EQ(PageStitcher::heightWithin(3840, 30000, budget), 17476);
}

} // namespace page_stitcher_test
