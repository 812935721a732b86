// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/InkLayout.h"

#include <algorithm>
#include <array>
#include <climits>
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
    // Any other input gives a 0 by 0 mask, which the functions below treat as having no ink.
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

// One unbroken stretch of ink in a row. The label is an index into the union-find parents and
// isn't rewritten when runs merge, so findRoot must be asked for the current piece.
struct Run {
    int y, x0, x1; // x1 exclusive
    int label;
};

int findRoot(std::vector<int> &parent, int i)
{
    // A root is its own parent. Each step also points the entry at its grandparent, which shortens
    // later searches.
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
                // Equality counts as touching, which joins diagonal neighbours: a run above with
                // x1 = 5 covers pixels up to 4 and meets a run starting at 5, but not one starting
                // at 6.
                if (above.x1 < start || above.x0 > x)
                    continue;
                // The smaller label becomes the root, so a piece's root is its earliest run in
                // scan order.
                const int a = findRoot(parent, above.label), b = findRoot(parent, label);
                if (a != b)
                    parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
        // A row without ink leaves this range empty, so nothing joins across it.
        previousBegin = rowBegin;
        previousEnd = runs.size();
    }
    // Roots become piece indices in order of first appearance.
    std::vector<int> index(parent.size(), -1);
    std::vector<InkPiece> pieces;
    if (labels)
        labels->assign(size_t(mask.width) * size_t(mask.height), -1);
    // Pieces can be numbered only after every row is merged: the two arms of a U start with
    // separate labels and meet at its bottom.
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
        // In a mask 200 px high, a piece 20 px tall is kept up to 80 px wide, and one 101 px tall
        // is left out.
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
    // With 10 heights this picks index 7, the eighth smallest; nth_element puts that one in place
    // without sorting the rest.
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
    // r must lie inside the mask, since the loops index the ink without a bounds check.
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
    // The scans below need no end check: with some ink present, at least one row and one column
    // are not zero.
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
        // A gap at either end of the profile is margin, not a separator, and the first of equally
        // wide gaps wins: 5,0,0,3,0,0,2 with minGap 2 gives index 1, length 2.
        const int length = int(i - start);
        if (start > 0 && i < profile.size() && length >= minGap && length > best.second)
            best = {int(start), length};
    }
    return best;
}

// The lines of text inside r: runs of rows holding ink, a run thinner than half a letter
// (a row of tone marks, the dots of an i) joined to the line it stands on or over.
std::vector<std::pair<int, int>> textLines(const std::vector<int> &rows, int top, int letterHeight)
{
    std::vector<std::pair<int, int>> lines; // first and last row, inclusive
    for (size_t i = 0; i < rows.size();) {
        if (rows[i] == 0) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < rows.size() && rows[i] != 0)
            ++i;
        lines.push_back({top + int(start), top + int(i) - 1});
    }
    const int thin = std::max(2, letterHeight / 2), close = std::max(2, letterHeight / 2);
    for (size_t i = 0; i < lines.size();) {
        const int height = lines[i].second - lines[i].first + 1;
        if (height >= thin || lines.size() == 1) {
            ++i;
            continue;
        }
        const int gapBelow = i + 1 < lines.size() ? lines[i + 1].first - lines[i].second - 1 : INT_MAX;
        const int gapAbove = i > 0 ? lines[i].first - lines[i - 1].second - 1 : INT_MAX;
        if (gapBelow <= gapAbove && gapBelow <= close) {
            lines[i + 1].first = lines[i].first;
            lines.erase(lines.begin() + long(i));
        } else if (gapAbove <= close) {
            lines[i - 1].second = lines[i].second;
            lines.erase(lines.begin() + long(i));
        } else {
            ++i;
        }
    }
    return lines;
}

// Whether the two sides of a gap between columns are the cells of one table or form: their
// lines stand at the same heights, row by row. Two columns of running text are columns even
// so: each of them is wide and its lines fill its width.
bool rowsAlign(const InkMask &m, const QRect &left, const QRect &right, int letterHeight)
{
    std::vector<int> rowsA, colsA, rowsB, colsB;
    profiles(m, left, rowsA, colsA);
    profiles(m, right, rowsB, colsB);
    const auto a = textLines(rowsA, left.top(), letterHeight);
    const auto b = textLines(rowsB, right.top(), letterHeight);
    auto partnered = [](const std::vector<std::pair<int, int>> &mine, const std::vector<std::pair<int, int>> &theirs) {
        int count = 0;
        for (const auto &line : mine) {
            const int height = line.second - line.first + 1;
            for (const auto &other : theirs) {
                const int overlap = std::min(line.second, other.second) - std::max(line.first, other.first) + 1;
                const int smaller = std::min(height, other.second - other.first + 1);
                if (overlap * 2 >= smaller) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    };
    const int pa = partnered(a, b), pb = partnered(b, a);
    if (pa * 4 < int(a.size()) * 3 || pb * 4 < int(b.size()) * 3)
        return false;
    auto prose = [&](const QRect &side, const std::vector<std::pair<int, int>> &lines) {
        if (lines.size() < 3 || side.width() < 20 * letterHeight)
            return false;
        std::vector<int> widths;
        for (const auto &line : lines) {
            const QRect inLine(QPoint(side.left(), line.first), QPoint(side.right(), line.second));
            qint64 ink = 0;
            widths.push_back(tighten(m, inLine, &ink).width());
        }
        std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
        return widths[widths.size() / 2] * 4 >= side.width() * 3;
    };
    return !(prose(left, a) && prose(right, b));
}

void cutInto(const InkMask &m, const Region &region, int letterHeight, std::vector<Region> &out, int depth)
{
    std::vector<int> rows, cols;
    profiles(m, region.rect, rows, cols);
    const QRect r = region.rect;
    QRect first, second;
    bool paragraph = false;
    // Columns first, so the text of a column is read before the next one's; but the cells
    // of a table or a form are read row by row.
    const auto column = widestGap(cols, std::max(6, 3 * letterHeight));
    bool cutColumns = false;
    if (column.second > 0) {
        first = QRect(QPoint(r.left(), r.top()), QPoint(r.left() + column.first - 1, r.bottom()));
        second = QRect(QPoint(r.left() + column.first + column.second, r.top()), r.bottomRight());
        qint64 ink = 0;
        cutColumns = !rowsAlign(m, tighten(m, first, &ink), tighten(m, second, &ink), letterHeight);
        paragraph = true;
    }
    if (!cutColumns) {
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

namespace {

struct Cut {
    Region region;
    unsigned char group;
};

// Reading order across kinds of background. A block comes before the blocks below it that
// share some of its columns, and before those beside it on its right. Of the blocks nothing
// remaining precedes, the next one down the same kind of background goes on (the items of a
// sidebar before the page beside it) unless a block of another kind stands between them (a
// banner between a toolbar and the text); otherwise the highest.
std::vector<size_t> readingOrder(const std::vector<Cut> &cuts)
{
    auto across = [](const QRect &a, const QRect &b) { return a.left() <= b.right() && b.left() <= a.right(); };
    auto level = [](const QRect &a, const QRect &b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); };
    auto precedes = [&](const QRect &a, const QRect &b) {
        return (a.bottom() < b.top() && across(a, b)) || (level(a, b) && a.right() < b.left());
    };
    const size_t n = cuts.size();
    std::vector<size_t> order;
    std::vector<unsigned char> taken(n, 0);
    size_t last = n;
    for (size_t round = 0; round < n; ++round) {
        std::vector<size_t> free;
        for (size_t i = 0; i < n; ++i) {
            if (taken[i])
                continue;
            bool ok = true;
            for (size_t j = 0; j < n && ok; ++j)
                ok = taken[j] || j == i || !precedes(cuts[j].region.rect, cuts[i].region.rect);
            if (ok)
                free.push_back(i);
        }
        if (free.empty()) {
            for (size_t i = 0; i < n; ++i)
                if (!taken[i])
                    free.push_back(i);
        }
        size_t best = n;
        if (last < n) {
            const QRect previous = cuts[last].region.rect;
            for (const size_t i : free) {
                const QRect r = cuts[i].region.rect;
                if (cuts[i].group != cuts[last].group || r.top() <= previous.bottom() || !across(previous, r))
                    continue;
                const QRect between(QPoint(std::min(previous.left(), r.left()), previous.bottom() + 1),
                                    QPoint(std::max(previous.right(), r.right()), r.top() - 1));
                const bool blocked = std::any_of(free.begin(), free.end(), [&](size_t j) {
                    return cuts[j].group != cuts[i].group && cuts[j].region.rect.intersects(between);
                });
                if (!blocked && (best == n || r.top() < cuts[best].region.rect.top()))
                    best = i;
            }
        }
        if (best == n) {
            for (const size_t i : free)
                if (best == n || cuts[i].region.rect.top() < cuts[best].region.rect.top())
                    best = i;
        }
        taken[best] = 1;
        order.push_back(best);
        last = best;
    }
    return order;
}

} // namespace

QList<TextBand> layoutBlocks(const InkMask &mask, int letterHeight, const QImage &groups)
{
    QList<TextBand> blocks;
    std::vector<Cut> cuts;
    auto cutAll = [&](const InkMask &part, unsigned char group) {
        Region whole;
        whole.rect = tighten(part, QRect(0, 0, part.width, part.height), &whole.ink);
        if (whole.ink == 0)
            return;
        std::vector<Region> regions;
        cutInto(part, whole, letterHeight, regions, 0);
        for (const Region &r : regions)
            cuts.push_back({r, group});
    };
    const bool grouped = !groups.isNull() && groups.width() == mask.width && groups.height() == mask.height &&
                         groups.format() == QImage::Format_Grayscale8;
    if (!grouped) {
        cutAll(mask, kNoGroup);
    } else {
        std::array<qint64, 256> count{};
        for (int y = 0; y < mask.height; ++y) {
            const uchar *g = groups.constScanLine(y);
            const unsigned char *ink = mask.ink.data() + size_t(y) * size_t(mask.width);
            for (int x = 0; x < mask.width; ++x)
                count[g[x]] += ink[x];
        }
        InkMask part;
        part.width = mask.width;
        part.height = mask.height;
        for (int group = 0; group < 256; ++group) {
            if (count[size_t(group)] == 0)
                continue;
            part.ink.assign(mask.ink.size(), 0);
            for (int y = 0; y < mask.height; ++y) {
                const uchar *g = groups.constScanLine(y);
                const size_t row = size_t(y) * size_t(mask.width);
                for (int x = 0; x < mask.width; ++x)
                    part.ink[row + size_t(x)] = mask.ink[row + size_t(x)] && g[x] == group;
            }
            cutAll(part, uchar(group));
        }
    }
    if (cuts.empty())
        return blocks;
    const QRect image(0, 0, mask.width, mask.height);
    const int margin = std::max(4, letterHeight);
    std::vector<size_t> order(cuts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (grouped)
        order = readingOrder(cuts);
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const QRect ink = cuts[i].region.rect;
        QRect grown = ink.adjusted(-margin, -margin, margin, margin).intersected(image);
        // Stop halfway to any neighbour, so no letter is read twice or cut in half.
        for (size_t j = 0; j < cuts.size(); ++j) {
            const QRect other = cuts[j].region.rect;
            if (j == i || cuts[j].group != cuts[i].group || !grown.intersects(other))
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
        // A block that follows another than the one it was cut after starts a paragraph.
        const bool inCutOrder = k > 0 && order[k - 1] + 1 == i && cuts[order[k - 1]].group == cuts[i].group;
        const bool paragraph = k > 0 && (inCutOrder ? cuts[i].region.paragraphBefore : true);
        blocks.append({grown, paragraph, cuts[i].group});
    }
    return blocks;
}
