// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window positions are Qt's global coordinates (points); the pinned picture is in device
// pixels and is shown at one device pixel per pixel at zoom 1.

#include "export/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class Clipboard;

// An exported capture kept on screen: a frameless window above the others showing the
// picture's pixels where they were taken. Drag it to move it, turn the wheel to zoom (about
// the pointer), Ctrl+C copies the picture again, Esc or a double click closes it.
class PinWindow : public QWidget {
    Q_OBJECT
public:
    // The outline drawn around the picture, outside its pixels, in points.
    static constexpr int border = 1;
    static constexpr qreal minZoom = 0.25;
    static constexpr qreal maxZoom = 8;
    static constexpr qreal zoomStep = 1.25;

    // picture: the exported one, kept as it is (its pixels shared, not copied, and never
    // decoded from its PNG); dpr: the screen's device pixel ratio when it was taken, which
    // sizes the window without touching the image's own; at: where its top-left pixel was,
    // in global points. A picture without pixels shows nothing and the window closes when
    // shown.
    PinWindow(const Picture &picture, qreal dpr, QPoint at, Clipboard &clipboard);

    const QImage &picture() const { return m_picture; }
    qreal zoom() const { return m_zoom; }
    // Where the picture's top-left pixel is now, in global points.
    QPoint pictureOrigin() const { return pos() + QPoint(border, border); }
    // Zooms by steps of zoomStep (negative: out), keeping `anchor` (window points) in place.
    void zoomBy(int steps, QPointF anchor);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QSize pictureSize() const; // in points at the current zoom

    QByteArray m_png;
    QImage m_picture;
    qreal m_dpr = 1;
    Clipboard &m_clipboard;
    qreal m_zoom = 1;
    int m_wheelRemainder = 0;
    std::optional<QPoint> m_grab; // pointer offset from the window's corner while dragged
};

// The open pins. Each closes on its own; whatever is still open closes with the board,
// which the application holds until it quits.
class PinBoard : public QObject {
    Q_OBJECT
public:
    explicit PinBoard(Clipboard &clipboard, QObject *parent = nullptr);
    ~PinBoard() override;

    // The program's board: made on first use, a child of the application, emptied when the
    // application is about to quit. Copies go to `clipboard` (the platform's).
    static PinBoard &application(Clipboard &clipboard);

    PinWindow *pin(const Picture &picture, qreal dpr, QPoint at);
    QList<PinWindow *> open() const;
    void closeAll();

private:
    Clipboard &m_clipboard;
    QList<QPointer<PinWindow>> m_pins;
};
