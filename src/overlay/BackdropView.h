// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveSettings.h"

// The overlay window's content: the frozen screen at 1:1 and the selection input.
// Handlers and signals speak overlay space (points, origin at the bottom-left corner of
// the screen, y up); Qt's events are turned over once, in the event overrides.

#include "overlay/CaptureSession.h"
#include "overlay/SelectionGeometry.h"
#include "overlay/SelectionTracker.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class GuideView;

class BackdropView : public QWidget {
    Q_OBJECT
public:
    using Edit = SelectionGeometry::Edit;

    // The backdrop of `session`, which outlives it: the frozen screen's pixels drawn 1:1,
    // the pointer fed to the session's selection tracker.
    explicit BackdropView(CaptureSession &session, QWidget *parent = nullptr);
    // What the hint says Space does (the saving settings); copy and save until set.
    void setSpaceAction(SaveSettings::SpaceAction action);
    // A backdrop with a session of its own over `image`; size is the screen in points.
    BackdropView(QSize size, const QImage &image, QWidget *parent = nullptr);
    ~BackdropView() override;

    // The current selection (the session's); written only by the controller.
    std::optional<QRectF> selection() const { return session.selection(); }
    void setSelection(std::optional<QRectF> selection) { session.setSelection(selection); }

    GuideView *guides() const { return guides_; }
    const SelectionTracker &state() const { return session.tracker(); }
    QRectF bounds() const { return session.bounds(); }

    // Pushes the state into the guides and redraws them; guidesRefreshed follows, for the
    // backdrops on the other outputs of the same capture.
    void refreshGuides();
    // The same without the signal (a backdrop following another one).
    void showGuides();
    // The outputs of a capture over several (overlay space), which the guides keep their
    // hint, plate, magnifier and size label on; none: the backdrop is one output.
    void setOutputs(const QList<QRectF> &outputs);
    // Recomputes the cursor areas after the selection changed.
    void updateCursorAreas();
    // Shows the read-out at p before the mouse has moved (the controller seeds it).
    void seedPointer(QPointF p);

    // The input handlers, in overlay space. Qt's events go through them; the self-check
    // can call them directly.
    void pressAt(QPointF p, bool command);
    void dragTo(QPointF p);
    void releaseAt(QPointF p);
    void mouseMovedTo(QPointF p);
    void rightMouseDown(QPointF p);

    // Between Qt's view space and overlay space (the session's OverlaySpace).
    QPointF toOverlay(QPointF viewPoint) const { return session.space().toOverlay(viewPoint); }
    QPointF toView(QPointF overlayPoint) const { return session.space().toView(overlayPoint); }
    QRectF toView(const QRectF &overlayRect) const { return session.space().toView(overlayRect); }
    QRectF toOverlay(const QRectF &viewRect) const { return session.space().toOverlay(viewRect); }

    // ⌘ inside the overlay: Ctrl, the Linux primary modifier, or Super.
    static bool isCommand(Qt::KeyboardModifiers modifiers);

signals:
    // A first selection was dragged out.
    void selected(QRectF rect);
    // A resize or move of the selection starts (the canvas hides meanwhile); it ends with
    // `rect`, which the controller applies or refuses.
    void adjustStarted();
    void adjusted(QRectF rect);
    // A click without a drag, or a right click outside the marks: cancel.
    void commandRequested(const Command &command);
    // The guides show the session's state anew.
    void guidesRefreshed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void apply(const CaptureSession::Outcome &outcome);
    void updateCursor(QPointF p);

    std::unique_ptr<CaptureSession> ownSession;
    CaptureSession &session;
    QImage image;
    GuideView *guides_;
    QList<SelectionGeometry::CursorArea> cursorAreas;
    QList<QRectF> outputs_;
    SaveSettings::SpaceAction spaceAction_ = SaveSettings::SpaceAction::copyAndSave;
};
