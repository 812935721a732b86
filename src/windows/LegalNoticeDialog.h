// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class Preferences;
class QPushButton;
class QUrl;

// The small window that announces new terms of use. Closing it by the user's own act (the
// button, Return, Esc, the close box, a close command: Ctrl+W) records the acknowledgement,
// so it is shown once per terms version. The program ending with the window open (quit, a
// logout, SIGTERM) records nothing, and neither does following a link.
class LegalNoticeDialog : public QDialog {
    Q_OBJECT
public:
    explicit LegalNoticeDialog(Preferences &prefs, QWidget *parent = nullptr);

    // A link button for a document page: link colour, the address as tooltip and as the
    // identifier Links::open() reads, and an accessible name that says where it leads.
    static QPushButton *link(const QString &title, const QUrl &url, QWidget *parent = nullptr);

    // Shows the window in front of other programs' windows without taking the focus.
    void presentWithoutFocus();

public slots:
    void dismiss();
    // Esc.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowWillClose();
    Preferences &prefs_;
    // Set once the application has begun to quit: closes from then on are not the user's.
    bool quitting_ = false;
};
