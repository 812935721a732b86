// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One capture from the frozen screen to copy, save or dismissal: the window over one
// screen, the backdrop with its guides, and once a region is chosen the canvas and the
// toolbar over it. Rectangles are in overlay space (points, origin at the bottom-left
// corner of the screen, y up).

#include "capture/CaptureOverlay.h"
#include "canvas/Annotation.h"
#include "capture/Grab.h"
#include "overlay/CaptureSession.h"
#include "export/Exporter.h"
#include "overlay/SaveFailureNote.h"
#include "overlay/TextResultPanel.h"

class Platform;
class Preferences;

class RecognitionService;
class TextReadingTask;

#include <QColorDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnnotationToolbar;
class BackdropView;
class LongCapture;
class QLabel;
class CanvasView;
class OverlayWindow;

class QScreen;
struct Recognition;

// One vocabulary: whatever the overlay is asked to do once a region is chosen is a Command
// (canvas/Command.h), whether a key (through the capture session's key map), a toolbar
// button, the wheel over the canvas or the colour panel asked. The session applies it and
// answers with Effects, which carryOut() handles, the one place where the overlay repaints,
// lays out, keeps preferences, exports, pins, reads text or closes.
//
// The key route: while the overlay is open, every key pressed in its window goes to the
// capture session, whichever child Qt has focused; only the open note's field gets the keys
// the session leaves to it (text, its own editing keys), input-method text included. Clicks
// on the backdrop, the toolbar or the credit never move the keys elsewhere, and Tab and
// Shift+Tab move nothing.
class OverlayController : public QObject, public CaptureOverlay {
    Q_OBJECT
public:
    // screenshot: the whole screen; its point size is the screen's, its pixels may be more.
    // platform: the session's, which shows the window and answers for the desktop.
    // prefs: where the mark size and the custom colour are kept for later captures, the
    // export's store unless the services name another, and what text reading reads its
    // languages from; it outlives the controller.
    // recognition: the program's recogniser, whose engines stay ready between captures and are
    // given back after a minute unused; none: each reading starts engines of its own.
    OverlayController(const Grab &screenshot, QScreen *screen, Platform &platform, Preferences &prefs,
                      Exporter::Services exportServices = {}, RecognitionService *recognition = nullptr);
    // One capture over several outputs (Wayland): a window on each screen, one session over
    // the whole layout (OutputLayout), so one selection may span outputs; every window shows
    // the same selection, each its part. grabs[i] is screens[i]'s.
    OverlayController(const QList<Grab> &grabs, const QList<QScreen *> &screens, Platform &platform,
                      Preferences &prefs, Exporter::Services exportServices = {},
                      RecognitionService *recognition = nullptr);
    ~OverlayController() override;


    // Shows the windows, takes the keyboard, seeds the read-out and schedules one retry
    // for the keyboard focus on the next turn. "overlay shown" is logged, and onPresented
    // called, once the platform says every window's first frame is on screen.
    void present() override;
    // Hides and closes the window, then calls onClose; later calls do nothing.
    void dismiss() override { close(); }
    // After an export the picture's first request (the program it is pasted into, a
    // clipboard manager) is answered before anything is freed: `release` runs once the
    // clipboard item was served, replaced, or servedWaitMs passed; else on the next turn.
    void releaseLater(std::function<void()> release) override;
    // Programs that want the picture at once ask within moments of Space; nobody waits longer.
    int servedWaitMs = 250;

    // The backdrop reported a first selection: open the canvas there, or close when the
    // rounded and clipped rectangle is under 4 x 4 points or cannot be cropped.
    void beginAnnotating(const QRectF &rect);
    // A changed selection: re-crop and keep the marks where they are on screen; a result
    // under 8 x 8 points restores the previous selection.
    void resizeSelection(const QRectF &rect);
    // One key press as the key route hands it over; what it asks for is done.
    void handleKey(uint32_t virtualCode, Qt::KeyboardModifiers modifiers, const QString &characters);
    // One command, from the toolbar, the canvas, the backdrop, the colour panel or a test:
    // applied to the session, its effects carried out.
    void perform(const Command &command);

    // What the effects of a command lead to (carryOut() calls them).
    // The picture in a pin window where it was taken; the overlay closes.
    void pin();
    // Any colour: the colour panel inside the overlay (the last custom colour first; what is
    // chosen there is a customColor command, kept for later captures).
    void openColorPanel();
    QColorDialog *colorPanel() const { return colorPanel_; }
    // Space: clipboard, quick save, close; when no file could be made, the capture stays open
    // with the reason beside the toolbar (the picture on the clipboard, Return to save it
    // elsewhere). Return: clipboard, close, the save dialog.
    void exportImage();
    void saveAs();
    // D or the toolbar's segment: reads the text and codes of the selection's frozen pixels
    // (not the marks) off the main thread, the toolbar busy meanwhile, then shows the result
    // panel beside the selection. A second request while one runs does nothing; closing
    // the overlay cancels it.
    void readText();
    // The panel's "copy": the text on the clipboard as text/plain (UTF-8), the save sound,
    // and the overlay closes.
    void copyText(const QString &text);
    // The panel's "back": the panel goes, the overlay is as it was.
    void closeTextResult();
    TextResultPanel *textResult() const { return panel_; }
    bool readingText() const { return reading_ != nullptr; }

    void close();

    // S or the toolbar's segment: the page under the selection scrolled (X11: by Tessel,
    // through XTest; elsewhere by the user) and stitched into one tall picture, the marks
    // dropped. Meanwhile the selection shows the live window, which takes the wheel, a
    // preview of the picture grows beside it, and Esc, Space or Return end it; the overlay
    // then closes and the picture goes to onLongPicture (without one: copied and
    // quick-saved). Where the platform cannot scroll, the overlay steps aside while the
    // user scrolls, and the capture ends once the page stands still.
    void startLongCapture();
    LongCapture *longCapture() const { return long_.get(); }
    QLabel *longPreview() const { return longPreview_; }
    // The stitched picture, a title for its window and, when the capture ended early (a
    // page that kept changing, a window that closed, the height limit), a sentence saying
    // why. The picture is null when nothing could be grabbed.
    using LongPictureDone = std::function<void(const QImage &picture, const QString &title, const QString &note)>;
    LongPictureDone onLongPicture;
    // While a long capture runs (rows: the picture's height so far, 0 before its first
    // frame), and once more with running false when it has ended: where the overlay steps
    // aside nothing of it is on the screen, so the app shows it elsewhere (the tray).
    std::function<void(bool running, int rows)> onLongProgress;
    // The tray's Stop, the capture shortcut: end the long capture with what it stitched.
    void stopLongCapture();
    // While a menu of ours is open (it may lie over the region), nothing is grabbed.
    void pauseLongCapture(bool paused);

    // When set, Return hands the request here instead of asking where to save (the
    // self-check probes the key this way).
    std::function<void()> onSaveAsRequest;
    // When set, Space and Return hand the finished picture here instead of to the clipboard
    // and the files (a capture whose caller said where the picture goes); the overlay closes.
    std::function<void(std::optional<Picture> picture)> onPicture;
    // Told the selection (overlay space) whenever a picture leaves the overlay.
    std::function<void(const QRectF &selection)> onExport;

    CaptureSession &session() const { return *session_; }
    OverlayWindow *window() const { return window_.get(); }
    // The backdrop that holds the canvas and the toolbar (before a selection, the first
    // window's).
    BackdropView *backdrop() const { return backdrop_; }
    // Every window of the capture, the first one first, and the backdrop in each.
    QList<OverlayWindow *> windows() const;
    QList<BackdropView *> backdrops() const;
    CanvasView *canvas() const;
    AnnotationToolbar *toolbar() const;
    // The line that says why the last quick save wrote no file; null before one failed.
    SaveFailureNote *saveFailureNote() const { return failureNote_; }
    // The canvas frame in overlay space; nothing before a region is chosen.
    std::optional<QRectF> canvasFrame() const;
    QRectF toolbarFrame() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a command or a key left to do, in this order: a first selection (W), the layout
    // after an adjustment, the preferences, the views, the colour panel, reading, the line
    // of a failed save; then at most one way out: pin, export, save as, close.
    void carryOut(const Effects &effects);
    // A mark size kept for later captures, shown for a moment beside the pointer.
    void sizeChanged();
    // The last colour chosen in the colour panel, from the preferences; invalid when none.
    QColor customColor() const;
    void focusRetry();
    // Space and Return with onPicture set: the picture goes there and the overlay closes.
    bool handPicture();
    AnnotationToolbar *makeToolbar();
    void placeToolbar(const QRectF &selection);
    // The failed save's line, beside the toolbar where it is now.
    void showSaveFailure();
    void placeSaveFailure();
    void showCanvasAgain();
    void hideForAdjusting();
    std::optional<Picture> renderCanvas();
    void routeKeys(bool on);
    // A note opened on another output than the canvas's: that output's view becomes the
    // canvas, whose field the note is typed in.
    void followNote();
    void syncViews();
    void connectBackdrop(BackdropView *backdrop);
    // The output's part of the session that holds the canvas and the toolbar, in overlay
    // space (the whole session on one output).
    QRectF hostArea() const;
    // The backdrop of the output toolbarOutput() picks for `selection`; the canvas and the
    // toolbar go there, mirrors of the canvas on the others.
    void chooseHost(const QRectF &selection, qreal toolbarWidth);
    bool ownsWindow(const QWidget *window) const;
    // Where the platform cannot tell where the pointer is: the read-out at the place the
    // program last saw it, on the output that holds it, else in the middle of the first
    // output.
    void seedUnknownPointer();
    // A pointer event at `position` in `widget`, one of ours: its global place, for the
    // next capture's seed.
    void notePointer(const QWidget &widget, QPointF position);
    bool anyWindowHasKeys() const;
    // Where the pointer was last seen over one of the windows: that window's backdrop and the
    // place in it.
    BackdropView *pointerOn_ = nullptr;
    QPoint pointerAt_;

    // One window per output; the first is window_.
    struct Pane {
        OverlayWindow *window = nullptr;
        BackdropView *backdrop = nullptr; // owned by the window
        QRectF area;                      // the output, in overlay space
        QRect screenFrame;                // the output, in global coordinates
        QPointer<CanvasView> canvas;      // the canvas or a mirror of it
    };
    QList<Pane> panes_;
    std::vector<std::unique_ptr<OverlayWindow>> moreWindows_;
    int presentedCount = 0;

    std::unique_ptr<CaptureSession> session_; // outlives the views, which show it
    std::unique_ptr<OverlayWindow> window_;
    // Holds the grab, so the server's pixmap under the window stays valid while it is up.
    Grab grab_;
    QImage shot_;
    QPointer<QScreen> screen_;
    BackdropView *backdrop_ = nullptr;    // owned by the window
    QPointer<CanvasView> canvas_;         // a child of the backdrop
    QPointer<AnnotationToolbar> toolbar_; // a child of the backdrop
    QPointer<QColorDialog> colorPanel_;   // a child of the backdrop, while open
    QPointer<SaveFailureNote> failureNote_; // a child of the backdrop, once a save failed
    Platform &platform_;
    Preferences &prefs_;
    RecognitionService *recognition_ = nullptr;
    Exporter::Services services_; // the clipboard and sounds of copying text
    Exporter exporter;
    // The reading in progress: shared with its worker, which outlives neither the overlay
    // (closing cancels and waits) nor this state.
    std::shared_ptr<TextReadingTask> reading_;
    QPointer<TextResultPanel> panel_; // a child of the backdrop
    void showTextResult(const Recognition &result);
    void showLongPreview();
    void finishLongCapture(const QImage &picture, const QString &note);
    std::unique_ptr<LongCapture> long_;
    QPointer<QLabel> longPreview_; // a child of the backdrop, beside the selection
    void stopReading();
    bool closed = false;
    bool routing = false;
};
