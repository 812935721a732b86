#include "overlay/OverlayController.h"

#include "app/Log.h"
#include "canvas/CanvasView.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayWindow.h"
#include "overlay/SelectionGeometry.h"
#include "overlay/ToolbarPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

using namespace SelectionGeometry;

namespace {
QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

OverlayController::OverlayController(const Grab &screenshot, QScreen *screen,
                                     Exporter::Services exportServices)
    : window_(std::make_unique<OverlayWindow>(screen)), grab_(screenshot), shot_(screenshot.image),
      exporter(std::move(exportServices))
{
    const QSize points = screen ? screen->geometry().size() : screenshot.image.deviceIndependentSize().toSize();
    // The frozen image is point-sized through its pixel ratio, whatever the grab set.
    shot_.setDevicePixelRatio(pixelScale(shot_.width(), points.width()));

    // The server's pixmap shows these pixels only while the image has not been copied.
    if (shot_.constBits() == grab_.image.constBits())
        window_->setServerBackground(grab_.serverPixmap);
    backdrop_ = new BackdropView(points, shot_);
    window_->setContentView(backdrop_);

    QPointer<OverlayController> self(this);
    backdrop_->onSelect = [self](QRectF r) {
        if (self)
            self->beginAnnotating(r);
    };
    backdrop_->onResizeBegin = [self] {
        if (self)
            self->hideForAdjusting();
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

std::unique_ptr<CaptureOverlay> OverlayController::make(const Grab &screenshot, QScreen *screen)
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

CanvasView *OverlayController::canvas() const
{
    return canvas_;
}

AnnotationToolbar *OverlayController::toolbar() const
{
    return toolbar_;
}

std::optional<QRectF> OverlayController::canvasFrame() const
{
    if (!canvas_)
        return std::nullopt;
    return backdrop_->toOverlay(QRectF(canvas_->geometry()));
}

QRectF OverlayController::toolbarFrame() const
{
    return toolbar_ ? backdrop_->toOverlay(QRectF(toolbar_->geometry())) : QRectF();
}

void OverlayController::setCanvasFrame(const QRectF &r)
{
    canvas_->setGeometry(backdrop_->toView(r).toAlignedRect());
}

QPointF OverlayController::toolbarOrigin(const QRectF &selection, QSizeF size) const
{
    return ::toolbarOrigin(selection, size, backdrop_->bounds());
}

void OverlayController::placeToolbar(const QRectF &selection)
{
    if (!toolbar_)
        return;
    const QSizeF size = toolbar_->size();
    const QRectF frame(toolbarOrigin(selection, size), size);
    toolbar_->move(backdrop_->toView(frame).topLeft().toPoint());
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

    QPointer<OverlayController> self(this);
    auto *canvas = new CanvasView(image, backdrop_);
    canvas_ = canvas;
    setCanvasFrame(r);
    canvas->onExport = [self] {
        if (self)
            self->exportImage();
    };
    canvas->onSaveAs = [self] {
        if (self)
            self->saveAs();
    };
    canvas->onCancel = [self] {
        if (self)
            self->close();
    };
    canvas->onSelectTool = [self](Tool t) {
        if (self)
            self->select(t);
    };
    canvas->onSelectColor = [self](int index) {
        if (self)
            self->selectColor(index);
    };
    canvas->onNudge = [self](double dx, double dy, bool resize) {
        if (self)
            self->nudge(dx, dy, resize);
    };
    canvas->show(); // above the guides, which came first

    toolbar_ = makeToolbar();
    placeToolbar(r);
    toolbar_->show();

    // Every capture starts with the arrow and the first colour.
    select(Tool::arrow);
    selectColor(0);
    canvas->setFocus(Qt::OtherFocusReason);
}

AnnotationToolbar *OverlayController::makeToolbar()
{
    auto *bar = new AnnotationToolbar(backdrop_);
    QPointer<OverlayController> self(this);
    bar->onTool = [self](int raw) {
        if (!self)
            return;
        if (const std::optional<Tool> t = toolFromRaw(raw))
            self->select(*t);
        if (self->canvas_)
            self->canvas_->setFocus(Qt::OtherFocusReason);
    };
    bar->onColor = [self](int index) {
        if (!self)
            return;
        self->selectColor(index);
        if (self->canvas_)
            self->canvas_->setFocus(Qt::OtherFocusReason);
    };
    bar->onUndo = [self] {
        if (self)
            self->undoAction();
    };
    bar->onCancel = [self] {
        if (self)
            self->cancelAction();
    };
    bar->onCopy = [self] {
        if (self)
            self->exportImage();
    };
    bar->onSave = [self] {
        if (self)
            self->saveAs();
    };
    bar->onCredit = [self] {
        if (self)
            self->close();
    };
    bar->adjustSize();
    return bar;
}

void OverlayController::hideForAdjusting()
{
    if (canvas_)
        canvas_->hide();
    if (toolbar_)
        toolbar_->hide();
}

void OverlayController::showCanvasAgain()
{
    if (toolbar_) {
        toolbar_->show();
        toolbar_->raise();
    }
    if (canvas_) {
        canvas_->show();
        canvas_->setFocus(Qt::OtherFocusReason);
    }
}

void OverlayController::resizeSelection(const QRectF &rect)
{
    if (!canvas_)
        return;
    const QRectF old = *canvasFrame();
    const QRectF r = normalized(rect, backdrop_->bounds());
    const QImage image = isUsable(r, minimumResize) ? crop(r) : QImage();
    if (!image.isNull()) {
        canvas_->reframe(image, reframeShift(old, r));
        setCanvasFrame(r);
        backdrop_->setSelection(r);
        placeToolbar(r);
    } else {
        // Too small, or nothing to crop: the canvas keeps its image, frame and marks.
        backdrop_->setSelection(old);
    }
    backdrop_->refreshGuides();
    backdrop_->resetCursorRects();
    showCanvasAgain();
}

void OverlayController::nudge(qreal dx, qreal dy, bool resize)
{
    if (!canvas_)
        return;
    resizeSelection(nudged(*canvasFrame(), dx, dy, resize, backdrop_->bounds()));
}

void OverlayController::select(Tool tool)
{
    if (canvas_) {
        canvas_->commitText();
        canvas_->setTool(tool); // the cursor follows the tool
    }
    if (toolbar_)
        toolbar_->setTool(rawValue(tool));
}

void OverlayController::selectColor(int index)
{
    if (index < 0 || index >= Palette::colors().size())
        return;
    if (canvas_)
        canvas_->setColor(Palette::colors()[index]);
    if (toolbar_)
        toolbar_->setColor(index);
}

void OverlayController::undoAction()
{
    if (!canvas_)
        return;
    canvas_->undo();
    canvas_->setFocus(Qt::OtherFocusReason);
}

std::optional<QByteArray> OverlayController::renderCanvas()
{
    return canvas_ ? canvas_->renderPNG() : std::nullopt;
}

void OverlayController::exportImage()
{
    QPointer<OverlayController> self(this);
    exporter.exportImage(renderCanvas(), [self] {
        if (self)
            self->close();
    });
}

void OverlayController::saveAs()
{
    // The save dialog runs its own event loop, in which the closed overlay is freed. It
    // must not run inside the canvas's key handler, whose widget would be gone on return:
    // the picture is rendered now and the rest follows on the next turn.
    const std::optional<QByteArray> png = renderCanvas();
    QPointer<OverlayController> self(this);
    QTimer::singleShot(0, [self, png] {
        if (self)
            self->exporter.saveAs(png, [self] {
                if (self)
                    self->close();
            });
    });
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
