/*
 * Builds one QMenu up front and shows it through a system tray icon, with most items bound to
 * callbacks handed in by the caller. The constructor does the wiring; later calls retitle, show or
 * replace items through the stored QAction pointers. The login check mark is read from the
 * LoginItem again on every opening and toggle, so the menu is not the keeper of that state.
 * Without a system tray the menu and its items still exist and can be updated, but no icon is
 * made.
 */
#include "app/StatusMenu.h"

#include "app/Log.h"
#include "app/LoginItem.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>

// login is held by reference and must outlive this object, since each opening of the menu asks it
// again. The body has to read actions_, because the parameter has been moved from.
StatusMenu::StatusMenu(Actions actions, LoginItem &login, QObject *parent)
    : QObject(parent), actions_(std::move(actions)), login_(login)
{
    // Has no parent, as a widget cannot be the child of a plain QObject; the destructor deletes
    // it.
    menu_ = new QMenu;
    menu_->setTitle(QStringLiteral("Tessel"));

    captureItem = addItem(QStringLiteral("Chụp và ghi chú"), actions_.capture);
    addItem(QStringLiteral("Mở thư mục ảnh đã lưu"), actions_.openFolder);
    menu_->addSeparator();

    // Holds the place of the donation submenu until it is given.
    donateItem = menu_->addAction(QStringLiteral("Ủng hộ Darvik"));
    donateItem->setVisible(false);
    noticesItem = addItem(QString(), actions_.openNotices);
    noticesItem->setVisible(false);
    addItem(QStringLiteral("Giới thiệu Tessel"), actions_.openAbout);
    menu_->addSeparator();

    addItem(QStringLiteral("Phím tắt…"), actions_.openShortcut);
    QAction *settings = addItem(QStringLiteral("Cài đặt nâng cao…"), actions_.openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    loginItem = menu_->addAction(QStringLiteral("Mở khi đăng nhập"));
    loginItem->setCheckable(true);
    connect(loginItem, &QAction::triggered, this, &StatusMenu::toggleLogin);
    menu_->addSeparator();

    QAction *quit = addItem(QStringLiteral("Thoát"), actions_.quit);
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

    connect(menu_, &QMenu::aboutToShow, this, &StatusMenu::menuWillOpen);
    // Sets the check mark once now, for anyone who reads the item before the menu first opens.
    menuWillOpen();

    // Stays after the menu is complete: returning here leaves tray_ null but every item usable.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        appLog(
            QStringLiteral("tray: no system tray on this desktop; use the shortcut or 'tessel --capture'"));
        return;
    }
    tray_ = new QSystemTrayIcon(icon(), this);
    tray_->setToolTip(QStringLiteral("Tessel"));
    tray_->setContextMenu(menu_);
    // A left click opens the same menu, as a status-bar item does.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons are ignored; a right click is already served by setContextMenu.
        if (reason == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    tray_->show();
}

StatusMenu::~StatusMenu()
{
    // The icon goes before the menu it refers to, and setContextMenu took no ownership, so both
    // need a delete. Deleting tray_ here also takes it off this object's child list, so it is not
    // deleted twice.
    delete tray_;
    delete menu_;
}

QAction *StatusMenu::addItem(const QString &title, const std::function<void()> &action)
{
    QAction *item = menu_->addAction(title);
    // The lambda keeps its own copy of the callback, so changing actions_ later would not reach an
    // existing item. The test is needed because calling an empty std::function throws.
    connect(item, &QAction::triggered, this, [action] {
        if (action)
            action();
    });
    return item;
}

QString StatusMenu::captureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable)
{
    // Tested first, so it wins when both flags are set, and display is then left out of the text.
    if (hotkeyUnavailable)
        return QStringLiteral("Chụp và ghi chú  (desktop này không cho đặt phím tắt, vào Phím tắt…)");
    if (hotkeyFailed)
        return QStringLiteral("Chụp và ghi chú  (") + display +
               QStringLiteral(" bị app khác dùng, vào Phím tắt…)");
    return QStringLiteral("Chụp và ghi chú  (") + display + QStringLiteral(")");
}

void StatusMenu::updateCaptureTitle(const QString &display, bool hotkeyFailed, bool hotkeyUnavailable)
{
    // A "&" of a key name is text, not a mnemonic.
    captureItem->setText(
        captureTitle(display, hotkeyFailed, hotkeyUnavailable).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void StatusMenu::menuWillOpen()
{
    loginItem->setChecked(login_.isEnabled());
}

void StatusMenu::toggleLogin()
{
    // Qt has already flipped the mark when triggered arrives; this overwrites it with the state
    // toggle() reports. setChecked does not emit triggered, so there is no loop.
    loginItem->setChecked(login_.toggle());
}

void StatusMenu::setNoticesTitle(const QString &title, const QString &accessibleTitle)
{
    noticesItem->setText(title);
    noticesItem->setToolTip(accessibleTitle);
    // An empty title hides the item again, not just at the start.
    noticesItem->setVisible(!title.isEmpty());
}

void StatusMenu::setDonateMenu(QMenu *submenu)
{
    // The flags are passed along because setParent with a parent alone would drop the popup window
    // type.
    submenu->setParent(menu_, submenu->windowFlags());
    // Inserted while the placeholder is still in the menu, since that marks the position;
    // donateItem then points at the new action, and earlier copies of the pointer are stale.
    QAction *placed = menu_->insertMenu(donateItem, submenu);
    menu_->removeAction(donateItem);
    delete donateItem;
    donateItem = placed;
}

QIcon StatusMenu::icon()
{
    return QIcon::fromTheme(QStringLiteral("viewfinder"),
                            QIcon::fromTheme(QStringLiteral("camera-photo"),
                                             QIcon(QStringLiteral(":/icons/tessel-symbolic.svg"))));
}
