// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readable gtest output for the geometry types the overlay tests compare.

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <ostream>

// Lets gtest write a failed comparison of Qt rectangles, points and strings as readable values:
// rectangles come out as x, y, width and height, and strings in quotes. The overloads are global
// because gtest looks up PrintTo beside the type.
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const QPointF &p, std::ostream *os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
