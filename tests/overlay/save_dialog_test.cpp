// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog of "save as": what the user types, what the dialog says before it closes,
// and the name it returns, which is the file the exporter writes.
#include "overlay/SaveDialog.h"

#include "export/SaveSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Answer { none, take, otherName };

struct TypedCase {
    const char *name;
    const char *typed;
    const char *existing;  // a file already in the folder
    Answer answer;         // what the user answers the format question, none: it must not come
    const char *returned;  // what the dialog returns; empty: it stays open
    bool replaceSaid;      // the question says that a file of that name is replaced
};

class SaveDialogNames : public testing::TestWithParam<TypedCase> {};

TEST_P(SaveDialogNames, SaysWhatIsWrittenBeforeItCloses)
{
    const TypedCase &c = GetParam();
    QTemporaryDir dir;
    if (*c.existing) {
        QFile f(dir.filePath(QLatin1String(c.existing)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SaveDialog dialog(dir.path(), QStringLiteral("merrow-250314-093005.png"));
    dialog.show();
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QLatin1String(c.typed));

    // The question, answered once it is up; what it said, kept.
    QString said, detail;
    bool asked = false, otherQuestion = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QMessageBox *box = dialog.pngQuestion();
        if (!box) {
            // Qt's own "replace?" question would come as another modal box.
            if (auto *other = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                otherQuestion = true;
                other->reject();
            }
            return;
        }
        asked = true;
        said = box->text();
        detail = box->informativeText();
        const QString wanted = c.answer == Answer::otherName ? SaveDialog::otherNameButton()
                                                             : SaveDialog::pngSaveButton(QFileInfo(QLatin1String(c.returned)).fileName());
        for (QAbstractButton *b : box->buttons())
            if (b->text() == wanted)
                b->click();
    });
    answer.start(5);
    dialog.accept();
    answer.stop();

    EXPECT_EQ(asked, c.answer != Answer::none);
    EXPECT_FALSE(otherQuestion) << "asked twice about replacing";
    if (asked) {
        const QString png =
            QFileInfo(SaveSettings::withExtension(QLatin1String(c.typed), SaveSettings::Format::png)).fileName();
        EXPECT_TRUE(said.contains(png)) << said.toStdString();
        EXPECT_EQ(detail.contains(png), c.replaceSaid) << detail.toStdString();
    }
    if (*c.returned) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.confirmed(), dir.filePath(QLatin1String(c.returned)));
    } else {
        EXPECT_TRUE(dialog.isVisible()) << "back at the name field";
        EXPECT_EQ(dialog.confirmed(), std::nullopt);
        EXPECT_EQ(field->text(), QLatin1String(c.typed)) << "as it was typed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveDialogNames,
    testing::Values(TypedCase{"pngNameIsNotAsked", "bug.png", "", Answer::none, "bug.png", false},
                    TypedCase{"noSuffixGetsPngSilently", "bug", "", Answer::none, "bug.png", false},
                    TypedCase{"jpgNameIsNotAsked", "shot.jpg", "", Answer::none, "shot.jpg", false},
                    TypedCase{"jpegAnyCaseIsNotAsked", "shot.JPEG", "", Answer::none, "shot.JPEG", false},
                    TypedCase{"webpNameIsNotAsked", "shot.webp", "", Answer::none, "shot.webp", false},
                    TypedCase{"txtNameSaysPngAndTakesIt", "shot.txt", "", Answer::take, "shot.txt.png", false},
                    TypedCase{"txtBesideItsTxt", "shot.txt", "shot.txt", Answer::take, "shot.txt.png", false},
                    TypedCase{"pngFormTakenSaysItReplaces", "shot.txt", "shot.txt.png", Answer::take, "shot.txt.png",
                              true},
                    TypedCase{"otherNameGoesBack", "shot.txt", "", Answer::otherName, "", false}),
    [](const testing::TestParamInfo<TypedCase> &info) { return std::string(info.param.name); });

} // namespace
