// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveSettings.h"

// What the guide layer shows, in overlay space (points, origin bottom-left, y up).

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

struct GuideState {
    std::optional<QPointF> pointer = std::nullopt;  // crosshair and plate; absent hides both
    std::optional<QRectF> hole = std::nullopt;      // the undimmed area; absent means no dimming
    bool dragging = false;                          // the first selection is being drawn
    bool resizing = false;                          // an existing selection is being adjusted
    std::optional<QRectF> handles = std::nullopt;   // the rectangle whose corners and edges get handles
    std::optional<QRectF> sizeLabel = std::nullopt; // a settled selection whose size is shown beside it
    std::optional<QRectF> snap = std::nullopt;      // the window W would select, outlined
    bool hint = false;                              // the one-line hint before the first drag
    bool hintWindows = false;                       // the hint names W: windows are known to pick from
    SaveSettings::SpaceAction hintSpace = SaveSettings::SpaceAction::copyAndSave; // what the hint says Space does
    bool magnifier = false;                         // the magnifier beside the pointer
    // The outputs the view spans, when it spans several (one window per output shows its
    // part): the hint, the plate, the magnifier and the size label each stay on one of them.
    QList<QRectF> outputs;

    bool operator==(const GuideState &) const = default;
};
