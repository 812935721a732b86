// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex logLock;

QString stateHome()
{
    const QByteArray env = qgetenv("XDG_STATE_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(env)))
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The time as 2025-03-04T05:06:07Z, without Qt: the last lines of a run are written from an
// exit handler, when Qt's own objects may be gone.
QByteArray stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32];
    if (!gmtime_r(&now, &utc) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return QByteArrayLiteral("0000-00-00T00:00:00Z");
    return QByteArray(text);
}

int openLog(const QByteArray &path)
{
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

} // namespace

QString appLogPath()
{
    return stateHome() + QStringLiteral("/Tessel/Tessel.log");
}

void appLog(const QString &message)
{
    const QByteArray line = stamp() + ' ' + message.toUtf8() + '\n';
    const QByteArray path = QFile::encodeName(appLogPath());

    // One lock around the append, and one write() per line on an O_APPEND descriptor,
    // so lines from different threads (and processes) never interleave.
    std::lock_guard guard(logLock);
    int fd = openLog(path);
    if (fd < 0 && errno == ENOENT) {
        // On Linux the state folder usually does not exist yet: create it on first write.
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
        fd = openLog(path);
    }
    if (fd < 0)
        return;
    // Past the limit the log starts afresh; the previous one is kept as Tessel.log.1.
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size >= appLogLimit) {
        const QByteArray previous = path + ".1";
        if (::rename(path.constData(), previous.constData()) == 0) {
            ::close(fd);
            fd = openLog(path);
            if (fd < 0)
                return;
        }
    }
    writeAll(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}
