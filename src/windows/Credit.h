// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QWidget;

// The small two-line credit that closes the settings and donation windows: a
// "Tessel · Orvane" link to the author's page above "/by_" + the maker's handle and a
// blinking block caret.
namespace Credit {
// The colour of the handle and the caret: the brand accent for the current palette.
QColor tint();
// A new credit label with its own caret timer, which lives and dies with the caret.
// Children are named "creditButton", "handle" and "caret" so tests and styles can find them.
QWidget *label(QWidget *parent = nullptr);
// The caret's blink period.
inline constexpr int caretPeriodMs = 530;
} // namespace Credit
