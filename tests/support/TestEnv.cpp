// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> home;
std::unique_ptr<QTemporaryDir> failures;
} // namespace

void isolateUserFolders()
{
    if (qgetenv("TESSEL_TEST_ISOLATED") == "1")
        return;
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tessel-test-XXXXXX"));
    const QByteArray h = QFile::encodeName(home->path());
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    // The pictures folder comes from user-dirs.dirs; without it Qt uses ~/Pictures.
    QDir(home->path()).mkpath(QStringLiteral(".config"));
}

QString testHome()
{
    // Asks Qt, which reads HOME, and not the home pointer, which stays null when
    // isolateUserFolders() returned early.
    return QDir::homePath();
}

void useTestFonts()
{
    qputenv("FONTCONFIG_FILE", QFile::encodeName(QStringLiteral(TESSEL_TEST_FONTS "/fonts.conf")));
}

QString failureImagePath(const QString &fileName)
{
    // Created on the first request, so a run in which nothing asks for a path leaves no folder
    // behind; later calls share it.
    if (!failures) {
        failures = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tessel-failed-XXXXXX"));
        // Otherwise the destructor of the static pointer would delete the folder, and the saved
        // images with it, at exit.
        failures->setAutoRemove(false);
    }
    return failures->filePath(fileName);
}
