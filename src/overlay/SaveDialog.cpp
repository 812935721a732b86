// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/SaveDialog.h"

#include "export/SaveSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A folder that is gone (a fresh output folder never written to) opens its nearest existing
// parent rather than wherever the dialog happens to start.
QString existingFolder(const QString &startDir)
{
    QString folder = QDir::cleanPath(startDir);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Asks whether the picture goes under `png`, the PNG form of the name typed; true when the
// user takes it. `open` holds the question while it is up.
bool takesPngName(QWidget *parent, const QString &png, QMessageBox *&open)
{
    const QString name = QFileInfo(png).fileName();
    const QString format = SaveSettings::formatName(SaveSettings::formatOf(png).value_or(SaveSettings::Format::png));
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Tessel"));
    box.setText(SaveDialog::pngQuestionText(name, format));
    box.setInformativeText(SaveDialog::pngQuestionDetail(name, QFileInfo::exists(png)));
    QPushButton *take = box.addButton(SaveDialog::pngSaveButton(name), QMessageBox::AcceptRole);
    box.addButton(SaveDialog::otherNameButton(), QMessageBox::RejectRole);
    box.setDefaultButton(take);
    open = &box;
    box.exec();
    open = nullptr;
    return box.clickedButton() == take;
}

} // namespace

SaveDialog::SaveDialog(const QString &startDir, const QString &name, QWidget *parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("saveDialog"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The suggested name's extension is the settings' format: the one a name without a
    // picture's extension gets.
    fallback_ = SaveSettings::formatOf(name).value_or(SaveSettings::Format::png);
    QStringList filters = {QStringLiteral("PNG (*.png)"), QStringLiteral("JPEG (*.jpg *.jpeg)")};
    if (SaveSettings::canWrite(SaveSettings::Format::webp))
        filters.append(QStringLiteral("WebP (*.webp)"));
    setNameFilters(filters);
    selectNameFilter(filters.value(int(fallback_), filters.first()));
    setDefaultSuffix(SaveSettings::extension(fallback_));
    setDirectory(existingFolder(startDir));
    selectFile(name);
}

QString SaveDialog::pngQuestionText(const QString &pngName, const QString &format)
{
    return tr("Tessel lưu ảnh dạng %1: tệp sẽ có tên “%2”.").arg(format, pngName);
}

QString SaveDialog::pngQuestionDetail(const QString &pngName, bool exists)
{
    return exists ? tr("Đã có tệp “%1” trong thư mục này; lưu sẽ thay tệp đó.").arg(pngName)
                  : tr("Tên đã gõ không có đuôi của ảnh (.png, .jpg, .jpeg, .webp), nên “.%1” được thêm vào.")
                        .arg(QFileInfo(pngName).suffix());
}

QString SaveDialog::pngSaveButton(const QString &pngName)
{
    return tr("Lưu thành %1").arg(pngName);
}

QString SaveDialog::otherNameButton()
{
    return tr("Đặt tên khác");
}

std::optional<QString> SaveDialog::confirmed() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

void SaveDialog::accept()
{
    // The desktop's own chooser has closed already when it gets here: its question comes
    // after it (runSaveDialog). Only the dialog's own name field can be returned to.
    const auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QStringList typed = selectedFiles();
    if (!field || !field->isVisible() || typed.isEmpty() || QFileInfo(typed.first()).isDir()) {
        QFileDialog::accept();
        return;
    }
    const QString png = SaveSettings::withExtension(typed.first(), fallback_);
    if (png == typed.first()) {
        QFileDialog::accept(); // which asks before it replaces a file
        return;
    }
    if (!takesPngName(this, png, question_))
        return; // back to the name field, as it was typed
    selectFile(png);
    // The question said that a file of that name is replaced: it is not asked twice.
    const bool confirms = !testOption(QFileDialog::DontConfirmOverwrite);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    QFileDialog::accept();
    setOption(QFileDialog::DontConfirmOverwrite, !confirms);
}

std::optional<QString> runSaveDialog(const QString &startDir, const QString &name)
{
    QString folder = startDir, suggested = name;
    for (;;) {
        SaveDialog dialog(folder, suggested);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const std::optional<QString> chosen = dialog.confirmed();
        if (!chosen)
            return std::nullopt;
        const QString png =
            SaveSettings::withExtension(*chosen, SaveSettings::formatOf(name).value_or(SaveSettings::Format::png));
        if (png == *chosen)
            return chosen;
        QMessageBox *open = nullptr;
        if (takesPngName(nullptr, png, open))
            return png;
        folder = QFileInfo(*chosen).absolutePath();
        suggested = QFileInfo(*chosen).fileName();
    }
}
