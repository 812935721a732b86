// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/AboutDialog.h"

#include "BuildSettings.h"
#include "base/Brand.h"
#include "windows/Legal.h"
#include "windows/Links.h"
#include "windows/SettingsWindow.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

// CustomizeWindowHint turns off the default title bar set, leaving just the title and the close
// button named here. Qt::Window keeps the dialog a window of its own even with a parent.
AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(tr("Giới thiệu Tessel"));

    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/tessel.svg")).pixmap(64, 64));

    auto *name = new QLabel(QStringLiteral("Tessel"), this);
    name->setFont(Brand::systemFont(14, QFont::Bold));

    auto *version =
        new QLabel(SettingsWindow::versionLine(QString::fromUtf8(build::version)), this);
    version->setObjectName(QStringLiteral("version"));

    auto *credits = new QLabel(this);
    credits->setObjectName(QStringLiteral("credits"));
    // Set explicitly so that the credits are read as markup without Qt guessing from the text.
    credits->setTextFormat(Qt::RichText);
    credits->setText(Brand::credits(QStringLiteral("Tessel"), Links::product().toString(), Legal::eula(),
                                    Legal::privacy()));
    // The label opens clicked links itself, so no linkActivated handler is needed.
    credits->setOpenExternalLinks(true);
    credits->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Centres the lines inside the label; the alignment given to addWidget() only places the label
    // in the column.
    credits->setAlignment(Qt::AlignHCenter);

    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(28, 22, 28, 22);
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addWidget(name, 0, Qt::AlignHCenter);
    stack->addWidget(version, 0, Qt::AlignHCenter);
    stack->addWidget(credits, 0, Qt::AlignHCenter);
    // Ties the dialog to its size hint: it grows with longer credits and the user cannot resize
    // it.
    stack->setSizeConstraint(QLayout::SetFixedSize);
}
