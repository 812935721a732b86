// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QMenu;
class QWidget;

// The tray menu's donation submenu, "Ủng hộ Darvik": one item holding the menu variant of
// the donation panel (side 180, sized to fit). onOpenWindow is called after the menus have
// closed when the user asks for the donation window; the caller should post the showing to
// the event loop rather than do it inside the menu's event.
QMenu *makeDonateMenu(std::function<void()> onOpenWindow, QWidget *parent = nullptr);
