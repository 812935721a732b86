// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/RecognitionImage.h"

#include "ocr/InkLayout.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

double scaleForLetterHeight(int letterHeight)
{
    if (letterHeight <= 0)
        return 1;
    const double wanted = double(kTargetLetterHeight) / letterHeight;
    return std::clamp(std::round(wanted * 2) / 2, 1.0, 4.0);
}

namespace {

QImage toGrey(const QImage &source)
{
    if (!source.hasAlphaChannel())
        return source.convertToFormat(QImage::Format_Grayscale8);
    // Transparent pixels read as the white page they would be shown on.
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, source);
    painter.end();
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

// Backgrounds are found as flat areas, whatever their shape and colour: a pixel is flat
// when at least three of its four neighbours are within kFlatStep grey levels of it (so the
// straight edge of a panel or a bar is flat on both sides, while strokes of letters, their
// anti-aliased rims and one-pixel lines are not), and a background is everything flat that
// is reachable in such steps from a square of kCoreSide by kCoreSide flat pixels. A panel of
// any outline (an L of a menu bar and a sidebar, a banner, a button) is one, its fill ratio
// no matter; a stroke is never that thick. Gradients pass in small steps.
constexpr int kFlatStep = 8;
constexpr int kCoreSide = 9;
constexpr qint64 kMinBackgroundArea = 640;
// Ink that differs from its background by less than this is dropped: shadows, dithering,
// the faint halo of a rounded corner.
constexpr int kMinContrast = 28;
// The lightest grey that counts as ink when looking for frames and rules.
constexpr int kFaintInk = 224;

// The backgrounds, each connected one numbered (-1: not background), and each one's mean
// grey.
struct Backgrounds {
    std::vector<int> label;
    std::vector<double> level;
};

Backgrounds findBackground(const QImage &grey)
{
    const int w = grey.width(), h = grey.height();
    const size_t n = size_t(w) * size_t(h);
    auto at = [&](int x, int y) { return int(grey.constScanLine(y)[x]); };
    auto near = [](int a, int b) { return std::abs(a - b) <= kFlatStep; };
    std::vector<unsigned char> flat(n, 0);
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        const uchar *up = y > 0 ? grey.constScanLine(y - 1) : nullptr;
        const uchar *down = y + 1 < h ? grey.constScanLine(y + 1) : nullptr;
        unsigned char *out = flat.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const int v = row[x];
            // Outside the image counts as alike: a band along the border stays a background.
            const int alike = (x == 0 || near(row[x - 1], v)) + (x + 1 == w || near(row[x + 1], v)) +
                              (!up || near(up[x], v)) + (!down || near(down[x], v));
            out[x] = alike >= 3;
        }
    }
    // Cores: kCoreSide flat pixels in a row, kCoreSide rows running.
    std::vector<unsigned char> core(n, 0);
    {
        std::vector<unsigned char> across(n, 0);
        for (int y = 0; y < h; ++y) {
            const unsigned char *f = flat.data() + size_t(y) * size_t(w);
            unsigned char *a = across.data() + size_t(y) * size_t(w);
            int run = 0;
            for (int x = 0; x < w; ++x) {
                run = f[x] ? run + 1 : 0;
                if (run >= kCoreSide)
                    a[x - kCoreSide / 2] = 1;
            }
        }
        std::vector<int> column(size_t(w), 0);
        for (int y = 0; y < h; ++y) {
            const unsigned char *a = across.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                column[size_t(x)] = a[x] ? column[size_t(x)] + 1 : 0;
                if (column[size_t(x)] >= kCoreSide)
                    core[size_t(y - kCoreSide / 2) * size_t(w) + size_t(x)] = 1;
            }
        }
    }
    // Everything flat reachable from a core in small steps, one flood per background.
    Backgrounds bg;
    std::vector<qint64> area;
    bg.label.assign(n, -1);
    std::vector<int> queue;
    for (size_t seed = 0; seed < n; ++seed) {
        if (!core[seed] || bg.label[seed] >= 0)
            continue;
        const int id = int(bg.level.size());
        double sum = 0;
        qint64 count = 0;
        bg.label[seed] = id;
        queue.push_back(int(seed));
        while (!queue.empty()) {
            const int i = queue.back();
            queue.pop_back();
            const int x = i % w, y = i / w;
            const int v = at(x, y);
            sum += v;
            ++count;
            auto visit = [&](int nx, int ny) {
                const int j = ny * w + nx;
                if (bg.label[size_t(j)] < 0 && flat[size_t(j)] && near(at(nx, ny), v)) {
                    bg.label[size_t(j)] = id;
                    queue.push_back(j);
                }
            };
            if (x > 0)
                visit(x - 1, y);
            if (x + 1 < w)
                visit(x + 1, y);
            if (y > 0)
                visit(x, y - 1);
            if (y + 1 < h)
                visit(x, y + 1);
        }
        bg.level.push_back(sum / double(count));
        area.push_back(count);
    }
    // The joints of thick strokes in large bold letters hold cores too; a background is larger.
    std::vector<int> renumber(bg.level.size(), -1);
    std::vector<double> kept;
    for (size_t id = 0; id < bg.level.size(); ++id) {
        if (area[id] >= kMinBackgroundArea) {
            renumber[id] = int(kept.size());
            kept.push_back(bg.level[id]);
        }
    }
    if (kept.size() != bg.level.size()) {
        for (int &label : bg.label)
            if (label >= 0)
                label = renumber[size_t(label)];
    }
    bg.level = std::move(kept);
    return bg;
}

// Backgrounds of about the same grey are one kind (the page, the fields on it and the cells
// of its table; the panel and its items): the text on one kind is read apart from the text on
// another. Lightest first, each kind within kSameKind levels of its lightest member.
constexpr double kSameKind = 24;
std::vector<unsigned char> kindsOf(const std::vector<double> &levels)
{
    std::vector<size_t> order(levels.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return levels[a] > levels[b]; });
    std::vector<unsigned char> kind(levels.size(), 0);
    int current = -1;
    double first = 0;
    for (const size_t i : order) {
        if (current < 0 || (first - levels[i] > kSameKind && current < kNoGroup - 1)) {
            ++current;
            first = levels[i];
        }
        kind[i] = uchar(current);
    }
    return kind;
}

// Turns the image into dark ink on white whatever the backgrounds: every background pixel
// becomes white, and every other pixel as dark as it differs from the nearest background
// (its own panel, bar or page), each connected piece of ink scaled so its strongest pixel
// is black. Light letters on a dark panel and dark ones on a light page come out alike, and
// a bar or a banner touching the text is white like the page. `groups` gets each pixel's kind
// of background (kNoGroup where there is none). Whether some ink was lighter than its
// background; nothing when there is no background at all (the image is untouched).
std::optional<bool> whitenBackgrounds(QImage &grey, QImage &groups)
{
    const int w = grey.width(), h = grey.height();
    const size_t n = size_t(w) * size_t(h);
    Backgrounds bg = findBackground(grey);
    if (bg.level.empty())
        return std::nullopt;
    const std::vector<unsigned char> kinds = kindsOf(bg.level);
    // The nearest background's grey and kind for every pixel, spread outwards from the
    // backgrounds in breadth-first order.
    std::vector<unsigned char> level(n, 0), kind(n, kNoGroup), known(n, 0);
    std::vector<int> frontier, next;
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (bg.label[i] >= 0) {
                level[i] = row[x];
                kind[i] = kinds[size_t(bg.label[i])];
                known[i] = 1;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (!known[i])
                continue;
            if ((x > 0 && !known[i - 1]) || (x + 1 < w && !known[i + 1]) || (y > 0 && !known[i - size_t(w)]) ||
                (y + 1 < h && !known[i + size_t(w)]))
                frontier.push_back(int(i));
        }
    }
    while (!frontier.empty()) {
        next.clear();
        for (const int i : frontier) {
            const int x = i % w, y = i / w;
            auto spread = [&](int j) {
                if (!known[size_t(j)]) {
                    known[size_t(j)] = 1;
                    level[size_t(j)] = level[size_t(i)];
                    kind[size_t(j)] = kind[size_t(i)];
                    next.push_back(j);
                }
            };
            if (x > 0)
                spread(i - 1);
            if (x + 1 < w)
                spread(i + 1);
            if (y > 0)
                spread(i - w);
            if (y + 1 < h)
                spread(i + w);
        }
        frontier.swap(next);
    }
    known = {};
    // The ink's pieces, each with its strongest difference, its sign and the kind of
    // background most of its pixels are nearest to (a majority vote in two slots).
    InkMask ink;
    ink.width = w;
    ink.height = h;
    ink.ink.resize(n);
    for (size_t i = 0; i < n; ++i)
        ink.ink[i] = bg.label[i] < 0;
    bg = {};
    std::vector<int> labels;
    const std::vector<InkPiece> pieces = inkPieces(ink, &labels);
    ink = {};
    struct Vote {
        unsigned char kind = kNoGroup;
        qint64 weight = 0;
    };
    std::vector<int> strongest(pieces.size(), 0);
    std::vector<qint64> lighter(pieces.size(), 0);
    std::vector<Vote> vote(pieces.size());
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const int piece = labels[i];
            if (piece < 0)
                continue;
            const int d = int(row[x]) - int(level[i]);
            strongest[size_t(piece)] = std::max(strongest[size_t(piece)], std::abs(d));
            lighter[size_t(piece)] += d;
            Vote &v = vote[size_t(piece)];
            if (v.kind == kind[i])
                ++v.weight;
            else if (v.weight == 0)
                v = {kind[i], 1};
            else
                --v.weight;
        }
    }
    bool anyLighter = false;
    for (size_t p = 0; p < pieces.size(); ++p)
        anyLighter |= strongest[p] >= kMinContrast && lighter[p] > 0;
    groups = QImage(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *row = grey.scanLine(y);
        uchar *group = groups.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const int piece = labels[i];
            if (piece < 0 || strongest[size_t(piece)] < kMinContrast) {
                row[x] = 255;
                group[x] = kind[i];
                continue;
            }
            const int d = std::abs(int(row[x]) - int(level[i]));
            row[x] = uchar(255 - std::min(255, d * 255 / strongest[size_t(piece)]));
            group[x] = vote[size_t(piece)].kind;
        }
    }
    return anyLighter;
}

// Without any background (a photograph, a patch of noise): light on dark as a whole is
// inverted, the rest left as it is.
bool invertIfDark(QImage &grey)
{
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            sum += row[x];
    }
    if (sum * 2 >= qint64(grey.width()) * grey.height() * 255)
        return false;
    grey.invertPixels();
    return true;
}

bool normalisePolarity(QImage &grey, QImage &groups)
{
    if (const std::optional<bool> lighter = whitenBackgrounds(grey, groups))
        return *lighter;
    return invertIfDark(grey);
}

InkMask maskAtOrBelow(const QImage &grey, int threshold)
{
    InkMask mask;
    mask.width = grey.width();
    mask.height = grey.height();
    mask.ink.resize(size_t(mask.width) * size_t(mask.height));
    for (int y = 0; y < mask.height; ++y) {
        const uchar *row = grey.constScanLine(y);
        unsigned char *out = mask.ink.data() + size_t(y) * size_t(mask.width);
        for (int x = 0; x < mask.width; ++x)
            out[x] = row[x] <= threshold;
    }
    return mask;
}

void whiten(QImage &grey, const std::vector<int> &labels, const std::vector<unsigned char> &erase)
{
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        const int *label = labels.data() + size_t(y) * size_t(grey.width());
        for (int x = 0; x < grey.width(); ++x) {
            if (label[x] >= 0 && erase[size_t(label[x])])
                row[x] = 255;
        }
    }
}

// Whites out the frames of fields, buttons and check boxes and the rules between rows,
// which join the letters they surround into one block that Tesseract then reads as a
// picture: hollow pieces and long thin lines, and then outlines of rectangles, taken with
// any ink at all so that one drawn in light grey goes whole with its rounded corners.
// Returns the boxes of the small outlines (check boxes, radio buttons).
std::vector<QRect> eraseFrames(QImage &grey, int letterHeight)
{
    const int unit = std::max(8, letterHeight);
    const int thin = std::max(3, letterHeight / 4), length = std::max(48, 2 * letterHeight);
    const int standing = std::max(20, letterHeight * 2);
    {
        std::vector<int> labels;
        const std::vector<InkPiece> pieces = inkPieces(InkMask::of(grey), &labels);
        std::vector<unsigned char> erase(pieces.size(), 0);
        bool any = false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const QRect box = pieces[i].box;
            const qint64 area = qint64(box.width()) * box.height();
            const bool hollow = box.width() >= 24 && box.height() >= 16 && pieces[i].pixels * 8 < area;
            // A field's side that its lighter top and bottom have left alone, its rounded
            // corners curled in, stands a little over two letters tall: taller than any
            // bracket or bar among letters.
            const bool rule = (box.height() <= thin && box.width() >= length) ||
                              (box.width() <= thin && box.height() >= length) ||
                              (box.width() * 6 <= box.height() && box.height() >= standing);
            erase[i] = hollow || rule;
            any = any || erase[i];
        }
        if (any)
            whiten(grey, labels, erase);
    }
    std::vector<int> labels;
    const std::vector<InkPiece> pieces = inkPieces(maskAtOrBelow(grey, kFaintInk), &labels);
    std::vector<unsigned char> erase(pieces.size(), 0);
    // An outline of a rectangle (a field, a button, a check box, a cursor block) has ink
    // along most of each of its four sides, which no letter has: an O is round, an H open.
    auto sideCover = [&](const QRect &box, int piece) {
        auto covered = [&](int x0, int y0, int dx, int dy, int length) {
            int count = 0;
            for (int k = 0; k < length; ++k)
                count += labels[size_t(y0 + k * dy) * size_t(grey.width()) + size_t(x0 + k * dx)] == piece;
            return count * 10 >= length * 8;
        };
        // Square corners, or rounded by a pixel or two: the arc of an O passes far inside.
        auto corner = [&](int x, int y, int dx, int dy) {
            for (int k = 0; k <= 1; ++k)
                if (labels[size_t(y + k * dy) * size_t(grey.width()) + size_t(x + k * dx)] == piece)
                    return true;
            return false;
        };
        return corner(box.left(), box.top(), 1, 1) && corner(box.right(), box.top(), -1, 1) &&
               corner(box.left(), box.bottom(), 1, -1) && corner(box.right(), box.bottom(), -1, -1) &&
               covered(box.left(), box.top(), 1, 0, box.width()) && covered(box.left(), box.bottom(), 1, 0, box.width()) &&
               covered(box.left(), box.top(), 0, 1, box.height()) && covered(box.right(), box.top(), 0, 1, box.height());
    };
    std::vector<QRect> smallFrames;
    bool any = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect box = pieces[i].box;
        if (box.width() * 5 >= unit * 4 && box.height() * 5 >= unit * 4 && sideCover(box, int(i))) {
            erase[i] = 1;
            any = true;
            if (box.width() <= 2 * unit && box.height() <= 2 * unit)
                smallFrames.push_back(box);
        }
    }
    if (any)
        whiten(grey, labels, erase);
    return smallFrames;
}

// Whites out what stands among the letters without being one: solid shapes taller and wider
// than a letter (an icon's blot, a colour swatch: strokes of letters, bold ones too, leave
// more than a third of their box empty), the arrows of lists and trees, the marks inside
// check boxes and
// radio buttons, and specks standing alone, which hold a column or a paragraph together
// that should be cut.
// A filled triangle pointing down, up, left or right: the arrow of a drop-down list or a
// spin box, a tree's expander. Every row (or column) holds one run of ink, centred, whose
// length runs evenly from the full width to a point; no letter is drawn so: a v or a 7 is
// a stroke, not a wedge.
bool isArrowHead(const std::vector<int> &labels, int width, int piece, const QRect &box)
{
    auto wedge = [&](bool byRows) {
        const int along = byRows ? box.height() : box.width(), across = byRows ? box.width() : box.height();
        if (along < 3 || across < 5 || across > 3 * along)
            return false;
        std::vector<int> lengths(size_t(along), 0);
        for (int i = 0; i < along; ++i) {
            int first = -1, last = -1, count = 0;
            for (int j = 0; j < across; ++j) {
                const int x = byRows ? box.left() + j : box.left() + i, y = byRows ? box.top() + i : box.top() + j;
                if (labels[size_t(y) * size_t(width) + size_t(x)] == piece) {
                    if (first < 0)
                        first = j;
                    last = j;
                    ++count;
                }
            }
            if (count == 0 || count != last - first + 1 || std::abs((first + last) - (across - 1)) > 2)
                return false;
            lengths[size_t(i)] = count;
        }
        const bool down = lengths.front() >= lengths.back();
        const int wide = down ? lengths.front() : lengths.back(), narrow = down ? lengths.back() : lengths.front();
        if (wide * 5 < across * 4 || narrow * 3 > across)
            return false;
        const int slack = std::max(2, across / 6);
        for (int i = 0; i < along; ++i) {
            const double t = along == 1 ? 0 : double(i) / double(along - 1);
            const double expected = down ? wide + (narrow - wide) * t : narrow + (wide - narrow) * t;
            if (std::abs(lengths[size_t(i)] - expected) > slack)
                return false;
        }
        return true;
    };
    return wedge(true) || wedge(false);
}

void eraseMarks(QImage &grey, int letterHeight, const std::vector<QRect> &smallFrames)
{
    std::vector<int> labels;
    const std::vector<InkPiece> pieces = inkPieces(InkMask::of(grey), &labels);
    std::vector<unsigned char> erase(pieces.size(), 0);
    const int speck = std::max(2, letterHeight / 4);
    auto isSpeck = [&](const InkPiece &piece) { return piece.box.width() <= speck && piece.box.height() <= speck; };
    // Which cells of letter-sized squares hold ink other than specks.
    const int cell = std::max(4, letterHeight);
    const int columns = grey.width() / cell + 1, rows = grey.height() / cell + 1;
    std::vector<unsigned char> occupied(size_t(columns) * size_t(rows), 0);
    for (const InkPiece &piece : pieces) {
        if (isSpeck(piece))
            continue;
        for (int cy = piece.box.top() / cell; cy <= piece.box.bottom() / cell; ++cy)
            for (int cx = piece.box.left() / cell; cx <= piece.box.right() / cell; ++cx)
                occupied[size_t(cy) * size_t(columns) + size_t(cx)] = 1;
    }
    auto alone = [&](const QRect &box) {
        const int cx = box.center().x() / cell, cy = box.center().y() / cell;
        for (int y = std::max(0, cy - 1); y <= std::min(rows - 1, cy + 1); ++y)
            for (int x = std::max(0, cx - 1); x <= std::min(columns - 1, cx + 1); ++x)
                if (occupied[size_t(y) * size_t(columns) + size_t(x)])
                    return false;
        return true;
    };
    const int unit = std::max(8, letterHeight);
    bool any = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect box = pieces[i].box;
        const qint64 area = qint64(box.width()) * box.height();
        const bool solid = box.width() * 5 >= unit * 6 && box.height() * 5 >= unit * 6 && pieces[i].pixels * 10 >= area * 7;
        bool inFrame = false;
        if (smallFrames.size() < 512) {
            for (const QRect &frame : smallFrames)
                inFrame = inFrame || frame.adjusted(-1, -1, 1, 1).contains(box);
        }
        const bool arrow = letterHeight > 0 && box.height() * 4 >= letterHeight && box.height() <= letterHeight + 2 &&
                           box.width() <= 2 * letterHeight && isArrowHead(labels, grey.width(), int(i), box);
        if (solid || inFrame || arrow || (letterHeight > 0 && isSpeck(pieces[i]) && alone(box))) {
            erase[i] = 1;
            any = true;
        }
    }
    if (any)
        whiten(grey, labels, erase);
}

// A letter cell drawn inverted, a terminal's block cursor over a letter: a filled rectangle
// of one letter's size, its edges whole, with the letter in it as a hole. Turned back to
// dark on light it reads as the letter it covers, not as a bar and a stray mark.
void invertLetterCells(QImage &grey, int letterHeight)
{
    if (letterHeight <= 0)
        return;
    std::vector<int> labels;
    const std::vector<InkPiece> pieces = inkPieces(InkMask::of(grey), &labels);
    const int threshold = otsuThreshold(grey);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect box = pieces[i].box;
        if (box.height() * 10 < letterHeight * 9 || box.height() * 2 > letterHeight * 5 ||
            box.width() * 5 < letterHeight * 2 || box.width() * 2 > letterHeight * 3)
            continue;
        const qint64 area = qint64(box.width()) * box.height();
        if (pieces[i].pixels * 2 < area || pieces[i].pixels * 100 > area * 97)
            continue;
        auto whole = [&](int x0, int y0, int dx, int dy, int length) {
            int count = 0;
            for (int k = 0; k < length; ++k)
                count += labels[size_t(y0 + k * dy) * size_t(grey.width()) + size_t(x0 + k * dx)] == int(i);
            return count * 10 >= length * 9;
        };
        if (!whole(box.left(), box.top(), 1, 0, box.width()) || !whole(box.left(), box.bottom(), 1, 0, box.width()) ||
            !whole(box.left(), box.top(), 0, 1, box.height()) || !whole(box.right(), box.top(), 0, 1, box.height()))
            continue;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            uchar *row = grey.scanLine(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                const bool edge = y == box.top() || y == box.bottom() || x == box.left() || x == box.right();
                row[x] = edge && row[x] <= threshold ? 255 : uchar(255 - row[x]);
            }
        }
    }
}

void binarise(QImage &grey)
{
    const int threshold = otsuThreshold(grey);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = row[x] <= threshold ? 0 : 255;
    }
}

} // namespace

PreparedImage prepareForRecognition(const QImage &source, const PrepareOptions &options)
{
    PreparedImage prepared;
    if (source.isNull())
        return prepared;
    QImage grey = toGrey(source);
    // Letters far taller than screen text (a title, a slide, a poster) are read at an
    // ordinary size: their strokes are as thick as a panel's flat middle and would be taken
    // for backgrounds, hollowing every letter out, and the engine reads them best there.
    if (options.scale <= 0) {
        const int letters = typicalLetterHeight(InkMask::of(grey));
        if (letters > kLargestLetterHeight) {
            prepared.shrink = double(kShrunkLetterHeight) / letters;
            grey = grey.scaled(std::max(1, int(std::lround(grey.width() * prepared.shrink))),
                               std::max(1, int(std::lround(grey.height() * prepared.shrink))), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        }
    }
    if (options.normalisePolarity)
        prepared.inverted = normalisePolarity(grey, prepared.groups);
    {
        const int letters = typicalLetterHeight(InkMask::of(grey));
        invertLetterCells(grey, letters);
        const std::vector<QRect> smallFrames = eraseFrames(grey, letters);
        eraseMarks(grey, letters, smallFrames);
    }
    prepared.letterHeight = typicalLetterHeight(InkMask::of(grey));
    double scale = options.scale > 0 ? options.scale : scaleForLetterHeight(prepared.letterHeight);
    const double pixels = double(grey.width()) * double(grey.height());
    if (pixels * scale * scale > double(options.maxPixels))
        scale = std::max(1.0, std::sqrt(double(options.maxPixels) / pixels));
    if (options.binarise)
        binarise(grey);
    prepared.grey = grey;
    prepared.scale = scale;
    return prepared;
}

QImage blockForReading(const PreparedImage &prepared, const TextBand &block)
{
    const QRect r = block.rect.intersected(prepared.grey.rect());
    if (r.isEmpty())
        return {};
    QImage crop = prepared.grey.copy(r);
    if (!prepared.groups.isNull() && block.group != kNoGroup) {
        // Ink of another kind of background inside the rectangle is another block's.
        for (int y = 0; y < r.height(); ++y) {
            uchar *row = crop.scanLine(y);
            const uchar *group = prepared.groups.constScanLine(r.top() + y) + r.left();
            for (int x = 0; x < r.width(); ++x) {
                if (group[x] != block.group)
                    row[x] = 255;
            }
        }
    }
    if (prepared.scale != 1) {
        // Smooth scaling keeps the anti-aliased edges as grey levels, which Tesseract's
        // own threshold then places better than a blocky copy would.
        crop = crop.scaled(int(std::lround(r.width() * prepared.scale)), int(std::lround(r.height() * prepared.scale)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return crop;
}
