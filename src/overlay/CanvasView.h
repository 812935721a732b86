// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The annotation canvas over the selected region: it paints the capture session's image and
// the marks of its document, turns its mouse input into the document's press, drag and release,
// and shows the document's open note as a text field. The rules live in the session and its
// document; the view keeps no state of its own beyond the field and the size preview, and
// changes nothing but through the document's pointer input: whatever else it is asked (the
// mouse wheel) it hands on as a Command. Positions inside the widget are canvas coordinates:
// points, origin at the canvas's top-left corner, y downward. Marks are in image coordinates:
// canvas coordinates divided by the view scale s = width ÷ image point width (the overlay
// keeps s at 1 in practice).

#include "canvas/Command.h"
#include "overlay/NoteField.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class AnnotationDocument;
class CaptureSession;

// Placing the canvas: a child of the selection backdrop (whose view space is the session's
// OverlaySpace turned over) with geometry equal to the selection (place()). Presses the
// session says do not make marks (CaptureSession::pressMakesMark: near a corner or an edge,
// or with Command held) are ignored by the canvas, and Qt then hands them, with their
// following moves and release, to the parent widget at the parent's positions; the backdrop
// needs only its own mouse handlers, no filter. The note field is a child of the canvas and
// declines the same presses the same way.
//
// The canvas never takes the keyboard focus and handles no key; only its note field does,
// while a note is open: it edits the text, Shift+Return starts a new line, Return keeps the
// note, Esc drops it, Tab does nothing. In the overlay every key goes to the capture session
// first (the overlay's key route), which leaves the field only its text and editing keys.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    // A canvas showing `session` (its image and document), which outlives it; placed over the
    // session's selection. The image's device pixel ratio is its pixels per point.
    explicit CanvasView(CaptureSession &session, QWidget *parent = nullptr);
    // A mirror shows the same session on another output's backdrop: it paints and takes the
    // pointer like the canvas, but never opens the note field (the canvas does) and is not the
    // document's text device.
    enum class Role { canvas, mirror };
    CanvasView(CaptureSession &session, QWidget *parent, Role role);
    ~CanvasView() override;
    // The canvas of a note opened on another output becomes a mirror (its field closes, the
    // note stays open in the document) and that output's mirror the canvas, which opens it.
    void setRole(Role role);
    Role role() const { return m_role; }

    // Takes the geometry of the session's selection in the parent (the backdrop) and repaints
    // everything: after the selection changed, its image with it.
    void place();

    // Shows the current mark size for a moment at `pos` (canvas coordinates): a dot as wide
    // as the stroke in the current colour, ringed so it shows on any picture.
    void showSizePreview(QPointF pos);
    // Where the preview is drawn, in canvas coordinates; null when none is shown.
    QRectF sizePreviewRect() const;

    // The open note's field, or null.
    NoteField *textField() const { return m_textField; }
    qreal viewScale() const;

    // The input method forgets the open note's composition, which the document holds
    // already (the overlay closes).
    void releaseComposition();

    // Brings the view in line with the session after it changed: the note field opened,
    // closed or recoloured, the cursor, and a repaint of the damaged areas.
    void sync();

    // What the key typed without Control or Super: Qt's text() turns Ctrl+Z into a control
    // character, so chords are read from the key itself. Shift still counts.
    static QString unmodifiedText(const QKeyEvent &event);

signals:
    // The mouse wheel over the canvas or its field: a size step, once the notches add up to
    // one (WheelNotches).
    void commandRequested(const Command &command);
    // The document changed through the canvas's own input in a way the other views show: a
    // press took a colour with the eyedropper, a double click opened a finished note.
    void documentChanged();
    // The note field opened (true) or closed (false).
    void noteFieldShown(bool shown);
    // This part of the canvas (its coordinates) was repainted for a change of the document:
    // the canvas's mirrors repaint the same.
    void areaChanged(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AnnotationDocument &doc() const;
    const QImage &image() const;
    // Whether a press at `posInParent` (the parent's coordinates) makes a mark: the session's
    // rule, in its overlay space.
    bool acceptsPress(QPointF posInParent, Qt::KeyboardModifiers modifiers) const;
    void press(QPointF pos);
    void commitText();
    void openField(QPointF anchor);
    // Cuts the field's text to the note's limit and to what the canvas shows whole, keeps it
    // in the document and places the field.
    void keepWhatFits();
    void placeField();
    QFont noteFont(const QWidget *field) const;
    void closeField();
    void turnWheel(int angleDelta, QPointF pos);
    QPointF toImage(QPointF pos) const;
    void applyTextFieldColors();

    CaptureSession &session;
    Role m_role = Role::canvas;
    QPointer<NoteField> m_textField;
    bool m_declinedPress = false; // the press under way went to the backdrop
    std::optional<QPointF> m_previewAt;
    QTimer *m_previewTimer = nullptr;
    WheelNotches wheel;
};
