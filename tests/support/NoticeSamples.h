// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Notices and feeds shared by the notices tests.

#include "Wait.h"
#include "notices/AppNotice.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>

#include <ostream>

// Builds notices and feed text for tests with little typing, and prints notices and Qt strings
// readably when a check fails. Texts are maps from language code to string, filled for Vietnamese
// and English, either with the same text or with one each.
inline LanguageMap both(const QString &text)
{
    return {{QStringLiteral("vi"), text}, {QStringLiteral("en"), text}};
}

inline LanguageMap texts(const QString &vi, const QString &en)
{
    return {{QStringLiteral("vi"), vi}, {QStringLiteral("en"), en}};
}

inline AppNotice notice(const QString &id, const QString &date, const QString &title = QStringLiteral("T"),
                        QStringList products = {QStringLiteral("tsel")})
{
    // Fields not set here, such as body and url, keep the defaults of AppNotice.
    AppNotice n;
    n.id = id;
    n.date = date;
    n.products = std::move(products);
    n.title = both(title);
    return n;
}

inline QStringList ids(const QList<AppNotice> &list)
{
    // Keeps the order of the list, so a comparison checks sorting as well as content.
    QStringList out;
    for (const AppNotice &n : list)
        out << n.id;
    return out;
}

// A feed of version 1 around the given JSON text of the "notices" array.
inline QByteArray feed(const char *noticesArray)
{
    // The argument brings its own brackets: "[]" gives {"version": 1, "notices": []}.
    return QByteArray(R"({"version": 1, "notices": )") + noticesArray + "}";
}

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// GoogleTest picks this operator up to show a notice in a failure message.
inline std::ostream &operator<<(std::ostream &os, const AppNotice &n)
{
    auto map = [](const LanguageMap &m) {
        QStringList parts;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value();
        return parts.join(QLatin1Char(',')).toStdString();
    };
    return os << "{id=" << n.id.toStdString() << " date=" << n.date.toStdString()
              << " products=" << n.products.join(QLatin1Char(',')).toStdString()
              << " important=" << n.important << " title={" << map(n.title) << "} body={" << map(n.body)
              << "} url={" << map(n.url) << "}}";
}
