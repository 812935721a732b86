#pragma once

#include <QIcon>
#include <QObject>

#include <functional>

class LoginItem;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon and its menu, the program's one permanent UI. The menu is built once and
// lives for the run; afterwards only the capture and notices titles and the login check
// mark change. Where the desktop has no tray host at start, one line is logged and the
// program runs on without an icon (the shortcut and 'tessel --capture' still work).
class StatusMenu : public QObject {
    Q_OBJECT
public:
    // The commands behind the items; an absent one makes its item do nothing.
    struct Actions {
        std::function<void()> capture;
        std::function<void()> openFolder;
        std::function<void()> openNotices;
        std::function<void()> openAbout;
        std::function<void()> openShortcut;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    StatusMenu(Actions actions, LoginItem &login, QObject *parent = nullptr);
    ~StatusMenu() override;

    QMenu *menu() const { return menu_; }
    // Null when there was no tray host at start.
    QSystemTrayIcon *trayIcon() const { return tray_; }

    QAction *captureItem = nullptr;
    QAction *noticesItem = nullptr;
    QAction *loginItem = nullptr;
    QAction *donateItem = nullptr;

    // "Chụp và ghi chú  (" + display + ")", or with the note that another program holds it.
    // hotkeyUnavailable: the desktop allows no global shortcut at all (its own text, not
    // "taken by another program").
    static QString captureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable = false);
    void updateCaptureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable = false);

    // Runs each time the menu opens: the login check mark follows the real status.
    void menuWillOpen();
    // The login item's command: flip, then show the status read back.
    void toggleLogin();

    // The notices item's title and its accessible text (the notice center keeps them
    // current). The item stays hidden until a title is given.
    void setNoticesTitle(const QString &title, const QString &accessibleTitle);
    // The donation submenu, "Ủng hộ Darvik", put in its place as item 4 (hidden until then).
    // The menu takes ownership of it.
    void setDonateMenu(QMenu *submenu);

    // The tray's face: the theme's viewfinder or camera icon, else the program's own.
    static QIcon icon();

private:
    QAction *addItem(const QString &title, const std::function<void()> &action);

    Actions actions_;
    LoginItem &login_;
    QMenu *menu_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
};
