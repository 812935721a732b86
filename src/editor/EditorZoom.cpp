// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorZoom.h"

#include <algorithm>
#include <array>

namespace EditorZoom {

namespace {
constexpr std::array<double, 13> stops{1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,
                                       1.5,     2,       3,       4,       6,       8};
// Zooms this close are the same stop (a fitted zoom a hair below a stop is that stop).
constexpr double near = 1e-3;
} // namespace

double fit(QSizeF picture, QSizeF room)
{
    if (picture.isEmpty() || room.isEmpty())
        return 1;
    const double z = std::min({1.0, room.width() / picture.width(), room.height() / picture.height()});
    return std::max(smallest, z);
}

double step(double zoom, int steps)
{
    for (; steps > 0; --steps) {
        const auto next = std::find_if(stops.begin(), stops.end(), [zoom](double s) { return s > zoom + near; });
        zoom = next == stops.end() ? largest : *next;
    }
    for (; steps < 0; ++steps) {
        const auto next = std::find_if(stops.rbegin(), stops.rend(), [zoom](double s) { return s < zoom - near; });
        zoom = next == stops.rend() ? smallest : *next;
    }
    return zoom;
}

} // namespace EditorZoom
