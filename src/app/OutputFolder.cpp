/*
 * Creates the folder the preferences resolve to before opening it, since resolving never checks
 * that it exists.
 */
#include "app/OutputFolder.h"

#include "app/Preferences.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

void openOutputFolder(const Preferences &prefs)
{
    const QString dir = outputDir(prefs);
    QDir().mkpath(dir);
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void openOutputFolder()
{
    openOutputFolder(Preferences::standard());
}
