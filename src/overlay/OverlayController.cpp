#include "overlay/OverlayController.h"

#include "app/Log.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayWindow.h"
#include "overlay/SelectionGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace SelectionGeometry;

namespace {
QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

OverlayController::OverlayController(const QImage &screenshot, QScreen *screen)
    : window_(std::make_unique<OverlayWindow>(screen)), shot_(screenshot)
{
    const QSize points = screen ? screen->geometry().size() : screenshot.deviceIndependentSize().toSize();
    // The frozen image is point-sized through its pixel ratio, whatever the grab set.
    shot_.setDevicePixelRatio(pixelScale(shot_.width(), points.width()));

    backdrop_ = new BackdropView(points, shot_);
    window_->setContentView(backdrop_);

    QPointer<OverlayController> self(this);
    backdrop_->onSelect = [self](QRectF r) {
        if (self)
            self->beginAnnotating(r);
    };
    backdrop_->onResizeBegin = [self] {
        if (!self)
            return;
    };
    backdrop_->onResize = [self](QRectF r) {
        if (self)
            self->resizeSelection(r);
    };
    backdrop_->onCancel = [self] {
        if (self)
            self->close();
    };
}

OverlayController::~OverlayController() = default;

std::unique_ptr<CaptureOverlay> OverlayController::make(const QImage &screenshot, QScreen *screen)
{
    return std::make_unique<OverlayController>(screenshot, screen);
}

void OverlayController::present()
{
    window_->makeKeyAndOrderFront();
    backdrop_->setFocus(Qt::ActiveWindowFocusReason);

    // The read-out shows at once, before the mouse moves.
    backdrop_->seedPointer(backdrop_->toOverlay(QPointF(backdrop_->mapFromGlobal(QCursor::pos()))));

    QPointer<OverlayController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->keyWindowRetry();
    });

    appLog(QStringLiteral("overlay shown key=") + flag(window_->isKey()) + QStringLiteral(" active=") +
           flag(QGuiApplication::applicationState() == Qt::ApplicationActive));
}

void OverlayController::keyWindowRetry()
{
    if (closed || window_->isKey())
        return;
    window_->makeKeyAndOrderFront();
    appLog(QStringLiteral("overlay key retry key=") + flag(window_->isKey()));
}

QImage OverlayController::crop(const QRectF &r) const
{
    if (shot_.isNull())
        return {};
    const QSizeF points = backdrop_->bounds().size();
    const QRect pixels = cropPixels(r, points, shot_.size());
    if (pixels.isEmpty())
        return {};
    QImage cut = shot_.copy(pixels);
    if (cut.isNull())
        return {};
    cut.setDevicePixelRatio(pixelScale(shot_.width(), points.width()));
    return cut;
}

void OverlayController::beginAnnotating(const QRectF &rect)
{
    const QRectF r = normalized(rect, backdrop_->bounds());
    if (!isUsable(r, minimumSelection)) {
        close();
        return;
    }
    const QImage image = crop(r);
    if (image.isNull()) {
        close();
        return;
    }
    backdrop_->setSelection(r);
    backdrop_->refreshGuides();
    backdrop_->resetCursorRects();
}

void OverlayController::resizeSelection(const QRectF &rect)
{
    Q_UNUSED(rect);
}

void OverlayController::nudge(qreal dx, qreal dy, bool resize)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    Q_UNUSED(resize);
}

void OverlayController::close()
{
    if (closed)
        return;
    closed = true;
    window_->orderOut();
    window_->close();
    if (onClose)
        onClose();
}
