// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class Autostart;
class QAction;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class TrayMenuWindow;

// The tray icon and its menu, the program's one permanent UI. The menu is built once and
// lives for the run; afterwards only the capture and notices titles and the login check
// mark change.
//
// The icon follows the desktop's tray host: where none runs at start (a panel that starts
// after us, a desktop without a tray), one line is logged and the icon is made as soon as a
// host appears: a StatusNotifier watcher on the session bus, or on X11 a system-tray
// manager. A watcher that goes and comes back (a restarted panel) gets the icon again.
// Qt picks its kind of tray once per process, at the first tray call, so no tray call is
// made before a host exists.
class TrayMenu : public QObject {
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
        // A capture after this many seconds; the cancel of the one counting down.
        std::function<void(int seconds)> captureAfter;
        std::function<void()> cancelDelayed;
    };

    // Who shows the menu: a StatusNotifier host reads it over D-Bus and draws it itself; an
    // X11 tray manager (XEmbed) shows the icon while we show our own menu.
    enum class Host { none, statusNotifier, xembed };

    TrayMenu(Actions actions, Autostart &login, QObject *parent = nullptr);
    ~TrayMenu() override;

    QMenu *menu() const { return menu_; }
    // Null while no tray host has been seen.
    QSystemTrayIcon *trayIcon() const { return tray_; }
    // The menu as a window of its own (TrayMenuWindow), where the tray host only reports
    // clicks; null until first opened.
    QWidget *menuWindow() const;
    // Opens it with the menu's items as they are now.
    void openMenuWindow();
    Host host() const { return host_; }

    QAction *captureItem = nullptr;
    QAction *noticesItem = nullptr;
    QAction *loginItem = nullptr;
    QAction *donateItem = nullptr;
    QMenu *delayMenu = nullptr;
    QAction *cancelDelayItem = nullptr;

    // The seconds left of a delayed capture, in the icon's tooltip and by the cancel item
    // (shown only then); 0 when none counts down.
    void setCountdown(int secondsLeft);

    // "Chụp và ghi chú  (" + display + ")", or with the note that another program holds it.
    // hotkeyUnavailable: the desktop allows no global shortcut at all (its own text, not
    // "taken by another program").
    static QString captureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable = false);
    void updateCaptureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable = false);

    // While a long capture runs (rows: the picture's height so far): the capture item says
    // it stops it and how tall the picture is (the capture command stops a running long
    // capture), the icon's tooltip says the same and a click on the icon stops it too.
    // running false puts the capture item and the tooltip back.
    void setLongCapture(bool running, int rows);
    bool longCaptureShown() const { return longCapture_; }

    // Runs each time the menu opens: the login check mark follows the real status.
    void menuWillOpen();
    // The autostart command: flip, then show the status read back.
    void toggleLogin();

    // The notices item's title and its accessible text (the notice center keeps them
    // current). The item stays hidden until a title is given.
    void setNoticesTitle(const QString &title, const QString &accessibleTitle);
    // The donation entry, item 6, "Ủng hộ Darvik" (hidden until given). A menu that travels
    // over D-Bus cannot carry a widget, so there it is a plain item that opens the donation
    // window; where we show our own menu it is the submenu made by makePanelMenu (the
    // in-menu donation panel), owned by the menu.
    void setDonateEntry(std::function<QMenu *()> makePanelMenu, std::function<void()> openWindow);

    // Pictures: the editor on the clipboard's picture, and the submenu of the files saved
    // last, each with open, copy again and show in folder, then "clear the list". The
    // submenu is made again from recentFiles() each time the menu opens (files that are gone
    // are left out there) and whenever refreshRecent() is called.
    struct PictureActions {
        std::function<void()> editClipboard;
        std::function<QStringList()> recentFiles;
        std::function<void(const QString &)> open;
        std::function<void(const QString &)> copyAgain;
        std::function<void(const QString &)> showInFolder;
        std::function<void()> clearRecent;
    };
    void setPictureActions(PictureActions actions);
    void refreshRecent();
    QAction *editClipboardItem = nullptr;
    QMenu *recentMenu() const { return recent_; }

    // The tray's face: the program's own icon, drawn to read on light and dark panels.
    static QIcon icon();

private:
    QAction *addItem(const QString &title, const std::function<void()> &action);
    // The host running now, asked afresh.
    static Host currentHost();
    // Makes the icon when a host is there; false when there is none yet.
    bool makeTrayIcon();
    void placeDonateEntry();
    void statusNotifierWatcherAppeared();

    Actions actions_;
    Autostart &login_;
    QMenu *menu_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    Host host_ = Host::none;
    QDBusServiceWatcher *watcher_ = nullptr;
    // On X11 without any host: looks for a tray manager now and then.
    QTimer xembedPoll_;
    std::unique_ptr<TrayMenuWindow> menuWindow_;
    QString captureText_; // the capture item's own title, kept while a long capture runs
    bool longCapture_ = false;
    QString longToolTip_;
    std::function<QMenu *()> makeDonatePanel_;
    std::function<void()> openDonateWindow_;
    int countdown_ = 0;
    PictureActions pictures_;
    QMenu *recent_ = nullptr;
};
