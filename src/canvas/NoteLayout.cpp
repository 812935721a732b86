// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/NoteLayout.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

NoteLayout::Lines::Lines(const QString &text, const QFont &font, qreal wrapWidth, const QPaintDevice *device)
{
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Left to right whatever the letters, as the field lays them out.
    option.setTextDirection(Qt::LeftToRight);
    const qreal lineWidth = wrapWidth > 0 ? wrapWidth : qreal(INT_MAX);
    qreal y = 0, widest = 0;
    int offset = 0; // where the paragraph starts in the text
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font, const_cast<QPaintDevice *>(device));
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (line.leading() < 0)
                y += std::ceil(line.leading());
            widest = std::max(widest, line.naturalTextWidth());
            ++lineCount_;
            ends_.push_back({offset + line.textStart() + line.textLength(), y});
        }
        layout->endLayout();
        offset += int(paragraph.size()) + 1;
        for (int i = 0; i < layout->lineCount(); ++i)
            for (const QGlyphRun &run : layout->lineAt(i).glyphRuns()) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> at = run.positions();
                for (qsizetype g = 0; g < glyphs.size(); ++g) {
                    const QRectF r = raw.boundingRect(glyphs[g]).translated(at[g]);
                    if (!r.isEmpty())
                        ink_ = ink_.isNull() ? r : ink_ | r;
                }
            }
        paragraphs_.push_back(std::move(layout));
    }
    size_ = QSizeF(widest, y);
}

// Defined here because deleting a QTextLayout needs the complete type, which the header only
// declares.
NoteLayout::Lines::~Lines() = default;
NoteLayout::Lines::Lines(Lines &&) noexcept = default;
NoteLayout::Lines &NoteLayout::Lines::operator=(Lines &&) noexcept = default;

std::vector<QPointF> NoteLayout::Lines::baselines() const
{
    std::vector<QPointF> out;
    for (const auto &p : paragraphs_)
        for (int i = 0; i < p->lineCount(); ++i) {
            const QTextLine line = p->lineAt(i);
            out.emplace_back(line.x(), line.y() + line.ascent());
        }
    return out;
}

void NoteLayout::Lines::draw(QPainter &painter, QPointF topLeft) const
{
    // One origin serves all paragraphs, since their lines already carry the accumulated y.
    for (const auto &p : paragraphs_)
        p->draw(&painter, topLeft);
}

NoteLayout::Placement NoteLayout::place(QPointF anchor, const QString &text, const QString &placeholder,
                                        const QFont &font, QSizeF canvas)
{
    const QString shown = text.isEmpty() ? placeholder : text;
    const int canvasWidth = int(std::floor(canvas.width())), canvasHeight = int(std::floor(canvas.height()));
    // Room for the ink that passes the lines' box: the same on every side, as the field's
    // document margin is.
    auto marginFor = [](const Lines &lines) {
        const QRectF ink = lines.ink();
        qreal over = 0;
        if (!ink.isNull())
            over = std::max({-ink.top(), ink.bottom() - lines.size().height(), -ink.left(),
                             ink.right() - lines.size().width(), 0.0});
        // Ink reaching 2.3 points out gives 3 + 1 = 4; none gives the minimum, 2.
        return std::max(minimumMargin, int(std::ceil(over)) + (over > 0 ? 1 : 0));
    };

    Placement p;
    Lines lines(shown, font);
    p.margin = marginFor(lines);
    // Text 200.4 wide with margin 2 gives 201 + 4 + 2 = 207.
    int width = std::max(int(minimumWidth), int(std::ceil(lines.size().width())) + 2 * p.margin + caretRoom);
    if (width > canvasWidth) {
        // Too wide for the canvas: the field takes its whole width and the lines wrap in it.
        width = std::max(canvasWidth, 1);
        p.wrapWidth = std::max(1, width - 2 * p.margin);
        lines = Lines(shown, font, p.wrapWidth);
        const int wrappedMargin = marginFor(lines);
        // Wrapped lines can carry ink further out. The margin only grows, and the wrap width
        // shrinks with it to stay the field's width less both margins.
        if (wrappedMargin > p.margin) {
            p.margin = wrappedMargin;
            p.wrapWidth = std::max(1, width - 2 * p.margin);
            lines = Lines(shown, font, p.wrapWidth);
        }
    }
    int height = int(std::ceil(lines.size().height())) + 2 * p.margin;
    // Must be tested before the height is cut to the canvas.
    p.scrolls = height > canvasHeight;
    height = std::min(height, std::max(canvasHeight, 1));
    // The anchor is the text's corner, so the frame starts one margin outside it: 50 with margin 4
    // gives 46.
    const int left = int(std::lround(anchor.x())) - p.margin, top = int(std::lround(anchor.y())) - p.margin;
    // On a canvas 300 wide, a field of 207 starts at 93 at most. The inner max keeps the clamp's
    // upper bound from falling below 0.
    p.field = QRect(std::clamp(left, 0, std::max(0, canvasWidth - width)),
                    std::clamp(top, 0, std::max(0, canvasHeight - height)), width, height);
    return p;
}

QString NoteLayout::fit(const QString &text, const QString &placeholder, const QFont &font, QSizeF canvas,
                        const QString &cutSign)
{
    // Where the field is placed does not change how tall it is.
    const Placement whole = place({}, text, placeholder, font, canvas);
    if (!whole.scrolls || text.isEmpty())
        return text;
    const Lines lines(text, font, whole.wrapWidth);
    const qreal room = std::floor(canvas.height()) - 2 * whole.margin;
    int keep = 0; // lines that fit
    for (const Lines::LineEnd &line : lines.lineEnds())
        if (line.bottom <= room + 0.001)
            ++keep;
    keep = std::max(keep, 1);
    if (keep >= lines.lineCount())
        return text; // not even one line fits: the one there is stays whole
    // The kept lines without the line break or the spaces they end in, then the sign; a
    // character at a time gives way until the sign fits on the last kept line.
    QString head = text.left(lines.lineEnds()[size_t(keep - 1)].end);
    auto trimEnd = [](QString &s) {
        while (!s.isEmpty() && (s.back() == QLatin1Char('\n') || s.back().isSpace()))
            s.chop(1);
    };
    trimEnd(head);
    for (;;) {
        const QString candidate = head + cutSign;
        const Placement p = place({}, candidate, placeholder, font, canvas);
        if (head.isEmpty() || (!p.scrolls && Lines(candidate, font, p.wrapWidth).lineCount() <= keep) ||
            (keep == 1 && Lines(candidate, font, p.wrapWidth).lineCount() == 1))
            return candidate;
        // One character, not half of one: a surrogate pair goes whole.
        head.chop(head.size() >= 2 && head.back().isLowSurrogate() ? 2 : 1);
        trimEnd(head);
    }
}
