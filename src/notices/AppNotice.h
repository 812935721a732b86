// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// A text per language code ("vi", "en"); a map may hold one, both or neither.
using LanguageMap = QMap<QString, QString>;

// One notice of the maker's feed. A plain value: equal when every field is equal.
struct AppNotice {
    QString id;           // never empty; read state and list identity use it
    QString date;         // "yyyy-MM-dd" as published (not enforced); may be empty
    QStringList products; // product keys, in feed order
    bool important = false;
    LanguageMap title; // holds a non-empty "vi" or "en" entry when read from a feed
    LanguageMap body;
    LanguageMap url;

    bool operator==(const AppNotice &) const = default;

    // The entry for lang when it is non-empty, else the other language's entry (even an
    // empty one), else the empty string. The other language of "vi" is "en", of any other
    // code "vi".
    static QString pick(const LanguageMap &map, const QString &lang);

    // The date as shown: day/month/year for "vi" when it has three "-"-separated pieces,
    // otherwise the date text unchanged.
    QString displayDate(const QString &lang) const;
};
