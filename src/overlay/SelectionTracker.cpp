// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/SelectionTracker.h"

using namespace SelectionGeometry;

bool SelectionTracker::hover(QPointF p)
{
    // Once a selection exists the canvas has the pointer; the read-out stays hidden.
    if (selection)
        return false;
    pointer = p;
    return true;
}

SelectionTracker::Step SelectionTracker::press(QPointF p, bool command)
{
    Step step;
    if (!selection) {
        dragStart = p;
        return step;
    }
    const std::optional<Edit> grabbed = grabAt(*selection, p, command);
    if (!grabbed)
        return step;
    edit = grabbed;
    pointer = p;
    dragRect = *selection;
    step.report = Report::resizeBegin;
    step.refreshGuides = true;
    return step;
}

SelectionTracker::Step SelectionTracker::drag(QPointF p)
{
    Step step;
    if (!edit) {
        if (selection || !dragStart)
            return step;
        pointer = p;
        dragRect = spanned(*dragStart, p);
        step.refreshGuides = true;
        return step;
    }
    pointer = p;
    dragRect = adjusted(*edit, p, bounds);
    step.closedHand = edit->isMove();
    step.refreshGuides = true;
    return step;
}

SelectionTracker::Step SelectionTracker::release()
{
    Step step;
    if (edit) {
        const std::optional<QRectF> r = dragRect;
        edit.reset();
        dragRect.reset();
        if (r) {
            // The controller applies (or refuses) it and refreshes the guides itself.
            step.report = Report::resize;
            step.rect = *r;
        } else {
            step.refreshGuides = true;
        }
        return step;
    }
    if (selection) {
        dragStart.reset();
        return step;
    }
    if (dragRect) {
        const QRectF r = *dragRect;
        dragStart.reset();
        dragRect.reset();
        if (isUsable(r, minimumSelection)) {
            step.recomputeCursors = true;
            step.report = Report::select;
            step.rect = r;
        }
        // A smaller drag is forgotten; a new one may start.
        step.refreshGuides = true;
        return step;
    }
    if (dragStart) {
        // A click without a drag dismisses the overlay.
        step.report = Report::cancel;
        dragStart.reset();
    }
    return step;
}

GuideState SelectionTracker::guides() const
{
    GuideState g;
    const bool isSettled = settled();
    if (!isSettled)
        g.pointer = pointer;
    g.hole = isSettled ? selection : dragRect;
    g.dragging = !edit && dragRect.has_value();
    g.resizing = edit.has_value();
    if (!edit) {
        g.handles = selection;
        g.sizeLabel = selection; // the size stays shown once the drag is over
    }
    return g;
}
