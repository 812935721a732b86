// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Centres a top-level window on the screen under the pointer (else the primary screen).
void centreOnScreen(QWidget *window);
// Shows a window in front and gives it the keyboard focus.
void bringToFront(QWidget *window);
