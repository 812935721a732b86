// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/BackdropView.h"

#include "canvas/CanvasRenderer.h"
#include "overlay/GuideView.h"

#include <QGuiApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

using SelectionGeometry::CursorShape;

namespace {

Qt::CursorShape qtCursor(CursorShape shape)
{
    switch (shape) {
    case CursorShape::crosshair:
        return Qt::CrossCursor;
    case CursorShape::resizeLeftRight:
        return Qt::SizeHorCursor;
    case CursorShape::resizeUpDown:
        return Qt::SizeVerCursor;
    }
    return Qt::ArrowCursor;
}

// The frozen screen in the format the backing store blits without conversion, so each
// repaint is a plain copy.
QImage forDrawing(const QImage &image)
{
    const QImage::Format wanted =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == wanted ? image : image.convertToFormat(wanted);
}

} // namespace

BackdropView::BackdropView(QSize size, const QImage &frozen, QWidget *parent)
    : BackdropView(*new CaptureSession(frozen, QSizeF(size)), parent)
{
    ownSession.reset(&session);
}

BackdropView::BackdropView(CaptureSession &s, QWidget *parent)
    : QWidget(parent), session(s), image(forDrawing(s.frozen())), guides_(new GuideView(this))
{
    // One factor for both axes, pixel width over point width, as the crop uses.
    image.setDevicePixelRatio(s.frozen().devicePixelRatio());
    resize(s.bounds().size().toSize());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Keys reach the capture through the overlay's key route, never through the focus.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
    guides_->setGeometry(rect());
    guides_->setFrozen(&session.frozen());
    // While the selection is adjusted the canvas is hidden; its marks stay on the screen.
    guides_->paintWhileAdjusting = [this](QPainter &p) {
        const std::optional<QRectF> from = session.selection();
        const AnnotationDocument &doc = session.document();
        if (!from || session.image().isNull() || doc.marks().isEmpty())
            return;
        p.translate(toView(*from).topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        for (const PlacedMark &placed : drawingOrder(doc.marks()))
            CanvasRenderer::drawMark(p, *placed.mark, placed.number, session.image());
    };
    cursorAreas = SelectionGeometry::cursorAreas(std::nullopt, session.bounds());
}

BackdropView::~BackdropView() = default;

bool BackdropView::isCommand(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::MetaModifier);
}

void BackdropView::refreshGuides()
{
    showGuides();
    emit guidesRefreshed();
}

void BackdropView::showGuides()
{
    GuideState g = session.tracker().guides();
    if (!session.selection()) {
        // Aiming: the hint until a drag begins, the window W would take, the magnifier.
        g.hint = !session.tracker().dragStart;
        // W is only offered where the desktop lists its windows (not on Wayland).
        g.hintWindows = !session.windowFrames().isEmpty();
        g.hintSpace = spaceAction_;
        g.snap = session.snapCandidate();
        g.magnifier = g.pointer.has_value();
    }
    g.outputs = outputs_;
    guides_->setState(g);
}

void BackdropView::setOutputs(const QList<QRectF> &outputs)
{
    outputs_ = outputs;
    showGuides();
}

void BackdropView::updateCursorAreas()
{
    cursorAreas = SelectionGeometry::cursorAreas(session.selection(), session.bounds());
    updateCursor(toOverlay(QPointF(mapFromGlobal(QCursor::pos()))));
}

void BackdropView::updateCursor(QPointF p)
{
    const std::optional<CursorShape> shape = SelectionGeometry::cursorAt(cursorAreas, p);
    setCursor(shape ? qtCursor(*shape) : Qt::ArrowCursor);
}

void BackdropView::seedPointer(QPointF p)
{
    session.seedPointer(p);
    setCursor(Qt::CrossCursor);
    refreshGuides();
}

void BackdropView::apply(const CaptureSession::Outcome &o)
{
    using Request = CaptureSession::Outcome::Request;
    if (o.recomputeCursors)
        updateCursorAreas();
    if (o.closedHand)
        setCursor(Qt::ClosedHandCursor);
    switch (o.request) {
    case Request::select:
        emit selected(o.rect);
        break;
    case Request::cancel:
        emit commandRequested(Command::of(Command::Kind::cancel));
        break;
    case Request::adjustBegin:
        // The press may have come from the canvas, which hides now; hiding the widget a
        // press went to makes Qt drop the rest of that drag. The backdrop holds the pointer
        // itself until the button goes up.
        if (isVisible())
            grabMouse();
        emit adjustStarted();
        break;
    case Request::adjust:
        emit adjusted(o.rect);
        break;
    default:
        break;
    }
    if (o.refreshGuides)
        refreshGuides();
}

void BackdropView::pressAt(QPointF p, bool command)
{
    apply(session.press(p, command));
}

void BackdropView::dragTo(QPointF p)
{
    apply(session.drag(p));
}

void BackdropView::releaseAt(QPointF)
{
    if (mouseGrabber() == this)
        releaseMouse();
    apply(session.release());
}

void BackdropView::mouseMovedTo(QPointF p)
{
    if (session.hover(p)) {
        setCursor(Qt::CrossCursor);
        refreshGuides();
    } else {
        updateCursor(p);
    }
}

void BackdropView::rightMouseDown(QPointF p)
{
    apply(session.rightPress(p));
}

void BackdropView::paintEvent(QPaintEvent *event)
{
    // Only the exposed part is copied: a caret tick costs a plate-sized blit, not a screen.
    QPainter painter(this);
    const QRect r = event->rect();
    const qreal dpr = image.devicePixelRatio();
    painter.drawImage(QRectF(r), image, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

void BackdropView::hideEvent(QHideEvent *)
{
    if (mouseGrabber() == this)
        releaseMouse();
}

void BackdropView::resizeEvent(QResizeEvent *)
{
    guides_->setGeometry(rect());
}

void BackdropView::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = toOverlay(event->position());
    if (event->button() == Qt::LeftButton)
        pressAt(p, isCommand(event->modifiers()));
    else if (event->button() == Qt::RightButton)
        rightMouseDown(p);
    event->accept();
}

void BackdropView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = toOverlay(event->position());
    if (event->buttons() & Qt::LeftButton)
        dragTo(p);
    else
        mouseMovedTo(p);
    event->accept();
}

void BackdropView::enterEvent(QEnterEvent *event)
{
    // On Wayland the first the overlay learns of the pointer: the read-out starts here.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        mouseMovedTo(toOverlay(event->position()));
    QWidget::enterEvent(event);
}

void BackdropView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        releaseAt(toOverlay(event->position()));
    event->accept();
}

void BackdropView::setSpaceAction(SaveSettings::SpaceAction action)
{
    spaceAction_ = action;
    refreshGuides();
}
