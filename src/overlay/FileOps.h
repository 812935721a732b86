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
    virtual int mkdir(const char *path, mode_t mode);
    virtual int stat(const char *path, struct stat *info);

    // The real calls.
    static FileOps &system();
};
