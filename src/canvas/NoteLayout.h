// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a note's text is laid out, the same way in the field it is typed in and on the picture
// once it is kept, so that what shows while typing is what is exported. Canvas coordinates
// for the field: points, origin at the canvas's top-left corner, y down.
//
// A note holds the text as typed, newlines included. Every line typed is one paragraph; a
// paragraph wider than the room it has wraps at word boundaries (anywhere inside a word too
// long for the line). Lines follow each other at the font's line height rounded up to whole
// points, with no gap between paragraphs: the rules of the field's own text layout
// (QPlainTextEdit's), which this reproduces.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace NoteLayout {

// The narrowest the field gets, so the placeholder and the first letters show.
inline constexpr qreal minimumWidth = 120;
// The least room between the field's frame and its text, on every side: 2 points, the
// field's top sitting 2 above the text as the finished note's plate does.
inline constexpr int minimumMargin = 2;
// The caret's room after the widest line.
inline constexpr int caretRoom = 2;

// A note's lines, laid out for `device` (null: the screen, as the field's document is) with
// `font`, wrapped at `wrapWidth` points (0: only at the newlines typed). Positions are
// relative to the top-left corner of the first line.
class Lines {
public:
    Lines(const QString &text, const QFont &font, qreal wrapWidth = 0, const QPaintDevice *device = nullptr);
    ~Lines();
    Lines(Lines &&) noexcept;
    Lines &operator=(Lines &&) noexcept;

    // The widest line's natural width and the height of all lines.
    QSizeF size() const { return size_; }
    // Where the glyphs' ink reaches; stacked marks (Ổ, Ẩ, Ỗ) rise above the first line's top.
    QRectF ink() const { return ink_; }
    int lineCount() const { return lineCount_; }
    // Where each line's text ends in the text given (an index into it, after the line's
    // last character), and the line's bottom edge, in order.
    struct LineEnd {
        int end = 0;
        qreal bottom = 0;
    };
    const std::vector<LineEnd> &lineEnds() const { return ends_; }
    // The top-left corner and baseline height of every line, in order.
    std::vector<QPointF> baselines() const;
    // Draws every line with the painter's pen, the first line's top-left corner at `topLeft`.
    void draw(QPainter &painter, QPointF topLeft) const;

private:
    std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
    QSizeF size_;
    QRectF ink_;
    int lineCount_ = 0;
    std::vector<LineEnd> ends_;
};

// Where the field goes and how its text lies in it.
struct Placement {
    QRect field;        // the field's frame, whole points
    int margin = 0;     // room between frame and text on every side (the document margin)
    qreal wrapWidth = 0; // where lines wrap, 0 when none needs to
    bool scrolls = false; // the lines are taller than the canvas: the field scrolls them
    // The top-left corner of the text's first line: where the kept note is drawn.
    QPointF textOrigin() const { return QPointF(field.topLeft()) + QPointF(margin, margin); }
};

// The field for `text` (or, empty, the placeholder) typed at `anchor`, the top-left corner
// of its first line:
// - as wide as the widest line (never narrower than minimumWidth) and as tall as all lines,
//   with a margin around the text that holds every glyph's ink, so no stacked mark is cut;
// - moved left and up where it would pass the canvas's right or bottom edge;
// - never wider than the canvas: a line that would not fit wraps inside it;
// - never taller than the canvas (its text then scrolls).
Placement place(QPointF anchor, const QString &text, const QString &placeholder, const QFont &font,
                QSizeF canvas);

// The note as it can be shown whole in a field on the canvas (place() does not scroll it):
// the text itself when it fits; else its first lines, as many as fit the canvas's height,
// the last one ending in `cutSign` (the last characters of that line give way so the sign
// fits on it). The field shows that text, the note keeps it and the picture draws it, so
// all three hold the same lines, the same cut and the same sign. Where not even one line
// fits, one line is kept.
QString fit(const QString &text, const QString &placeholder, const QFont &font, QSizeF canvas,
            const QString &cutSign);

} // namespace NoteLayout
