// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DonateMenu.h"

#include <QCoreApplication>

#include "windows/DonateView.h"

#include <QMenu>
#include <QWidgetAction>

// Wraps the donation panel in a widget action; the menu owns the action and the action owns the
// panel, so deleting the menu frees them all.
QMenu *makeDonateMenu(std::function<void()> onOpenWindow, QWidget *parent)
{
    auto *menu = new QMenu(QCoreApplication::translate("TrayMenu", "Ủng hộ Darvik"), parent);
    auto *view = new DonateView(180, true);
    view->adjustSize();
    view->onOpenWindow = std::move(onOpenWindow);
    auto *item = new QWidgetAction(menu);
    item->setDefaultWidget(view);
    menu->addAction(item);
    return menu;
}
