// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One picture marked up in a window of its own: the capture overlay's session, canvas,
// toolbar, keys and text reading over the whole picture, which is the selection (nothing to
// drag out or resize). The picture is shown zoomed (fitted to the screen when it opens;
// Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl+wheel change it); marks are placed in the picture's
// pixels whatever the zoom, and the export is at the picture's own pixels.
//
// Space copies and quick-saves a new file (named as a capture's quick save) and closes the
// window; Return asks where to save (the dialog confirms replacing a file, so the original is
// never overwritten without it) and closes once a file is written; Esc, Ctrl+W and the
// window's close button close it, asking first while it holds marks.

#include "canvas/Command.h"
#include "export/Exporter.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/CanvasView.h"
#include "overlay/CaptureSession.h"
#include "overlay/SaveFailureNote.h"
#include "overlay/TextResultPanel.h"

#include <QColorDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

class Platform;
class Preferences;
class QScrollArea;
class RecognitionService;
class TextReadingTask;
struct Recognition;

class EditorWindow : public QWidget {
    Q_OBJECT
public:
    // picture: what is marked up, at its own pixels; title: what it is ("shot.png"), which
    // the window's title names. The platform, the preferences and the recogniser outlive the
    // window; the export services are completed as the overlay's are.
    EditorWindow(const QImage &picture, const QString &title, Platform &platform, Preferences &prefs,
                 Exporter::Services exportServices = {}, RecognitionService *recognition = nullptr);
    ~EditorWindow() override;

    // Shows the window on the screen under the pointer, the picture fitted to it, and takes
    // the keyboard focus.
    void present();

    // View points per picture pixel.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // One command, from the keys, the toolbar, the canvas or a test.
    void perform(const Command &command);
    // Closes, asking first (confirmDiscard) while the picture holds marks.
    void requestClose();
    // Whether the picture holds marks a close would lose.
    bool hasMarks() const;

    // When set, Space and Return hand the finished picture here instead of to the clipboard
    // and the files (a capture whose caller said where the picture goes); the window closes.
    std::function<void(std::optional<Picture> picture)> onPicture;
    // Asked before marks are thrown away; true: close. Unset: a question box that closes the
    // window when its "close without saving" is clicked.
    std::function<bool()> confirmDiscard;

    CaptureSession &session() { return session_; }
    CanvasView *canvas() const { return canvas_; }
    AnnotationToolbar *toolbar() const { return toolbar_; }
    TextResultPanel *textResult() const { return panel_; }
    SaveFailureNote *saveFailureNote() const { return failureNote_; }

signals:
    // The window closed; it deletes itself afterwards.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void carryOut(const Effects &effects);
    void syncViews();
    bool zoomKey(const QKeyEvent &key);
    void wheelZoom(int angleDelta, QPointF at, QWidget *over);
    void logPlacement();
    void exportImage();
    bool handPicture();
    void saveAs();
    void pin();
    void openColorPanel();
    void readText();
    void showTextResult(const Recognition &result);
    void copyText(const QString &text);
    void closeTextResult();
    void showSaveFailure();
    void closeNow();
    void stopReading();

    CaptureSession session_; // outlives the views, which show it
    Platform &platform_;
    Preferences &prefs_;
    RecognitionService *recognition_ = nullptr;
    Exporter::Services services_;
    QScrollArea *scroll_ = nullptr;
    QPointer<CanvasView> canvas_;
    QPointer<AnnotationToolbar> toolbar_;
    QPointer<QColorDialog> colorPanel_;
    QPointer<TextResultPanel> panel_;
    QPointer<SaveFailureNote> failureNote_;
    QPointer<QWidget> discardQuestion_;
    std::shared_ptr<TextReadingTask> reading_;
    double zoom_ = 1;
    int wheelRemainder_ = 0;
    bool closing_ = false;
    bool activeLogged_ = false;
};
