// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Log.h"

#include <QFile>
#include <QString>

// The log's text and how many of its lines carry a message that begins with prefix.
inline QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline int logLinesStartingWith(const QString &prefix)
{
    int n = 0;
    for (const QString &line : logText().split(QLatin1Char('\n'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space > 0 && line.mid(space + 1).startsWith(prefix))
            ++n;
    }
    return n;
}
