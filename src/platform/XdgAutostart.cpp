// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#ifndef TESSEL_LAUNCHER_FROM_APPDIR
#error "TESSEL_LAUNCHER_FROM_APPDIR names the launcher relative to the program's folder"
#endif

// Switches launch at login on and off by writing or deleting one desktop entry file, and reads
// that file back to tell whether it is on. Nothing about the entry is cached: folder, program and
// path are worked out at each call, from the constructor's arguments or, where those are empty,
// from Qt. Switching on goes from program() through command(), which chooses between a bare name
// and the escaped full path, to the file. An empty session path is replaced once, here, so
// sessionPath_ always holds folders to search.
XdgAutostart::XdgAutostart(QString autostartDir, QString executable, QStringList sessionPath)
    : autostartDir_(std::move(autostartDir)), executable_(std::move(executable)),
      sessionPath_(sessionPath.isEmpty() ? defaultSessionPath() : std::move(sessionPath))
{
}

QStringList XdgAutostart::defaultSessionPath()
{
    return {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
}

QString XdgAutostart::dir() const
{
    if (!autostartDir_.isEmpty())
        return autostartDir_;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostart::program() const
{
    if (!executable_.isEmpty())
        return executable_;
    // The launcher: beside the program in a build tree, in the binaries' folder once
    // installed. Without one (a test program) the running executable itself.
    const QString appDir = QCoreApplication::applicationDirPath();
    // Order matters: a launcher beside the program wins over the installed place. cleanPath()
    // folds any ".." of the relative part, so the path that may land in the entry is a plain one.
    for (const QString &launcher : {appDir + QStringLiteral("/tessel"),
                                    QDir::cleanPath(appDir + QStringLiteral("/" TESSEL_LAUNCHER_FROM_APPDIR))}) {
        // isExecutable() also holds for a folder that may be entered, hence isFile().
        if (QFileInfo(launcher).isExecutable() && QFileInfo(launcher).isFile())
            return launcher;
    }
    return QCoreApplication::applicationFilePath();
}

XdgAutostart::Command XdgAutostart::command(const QString &program) const
{
    // By name where a login session's PATH finds this very file (what a package installs:
    // Exec=tessel), so the entry names no folder; else by its full path. TryExec names the
    // same file: once it is gone (the package removed) desktops skip the entry.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._+-]+$"));
    const QString name = QFileInfo(program).fileName();
    // The bare name goes into Exec unquoted, so it must need no quoting: "my app" fails the
    // pattern for its space and gets the quoted full path.
    const QString found = plainName.match(name).hasMatch() ? QStandardPaths::findExecutable(name, sessionPath_) : QString();
    // Canonical paths let a symlink in the session path count as the same file, while another
    // program of that name, found first, does not.
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        return {name, name};
    const QString exec = execValue(program);
    // TryExec is a path, not a command line, so it gets the string escape without quotes. It is
    // emptied together with Exec, which is the one setEnabled() tests.
    return {exec, exec.isEmpty() ? QString() : stringValue(program)};
}

QString XdgAutostart::stringValue(const QString &text)
{
    QString value = text;
    value.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return value;
}

QString XdgAutostart::entryPath() const
{
    return dir() + QStringLiteral("/tessel.desktop");
}

bool XdgAutostart::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Keys in other groups do not count, so the group of the current line is tracked.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Hidden") &&
            line.mid(eq + 1).trimmed() == QLatin1String("true"))
            return false;
    }
    // An entry with no Hidden=true counts as on, even an empty file.
    return true;
}

QString XdgAutostart::execValue(const QString &program)
{
    // For /opt/a$b%c the loop gives "/opt/a\$b%c" in quotes, and the two replacements then make it
    // "/opt/a\\$b%%c".
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control)
            return {};
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string escapes are undone before the quoting rule is applied, so each backslash
    // of the quoted form is written twice.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return quoted;
}

bool XdgAutostart::setEnabled(bool enabled, QString *error)
{
    const QString path = entryPath();
    if (!enabled) {
        // Switching off what is already off succeeds.
        if (!QFile::exists(path))
            return true;
        QFile file(path);
        if (file.remove())
            return true;
        if (error)
            *error = QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
        return false;
    }

    // Worked out before the folder is made, so a path that cannot be written leaves nothing on
    // disk.
    const Command run = command(program());
    if (run.exec.isEmpty()) {
        if (error)
            *error = QStringLiteral("the program's path cannot be written into %1").arg(path);
        return false;
    }
    if (!QDir().mkpath(dir())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(dir());
        return false;
    }
    // Both values go into one arg() call: with two chained calls, a "%2" inside the program's path
    // would be replaced as well.
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Tessel\n"
                                            "Comment=Capture a region of the screen and mark it up in place\n"
                                            "Exec=%1\n"
                                            "TryExec=%2\n"
                                            "Icon=org.merrow.tessel\n"
                                            "Terminal=false\n")
                                 .arg(run.exec, run.tryExec)
                                 .toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // The flush brings out errors such as a full disk here, where they can still be reported.
    if (file.write(entry) != entry.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        // A cut-off entry would still count as enabled: take it away again.
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}
