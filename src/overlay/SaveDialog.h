// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveSettings.h"

#include <QFileDialog>
#include <QString>

#include <optional>

class QMessageBox;

// The save dialog of "save as": a picture's file name, starting in a folder with a name
// suggested. The name it returns is the one the user confirmed, and the file written is
// exactly that one; its extension picks the format (.png, .jpg, .jpeg, .webp). A name
// without one of those ("shot", "shot.txt") is not quietly changed: before the dialog closes
// it says in which format and under which name the picture is written ("shot.txt.png", the
// suggested name's format), and the user either takes that name (confirming, as for any name,
// the replacement of a file under it) or goes back to the name field.
class SaveDialog : public QFileDialog {
    Q_OBJECT
public:
    // startDir, or its nearest existing parent; `name` suggested.
    SaveDialog(const QString &startDir, const QString &name, QWidget *parent = nullptr);

    // The question asked about a name without a picture's extension, while it is open (tests).
    QMessageBox *pngQuestion() const { return question_; }

    // The question's texts for the name that will be written and its format.
    static QString pngQuestionText(const QString &pngName, const QString &format = QStringLiteral("PNG"));
    static QString pngQuestionDetail(const QString &pngName, bool exists);
    static QString pngSaveButton(const QString &pngName);
    static QString otherNameButton();

    // The file the user confirmed; nothing while none is.
    std::optional<QString> confirmed() const;

public slots:
    void accept() override;

private:
    QMessageBox *question_ = nullptr;
    SaveSettings::Format fallback_ = SaveSettings::Format::png;
};

// Runs the dialog modally: the chosen path, or nothing when cancelled. Where the desktop's own
// file chooser stands in for it (it closes before anything can be asked), the same question
// comes right after it, and going back reopens it.
std::optional<QString> runSaveDialog(const QString &startDir, const QString &name);
