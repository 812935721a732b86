// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Synthesized mouse and key input for the self-check. Positions are overlay window
// coordinates: points, origin at the bottom-left corner of the window, y up. Each event is
// turned into the receiving widget's own coordinates and delivered with
// QApplication::sendEvent, so it runs through the same event handlers as real input.

#include <QPointF>
#include <QString>
#include <Qt>

#include <cstdint>

class QWidget;

class SyntheticInput {
public:
    // window: the top-level window whose coordinates the positions are in.
    explicit SyntheticInput(QWidget *window);

    // Window coordinates (y up) of a position given in a child widget's own coordinates
    // (y down), as the canvas states its positions.
    QPointF windowPoint(const QWidget *widget, QPointF local) const;

    // Left-button events at a window position, delivered to `target`. Only the press carries
    // modifiers (⌘ is Ctrl here), as in the self-check's steps.
    void pressAt(QWidget *target, QPointF windowPos, Qt::KeyboardModifiers modifiers = {}) const;
    void dragTo(QWidget *target, QPointF windowPos) const;
    void releaseAt(QWidget *target, QPointF windowPos) const;

    // One key press with its virtual key code; `characters` is both what the key types and
    // what it types without modifiers. False when no such key exists here (the event
    // cannot be made).
    bool pressKey(QWidget *target, uint32_t virtualCode, const QString &characters,
                 Qt::KeyboardModifiers modifiers = {}) const;

private:
    void mouse(QWidget *target, int type, QPointF windowPos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) const;

    QWidget *window;
};
