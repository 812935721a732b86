// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Preferences.h"

#include "base/IniFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString describe(int err)
{
    const char *text = strerrordesc_np(err);
    return text ? QString::fromUtf8(text) : QStringLiteral("error %1").arg(err);
}

// Sets a file past the limit aside before anything reads it; the reason for the log, or
// nothing when the file is fine (or absent).
std::optional<QString> setAsideIfHuge(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= Preferences::maxFileSize)
        return std::nullopt;
    // Beside it under the first free name of Tessel.conf.bad, Tessel.conf.bad-2, …: a file
    // set aside earlier is the user's too, and is never replaced.
    QByteArray aside;
    int err = EEXIST;
    for (int n = 1; n <= 9999 && err == EEXIST; ++n) {
        aside = native + ".bad" + (n == 1 ? QByteArray() : "-" + QByteArray::number(n));
        err = ::renameat2(AT_FDCWD, native.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (err == EINVAL || err == ENOSYS) {
            // No exclusive rename on this file system: a hard link never replaces either.
            err = ::link(native.constData(), aside.constData()) == 0 ? 0 : errno;
            if (err == 0 && ::unlink(native.constData()) != 0) {
                err = errno;
                ::unlink(aside.constData());
            }
        }
    }
    if (err != 0)
        return QStringLiteral("%1 bytes, past the limit of %2, and cannot be set aside: %3")
            .arg(info.st_size)
            .arg(Preferences::maxFileSize)
            .arg(describe(err));
    return QStringLiteral("%1 bytes, past the limit of %2; set aside as %3")
        .arg(info.st_size)
        .arg(Preferences::maxFileSize)
        .arg(QFile::decodeName(aside));
}

} // namespace

Preferences &Preferences::standard()
{
    // The file is named explicitly so it sits at $XDG_CONFIG_HOME/Tessel/Tessel.conf.
    static Preferences store(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Tessel/Tessel.conf"));
    return store;
}

Preferences::Preferences(const QString &iniPath)
{
    // (A file that cannot be set aside sits in a folder the program cannot write to: it is
    // read as it is, slowly, and nothing can be kept anyway.)
    const std::optional<QString> huge = setAsideIfHuge(iniPath);
    settings_ = std::make_unique<QSettings>(iniPath, IniFormat::format());
    std::lock_guard guard(lock_);
    if (huge) {
        note(PreferencesProblem::Kind::setAside, *huge);
        return;
    }
    // An existing file that cannot be opened reads as empty: the user's settings are not there.
    const QByteArray native = QFile::encodeName(iniPath);
    if (::access(native.constData(), F_OK) == 0 && ::access(native.constData(), R_OK) != 0)
        note(PreferencesProblem::Kind::unreadable, describe(errno));
    else if (settings_->status() == QSettings::AccessError)
        note(PreferencesProblem::Kind::unreadable, QStringLiteral("access error"));
}

void Preferences::setProblemHandler(std::function<void(const PreferencesProblem &)> handler)
{
    {
        std::lock_guard guard(lock_);
        handler_ = std::move(handler);
    }
    deliver();
}

void Preferences::note(PreferencesProblem::Kind kind, const QString &reason)
{
    if (problemNoted_)
        return;
    problemNoted_ = true;
    const QString path = settings_->fileName();
    QString line;
    switch (kind) {
    case PreferencesProblem::Kind::unreadable:
        line = QStringLiteral("preferences: cannot read %1: %2; the defaults apply").arg(path, reason);
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            line += QStringLiteral(", and settings changed now are not kept");
        break;
    case PreferencesProblem::Kind::unwritable:
        line = QStringLiteral("preferences: cannot write %1: %2; settings changed now are lost at quit")
                   .arg(path, reason);
        break;
    case PreferencesProblem::Kind::setAside:
        line = QStringLiteral("preferences: %1 is %2; the defaults apply").arg(path, reason);
        break;
    }
    pending_ = PreferencesProblem{kind, path, reason, line};
}

void Preferences::deliver()
{
    std::function<void(const PreferencesProblem &)> handler;
    std::optional<PreferencesProblem> problem;
    {
        std::lock_guard guard(lock_);
        if (!handler_ || !pending_)
            return;
        handler = handler_;
        problem.swap(pending_);
    }
    handler(*problem);
}

void Preferences::checkWritten()
{
    if (settings_->status() != QSettings::AccessError)
        return;
    // QSettings does not say why; the file or its folder does.
    const QByteArray native = QFile::encodeName(settings_->fileName());
    int err = 0;
    if (::access(native.constData(), F_OK) == 0) {
        if (::access(native.constData(), W_OK) != 0)
            err = errno;
    } else {
        // The nearest folder that exists must be a folder, and writable, for the file to be made.
        QString folder = QFileInfo(settings_->fileName()).absolutePath();
        while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
            folder = QFileInfo(folder).path();
        if (!QFileInfo(folder).isDir())
            err = ENOTDIR;
        else if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            err = errno;
    }
    note(PreferencesProblem::Kind::unwritable, err ? describe(err) : QStringLiteral("access error"));
}

Preferences::~Preferences() = default;

QString Preferences::filePath() const
{
    std::lock_guard guard(lock_);
    return settings_->fileName();
}

QVariant Preferences::raw(const char *key) const
{
    std::lock_guard guard(lock_);
    return settings_->value(QLatin1String(key));
}

void Preferences::put(const char *key, const QVariant &value)
{
    {
        std::lock_guard guard(lock_);
        settings_->setValue(QLatin1String(key), value);
        settings_->sync();
        checkWritten();
    }
    deliver();
}

bool Preferences::contains(const char *key) const
{
    std::lock_guard guard(lock_);
    return settings_->contains(QLatin1String(key));
}

void Preferences::remove(const char *key)
{
    {
        std::lock_guard guard(lock_);
        settings_->remove(QLatin1String(key));
        settings_->sync();
        checkWritten();
    }
    deliver();
}

void Preferences::sync()
{
    {
        std::lock_guard guard(lock_);
        settings_->sync();
        checkWritten();
    }
    deliver();
}

std::optional<qint64> Preferences::integer(const char *key) const
{
    const QVariant v = raw(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QString: {
        // INI files hold every scalar as text: accept whole decimal numbers only. The
        // characters are checked first: toLongLong stops at an embedded NUL, so "12\0x"
        // would read as 12.
        const QString text = v.toString().trimmed();
        const qsizetype start =
            text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (text.size() == start)
            return std::nullopt;
        for (qsizetype i = start; i < text.size(); ++i)
            if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
                return std::nullopt;
        bool ok = false;
        const qint64 n = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void Preferences::setInteger(const char *key, qint64 value)
{
    put(key, value);
}

std::optional<bool> Preferences::boolean(const char *key) const
{
    const QVariant v = raw(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

void Preferences::setBoolean(const char *key, bool value)
{
    put(key, value);
}

std::optional<QString> Preferences::string(const char *key) const
{
    const QVariant v = raw(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

void Preferences::setString(const char *key, const QString &value)
{
    put(key, value);
}

QStringList Preferences::stringList(const char *key) const
{
    const QVariant v = raw(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    // QSettings reads a one-element list back as a plain string.
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
        return {v.toString()};
    return {};
}

void Preferences::setStringList(const char *key, const QStringList &value)
{
    put(key, value);
}

std::optional<QByteArray> Preferences::data(const char *key) const
{
    const QVariant v = raw(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

void Preferences::setData(const char *key, const QByteArray &value)
{
    put(key, value);
}

std::optional<QDateTime> Preferences::date(const char *key) const
{
    const QVariant v = raw(key);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    if (v.typeId() == QMetaType::QString) {
        const QDateTime d = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

void Preferences::setDate(const char *key, const QDateTime &value)
{
    put(key, value.toUTC().toString(Qt::ISODate));
}

std::optional<QUrl> Preferences::folderUrl(const char *key) const
{
    const std::optional<QString> s = string(key);
    if (!s || s->isEmpty())
        return std::nullopt;
    // A path written by hand; cleaned first, since QUrl::fromLocalFile reads a leading "//"
    // as a host and "///tmp/x" became the URL "file://" with no path at all.
    QUrl url =
        QDir::isAbsolutePath(*s) ? QUrl::fromLocalFile(QDir::cleanPath(*s)) : QUrl(*s, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    // file://otherhost/share names a folder of another machine, not /otherhost/share here;
    // only no host or "localhost" is this machine.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    url.setHost(QString());
    if (!QDir::isAbsolutePath(url.toLocalFile()))
        return std::nullopt;
    return url;
}

void Preferences::setFolderUrl(const char *key, const QUrl &folder)
{
    put(key, folder.toString(QUrl::FullyEncoded));
}

QString defaultOutputDir()
{
    static const QString dir = [] {
        QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (pictures.isEmpty())
            pictures = QDir::homePath() + QStringLiteral("/Pictures");
        return QDir::cleanPath(pictures + QStringLiteral("/Annotated"));
    }();
    return dir;
}

QString outputDir(const Preferences &prefs)
{
    if (const std::optional<QUrl> url = prefs.folderUrl(PrefKey::outputDir))
        return QDir::cleanPath(url->toLocalFile());
    return defaultOutputDir();
}
