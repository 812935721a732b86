// SPDX-License-Identifier: GPL-3.0-or-later
// The application delegate's tray menu, its commands and the windows they open.
#include "app/AppDelegate.h"

#include "base/Preferences.h"
#include "platform/Autostart.h"
#include "platform/FileManager.h"
#include "shortcut/Shortcut.h"
#include "app/TrayMenu.h"
#include "overlay/OverlayController.h"
#include "notices/NoticeCenter.h"
#include "windows/ShortcutWindowController.h"
#include "windows/AboutDialog.h"
#include "windows/DonateMenu.h"
#include "windows/DonateWindowController.h"
#include "windows/LegalNoticeDialog.h"
#include "windows/SettingsWindow.h"
#include "windows/WindowPlacement.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

void AppDelegate::setupStatusItem()
{
    QPointer<AppDelegate> self(this);
    auto weak = [self](void (AppDelegate::*command)()) {
        return [self, command] {
            if (self)
                (self.data()->*command)();
        };
    };
    TrayMenu::Actions actions;
    actions.capture = weak(&AppDelegate::captureFromMenu);
    actions.openFolder = weak(&AppDelegate::openFolder);
    actions.openAbout = weak(&AppDelegate::openAbout);
    actions.openSettings = weak(&AppDelegate::openSettings);
    actions.openNotices = weak(&AppDelegate::openNotices);
    actions.openShortcut = [self] {
        if (self)
            self->shortcutWindow().show();
    };
    // The notices title arrives through setNoticesTitle.
    actions.quit = [] { QCoreApplication::quit(); };
    trayMenu_ = std::make_unique<TrayMenu>(std::move(actions), Autostart::system());
    // The menu may open over the region a long capture grabs: nothing is grabbed meanwhile.
    const auto pauseLong = [self](bool paused) {
        if (!self)
            return;
        if (OverlayController *running = self->longCaptureOverlay())
            running->pauseLongCapture(paused);
    };
    connect(trayMenu_->menu(), &QMenu::aboutToShow, this, [pauseLong] { pauseLong(true); });
    connect(trayMenu_->menu(), &QMenu::aboutToHide, this, [pauseLong] { pauseLong(false); });
    // The panel's button and the plain item ask for the window from inside the menu's event:
    // show it on the next turn, once the menus have closed.
    auto showDonateWindow = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->donateWindow()->show();
            },
            Qt::QueuedConnection);
    };
    trayMenu_->setDonateEntry([showDonateWindow] { return makeDonateMenu(showDonateWindow); }, showDonateWindow);
}

void AppDelegate::updateCaptureTitle()
{
    if (trayMenu_)
        trayMenu_->updateCaptureTitle(Shortcut::saved(Preferences::standard()).label(), hotkeyFailed, hotkeys.unavailable());
}

void AppDelegate::openFolder()
{
    openOutputFolder(Preferences::standard());
}

void AppDelegate::openAbout()
{
    if (!aboutDialog)
        aboutDialog = std::make_unique<AboutDialog>();
    centreOnScreen(aboutDialog.get());
    bringToFront(aboutDialog.get());
}

void AppDelegate::openSettings()
{
    settingsWindow().show();
}

SettingsWindow &AppDelegate::settingsWindow()
{
    if (!settingsWindow_) {
        QPointer<AppDelegate> self(this);
        SettingsWindow::Actions actions;
        actions.shortcut = [self] {
            if (self)
                self->shortcutWindow().show();
        };
        actions.donate = [self] {
            if (self)
                self->donateWindow()->show();
        };
        actions.notices = [self] {
            if (self)
                self->openNotices();
        };
        settingsWindow_ = std::make_unique<SettingsWindow>(std::move(actions), Autostart::system(), Preferences::standard());
        settingsWindow_->setNoticesTitleSource([self] {
            if (!self)
                return SettingsWindow::NoticesTitle{};
            const QString lang = self->notices().language();
            return SettingsWindow::NoticesTitle{self->notices().menuTitle(lang),
                                                          self->notices().accessibilityTitle(lang)};
        });
    }
    return *settingsWindow_;
}

void AppDelegate::showWindowFromCommandLine()
{
    if (commandLine_.show)
        showWindow(*commandLine_.show);
}

void AppDelegate::showWindow(const QString &word)
{
    if (word == QLatin1String("donate")) {
        donateWindow()->show();
    } else if (word == QLatin1String("notices")) {
        openNotices();
    } else if (word == QLatin1String("about")) {
        openAbout();
    } else if (word == QLatin1String("shortcut")) {
        shortcutWindow().show();
    } else {
        SettingsWindow &window = settingsWindow();
        window.refresh();
        centreOnScreen(&window);
        bringToFront(&window);
    }
}

void AppDelegate::showLegalNotice()
{
    // Never over a capture: the notice waits until the overlay has closed.
    if (overlay || capturing) {
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(1000, this, [self] {
            if (self)
                self->showLegalNotice();
        });
        return;
    }
    legalWindow = std::make_unique<LegalNoticeDialog>(Preferences::standard());
    legalWindow->presentWithoutFocus();
}
