// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ImageFile.h"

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

Outcome failed(const QString &what, const QString &path, int err)
{
    return {{}, failure(what, path, err), err};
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

// Why a folder could not be made: the error number, and for a link that leads nowhere the
// link and where it points, which says more than "Not a directory".
struct FolderError {
    FolderError(int e = 0, QString link = {}, QString target = {})
        : err(e), danglingLink(std::move(link)), linkTarget(std::move(target))
    {
    }
    int err;
    QString danglingLink;
    QString linkTarget;
};

// Creates dir and its missing parents.
FolderError makeFolderAt(const QString &dir, FileOps &ops)
{
    const QByteArray path = encoded(dir);
    if (ops.mkdir(path.constData(), 0777) == 0)
        return {};
    int err = errno;
    if (err == ENOENT) {
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            return {ENOENT};
        if (FolderError parentErr = makeFolderAt(parent, ops); parentErr.err != 0)
            return parentErr;
        if (ops.mkdir(path.constData(), 0777) == 0)
            return {};
        err = errno;
    }
    if (err == EEXIST) {
        // Something is already there: fine if it is a folder (or a link to one).
        struct stat info;
        if (ops.stat(path.constData(), &info) == 0)
            return S_ISDIR(info.st_mode) ? FolderError{} : FolderError{ENOTDIR};
        // A link that goes round in a circle is no dangling link.
        if (errno == ELOOP)
            return {ELOOP};
        const QFileInfo link(dir);
        if (link.isSymLink())
            return {ENOENT, dir, link.symLinkTarget()};
        return {ENOTDIR};
    }
    return {err};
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

QString pngPath(const QString &typed)
{
    if (typed.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return typed;
    QString path = typed;
    // "shot." is "shot" with a stray dot, not a file of an empty format.
    while (path.endsWith(QLatin1Char('.')) && !path.endsWith(QLatin1String("/.")) && path.size() > 1)
        path.chop(1);
    return path + QStringLiteral(".png");
}

namespace {

// The nearest folder at or above `path` that exists.
QString nearestExisting(const QString &path, FileOps &ops)
{
    QString at = path;
    for (;;) {
        struct stat info;
        if (ops.stat(encoded(at).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return at;
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            return at;
        at = parent;
    }
}

} // namespace

SaveFailure explain(const QString &folder, int err, const QString &detail, FileOps &ops)
{
    SaveFailure f;
    f.folder = QDir::cleanPath(folder);
    f.where = f.folder;
    f.reason = describe(err);
    f.detail = detail;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        f.cause = SaveFailure::Cause::full;
        f.where = nearestExisting(f.folder, ops);
        return f;
    case EROFS:
        f.cause = SaveFailure::Cause::readOnly;
        f.where = nearestExisting(f.folder, ops);
        return f;
    case EACCES:
    case EPERM:
        f.cause = SaveFailure::Cause::denied;
        f.where = nearestExisting(f.folder, ops);
        return f;
    default:
        break;
    }
    // A missing folder was made, so the part of the path that is wrong exists: walk it from
    // the root and find the first part that is no folder.
    const QStringList components = f.folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at;
    for (const QString &component : components) {
        at += QLatin1Char('/') + component;
        const QByteArray native = encoded(at);
        struct stat link;
        if (ops.lstat(native.constData(), &link) != 0)
            break; // missing: nothing below it can be wrong yet
        struct stat info;
        const bool resolves = ops.stat(native.constData(), &info) == 0;
        const int resolveErr = errno;
        if (resolves && S_ISDIR(info.st_mode))
            continue;
        f.where = at;
        if (S_ISLNK(link.st_mode) && !resolves && resolveErr == ELOOP) {
            f.cause = SaveFailure::Cause::linkLoop;
        } else if (S_ISLNK(link.st_mode) && !resolves) {
            f.cause = SaveFailure::Cause::danglingLink;
            f.linkTarget = QFileInfo(at).symLinkTarget();
        } else {
            f.cause = SaveFailure::Cause::notAFolder;
        }
        return f;
    }
    f.cause = SaveFailure::Cause::other;
    return f;
}

std::optional<SaveFailure> makeFolder(const QString &dir, FileOps &ops)
{
    const QString clean = QDir::cleanPath(dir);
    const FolderError error = makeFolderAt(clean, ops);
    if (error.err == 0)
        return std::nullopt;
    const QString detail =
        error.danglingLink.isEmpty()
            ? failure(QStringLiteral("cannot create folder"), clean, error.err)
            : QStringLiteral("cannot create folder %1: %2 is a link to %3, which does not exist")
                  .arg(clean, error.danglingLink, error.linkTarget);
    return explain(clean, error.err, detail, ops);
}

namespace {

QString pathIn(const QString &folder, const QString &name, int n)
{
    return folder + QLatin1Char('/') + numberedName(name, n);
}

Outcome allNamesTaken(const QString &folder, const QString &name)
{
    return {{},
            QStringLiteral("cannot create %1: every name up to -%2 is taken")
                .arg(folder + QLatin1Char('/') + name)
                .arg(maxNumberedNames),
            EEXIST};
}

// Errors that say "this file system cannot do that here", after which the next way is tried;
// any other error is the answer.
bool unsupported(int err)
{
    return err == EOPNOTSUPP || err == EINVAL || err == ENOSYS || err == EPERM || err == EISDIR ||
           err == EXDEV;
}

enum class Publish { done, failed, unsupported };

// Gives the complete file at `from` the first free numbered name: `give` makes the name and
// fails with EEXIST, never replacing, when it is taken.
template <typename Give>
Publish publish(const QString &folder, const QString &name, Give &&give, Outcome &outcome)
{
    for (int n = 1; n <= maxNumberedNames; ++n) {
        const QString path = pathIn(folder, name, n);
        const QByteArray native = encoded(path);
        if (give(native.constData()) == 0) {
            outcome = {path, {}};
            return Publish::done;
        }
        if (errno == EEXIST)
            continue;
        if (unsupported(errno))
            return Publish::unsupported;
        outcome = failed(QStringLiteral("cannot create"), path, errno);
        return Publish::failed;
    }
    outcome = allNamesTaken(folder, name);
    return Publish::failed;
}

// The file is written without a name (O_TMPFILE) and linked in once complete. Nothing
// outlives a crash before the link; nothing under the final name is ever incomplete.
std::optional<Outcome> writeUnnamed(FileOps &ops, const QString &folder, const QString &name,
                                    const QByteArray &data)
{
    const int fd = openRetrying(ops, encoded(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (unsupported(errno))
            return std::nullopt;
        return failed(QStringLiteral("cannot create"), pathIn(folder, name, 1), errno);
    }
    if (const int err = writeAll(ops, fd, data)) {
        ops.close(fd);
        return failed(QStringLiteral("cannot write"), pathIn(folder, name, 1), err);
    }
    // umask applies at open; a named file gets the same bits as one made with open().
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat info;
    if (ops.stat(self.constData(), &info) != 0) {
        ops.close(fd); // no /proc: the file cannot be named
        return std::nullopt;
    }
    Outcome outcome;
    const Publish published =
        publish(folder, name, [&](const char *to) { return ops.link(self.constData(), to); }, outcome);
    // close() can report a write error of its own (network file systems): the file is not
    // trusted then and goes again.
    const int closed = ops.close(fd);
    const int closeErr = errno;
    if (published == Publish::unsupported)
        return std::nullopt; // no /proc, or links not allowed here
    if (published == Publish::done && closed != 0) {
        ops.unlink(encoded(outcome.path).constData());
        return failed(QStringLiteral("cannot write"), outcome.path, closeErr);
    }
    return outcome;
}

// Where files without a name cannot be made: a hidden temporary file in the same folder,
// renamed (without replacing) once complete. A crash leaves at most that hidden file.
std::optional<Outcome> writeThenRename(FileOps &ops, const QString &folder, const QString &name,
                                       const QByteArray &data)
{
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate(), 36);
        temp = encoded(folder + QStringLiteral("/.") + name + QLatin1Char('.') + suffix + QStringLiteral(".part"));
        fd = openRetrying(ops, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(QStringLiteral("cannot create"), pathIn(folder, name, 1), errno);
    }
    if (fd < 0)
        return failed(QStringLiteral("cannot create"), pathIn(folder, name, 1), EEXIST);
    if (const int err = fill(ops, fd, temp, data))
        return failed(QStringLiteral("cannot write"), pathIn(folder, name, 1), err);

    Outcome outcome;
    Publish published = publish(
        folder, name, [&](const char *to) { return ops.renameNoReplace(temp.constData(), to); }, outcome);
    if (published == Publish::unsupported) {
        // No exclusive rename here (network file systems): a hard link never replaces either.
        published = publish(folder, name, [&](const char *to) { return ops.link(temp.constData(), to); }, outcome);
        if (published != Publish::unsupported)
            ops.unlink(temp.constData());
    }
    if (published == Publish::unsupported) {
        ops.unlink(temp.constData());
        return std::nullopt;
    }
    if (published == Publish::failed)
        ops.unlink(temp.constData());
    return outcome;
}

// The last way, for file systems with neither (FAT on some systems): each candidate created
// exclusively and written in place. Never replaces a file, but a crash mid-write leaves part
// of one.
Outcome writeInPlace(FileOps &ops, const QString &folder, const QString &name, const QByteArray &data)
{
    for (int n = 1; n <= maxNumberedNames; ++n) {
        const QString path = pathIn(folder, name, n);
        const QByteArray native = encoded(path);
        // Exclusive: the name is ours only if nothing, not even a dangling link, is there.
        const int fd = openRetrying(ops, native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failed(QStringLiteral("cannot create"), path, errno);
        }
        if (const int err = fill(ops, fd, native, data))
            return failed(QStringLiteral("cannot write"), path, err);
        return {path, {}};
    }
    return allNamesTaken(folder, name);
}

} // namespace

Outcome createNew(const QString &dir, const QString &name, const QByteArray &data, FileOps &ops)
{
    const QString folder = QDir::cleanPath(dir);
    if (std::optional<Outcome> outcome = writeUnnamed(ops, folder, name, data))
        return *outcome;
    if (std::optional<Outcome> outcome = writeThenRename(ops, folder, name, data))
        return *outcome;
    return writeInPlace(ops, folder, name, data);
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
            return failed(QStringLiteral("cannot write"), target, EISDIR);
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
        if (fd < 0 && errno == ENOENT)
            return {{}, QStringLiteral("cannot write %1: the folder %2 does not exist").arg(target, where.path()), ENOENT};
        if (fd < 0 && errno != EEXIST)
            return failed(QStringLiteral("cannot write"), target, errno);
    }
    if (fd < 0)
        return failed(QStringLiteral("cannot write"), target, EEXIST);
    if (const int err = fill(ops, fd, temp, data, keepMode))
        return failed(QStringLiteral("cannot write"), target, err);
    if (ops.rename(temp.constData(), nativeTarget.constData()) != 0) {
        const int err = errno;
        ops.unlink(temp.constData());
        return failed(QStringLiteral("cannot write"), target, err);
    }
    return {target, {}};
}

} // namespace ImageFile
