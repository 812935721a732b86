// SPDX-License-Identifier: GPL-3.0-or-later
#include "RootScreenshot.h"

#include <QProcess>

// Grabs the X root window with ImageMagick's import, then loads the saved file.
QImage screenshotRoot(const QString &savePath)
{
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"), savePath});
    // Also false when import cannot start; the caller then gets a null image.
    if (!import.waitForFinished(15000) || import.exitCode() != 0)
        return {};
    return QImage(savePath);
}
