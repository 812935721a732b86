// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMounts.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Mounts the tmpfs over the temporary folder. A failure does not throw: mounted_ stays false and
// reason_ tells the test why to skip.
ScratchMount::ScratchMount(const QString &options, bool readOnly)
{
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray where = QFile::encodeName(dir_.path());
    const QByteArray opts = options.toUtf8();
    if (::mount("tmpfs", where.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, opts.constData()) != 0) {
        reason_ = QStringLiteral("cannot mount a tmpfs here (") + QString::fromUtf8(std::strerror(errno)) +
                  QStringLiteral("); needs root");
        return;
    }
    mounted_ = true;
}

ScratchMount::~ScratchMount()
{
    // This body runs before dir_ is destroyed, so the mount is gone when QTemporaryDir removes the
    // folder. MNT_DETACH detaches it even while a file in it is still open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

ReadOnlyFolder::ReadOnlyFolder()
{
    if (::geteuid() == 0) {
        mount_ = new ScratchMount(QStringLiteral("size=64k"), true);
        if (mount_->mounted())
            path_ = mount_->path();
        else
            reason_ = mount_->reason();
        // As root plain_ stays unused, and path_ stays empty if the mount failed.
        return;
    }
    if (plain_.isValid() && ::chmod(QFile::encodeName(plain_.path()).constData(), 0555) == 0)
        path_ = plain_.path();
    else
        reason_ = QStringLiteral("cannot make a read-only folder");
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    delete mount_;
    // Gives write permission back before plain_ removes its folder.
    if (plain_.isValid())
        ::chmod(QFile::encodeName(plain_.path()).constData(), 0755);
}
