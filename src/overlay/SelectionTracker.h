// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The selection backdrop's state machine: the first-selection drag, the adjustments of a
// settled selection and what the guides show. Overlay space: points, origin at the
// bottom-left corner of the screen, y up. The backdrop widget feeds it pointer positions
// and turns each Step into its callbacks.

#include "overlay/GuideState.h"
#include "overlay/SelectionGeometry.h"

#include <QPointF>
#include <QRectF>

#include <optional>

class SelectionTracker {
public:
    using Edit = SelectionGeometry::Edit;

    enum class Report { none, select, cancel, resizeBegin, resize };
    // What one input event asks of the widget, in this order: recompute the cursor areas,
    // make the report, refresh the guides.
    struct Step {
        Report report = Report::none;
        QRectF rect; // the rectangle of select and resize
        bool recomputeCursors = false;
        bool refreshGuides = false;
        bool closedHand = false; // a move is under way: show the closed hand
    };

    explicit SelectionTracker(const QRectF &bounds) : bounds(bounds) {}

    QRectF bounds;
    std::optional<QRectF> selection; // written only by the controller
    std::optional<QPointF> dragStart;
    std::optional<QRectF> dragRect;
    std::optional<QPointF> pointer;
    std::optional<Edit> edit;

    // The pointer moved with no button down; true when the guides must follow.
    bool hover(QPointF p);
    Step press(QPointF p, bool command);
    Step drag(QPointF p);
    Step release();

    // No adjustment under way and a selection exists.
    bool settled() const { return !edit && selection; }
    GuideState guides() const;
};
