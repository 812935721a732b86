// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::optional<QString> runSaveDialog(const QString &startDir, const QString &name)
{
    // A folder that is gone (a fresh output folder never written to) opens its nearest
    // existing parent rather than wherever the dialog happens to start.
    QString folder = QDir::cleanPath(startDir);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }

    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(folder);
    dialog.selectFile(name);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}
