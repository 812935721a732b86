// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one place where y turns over. Overlay space: points, origin at the bottom-left corner
// of the screen, y up (selections, handles, nudges and the toolbar's place are in it). View
// space: Qt's widget coordinates of the overlay's full-screen content, origin top-left, y
// down. Image space: points of the selected region, origin at its top-left corner, y down
// (marks are in it).

#include <QPointF>
#include <QRectF>

struct OverlaySpace {
    qreal height = 0; // the screen's height in points

    QPointF toOverlay(QPointF view) const { return {view.x(), height - view.y()}; }
    QPointF toView(QPointF overlay) const { return {overlay.x(), height - overlay.y()}; }
    QRectF toView(const QRectF &overlay) const
    {
        return {overlay.x(), height - overlay.y() - overlay.height(), overlay.width(), overlay.height()};
    }
    // Turning over is its own inverse.
    QRectF toOverlay(const QRectF &view) const { return toView(view); }

    // Between overlay space and the image space of `selection` (an overlay rectangle).
    static QPointF toImage(QPointF overlay, const QRectF &selection)
    {
        return {overlay.x() - selection.x(), selection.y() + selection.height() - overlay.y()};
    }
    static QRectF imageToOverlay(const QRectF &image, const QRectF &selection)
    {
        return {selection.x() + image.x(), selection.y() + selection.height() - image.y() - image.height(),
                image.width(), image.height()};
    }
};
