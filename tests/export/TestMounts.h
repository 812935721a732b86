// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder on a tmpfs of its own, for the failures a real disk gives: a full disk (a small
// size) or a read-only file system. Mounting needs root; where it is refused, reason() says
// why and the test skips.
class ScratchMount {
public:
    // options: tmpfs mount options, for example "size=64k"; readOnly mounts it read-only.
    ScratchMount(const QString &options, bool readOnly);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString reason() const { return reason_; }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};

// A folder no file can be created in: a read-only tmpfs as root (root ignores permission
// bits), else a folder without write permission. Empty path and a reason when neither works.
class ReadOnlyFolder {
public:
    ReadOnlyFolder();
    ~ReadOnlyFolder();

    QString path() const { return path_; }
    QString reason() const { return reason_; }
    // How a create in it fails.
    QString errorText() const
    {
        return mount_ ? QStringLiteral("Read-only file system") : QStringLiteral("Permission denied");
    }

private:
    ScratchMount *mount_ = nullptr;
    QTemporaryDir plain_;
    QString path_;
    QString reason_;
};
