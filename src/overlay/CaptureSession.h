// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One capture without any widget: the frozen screen and its bounds, the selection (held once,
// by the selection tracker), the selection's pixels and the annotation document over them.
// The overlay's views feed it input already turned into overlay space (OverlaySpace) or image
// coordinates and act on what each call returns; they paint from its state and repaint what
// the document reports as damaged. Whatever the capture is asked to do once a region is chosen
// (a key, a toolbar button, the wheel) is a Command, which apply() carries out on the session
// and answers with its Effects for the controller. Overlay space: points, origin bottom-left,
// y up.

#include "canvas/AnnotationDocument.h"
#include "canvas/Command.h"
#include "canvas/MarkCache.h"
#include "export/Picture.h"
#include "export/SaveFailure.h"
#include "overlay/OverlaySpace.h"
#include "overlay/SelectionTracker.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class CaptureSession {
public:
    // What the selection backdrop must do after a pointer input.
    struct Outcome {
        enum class Request {
            none,
            select,      // a first selection was dragged out: `rect`
            adjustBegin, // a resize or move of the selection starts: hide the canvas
            adjust,      // it ended with `rect`
            cancel,      // close without saving
        };
        Request request = Request::none;
        QRectF rect;
        // For the backdrop, in this order: recompute the cursor areas, refresh the guides.
        bool recomputeCursors = false;
        bool refreshGuides = false;
        bool closedHand = false; // a move is under way
    };

    // frozen: the whole screen; `screen` its size in points (the image's pixels may be more).
    CaptureSession(const QImage &frozen, QSizeF screen);

    // The frozen screen, its pixel ratio set so that its point size is the screen's.
    const QImage &frozen() const { return frozen_; }
    QRectF bounds() const { return tracker_.bounds; }
    OverlaySpace space() const { return {tracker_.bounds.height()}; }

    const SelectionTracker &tracker() const { return tracker_; }
    // The selection once one is chosen; during a resize, the one it started from.
    std::optional<QRectF> selection() const { return tracker_.selection; }
    bool annotating() const { return tracker_.selection.has_value() && !image_.isNull(); }
    // The selection's pixels, point-sized; null before a selection.
    const QImage &image() const { return image_; }
    AnnotationDocument &document() { return document_; }
    const AnnotationDocument &document() const { return document_; }
    // The placed marks' pixels, shared by the canvas and the export; they go with the session.
    MarkCache &markCache() { return markCache_; }

    // The frozen image's pixels under r, as an image of r's point size; null when nothing.
    // A read-only view of the frozen image's pixels, not a copy of them.
    QImage crop(const QRectF &r) const;
    // Where the selection's pixels come from instead of the frozen image (a capture over
    // several outputs, each with its own pixels); r in overlay space.
    void setCropper(std::function<QImage(const QRectF &r)> cropper) { cropper_ = std::move(cropper); }
    // Whether `image` shows pixels of the frozen image itself (a crop not yet written to).
    bool viewsFrozen(const QImage &image) const;

    // The frames of the windows on the screen (overlay space, bottom of the stack first),
    // as the window manager listed them when the screen was frozen.
    void setWindowFrames(QList<QRectF> frames) { windowFrames_ = std::move(frames); }
    const QList<QRectF> &windowFrames() const { return windowFrames_; }
    // Before the first drag: the frame of the topmost window under the pointer, clipped to
    // the screen, which W makes the selection. Nothing while dragging, once a selection
    // exists, or over no window.
    std::optional<QRectF> snapCandidate() const;

    // The selection backdrop's pointer, in overlay space.
    bool hover(QPointF p);
    Outcome press(QPointF p, bool command);
    Outcome drag(QPointF p);
    Outcome release();
    // A right click cancels, except inside a chosen selection, where marks are being made.
    Outcome rightPress(QPointF p) const;

    // How far a press inside the selection must keep from its corners (in both axes) and
    // from its edges to make a mark: nearer, it resizes the selection. The one table of these
    // reaches; the canvas asks pressMakesMark.
    static constexpr qreal markCornerReach = 12;
    static constexpr qreal markEdgeReach = 5;
    // Whether a left press at p (overlay space) goes to the marks rather than to the
    // selection: inside the selection, but not within markCornerReach of a corner, not within
    // markEdgeReach inside an edge and not with Command held (those resize and move it).
    bool pressMakesMark(QPointF p, bool command) const;

    // Starts annotating the rounded and clipped `rect` with the arrow and the first colour;
    // false when it is under 4 x 4 points or cannot be cropped (the capture should close).
    bool begin(const QRectF &rect);
    // Starts annotating the whole frozen picture (an editor's picture, not a screen): it is
    // the selection and stays so; nothing resizes or moves it (no edges to drag, arrows
    // nudge nothing), and a press anywhere on it makes a mark. False for a null picture.
    bool beginWhole();
    bool wholePicture() const { return wholePicture_; }
    // A changed selection: re-crop and move every mark by `shift` (image points) so marks
    // stay put on screen. A result under 8 x 8 points (or nothing to crop) keeps the old
    // selection, image and marks: false then.
    bool reframe(const QRectF &rect, QPointF shift);
    // An adjustment of the selection to `rect` (a drag of its edges or a nudge), the marks
    // kept where they are on the screen: reframe() with the shift that keeps them. Layout
    // either way (a refused one shows the views where they were), and repaint when applied;
    // nothing before a selection or for a whole picture.
    Effects adjustSelection(const QRectF &rect);
    // Sets the selection as it is kept (the controller's, after a refused adjustment too).
    void setSelection(std::optional<QRectF> rect) { tracker_.selection = rect; }
    // The read-out shows at p before the pointer has moved.
    void seedPointer(QPointF p) { tracker_.pointer = p; }

    // One key press: virtual key code, modifiers, and what it types without Control or
    // Super. With a note open, Return and keypad Enter keep the note, Esc drops it (repaint
    // both), Tab and Shift+Tab do nothing, and every other key is the field's (noteKey),
    // Shift+Return (a new line) included. Before a selection, Esc closes and W selects the
    // window under the pointer (select with its frame). Otherwise the key map's command
    // (CanvasKeys::interpret) is applied.
    Effects key(uint32_t virtualCode, Qt::KeyboardModifiers modifiers, const QString &characters);

    // Carries out one command and says what is left for the overlay to do. Before a
    // selection only cancel means something (close); other commands change nothing and ask
    // for nothing. A palette index outside the palette is nothing.
    //   tool, color, undo, redo, deleteMark, selectMode, eyedropper: done on the document; repaint
    //   customColor: the colour set; repaint, storeColor
    //   size: set (whether or not it changed); repaint, storeSize
    //   sizeStep: repaint, storeSize when the size changed, else nothing
    //   nudge: adjustSelection() of the selection nudged within the screen
    //   colorPanel, readText, pin, exportImage, saveAs, cancel: openColorPanel, readText, pin,
    //   exportImage, saveAs, close (the overlay's to do); longCapture: longCapture
    Effects apply(const Command &command);

    // The picture with its marks at full pixel size, and its PNG; an open note is kept first.
    std::optional<Picture> renderPicture();

    // A quick save that wrote no file (the picture is on the clipboard): the capture stays
    // open and keeps the reason until the next attempt. saveFailed.
    Effects quickSaveFailed(SaveFailure failure);
    // Why the last quick save of this capture wrote no file; nothing before one failed.
    const std::optional<SaveFailure> &saveFailure() const { return saveFailure_; }

private:
    void startAnnotating(QImage image, const QRectF &selection);

    QImage frozen_;
    SelectionTracker tracker_;
    QImage image_;
    AnnotationDocument document_;
    MarkCache markCache_;
    QList<QRectF> windowFrames_;
    std::optional<SaveFailure> saveFailure_;
    std::function<QImage(const QRectF &)> cropper_;
    bool wholePicture_ = false;
};
