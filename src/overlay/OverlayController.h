#pragma once

// One capture from the frozen screen to copy, save or dismissal: the window over one
// screen, the backdrop with its guides, and once a region is chosen the canvas and the
// toolbar over it. Rectangles are in overlay space (points, origin at the bottom-left
// corner of the screen, y up).

#include "app/CaptureOverlay.h"
#include "canvas/Annotation.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class BackdropView;
class OverlayWindow;
class QScreen;

class OverlayController : public QObject, public CaptureOverlay {
    Q_OBJECT
public:
    // screenshot: the whole screen; its point size is the screen's, its pixels may be more.
    OverlayController(const QImage &screenshot, QScreen *screen);
    ~OverlayController() override;

    // What the application delegate builds for each capture.
    static std::unique_ptr<CaptureOverlay> make(const QImage &screenshot, QScreen *screen);

    void present() override;
    // Hides and closes the window, then calls onClose; later calls do nothing.
    void dismiss() override { close(); }

    // The backdrop reported a first selection: open the canvas there, or close when the
    // rounded and clipped rectangle is under 4 x 4 points or cannot be cropped.
    void beginAnnotating(const QRectF &rect);
    // A changed selection: re-crop and keep the marks where they are on screen; a result
    // under 8 x 8 points restores the previous selection.
    void resizeSelection(const QRectF &rect);
    // An arrow-key nudge from the canvas: dx, dy in overlay space (right and up positive).
    void nudge(qreal dx, qreal dy, bool resize);
    // The frozen image's pixels under r, as an image of r's point size; null when nothing.
    QImage crop(const QRectF &r) const;

    void close();

    OverlayWindow *window() const { return window_.get(); }
    BackdropView *backdrop() const { return backdrop_; }
    const QImage &shot() const { return shot_; }
    bool isClosed() const { return closed; }

private:
    void keyWindowRetry();

    std::unique_ptr<OverlayWindow> window_;
    QImage shot_;
    BackdropView *backdrop_ = nullptr; // owned by the window
    bool closed = false;
};
