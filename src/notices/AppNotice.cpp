// SPDX-License-Identifier: GPL-3.0-or-later
#include "notices/AppNotice.h"

// Picks a notice's text by language and rearranges its date for display, leaving the notice itself
// unchanged.
QString AppNotice::pick(const LanguageMap &map, const QString &lang)
{
    const QString other = lang == QLatin1String("vi") ? QStringLiteral("en") : QStringLiteral("vi");
    const QString wanted = map.value(lang);
    if (!wanted.isEmpty())
        return wanted;
    return map.value(other);
}

QString AppNotice::displayDate(const QString &lang) const
{
    // Empty pieces are dropped before counting, so "2024-05-01-" still has three and becomes
    // "01/05/2024".
    const QStringList pieces = date.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() == 3 && lang == QLatin1String("vi"))
        return pieces[2] + QLatin1Char('/') + pieces[1] + QLatin1Char('/') + pieces[0];
    return date;
}
