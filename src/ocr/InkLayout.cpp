#include "ocr/InkLayout.h"

#include <algorithm>
#include <array>
#include <numeric>

int otsuThreshold(const QImage &grey)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    const qint64 total = qint64(grey.width()) * grey.height();
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += double(i) * double(histogram[size_t(i)]);
    double sumBelow = 0, bestVariance = -1;
    qint64 below = 0;
    int best = 127;
    for (int t = 0; t < 256; ++t) {
        below += histogram[size_t(t)];
        sumBelow += double(t) * double(histogram[size_t(t)]);
        const qint64 above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double meanBelow = sumBelow / double(below), meanAbove = (sumAll - sumBelow) / double(above);
        const double variance = double(below) * double(above) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    return best;
}


InkMask InkMask::of(const QImage &grey)
{
    InkMask mask;
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
        return mask;
    mask.width = grey.width();
    mask.height = grey.height();
    mask.ink.resize(size_t(mask.width) * size_t(mask.height));
    const int threshold = otsuThreshold(grey);
    for (int y = 0; y < mask.height; ++y) {
        const uchar *row = grey.constScanLine(y);
        unsigned char *out = mask.ink.data() + size_t(y) * size_t(mask.width);
        for (int x = 0; x < mask.width; ++x)
            out[x] = row[x] <= threshold ? 1 : 0;
    }
    return mask;
}

namespace {

struct Run {
    int y, x0, x1; // x1 exclusive
    int label;
};

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

} // namespace

std::vector<InkPiece> inkPieces(const InkMask &mask, std::vector<int> *labels)
{
    // Runs of ink per row, joined with the runs they touch in the row above (union-find).
    std::vector<Run> runs;
    std::vector<int> parent;
    size_t previousBegin = 0, previousEnd = 0;
    for (int y = 0; y < mask.height; ++y) {
        const size_t rowBegin = runs.size();
        const unsigned char *row = mask.ink.data() + size_t(y) * size_t(mask.width);
        for (int x = 0; x < mask.width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width && row[x])
                ++x;
            const int label = int(parent.size());
            parent.push_back(label);
            runs.push_back({y, start, x, label});
            for (size_t j = previousBegin; j < previousEnd; ++j) {
                const Run &above = runs[j];
                if (above.x1 < start || above.x0 > x)
                    continue;
                const int a = findRoot(parent, above.label), b = findRoot(parent, label);
                if (a != b)
                    parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
        previousBegin = rowBegin;
        previousEnd = runs.size();
    }
    // Roots become piece indices in order of first appearance.
    std::vector<int> index(parent.size(), -1);
    std::vector<InkPiece> pieces;
    if (labels)
        labels->assign(size_t(mask.width) * size_t(mask.height), -1);
    for (const Run &r : runs) {
        const int root = findRoot(parent, r.label);
        if (index[size_t(root)] < 0) {
            index[size_t(root)] = int(pieces.size());
            pieces.push_back({});
        }
        const int piece = index[size_t(root)];
        InkPiece &p = pieces[size_t(piece)];
        p.box = p.box.united(QRect(r.x0, r.y, r.x1 - r.x0, 1));
        p.pixels += r.x1 - r.x0;
        if (labels)
            std::fill_n(labels->begin() + long(size_t(r.y) * size_t(mask.width) + size_t(r.x0)), r.x1 - r.x0, piece);
    }
    return pieces;
}

int typicalLetterHeight(const InkMask &mask)
{
    std::vector<int> heights;
    for (const InkPiece &piece : inkPieces(mask)) {
        const QRect &box = piece.box;
        // Specks and most tone marks are under 3 px; rules, frames and pictures are far
        // wider than tall or taller than any line of text.
        if (box.height() < 3 || box.width() > 4 * box.height() || box.height() > mask.height / 2)
            continue;
        heights.push_back(box.height());
    }
    if (heights.empty())
        return 0;
    // Lower-case letters without ascenders are the commonest pieces; the 70th percentile
    // lands between them and the capitals, and tone marks cannot pull it down.
    const size_t at = std::min(heights.size() - 1, heights.size() * 7 / 10);
    std::nth_element(heights.begin(), heights.begin() + long(at), heights.end());
    return heights[at];
}

namespace {

struct Region {
    QRect rect; // tight around its ink
    qint64 ink = 0;
    bool paragraphBefore = false;
};

// Ink per row and per column inside r.
void profiles(const InkMask &m, const QRect &r, std::vector<int> &rows, std::vector<int> &cols)
{
    rows.assign(size_t(r.height()), 0);
    cols.assign(size_t(r.width()), 0);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const unsigned char *row = m.ink.data() + size_t(y) * size_t(m.width);
        for (int x = r.left(); x <= r.right(); ++x) {
            if (row[x]) {
                ++rows[size_t(y - r.top())];
                ++cols[size_t(x - r.left())];
            }
        }
    }
}

QRect tighten(const InkMask &m, const QRect &r, qint64 *ink)
{
    std::vector<int> rows, cols;
    profiles(m, r, rows, cols);
    *ink = std::accumulate(rows.begin(), rows.end(), qint64(0));
    if (*ink == 0)
        return {};
    int top = 0, bottom = int(rows.size()) - 1, left = 0, right = int(cols.size()) - 1;
    while (rows[size_t(top)] == 0)
        ++top;
    while (rows[size_t(bottom)] == 0)
        --bottom;
    while (cols[size_t(left)] == 0)
        ++left;
    while (cols[size_t(right)] == 0)
        --right;
    return QRect(QPoint(r.left() + left, r.top() + top), QPoint(r.left() + right, r.top() + bottom));
}

// The widest gap of at least minGap empty rows (or columns) strictly inside the profile:
// its first index and its length, or length 0.
std::pair<int, int> widestGap(const std::vector<int> &profile, int minGap)
{
    std::pair<int, int> best{0, 0};
    for (size_t i = 0; i < profile.size();) {
        if (profile[i] != 0) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < profile.size() && profile[i] == 0)
            ++i;
        const int length = int(i - start);
        if (start > 0 && i < profile.size() && length >= minGap && length > best.second)
            best = {int(start), length};
    }
    return best;
}

void cutInto(const InkMask &m, const Region &region, int letterHeight, std::vector<Region> &out, int depth)
{
    std::vector<int> rows, cols;
    profiles(m, region.rect, rows, cols);
    const QRect r = region.rect;
    QRect first, second;
    bool paragraph = false;
    // Columns first, so the text of a column is read before the next one's.
    const auto column = widestGap(cols, std::max(6, 3 * letterHeight));
    if (column.second > 0) {
        first = QRect(QPoint(r.left(), r.top()), QPoint(r.left() + column.first - 1, r.bottom()));
        second = QRect(QPoint(r.left() + column.first + column.second, r.top()), r.bottomRight());
        paragraph = true;
    } else {
        const auto row = widestGap(rows, std::max(3, letterHeight * 3 / 2));
        if (row.second == 0 || depth > 64) {
            out.push_back(region);
            return;
        }
        first = QRect(r.topLeft(), QPoint(r.right(), r.top() + row.first - 1));
        second = QRect(QPoint(r.left(), r.top() + row.first + row.second), r.bottomRight());
        // Lines of one paragraph are under a letter apart, items of a list under two.
        paragraph = row.second >= letterHeight * 11 / 5;
    }
    Region a, b;
    a.rect = tighten(m, first, &a.ink);
    b.rect = tighten(m, second, &b.ink);
    a.paragraphBefore = region.paragraphBefore;
    b.paragraphBefore = paragraph;
    cutInto(m, a, letterHeight, out, depth + 1);
    cutInto(m, b, letterHeight, out, depth + 1);
}

} // namespace

QList<TextBand> layoutBlocks(const InkMask &mask, int letterHeight)
{
    QList<TextBand> blocks;
    Region whole;
    whole.rect = tighten(mask, QRect(0, 0, mask.width, mask.height), &whole.ink);
    if (whole.ink == 0)
        return blocks;
    std::vector<Region> regions;
    cutInto(mask, whole, letterHeight, regions, 0);
    const QRect image(0, 0, mask.width, mask.height);
    const int margin = std::max(4, letterHeight);
    for (size_t i = 0; i < regions.size(); ++i) {
        const QRect ink = regions[i].rect;
        QRect grown = ink.adjusted(-margin, -margin, margin, margin).intersected(image);
        // Stop halfway to any neighbour, so no letter is read twice or cut in half.
        for (size_t j = 0; j < regions.size(); ++j) {
            const QRect other = regions[j].rect;
            if (j == i || !grown.intersects(other))
                continue;
            if (other.bottom() < ink.top())
                grown.setTop(std::max(grown.top(), (other.bottom() + ink.top() + 1) / 2));
            else if (other.top() > ink.bottom())
                grown.setBottom(std::min(grown.bottom(), (other.top() + ink.bottom()) / 2));
            else if (other.right() < ink.left())
                grown.setLeft(std::max(grown.left(), (other.right() + ink.left() + 1) / 2));
            else if (other.left() > ink.right())
                grown.setRight(std::min(grown.right(), (other.left() + ink.right()) / 2));
        }
        blocks.append({grown, regions[i].paragraphBefore});
    }
    return blocks;
}
