#pragma once

#include <QDialog>

class Preferences;
class QPushButton;
class QUrl;

// The small window that announces new terms of use. Closing it in any way (the button,
// Return, Esc, the close box, a close command) records the acknowledgement, so it is shown
// once per terms version. Following a link neither closes it nor records anything.
class LegalNoticeWindowController : public QDialog {
    Q_OBJECT
public:
    explicit LegalNoticeWindowController(Preferences &prefs, QWidget *parent = nullptr);
    explicit LegalNoticeWindowController(QWidget *parent = nullptr);

    // A link button for a document page: link colour, the address as tooltip and as the
    // identifier Links::open() reads, and an accessible name that says where it leads.
    static QPushButton *link(const QString &title, const QUrl &url, QWidget *parent = nullptr);

    // Shows the window in front of other programs' windows without taking the focus.
    void presentWithoutFocus();

public slots:
    void dismiss();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void windowWillClose();
    Preferences &prefs_;
};
