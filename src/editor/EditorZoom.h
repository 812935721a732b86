// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor's zoom: view points per picture pixel. Ctrl+plus and Ctrl+minus go to the next
// stop of a fixed row (a fitted zoom between two stops goes to the nearer one in that
// direction); Ctrl+0 shows the picture's own pixels.

#include <QSizeF>

namespace EditorZoom {

inline constexpr double smallest = 1.0 / 8;
inline constexpr double largest = 8;

// The zoom that shows the whole of `picture` within `room`, never above 1 (a small picture
// stays at its own size) nor below `smallest`.
double fit(QSizeF picture, QSizeF room);
// The next stop above (steps > 0) or below (steps < 0) `zoom`, stopping at the ends.
double step(double zoom, int steps);

} // namespace EditorZoom
