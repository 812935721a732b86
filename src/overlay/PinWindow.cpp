// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/PinWindow.h"

#include "export/Clipboard.h"
#include "export/ImageMimeData.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

PinWindow::PinWindow(const Picture &picture, qreal dpr, QPoint at, Clipboard &clipboard)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_png(picture.png), m_picture(picture.image), m_dpr(dpr > 0 ? dpr : 1), m_clipboard(clipboard)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Ảnh ghim"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setFixedSize(pictureSize() + QSize(2 * border, 2 * border));
    move(at - QPoint(border, border));
}

QSize PinWindow::pictureSize() const
{
    // The ratio is the pin's, not set on the image: setting it there would copy the pixels
    // the pin shares with the clipboard.
    const QSizeF logical = QSizeF(m_picture.size()) / m_dpr * m_zoom;
    return QSize(std::max(1, int(std::lround(logical.width()))),
                 std::max(1, int(std::lround(logical.height()))));
}

void PinWindow::zoomBy(int steps, QPointF anchor)
{
    // Ten steps in from zoom 1 ask for about 9.31 and stop at 8; further steps in then return
    // early.
    const qreal next = std::clamp(m_zoom * std::pow(zoomStep, steps), minZoom, maxZoom);
    if (next == m_zoom)
        return;
    // The picture point under the anchor stays under it.
    const QPointF inPicture = (anchor - QPointF(border, border)) / m_zoom;
    const QPointF globalAnchor = QPointF(pos()) + anchor;
    m_zoom = next;
    setFixedSize(pictureSize() + QSize(2 * border, 2 * border));
    // With the window at (100, 100), anchor (41, 41) and zoom going from 1 to 1.25, the picture
    // point is (40, 40) and the global anchor (141, 141), so the window moves to (90, 90).
    move((globalAnchor - inPicture * m_zoom - QPointF(border, border)).toPoint());
    update();
}

void PinWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Smoothing is for shrinking only; enlarged pixels keep their hard edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1);
    p.drawImage(QRect(QPoint(border, border), pictureSize()), m_picture);
    p.setPen(QPen(QColor(0x2b, 0x3b, 0xff), border));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the inset of half a border keeps the line inside the window
    // and off the picture.
    p.drawRect(QRectF(rect()).adjusted(0.5 * border, 0.5 * border, -0.5 * border, -0.5 * border));
}

void PinWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_grab = event->globalPosition().toPoint() - pos();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void PinWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_grab && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // A Wayland client cannot place its window: the compositor moves it, following the
        // pointer until the button goes up (the press that started it is still the latest
        // input). The release goes to the compositor, not here.
        if ((event->globalPosition().toPoint() - pos() - *m_grab).manhattanLength() >= 3 && windowHandle() &&
            windowHandle()->startSystemMove()) {
            m_grab.reset();
            setCursor(Qt::OpenHandCursor);
        }
    } else if (m_grab) {
        move(event->globalPosition().toPoint() - *m_grab);
    }
    event->accept();
}

void PinWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_grab.reset();
        setCursor(Qt::OpenHandCursor);
    }
    event->accept();
}

void PinWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    close();
}

void PinWindow::wheelEvent(QWheelEvent *event)
{
    // One notch is 120; touchpads send smaller parts of one, which add up.
    m_wheelRemainder += event->angleDelta().y();
    // Division rounds toward zero, so the remainder keeps its sign: three events of 50 give one
    // step and leave 30, while a single -50 gives none and waits.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        zoomBy(steps, event->position());
    event->accept();
}

void PinWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->matches(QKeySequence::Copy)) {
        m_clipboard.setContents(new ImageMimeData(Picture{m_picture, m_png}));
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PinWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_picture.isNull()) {
        // Queued, so that the window does not close and delete itself while it is still being
        // shown.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

PinBoard::PinBoard(Clipboard &clipboard, QObject *parent) : QObject(parent), m_clipboard(clipboard) {}

PinBoard &PinBoard::application(Clipboard &clipboard)
{
    // Turns null when the application deletes the board, so no dangling pointer is returned. The
    // clipboard argument counts only in a call that makes a board.
    static QPointer<PinBoard> board;
    if (!board) {
        board = new PinBoard(clipboard, QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, board.data(),
                         &PinBoard::closeAll);
    }
    return *board;
}

PinBoard::~PinBoard()
{
    closeAll();
}

PinWindow *PinBoard::pin(const Picture &picture, qreal dpr, QPoint at)
{
    auto *window = new PinWindow(picture, dpr, at, m_clipboard);
    m_pins.append(window);
    window->show();
    return window;
}

QList<PinWindow *> PinBoard::open() const
{
    QList<PinWindow *> out;
    for (const QPointer<PinWindow> &p : m_pins)
        if (p)
            out.append(p.data());
    return out;
}

void PinBoard::closeAll()
{
    // Deleted at once, not closed: the board may be going away with the event loop.
    const QList<PinWindow *> pins = open();
    m_pins.clear();
    qDeleteAll(pins);
}
