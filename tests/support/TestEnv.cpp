#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
QTemporaryDir *home = nullptr;
}

void isolateUserFolders()
{
    if (qgetenv("TESSEL_TEST_ISOLATED") == "1")
        return;
    home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tessel-test-XXXXXX"));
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
    return QDir::homePath();
}
