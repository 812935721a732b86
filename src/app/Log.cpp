#include "app/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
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

} // namespace

QString appLogPath()
{
    return stateHome() + QStringLiteral("/Tessel/Tessel.log");
}

void appLog(const QString &message)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QByteArray line = (stamp + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8();
    const QByteArray path = QFile::encodeName(appLogPath());

    // One lock around the append, and one write() per line on an O_APPEND descriptor,
    // so lines from different threads (and processes) never interleave.
    std::lock_guard guard(logLock);
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        // On Linux the state folder usually does not exist yet: create it on first write.
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0)
        return;
    writeAll(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}
