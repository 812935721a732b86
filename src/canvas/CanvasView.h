#pragma once

// The annotation canvas over the selected region. Positions given to or read from the widget
// are canvas coordinates: points, origin at the canvas's top-left corner, y downward. Marks
// are in image coordinates: canvas coordinates divided by the view scale s = width ÷ image
// point width (the overlay keeps s at 1 in practice).

#include "canvas/Annotation.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

// Placing the canvas: make it a child of the selection backdrop with geometry equal to the
// selection. Presses it declines (see acceptsPress) are ignored by the canvas, and Qt then
// hands them, with their following moves and release, to the parent widget at the parent's
// positions; the backdrop needs only its own mouse handlers, no filter. The text entry field
// is a child of the canvas and declines the same presses the same way.
//
// Keys reach handleKey, which works on virtual key codes (KeyCodes), so real key events and
// synthesized ones take the same path. Keys the canvas does not handle are ignored and travel
// on to the parent. With a text entry open the field has the focus: it edits the text,
// Return commits, Esc discards, and Command chords are left to the field.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    // The image's device pixel ratio is its pixels per point; the widget takes its point size.
    explicit CanvasView(const QImage &image, QWidget *parent = nullptr);
    ~CanvasView() override;

    const QImage &image() const { return m_image; }
    Tool tool() const { return m_tool; }
    // Commits an open text entry first; the cursor follows the tool (I-beam for text).
    void setTool(Tool tool);
    QColor color() const { return m_color; }
    // The colour of the next mark; an open text entry shows it and commits with it.
    void setColor(const QColor &color);

    // Requests to the overlay. An absent callback makes its key do nothing (still consumed).
    std::function<void()> onExport;                    // Space; Command+C
    std::function<void()> onSaveAs;                    // Return; keypad Enter
    std::function<void()> onCancel;                    // Esc; Command+W
    std::function<void(Tool)> onSelectTool;            // a tool letter
    std::function<void(int)> onSelectColor;            // digit 1-6 as palette index 0-5
    std::function<void(double, double, bool)> onNudge; // arrows: dx, dy (y up), resize with Option

    const QList<Annotation> &annotations() const { return m_annotations; }
    // The mark being drawn by a drag in progress, or null.
    const Annotation *current() const { return m_current ? &*m_current : nullptr; }
    // The open text entry field, or null.
    QLineEdit *textField() const { return m_textField; }
    qreal viewScale() const;

    // Whether a press at `posInParent` (the parent's coordinates) belongs to the canvas. It
    // does not within 12 points of a corner, within 5 inside an edge, or anywhere while
    // Command (Ctrl or Super) is held: those go to the backdrop for resizing and moving.
    bool acceptsPress(QPointF posInParent, Qt::KeyboardModifiers modifiers) const;

    // Mouse input at canvas positions; the widget's own mouse events come through these.
    void mouseDown(QPointF pos);
    void mouseDragged(QPointF pos);
    void mouseUp(QPointF pos);
    // One key press: Command chords first (C export, Z undo, W cancel, only with no text
    // entry open), then the key table and the tool letter and colour digit rules. Returns
    // whether the canvas handled it; unhandled keys are for the parent.
    bool handleKey(uint32_t virtualCode, Qt::KeyboardModifiers modifiers,
                   const QString &charactersIgnoringModifiers);

    // Closes the text entry, keeping its trimmed text as a mark unless blank.
    void commitText();
    // Discards the text being typed, or else removes the newest mark.
    void undo();
    // New image for a moved or resized selection; every mark moves by `shift` (image points)
    // so it stays where it was on the screen. The overlay sets the new frame afterwards.
    void reframe(const QImage &image, QPointF shift);
    // The image with its marks as PNG at full pixel size; commits the text entry first.
    std::optional<QByteArray> renderPNG();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beginText(QPointF anchor);
    QPointF toImage(QPointF pos) const;
    // Repaints the part of the widget showing `imageRect`.
    void damage(const QRectF &imageRect);
    void applyTextFieldColors();

    QImage m_image;
    Tool m_tool = Tool::arrow;
    QColor m_color;
    QList<Annotation> m_annotations;
    std::optional<Annotation> m_current;
    QPointer<QLineEdit> m_textField;
    QPointF m_textAnchor;         // image coordinates
    bool m_declinedPress = false; // the press under way went to the backdrop
};
