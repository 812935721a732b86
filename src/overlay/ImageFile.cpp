#include "overlay/ImageFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace ImageFile {

namespace {

// The English text of an error number: log lines are English whatever the user's locale.
QString describe(int err)
{
    const char *text = strerrordesc_np(err);
    return text ? QString::fromUtf8(text) : QStringLiteral("error %1").arg(err);
}

QString failure(const QString &what, const QString &path, int err)
{
    return what + QLatin1Char(' ') + path + QStringLiteral(": ") + describe(err);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

int openRetrying(FileOps &ops, const QByteArray &path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ops.open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes every byte, going on after short writes. Returns 0 or the error number.
int writeAll(FileOps &ops, int fd, const QByteArray &data)
{
    const char *p = data.constData();
    size_t left = size_t(data.size());
    while (left > 0) {
        const ssize_t n = ops.write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A regular file that takes no byte at all has no room left.
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= size_t(n);
    }
    return 0;
}

// Creates dir and its missing parents. Returns 0 or the error number.
int makeFolderAt(const QString &dir, FileOps &ops)
{
    const QByteArray path = encoded(dir);
    if (ops.mkdir(path.constData(), 0777) == 0)
        return 0;
    int err = errno;
    if (err == ENOENT) {
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            return ENOENT;
        if (const int parentErr = makeFolderAt(parent, ops))
            return parentErr;
        if (ops.mkdir(path.constData(), 0777) == 0)
            return 0;
        err = errno;
    }
    if (err == EEXIST) {
        // Something is already there: fine if it is a folder (or a link to one).
        struct stat info;
        if (ops.stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return 0;
        return ENOTDIR;
    }
    return err;
}

// Writes the data to the open descriptor and closes it; on any failure removes the file,
// which this program created, so no truncated PNG stays behind. Returns 0 or the error.
int fill(FileOps &ops, int fd, const QByteArray &path, const QByteArray &data, mode_t keepMode = 0)
{
    int err = writeAll(ops, fd, data);
    if (err == 0 && keepMode != 0 && ::fchmod(fd, keepMode) != 0)
        err = errno;
    // close() can report a write error of its own (on network file systems, for one).
    if (ops.close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        ops.unlink(path.constData());
    return err;
}

} // namespace

QString defaultName(const QDateTime &when)
{
    // The C locale: ASCII digits and a 24-hour clock whatever the user's locale.
    return QStringLiteral("merrow-") +
           QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyMMdd-HHmmss")) +
           QStringLiteral(".png");
}

QString numberedName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QLatin1Char('-') + QString::number(n);
    return name.left(dot) + QLatin1Char('-') + QString::number(n) + name.mid(dot);
}

std::optional<QString> makeFolder(const QString &dir, FileOps &ops)
{
    const QString clean = QDir::cleanPath(dir);
    if (const int err = makeFolderAt(clean, ops))
        return failure(QStringLiteral("cannot create folder"), clean, err);
    return std::nullopt;
}

Outcome createNew(const QString &dir, const QString &name, const QByteArray &data, FileOps &ops)
{
    const QString folder = QDir::cleanPath(dir);
    for (int n = 1; n <= maxNumberedNames; ++n) {
        const QString path = folder + QLatin1Char('/') + numberedName(name, n);
        const QByteArray native = encoded(path);
        // Exclusive: the name is ours only if nothing, not even a dangling link, is there.
        const int fd = openRetrying(ops, native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {{}, failure(QStringLiteral("cannot create"), path, errno)};
        }
        if (const int err = fill(ops, fd, native, data))
            return {{}, failure(QStringLiteral("cannot write"), path, err)};
        return {path, {}};
    }
    return {{},
            QStringLiteral("cannot create %1: every name up to -%2 is taken")
                .arg(folder + QLatin1Char('/') + name)
                .arg(maxNumberedNames)};
}

Outcome replace(const QString &path, const QByteArray &data, FileOps &ops)
{
    // Write through a link to the file it names, as a plain write would.
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = QDir::cleanPath(path);
    const QByteArray nativeTarget = encoded(target);

    mode_t keepMode = 0;
    struct stat info;
    if (ops.stat(nativeTarget.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return {{}, failure(QStringLiteral("cannot write"), target, EISDIR)};
        keepMode = info.st_mode & 07777;
    }

    const QFileInfo where(target);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate(), 36);
        temp = encoded(where.path() + QStringLiteral("/.") + where.fileName() + QLatin1Char('.') + suffix +
                       QStringLiteral(".part"));
        fd = openRetrying(ops, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return {{}, failure(QStringLiteral("cannot write"), target, errno)};
    }
    if (fd < 0)
        return {{}, failure(QStringLiteral("cannot write"), target, EEXIST)};
    if (const int err = fill(ops, fd, temp, data, keepMode))
        return {{}, failure(QStringLiteral("cannot write"), target, err)};
    if (ops.rename(temp.constData(), nativeTarget.constData()) != 0) {
        const int err = errno;
        ops.unlink(temp.constData());
        return {{}, failure(QStringLiteral("cannot write"), target, err)};
    }
    return {target, {}};
}

} // namespace ImageFile
