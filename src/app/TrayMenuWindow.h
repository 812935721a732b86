// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

class QMenu;

// The tray menu as a small window of its own, for tray hosts that draw no D-Bus menus on
// Wayland (swaybar): such a host only tells the program that its icon was clicked, and a
// Wayland client cannot pop a menu up over a panel it does not own (a popup needs a parent
// surface of ours and an input serial of ours). The window lists the menu's items as they
// are when it opens: one button per action, separators as lines, a submenu as a button that
// opens it (the press on that button is ours, so its popup is allowed). Choosing an item
// closes the window and then runs the item; Esc, or the window losing the focus, closes it.
// The compositor places it (sway floats it, fixed in size, in the middle of the output).
class TrayMenuWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrayMenuWindow(QMenu *menu);

    // Rebuilds the list from the menu and shows the window in front.
    void open();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QPointer<QMenu> menu_;
    QWidget *list_ = nullptr;
};
