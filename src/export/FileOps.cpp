// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/FileOps.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Passes each call straight to the system, with no retry, so callers handle EINTR and short writes
// themselves. The leading :: matters: without it, open() would call itself.
int FileOps::open(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

ssize_t FileOps::write(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size);
}

int FileOps::close(int fd)
{
    return ::close(fd);
}

int FileOps::unlink(const char *path)
{
    return ::unlink(path);
}

int FileOps::rename(const char *from, const char *to)
{
    return ::rename(from, to);
}

int FileOps::renameNoReplace(const char *from, const char *to)
{
    // AT_FDCWD resolves relative paths against the working directory, as rename() does.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int FileOps::link(const char *from, const char *to)
{
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int FileOps::mkdir(const char *path, mode_t mode)
{
    return ::mkdir(path, mode);
}

int FileOps::stat(const char *path, struct stat *info)
{
    return ::stat(path, info);
}

int FileOps::lstat(const char *path, struct stat *info)
{
    return ::lstat(path, info);
}

FileOps &FileOps::system()
{
    // Built on the first call and then shared; it holds no data of its own.
    static FileOps ops;
    return ops;
}
