// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionPlatform.h"
#include "app/TrayMenu.h"
#include "app/TrayMenuWindow.h"

#include "base/Log.h"
#include "platform/Autostart.h"
#include "platform/Platform.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>

namespace {
const char *const statusNotifierWatcher = "org.kde.StatusNotifierWatcher";
}

TrayMenu::TrayMenu(Actions actions, Autostart &login, QObject *parent)
    : QObject(parent), actions_(std::move(actions)), login_(login)
{
    menu_ = new QMenu;
    menu_->setTitle(QStringLiteral("Tessel"));

    captureItem = addItem(tr("Chụp và ghi chú"), actions_.capture);
    addItem(tr("Mở thư mục ảnh đã lưu"), actions_.openFolder);
    menu_->addSeparator();

    // Holds the place of the donation submenu until it is given.
    donateItem = menu_->addAction(tr("Ủng hộ Darvik"));
    donateItem->setVisible(false);
    noticesItem = addItem(QString(), actions_.openNotices);
    noticesItem->setVisible(false);
    addItem(tr("Giới thiệu Tessel"), actions_.openAbout);
    menu_->addSeparator();
    // The pictures and the delayed capture, after the donation entry so that it stays item
    // 4: editing the clipboard's picture, the files saved last, the seconds to wait, and the
    // cancel while one counts down.
    editClipboardItem = menu_->addAction(tr("Ghi chú lên ảnh trong bộ nhớ tạm"));
    connect(editClipboardItem, &QAction::triggered, this, [this] {
        if (pictures_.editClipboard)
            pictures_.editClipboard();
    });
    recent_ = menu_->addMenu(tr("Ảnh đã lưu gần đây"));
    connect(menu_, &QMenu::aboutToShow, this, &TrayMenu::refreshRecent);
    delayMenu = menu_->addMenu(tr("Chụp sau…"));
    for (const int seconds : {3, 5, 10}) {
        QAction *item = delayMenu->addAction(tr("%1 giây").arg(seconds));
        connect(item, &QAction::triggered, this, [this, seconds] {
            if (actions_.captureAfter)
                actions_.captureAfter(seconds);
        });
    }
    cancelDelayItem = addItem(tr("Hủy chụp hẹn giờ"), actions_.cancelDelayed);
    cancelDelayItem->setVisible(false);
    menu_->addSeparator();

    addItem(tr("Phím tắt…"), actions_.openShortcut);
    QAction *settings = addItem(tr("Cài đặt nâng cao…"), actions_.openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    loginItem = menu_->addAction(tr("Mở khi đăng nhập"));
    loginItem->setCheckable(true);
    connect(loginItem, &QAction::triggered, this, &TrayMenu::toggleLogin);
    menu_->addSeparator();

    QAction *quit = addItem(tr("Thoát"), actions_.quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    // An action's own shortcut only labels the item: Qt never matches the shortcut of an
    // item in a menu that hangs off no menu bar. These answer while the open menu is the
    // active popup, and close it as a chosen item does.
    for (QAction *a : {settings, quit}) {
        auto *key = new QShortcut(a->shortcut(), menu_);
        connect(key, &QShortcut::activated, a, [this, a] {
            menu_->hide();
            a->trigger();
        });
    }

    connect(menu_, &QMenu::aboutToShow, this, &TrayMenu::menuWillOpen);
    menuWillOpen();

    // A StatusNotifier host may start after us (both start at login) or restart with its
    // panel: follow its watcher's bus name.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        watcher_ = new QDBusServiceWatcher(QLatin1String(statusNotifierWatcher), bus,
                                           QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &TrayMenu::statusNotifierWatcherAppeared);
    }
    if (makeTrayIcon())
        return;
    appLog(QStringLiteral("tray: no tray host yet, the icon appears when one starts; meanwhile use the "
                          "shortcut, 'tessel --capture', or 'tessel' again for the settings window"));
    if (sessionPlatform().hasXEmbedTrays()) {
        xembedPoll_.setInterval(2000);
        connect(&xembedPoll_, &QTimer::timeout, this, [this] {
            if (makeTrayIcon())
                xembedPoll_.stop();
        });
        xembedPoll_.start();
    }
}

TrayMenu::Host TrayMenu::currentHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QLatin1String(statusNotifierWatcher)).value())
        return Host::statusNotifier;
    return sessionPlatform().xembedTrayPresent() ? Host::xembed : Host::none;
}

bool TrayMenu::makeTrayIcon()
{
    if (tray_)
        return true;
    const Host host = currentHost();
    if (host == Host::none)
        return false;
    host_ = host;
    placeDonateEntry();
    tray_ = new QSystemTrayIcon(icon(), this);
    tray_->setToolTip(longCapture_ ? longToolTip_ : QStringLiteral("Tessel"));
    tray_->setContextMenu(menu_);
    setCountdown(countdown_);
    // A left click opens the same menu as a right click. Over D-Bus a host that draws menus
    // shows ours on a right click and reports a left one (Activate: Trigger). On Wayland a
    // menu of ours without a parent window would open as a window of its own (a full-screen
    // blank on sway), so there a click opens the menu window instead; a host that draws no
    // menus (swaybar) reports the right click as well (ContextMenu: Context), which a host
    // that draws the menu never sends. Qt passes on neither click's position.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && longCapture_) {
            if (actions_.capture)
                actions_.capture();
            return;
        }
        const bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context;
        if (reason == QSystemTrayIcon::Trigger && sessionPlatform().parentlessMenusPopUp())
            menu_->popup(QCursor::pos());
        else if (click && host_ == Host::statusNotifier && !sessionPlatform().parentlessMenusPopUp())
            openMenuWindow();
    });
    tray_->show();
    return true;
}

void TrayMenu::statusNotifierWatcherAppeared()
{
    // A restarted panel's new watcher is told about an existing icon by Qt itself.
    if (tray_)
        return;
    if (makeTrayIcon()) {
        xembedPoll_.stop();
        appLog(QStringLiteral("tray: a tray host started, icon shown"));
    }
}

QWidget *TrayMenu::menuWindow() const
{
    return menuWindow_.get();
}

void TrayMenu::openMenuWindow()
{
    if (!menuWindow_)
        menuWindow_ = std::make_unique<TrayMenuWindow>(menu_);
    menuWillOpen();
    menuWindow_->open();
    appLog(QStringLiteral("tray: menu window opened"));
}

TrayMenu::~TrayMenu()
{
    menuWindow_.reset();
    delete tray_;
    delete menu_;
}

QAction *TrayMenu::addItem(const QString &title, const std::function<void()> &action)
{
    QAction *item = menu_->addAction(title);
    connect(item, &QAction::triggered, this, [action] {
        if (action)
            action();
    });
    return item;
}

void TrayMenu::setCountdown(int secondsLeft)
{
    countdown_ = secondsLeft;
    cancelDelayItem->setVisible(secondsLeft > 0);
    cancelDelayItem->setText(secondsLeft > 0 ? tr("Hủy chụp hẹn giờ (còn %1 giây)").arg(secondsLeft)
                                             : tr("Hủy chụp hẹn giờ"));
    if (tray_)
        tray_->setToolTip(secondsLeft > 0 ? tr("Tessel — chụp sau %1 giây").arg(secondsLeft)
                                          : QStringLiteral("Tessel"));
}

QString TrayMenu::captureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable)
{
    if (hotkeyUnavailable)
        return tr("Chụp và ghi chú  (desktop này không cho đặt phím tắt, vào Phím tắt…)");
    if (hotkeyFailed)
        return tr("Chụp và ghi chú  (%1 bị app khác dùng, vào Phím tắt…)").arg(display);
    return tr("Chụp và ghi chú  (%1)").arg(display);
}

void TrayMenu::updateCaptureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable)
{
    // A "&" of a key name is text, not a mnemonic.
    captureText_ = captureTitle(display, hotkeyFailed, hotkeyUnavailable).replace(QLatin1Char('&'), QLatin1String("&&"));
    if (!longCapture_)
        captureItem->setText(captureText_);
}

void TrayMenu::setLongCapture(bool running, int rows)
{
    if (!running && !longCapture_)
        return;
    if (!longCapture_)
        captureText_ = captureItem->text();
    longCapture_ = running;
    const QString height = QLocale().toString(rows);
    captureItem->setText(running ? tr("Dừng chụp cuộn (ảnh cao %1 điểm ảnh)").arg(height) : captureText_);
    longToolTip_ = tr("Tessel đang chụp cuộn: ảnh cao %1 điểm ảnh. Bấm vào biểu tượng để dừng.").arg(height);
    if (tray_)
        tray_->setToolTip(running ? longToolTip_ : QStringLiteral("Tessel"));
}

void TrayMenu::menuWillOpen()
{
    loginItem->setChecked(login_.isEnabled());
}

void TrayMenu::toggleLogin()
{
    loginItem->setChecked(login_.toggle());
}

void TrayMenu::setNoticesTitle(const QString &title, const QString &accessibleTitle)
{
    noticesItem->setText(title);
    noticesItem->setToolTip(accessibleTitle);
    noticesItem->setVisible(!title.isEmpty());
}

void TrayMenu::setDonateEntry(std::function<QMenu *()> makePanelMenu, std::function<void()> openWindow)
{
    makeDonatePanel_ = std::move(makePanelMenu);
    openDonateWindow_ = std::move(openWindow);
    placeDonateEntry();
}

void TrayMenu::placeDonateEntry()
{
    if (!openDonateWindow_ && !makeDonatePanel_)
        return;
    const bool panel = host_ == Host::xembed && makeDonatePanel_;
    if (panel == (donateItem->menu() != nullptr) && donateItem->isVisible())
        return;
    QAction *placed = nullptr;
    if (panel) {
        QMenu *submenu = makeDonatePanel_();
        submenu->setParent(menu_, submenu->windowFlags());
        placed = menu_->insertMenu(donateItem, submenu);
    } else {
        placed = new QAction(tr("Ủng hộ Darvik"), menu_);
        menu_->insertAction(donateItem, placed);
        connect(placed, &QAction::triggered, this, [this] {
            if (openDonateWindow_)
                openDonateWindow_();
        });
    }
    QAction *old = donateItem;
    menu_->removeAction(old);
    if (QMenu *oldMenu = old->menu())
        oldMenu->deleteLater();
    delete old;
    donateItem = placed;
}

void TrayMenu::setPictureActions(PictureActions actions)
{
    pictures_ = std::move(actions);
    refreshRecent();
}

void TrayMenu::refreshRecent()
{
    const QStringList files = pictures_.recentFiles ? pictures_.recentFiles() : QStringList();
    // The files' submenus are the menu's children, which clearing its actions leaves.
    for (QMenu *old : recent_->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    recent_->clear();
    for (const QString &path : files) {
        // A "&" in a file name is text, not a mnemonic.
        QMenu *item = recent_->addMenu(QFileInfo(path).fileName().replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setToolTip(path);
        const auto add = [this, item, path](const QString &title, const std::function<void(const QString &)> &action) {
            connect(item->addAction(title), &QAction::triggered, this, [action, path] {
                if (action)
                    action(path);
            });
        };
        add(tr("Mở"), pictures_.open);
        add(tr("Sao chép lại"), pictures_.copyAgain);
        add(tr("Mở thư mục chứa ảnh"), pictures_.showInFolder);
    }
    if (files.isEmpty())
        recent_->addAction(tr("Chưa có ảnh nào"))->setEnabled(false);
    recent_->addSeparator();
    QAction *clear = recent_->addAction(tr("Xoá danh sách"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        if (pictures_.clearRecent)
            pictures_.clearRecent();
        refreshRecent();
    });
}

QIcon TrayMenu::icon()
{
    return QIcon(QStringLiteral(":/icons/tessel-tray.svg"));
}
