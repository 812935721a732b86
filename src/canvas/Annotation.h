// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mark model. All geometry is in image coordinates: points of the captured region,
// origin at its top-left corner, y downward.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

enum class Tool : int {
    pen = 0,
    highlight = 1,
    rect = 2,
    ellipse = 3,
    arrow = 4,
    text = 5,
    number = 6,
    blur = 7
};

inline constexpr std::array<Tool, 8> allTools = {Tool::pen,   Tool::highlight, Tool::rect,   Tool::ellipse,
                                                 Tool::arrow, Tool::text,      Tool::number, Tool::blur};

// A tool from its raw value 0-7; anything else is no tool.
std::optional<Tool> toolFromRaw(int raw);
constexpr int rawValue(Tool t)
{
    return static_cast<int>(t);
}
// The lower-case key letter that picks the tool: p h r o a t n b.
char toolLetter(Tool t);

// How big a mark is drawn: its stroke, arrow head, letters or numbered disc. Medium is the
// size every mark had before there was a choice, and the default.
enum class MarkSize : int { small = 0, medium = 1, large = 2 };
inline constexpr std::array<MarkSize, 3> allSizes = {MarkSize::small, MarkSize::medium, MarkSize::large};

// Stroke widths (pen, highlighter, boxes, ellipses, arrow shafts) scale by 0.5, 1 and 2.
qreal strokeScale(MarkSize size);
// Letters, numbered discs and arrow heads grow less: 0.7, 1 and 1.5.
qreal letterScale(MarkSize size);
// One step smaller or larger, staying at the ends.
MarkSize smaller(MarkSize size);
MarkSize larger(MarkSize size);
// "small", "medium", "large": how the size is kept in the preferences.
QString sizeName(MarkSize size);
std::optional<MarkSize> sizeFromName(const QString &name);

// One mark. For a text mark `text` is the note as typed, its lines joined by newlines, with
// the spaces and tabs at its two ends trimmed, never blank; empty otherwise. A text mark's
// point is the top-left corner of its first line, and `wrapWidth` the width its lines wrap
// at (image points), when the field they were typed in had to wrap them; 0 otherwise.
struct Annotation {
    Tool tool = Tool::arrow;
    QList<QPointF> points;
    QColor color;
    QString text;
    MarkSize size = MarkSize::medium;
    qreal wrapWidth = 0;

    bool operator==(const Annotation &) const = default;
};

namespace Palette {
// Red (the default), orange, yellow, green, blue, black.
const QList<QColor> &colors();
} // namespace Palette

// One entry of the drawing order: the mark and, for a number mark, the number it shows.
struct PlacedMark {
    const Annotation *mark;
    int number; // 1-based among number marks; 0 for every other kind
};

// Finished marks in order, then the mark in progress; reordered stably so blur marks come
// first. Number marks are numbered 1, 2, ... in that order, so blur marks never count and
// removing a mark renumbers the ones after it.
std::vector<PlacedMark> drawingOrder(const QList<Annotation> &marks, const Annotation *current = nullptr);
