// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/SystemPackages.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace SystemPackages {

namespace {

// A value of an os-release line, unquoted: KEY=value, KEY="value" or KEY='value'.
QHash<QString, QString> fields(const QString &text)
{
    QHash<QString, QString> out;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // An index of -1 means no equals sign and 0 means an empty key; both are skipped, as is a
        // commented-out line such as "#ID=debian".
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The size test keeps a lone quote character from being taken as both the opening and the
        // closing one.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        value.replace(QLatin1String("\\\""), QLatin1String("\""));
        // When a key is repeated, the last line wins.
        out.insert(line.left(eq), value);
    }
    return out;
}

// Expects a lowercase id. Only openSUSE is matched by prefix, which covers ids such as
// "opensuse-tumbleweed"; derivatives of the others are found through ID_LIKE.
Family familyOfId(const QString &id)
{
    if (id == QLatin1String("debian") || id == QLatin1String("ubuntu"))
        return Family::debian;
    if (id == QLatin1String("fedora"))
        return Family::fedora;
    if (id == QLatin1String("arch"))
        return Family::arch;
    if (id == QLatin1String("opensuse") || id.startsWith(QLatin1String("opensuse-")))
        return Family::opensuse;
    return Family::unknown;
}

} // namespace

// The system's own ID decides first, and ID_LIKE is consulted only when that is not known. With
// ID=linuxmint and ID_LIKE="ubuntu debian", the ID gives nothing, and "ubuntu" then gives the
// Debian family.
Family familyOf(const QString &osRelease)
{
    const QHash<QString, QString> f = fields(osRelease);
    const QString id = f.value(QStringLiteral("ID")).toLower();
    if (const Family own = familyOfId(id); own != Family::unknown)
        return own;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList like = f.value(QStringLiteral("ID_LIKE")).toLower().split(blanks, Qt::SkipEmptyParts);
    // RHEL and its rebuilds say "rhel fedora" (or "rhel centos fedora"): dnf is there, the
    // packages often are not.
    if (like.contains(QLatin1String("rhel")))
        return Family::unknown;
    // The first known parent wins, in the order the file lists them. The check for "rhel" has to
    // come before this loop, since "rhel centos fedora" would otherwise end as Fedora.
    for (const QString &parent : like) {
        if (const Family family = familyOfId(parent); family != Family::unknown)
            return family;
    }
    return Family::unknown;
}

Family family()
{
    static const Family thisSystem = [] {
        QString path = QStringLiteral("/etc/os-release");
#ifdef TESSEL_TEST_HOOKS
        if (qEnvironmentVariableIsSet("TESSEL_TEST_OS_RELEASE"))
            path = qEnvironmentVariable("TESSEL_TEST_OS_RELEASE");
#endif
        QFile file(path);
        // The second path is tried only when the first cannot be opened, not when its contents
        // name an unknown system.
        if (!file.open(QIODevice::ReadOnly)) {
            file.setFileName(QStringLiteral("/usr/lib/os-release"));
            if (!file.open(QIODevice::ReadOnly))
                return Family::unknown;
        }
        return familyOf(QString::fromUtf8(file.readAll()));
    }();
    return thisSystem;
}

QString grim(Family family)
{
    return family == Family::unknown ? QString() : QStringLiteral("grim");
}

// The language code is lowercased and appended to the family's prefix. Debian package names cannot
// hold an underscore, so "chi_sim" becomes "tesseract-ocr-chi-sim" there but
// "tesseract-langpack-chi_sim" on Fedora.
QString tesseractData(Family family, const QString &language)
{
    const QString code = language.toLower();
    switch (family) {
    case Family::debian:
        return QLatin1String("tesseract-ocr-") + QString(code).replace(QLatin1Char('_'), QLatin1Char('-'));
    case Family::fedora:
        return QLatin1String("tesseract-langpack-") + code;
    case Family::arch:
        return QLatin1String("tesseract-data-") + code;
    case Family::opensuse:
        return QLatin1String("tesseract-ocr-traineddata-") + code;
    case Family::unknown:
        break;
    }
    return {};
}

// Only builds the text; nothing is run here. Names are joined with spaces and not quoted, so
// callers must pass plain package names: "grim" and "tesseract-data-vie" on Arch give "sudo pacman
// -S grim tesseract-data-vie".
QString installCommand(Family family, const QStringList &packages)
{
    if (packages.isEmpty())
        return {};
    const QString list = packages.join(QLatin1Char(' '));
    switch (family) {
    case Family::debian:
        return QLatin1String("sudo apt install ") + list;
    case Family::fedora:
        return QLatin1String("sudo dnf install ") + list;
    case Family::arch:
        return QLatin1String("sudo pacman -S ") + list;
    case Family::opensuse:
        return QLatin1String("sudo zypper install ") + list;
    case Family::unknown:
        break;
    }
    return {};
}

} // namespace SystemPackages
