// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/Annotation.h"

// Holds the fixed tables behind the drawing marks: conversions between tools or sizes and their
// stored or displayed forms, the scale factors for each size, and the palette. It also works out
// the order in which marks are drawn and the number each numbered mark shows. Apart from the
// palette, built once, nothing is remembered between calls.
std::optional<Tool> toolFromRaw(int raw)
{
    if (raw < 0 || raw >= int(allTools.size()))
        return std::nullopt;
    return allTools[size_t(raw)];
}

char toolLetter(Tool t)
{
    switch (t) {
    case Tool::pen:
        return 'p';
    case Tool::highlight:
        return 'h';
    case Tool::rect:
        return 'r';
    case Tool::ellipse:
        return 'o';
    case Tool::arrow:
        return 'a';
    case Tool::text:
        return 't';
    case Tool::number:
        return 'n';
    case Tool::blur:
        return 'b';
    }
    return '?';
}

qreal strokeScale(MarkSize size)
{
    switch (size) {
    case MarkSize::small:
        return 0.5;
    case MarkSize::medium:
        return 1;
    case MarkSize::large:
        return 2;
    }
    return 1;
}

qreal letterScale(MarkSize size)
{
    switch (size) {
    case MarkSize::small:
        return 0.7;
    case MarkSize::medium:
        return 1;
    case MarkSize::large:
        return 1.5;
    }
    return 1;
}

// Stops at the end of the range: small stays small, just as larger() leaves large unchanged.
MarkSize smaller(MarkSize size)
{
    return size == MarkSize::large ? MarkSize::medium : MarkSize::small;
}

MarkSize larger(MarkSize size)
{
    return size == MarkSize::small ? MarkSize::medium : MarkSize::large;
}

QString sizeName(MarkSize size)
{
    switch (size) {
    case MarkSize::small:
        return QStringLiteral("small");
    case MarkSize::medium:
        return QStringLiteral("medium");
    case MarkSize::large:
        return QStringLiteral("large");
    }
    return QStringLiteral("medium");
}

std::optional<MarkSize> sizeFromName(const QString &name)
{
    // Searching through sizeName keeps the two directions in agreement; the match is exact,
    // including case.
    for (MarkSize s : allSizes)
        if (sizeName(s) == name)
            return s;
    return std::nullopt;
}

const QList<QColor> &Palette::colors()
{
    static const QList<QColor> list = {
        QColor(0xFF, 0x3B, 0x30), // red
        QColor(0xFF, 0x95, 0x00), // orange
        QColor(0xFF, 0xCC, 0x00), // yellow
        QColor(0x34, 0xC7, 0x59), // green
        QColor(0x00, 0x7A, 0xFF), // blue
        QColor(0x00, 0x00, 0x00), // black
    };
    return list;
}

// The result points into the list and at the current mark, so both must outlive it and the list
// must not be changed meanwhile.
std::vector<PlacedMark> drawingOrder(const QList<Annotation> &marks, const Annotation *current)
{
    std::vector<const Annotation *> all;
    all.reserve(size_t(marks.size()) + 1);
    for (const Annotation &a : marks)
        all.push_back(&a);
    if (current)
        all.push_back(current);

    // Blurs go first, so the other marks are placed after them whatever order they were made in.
    std::vector<PlacedMark> order;
    order.reserve(all.size());
    for (const Annotation *a : all)
        if (a->tool == Tool::blur)
            order.push_back({a, 0});
    // Numbers come from position and are not stored: number, blur, pen, number yields the blur,
    // then 1, the pen with 0, then 2. Removing the first number turns the second into 1.
    int counter = 0;
    for (const Annotation *a : all)
        if (a->tool != Tool::blur)
            order.push_back({a, a->tool == Tool::number ? ++counter : 0});
    return order;
}
