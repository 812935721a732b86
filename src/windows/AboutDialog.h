// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// The About window: the icon, the name, the version and the credits with working links.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
