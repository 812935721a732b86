// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Sandbox.h"

#include <QFile>
#include <QStringList>

namespace Sandbox {

// Reads the key file line by line, remembering whether the current group is the application's, and
// takes the id from there. The process-wide answer is built by the same parser on first use and
// then kept, so later changes to the file go unnoticed.
Info parse(const QString &flatpakInfo)
{
    // Being given text at all means a sandbox: even empty text yields flatpak true, with an empty
    // id.
    Info info;
    info.flatpak = true;
    bool inApplication = false;
    for (const QString &raw : flatpakInfo.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inApplication = line == QLatin1String("[Application]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inApplication && eq > 0 && line.left(eq).trimmed() == QLatin1String("name"))
            info.appId = line.mid(eq + 1).trimmed();
    }
    return info;
}

const Info &current()
{
    static const Info info = [] {
        QString path = QStringLiteral("/.flatpak-info");
#ifdef TESSEL_TEST_HOOKS
        // The sandbox as the program would see it from inside, for the tests of its ways.
        if (qEnvironmentVariableIsSet("TESSEL_TEST_FLATPAK_INFO"))
            path = qEnvironmentVariable("TESSEL_TEST_FLATPAK_INFO");
#endif
        QFile file(path);
        // A file that cannot be opened means no sandbox.
        if (!file.open(QIODevice::ReadOnly))
            return Info{};
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return info;
}

} // namespace Sandbox
