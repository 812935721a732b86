#pragma once

// The annotation canvas over the selected region: it paints the region's image and the marks
// of an AnnotationDocument, turns its mouse input into the document's press, drag and release,
// and shows the document's open note as a text field. The rules live in the document; the
// view keeps no mark state of its own. Positions given to or read from the widget are canvas
// coordinates: points, origin at the canvas's top-left corner, y downward. Marks are in image
// coordinates: canvas coordinates divided by the view scale s = width ÷ image point width
// (the overlay keeps s at 1 in practice).

#include "canvas/AnnotationDocument.h"
#include "overlay/NoteField.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

// Placing the canvas: make it a child of the selection backdrop with geometry equal to the
// selection. Presses it declines (see acceptsPress) are ignored by the canvas, and Qt then
// hands them, with their following moves and release, to the parent widget at the parent's
// positions; the backdrop needs only its own mouse handlers, no filter. The note field is a
// child of the canvas and declines the same presses the same way.
//
// The canvas never takes the keyboard focus and handles no key; only its note field does,
// while a note is open: it edits the text, Shift+Return starts a new line, Return keeps the
// note, Esc drops it, Tab does nothing. In the overlay every key goes to the capture session first (the overlay's key
// route), which leaves the field only its text and editing keys.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    // A canvas with a document of its own. The image's device pixel ratio is its pixels per
    // point; the widget takes its point size.
    explicit CanvasView(const QImage &image, QWidget *parent = nullptr);
    // A canvas showing `document`, which outlives it (the capture session's).
    CanvasView(AnnotationDocument &document, const QImage &image, QWidget *parent = nullptr);
    ~CanvasView() override;

    AnnotationDocument &document() const { return *doc; }
    const QImage &image() const { return m_image; }
    // A new image of the same region size or another one; repaints everything.
    void setImage(const QImage &image);
    Tool tool() const { return doc->tool(); }
    // Commits an open note first; the cursor follows the tool (I-beam for text).
    void setTool(Tool tool);
    QColor color() const { return doc->color(); }
    // The colour of the next mark; an open note shows it and commits with it.
    void setColor(const QColor &color);

    // The mouse wheel over the canvas: the angle turned (120 a notch, up positive). Without
    // it the canvas changes its document's mark size itself.
    std::function<void(int)> onWheel;
    // After a press took a colour with the eyedropper (the document's colour is set).
    std::function<void()> onPicked;
    // After a double click opened a finished note for editing.
    std::function<void()> onEditNote;

    // Shows the current mark size for a moment at `pos` (canvas coordinates): a dot as wide
    // as the stroke in the current colour, ringed so it shows on any picture.
    void showSizePreview(QPointF pos);
    // Where the preview is drawn, in canvas coordinates; null when none is shown.
    QRectF sizePreviewRect() const;

    const QList<Annotation> &annotations() const { return doc->marks(); }
    // The mark being drawn by a drag in progress, or null.
    const Annotation *current() const { return doc->current(); }
    // The open note's field, or null.
    NoteField *textField() const { return m_textField; }
    qreal viewScale() const;

    // Whether a press at `posInParent` (the parent's coordinates) belongs to the canvas. It
    // does not within 12 points of a corner, within 5 inside an edge, or anywhere while
    // Command (Ctrl or Super) is held: those go to the backdrop for resizing and moving.
    bool acceptsPress(QPointF posInParent, Qt::KeyboardModifiers modifiers) const;

    // Mouse input at canvas positions; the widget's own mouse events come through these.
    void pressAt(QPointF pos);
    void dragTo(QPointF pos);
    void releaseAt(QPointF pos);

    // Closes the note, keeping its trimmed text as a mark unless blank.
    void commitText();
    // Discards the text being typed, or else removes the newest mark.
    void undo();
    // New image for a moved or resized selection; every mark moves by `shift` (image points)
    // so it stays where it was on the screen. The overlay sets the new frame afterwards.
    void reframe(const QImage &image, QPointF shift);
    // The image with its marks as PNG at full pixel size; commits the note first.
    std::optional<QByteArray> renderPNG();

    // Brings the view in line with the document after it changed: the note field opened,
    // closed or recoloured, the cursor, and a repaint of the damaged areas.
    void sync();

    // What the key typed without Control or Super: Qt's text() turns Ctrl+Z into a control
    // character, so chords are read from the key itself. Shift still counts.
    static QString unmodifiedText(const QKeyEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openField(QPointF anchor);
    void placeField();
    QFont noteFont(const QWidget *field) const;
    void closeField();
    void turnWheel(int angleDelta, QPointF pos);
    QPointF toImage(QPointF pos) const;
    void applyTextFieldColors();

    std::unique_ptr<AnnotationDocument> ownDocument;
    AnnotationDocument *doc;
    QImage m_image;
    QPointer<NoteField> m_textField;
    bool m_declinedPress = false; // the press under way went to the backdrop
    std::optional<QPointF> m_previewAt;
    QTimer *m_previewTimer = nullptr;
    int m_wheelRemainder = 0;
};
