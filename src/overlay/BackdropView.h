#pragma once

// The overlay window's content: the frozen screen at 1:1 and the selection input.
// Handlers and callbacks speak overlay space (points, origin at the bottom-left corner of
// the screen, y up); Qt's events are turned over once, in the event overrides.

#include "overlay/SelectionGeometry.h"
#include "overlay/SelectionTracker.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class GuideView;

class BackdropView : public QWidget {
    Q_OBJECT
public:
    using Edit = SelectionGeometry::Edit;

    // size is the screen in points; the image's pixels are drawn 1:1 (its device pixel
    // ratio makes it that size in points).
    BackdropView(QSize size, const QImage &image, QWidget *parent = nullptr);

    std::function<void(QRectF)> onSelect;
    std::function<void()> onCancel;
    std::function<void()> onResizeBegin;
    std::function<void(QRectF)> onResize;

    // The current selection; written only by the controller.
    std::optional<QRectF> selection() const { return tracker.selection; }
    void setSelection(std::optional<QRectF> selection) { tracker.selection = selection; }

    GuideView *guides() const { return guides_; }
    const SelectionTracker &state() const { return tracker; }
    QRectF bounds() const { return tracker.bounds; }

    // Pushes the state into the guides and redraws them.
    void refreshGuides();
    // Recomputes the cursor areas after the selection changed.
    void resetCursorRects();
    // Shows the read-out at p before the mouse has moved (the controller seeds it).
    void seedPointer(QPointF p);

    // The input handlers, in overlay space. Qt's events go through them; the self-check
    // can call them directly.
    void mouseDownAt(QPointF p, bool command);
    void mouseDraggedTo(QPointF p);
    void mouseUpAt(QPointF p);
    void mouseMovedTo(QPointF p);
    void rightMouseDown();
    // A key with its virtual key code: Escape cancels; true when it was handled.
    bool keyDown(uint32_t virtualKeyCode);

    // Between Qt's view space and overlay space.
    QPointF toOverlay(QPointF viewPoint) const;
    QPointF toView(QPointF overlayPoint) const;
    QRectF toView(const QRectF &overlayRect) const;
    QRectF toOverlay(const QRectF &viewRect) const;

    // ⌘ inside the overlay: Ctrl, the Linux primary modifier, or Super.
    static bool isCommand(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void apply(const SelectionTracker::Step &step);
    void updateCursor(QPointF p);

    QImage image;
    SelectionTracker tracker;
    GuideView *guides_;
    QList<SelectionGeometry::CursorArea> cursorAreas;
};
