// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// The system calls a save makes, one virtual each, so a test can step in between them (a
// file that appears just before the create, a short write, a full disk). Each returns what
// the system call returns and leaves errno set on failure.
class FileOps {
public:
    virtual ~FileOps() = default;

    virtual int open(const char *path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void *data, size_t size);
    virtual int close(int fd);
    virtual int unlink(const char *path);
    virtual int rename(const char *from, const char *to);
    // rename() that fails with EEXIST instead of replacing a file at `to` (renameat2 with
    // RENAME_NOREPLACE); EINVAL where the file system cannot do that.
    virtual int renameNoReplace(const char *from, const char *to);
    // A new name for the file at `from`, following `from` when it is a link (linkat with
    // AT_SYMLINK_FOLLOW, so /proc/self/fd/N names an open file without a name). Never
    // replaces: EEXIST when `to` exists.
    virtual int link(const char *from, const char *to);
    virtual int mkdir(const char *path, mode_t mode);
    virtual int stat(const char *path, struct stat *info);
    // stat() of a link itself, not of what it names.
    virtual int lstat(const char *path, struct stat *info);

    // The real calls.
    static FileOps &system();
};
