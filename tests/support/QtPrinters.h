// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Elements are not quoted one by one, so a single element "a, b" prints [a, b], the same as the
// two elements a and b.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QUrl &u, std::ostream *os)
{
    *os << '<' << u.toString().toStdString() << '>';
}
