// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/OverlayController.h"

#include "overlay/AnnotationSupport.h"
#include "overlay/TextReadingTask.h"

#include "platform/Platform.h"

#include "base/Log.h"
#include "base/Preferences.h"
#include "overlay/CanvasView.h"
#include "platform/ScreenInfo.h"
#include "capture/WindowFrames.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/BackdropView.h"
#include "overlay/LongCapture.h"
#include "capture/PageScroller.h"
#include "overlay/OutputLayout.h"
#include "overlay/OverlayWindow.h"
#include "overlay/PinWindow.h"
#include "overlay/SaveFailureNote.h"
#include "overlay/TextResultPanel.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/RecognitionService.h"
#include "ocr/TextRecognizer.h"
#include "overlay/SelectionGeometry.h"
#include "overlay/ToolbarPlacement.h"
#include "platform/Platform.h"
#include "base/KeyCodes.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QFuture>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QScreen>
#include <QTimer>

using namespace SelectionGeometry;

namespace {

// The tallest long capture, in pixels (wide ones stop earlier: LongCapture::Options).
constexpr const char *longMaxHeightKey = "long.maxHeight";

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

OverlayController::OverlayController(const Grab &screenshot, QScreen *screen, Platform &platform,
                                     Preferences &prefs, Exporter::Services exportServices,
                                     RecognitionService *recognition)
    : window_(std::make_unique<OverlayWindow>(screen, platform)), grab_(screenshot), shot_(screenshot.image),
      screen_(screen), platform_(platform), prefs_(prefs), recognition_(recognition),
      services_(AnnotationSupport::completedServices(std::move(exportServices), platform, prefs)), exporter(services_)
{
    const QSize points =
        screen ? screen->geometry().size() : screenshot.image.deviceIndependentSize().toSize();
    // The frozen image is point-sized through its pixel ratio, whatever the grab set.
    shot_.setDevicePixelRatio(pixelScale(shot_.width(), points.width()));

    // The server's pixmap shows these pixels only while the image has not been copied.
    if (shot_.constBits() == grab_.image.constBits())
        window_->setServerBackground(grab_.serverPixmap);
    session_ = std::make_unique<CaptureSession>(shot_, QSizeF(points));
    backdrop_ = new BackdropView(*session_);
    backdrop_->setSpaceAction(SaveSettings::read(*services_.prefs).space);
    window_->setContentView(backdrop_);
    panes_.append({window_.get(), backdrop_, session_->bounds(), screen ? screen->geometry() : QRect(QPoint(), points),
                   {}});
    connectBackdrop(backdrop_);
}

OverlayController::OverlayController(const QList<Grab> &grabs, const QList<QScreen *> &screens, Platform &platform,
                                     Preferences &prefs, Exporter::Services exportServices,
                                     RecognitionService *recognition)
    : window_(std::make_unique<OverlayWindow>(screens.value(0), platform)), grab_(grabs.value(0)),
      screen_(screens.value(0)), platform_(platform), prefs_(prefs), recognition_(recognition),
      services_(AnnotationSupport::completedServices(std::move(exportServices), platform, prefs)), exporter(services_)
{
    QList<OutputPart> parts;
    for (qsizetype i = 0; i < screens.size() && i < grabs.size(); ++i)
        parts.append({QRectF(screens[i]->geometry()), grabs[i].image});
    const QRectF box = OutputLayout::box(parts);
    qreal scale = 0;
    for (OutputPart &part : parts) {
        part.frame.translate(-box.topLeft());
        scale = std::max(scale, OutputLayout::scaleOf(part));
    }
    // The backdrops show the layout at the highest scale; the selection's pixels come from
    // each output's own grab (OutputLayout::crop).
    shot_ = OutputLayout::render(parts, QRectF(QPointF(0, 0), box.size()), scale);
    session_ = std::make_unique<CaptureSession>(shot_, box.size());
    const qreal height = box.height();
    session_->setCropper([parts, height](const QRectF &r) {
        return OutputLayout::crop(parts, QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height()));
    });
    for (qsizetype i = 0; i < parts.size(); ++i) {
        OverlayWindow *window = window_.get();
        if (i > 0) {
            moreWindows_.push_back(std::make_unique<OverlayWindow>(screens[i], platform));
            window = moreWindows_.back().get();
        }
        auto *backdrop = new BackdropView(*session_);
        window->setContentView(backdrop, parts[i].frame.topLeft().toPoint());
        const QRectF f = parts[i].frame;
        panes_.append({window, backdrop, QRectF(f.x(), height - f.y() - f.height(), f.width(), f.height()),
                       screens[i]->geometry(), {}});
        connectBackdrop(backdrop);
    }
    QList<QRectF> areas;
    for (const Pane &pane : std::as_const(panes_))
        areas.append(pane.area);
    const SaveSettings::SpaceAction space = SaveSettings::read(*services_.prefs).space;
    for (const Pane &pane : std::as_const(panes_)) {
        pane.backdrop->setOutputs(areas);
        pane.backdrop->setSpaceAction(space);
    }
    backdrop_ = panes_.value(0).backdrop;
}

void OverlayController::connectBackdrop(BackdropView *backdrop)
{
    // The controller is every connection's context: once it is gone, nothing reaches it.
    connect(backdrop, &BackdropView::selected, this, &OverlayController::beginAnnotating);
    connect(backdrop, &BackdropView::adjustStarted, this, &OverlayController::hideForAdjusting);
    connect(backdrop, &BackdropView::adjusted, this, &OverlayController::resizeSelection);
    connect(backdrop, &BackdropView::commandRequested, this, &OverlayController::perform);
    // The other outputs show the same selection and pointer.
    connect(backdrop, &BackdropView::guidesRefreshed, this, [this, backdrop] {
        for (const Pane &pane : std::as_const(panes_))
            if (pane.backdrop != backdrop)
                pane.backdrop->showGuides();
    });
}

OverlayController::~OverlayController()
{
    stopReading();
    routeKeys(false);
    // The views go before the session they show.
    panes_.clear();
    moreWindows_.clear();
    window_.reset();
}

QList<OverlayWindow *> OverlayController::windows() const
{
    QList<OverlayWindow *> all;
    for (const Pane &pane : panes_)
        all.append(pane.window);
    return all;
}

QList<BackdropView *> OverlayController::backdrops() const
{
    QList<BackdropView *> all;
    for (const Pane &pane : panes_)
        all.append(pane.backdrop);
    return all;
}

bool OverlayController::ownsWindow(const QWidget *window) const
{
    for (const Pane &pane : panes_)
        if (pane.window == window)
            return true;
    return false;
}

QRectF OverlayController::hostArea() const
{
    for (const Pane &pane : panes_)
        if (pane.backdrop == backdrop_)
            return pane.area;
    return session_->bounds();
}

void OverlayController::chooseHost(const QRectF &selection, qreal toolbarWidth)
{
    QList<QRectF> areas;
    for (const Pane &pane : std::as_const(panes_))
        areas.append(pane.area);
    if (const int i = toolbarOutput(areas, selection, toolbarWidth); i >= 0)
        backdrop_ = panes_[i].backdrop;
}

void OverlayController::present()
{
    // The windows as they were when the screen froze, for the snap: listed before the
    // overlay maps (it is not a managed window anyway).
    if (screen_) {
        const ScreenInfo info = ScreenInfo::from(screen_);
        QList<QRectF> frames;
        for (const QRect &f : platform_.windowFrames({}))
            frames.append(WindowFrames::toOverlay(f, info.nativeGeometry, session_->bounds().size()));
        session_->setWindowFrames(std::move(frames));
    }
    routeKeys(true);
    // The first window last: it is the one the compositor gives the keyboard.
    for (qsizetype i = panes_.size() - 1; i >= 0; --i)
        panes_[i].window->showAndTakeKeys();

    // The read-out and the hint show at once, before the mouse moves: where the pointer is,
    // where the platform knows it; else where the program saw it last, until it enters.
    if (platform_.knowsPointer())
        backdrop_->seedPointer(backdrop_->toOverlay(QPointF(backdrop_->mapFromGlobal(QCursor::pos()))));
    else
        seedUnknownPointer();

    QTimer::singleShot(0, this, &OverlayController::focusRetry);

    // Shown means on screen: a compositor may list a window before its first frame is there,
    // and input sent meanwhile goes to whatever was below.
    presentedCount = 0;
    QPointer<OverlayController> self(this);
    for (const Pane &pane : std::as_const(panes_))
        platform_.whenPresented(*pane.window, [self] {
            if (!self || self->closed || ++self->presentedCount != self->panes_.size())
                return;
            appLog(QStringLiteral("overlay shown key=") + flag(self->anyWindowHasKeys()) + QStringLiteral(" active=") +
                   flag(QGuiApplication::applicationState() == Qt::ApplicationActive));
            if (self->onPresented)
                self->onPresented();
        });
}

void OverlayController::seedUnknownPointer()
{
    if (panes_.isEmpty())
        return;
    // Each window's own corner is its output's: the global place maps through the output's
    // frame, not through Qt's idea of where the window is, which a Wayland client lacks.
    const std::optional<QPoint> last = platform_.lastPointer();
    const Pane *on = nullptr;
    for (const Pane &pane : std::as_const(panes_))
        if (last && pane.screenFrame.contains(*last))
            on = &pane;
    QPointF local;
    if (on) {
        local = QPointF(*last - on->screenFrame.topLeft());
    } else {
        on = &panes_.first();
        local = QPointF(on->screenFrame.size().width(), on->screenFrame.size().height()) / 2;
    }
    on->backdrop->seedPointer(on->backdrop->toOverlay(on->backdrop->mapFrom(on->window, local)));
}

void OverlayController::notePointer(const QWidget &widget, QPointF position)
{
    for (const Pane &pane : std::as_const(panes_))
        if (widget.window() == pane.window) {
            const QPoint inWindow = widget.mapTo(pane.window, position).toPoint();
            platform_.notePointer(pane.screenFrame.topLeft() + inWindow);
            pointerOn_ = pane.backdrop;
            pointerAt_ = pane.backdrop->mapFrom(pane.window, inWindow);
            return;
        }
}

bool OverlayController::anyWindowHasKeys() const
{
    for (const Pane &pane : panes_)
        if (pane.window->hasKeys())
            return true;
    return false;
}

void OverlayController::focusRetry()
{
    if (closed || anyWindowHasKeys())
        return;
    window_->showAndTakeKeys();
    appLog(QStringLiteral("overlay key retry key=") + flag(window_->hasKeys()));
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
    return session_->selection();
}

QRectF OverlayController::toolbarFrame() const
{
    return toolbar_ ? backdrop_->toOverlay(QRectF(toolbar_->geometry())) : QRectF();
}

void OverlayController::placeToolbar(const QRectF &selection)
{
    if (!toolbar_)
        return;
    const QSizeF size = toolbar_->size();
    const QRectF frame(toolbarOrigin(selection & hostArea(), size, hostArea()), size);
    toolbar_->move(backdrop_->toView(frame).topLeft().toPoint());
    placeSaveFailure();
}

void OverlayController::showSaveFailure()
{
    const std::optional<SaveFailure> &failure = session_->saveFailure();
    if (!failure)
        return;
    if (!failureNote_)
        failureNote_ = new SaveFailureNote(backdrop_);
    failureNote_->setFailure(*failure, int(hostArea().width()) - 8);
    placeSaveFailure();
    failureNote_->show();
    failureNote_->raise();
}

void OverlayController::placeSaveFailure()
{
    const std::optional<QRectF> selection = session_->selection();
    if (!failureNote_ || !toolbar_ || !selection)
        return;
    const QSizeF size = failureNote_->size();
    const QRectF frame(toolbarMessageOrigin(toolbarFrame(), size, *selection & hostArea(), hostArea()), size);
    failureNote_->move(backdrop_->toView(frame).topLeft().toPoint());
}

void OverlayController::beginAnnotating(const QRectF &rect)
{
    if (!session_->begin(rect)) {
        close();
        return;
    }
    const QRectF r = *session_->selection();
    // The mark size is the one chosen last, in this capture or an earlier one.
    AnnotationSupport::restoreSize(prefs_, session_->document());
    // The toolbar goes with the canvas, on an output it fits on where the selection allows.
    toolbar_ = makeToolbar();
    chooseHost(r, toolbar_->width());
    if (toolbar_->parentWidget() != backdrop_)
        toolbar_->setParent(backdrop_);
    backdrop_->refreshGuides();
    for (const Pane &pane : std::as_const(panes_))
        pane.backdrop->updateCursorAreas();

    for (Pane &pane : panes_) {
        const bool host = pane.backdrop == backdrop_;
        // Placed over the selection; on the other outputs a mirror shows their part of it.
        auto *canvas = new CanvasView(*session_, pane.backdrop, host ? CanvasView::Role::canvas
                                                                     : CanvasView::Role::mirror);
        pane.canvas = canvas;
        if (host)
            canvas_ = canvas;
        // While a note is typed the input method's own switch keys must reach it (see
        // OverlayWindow::setTyping); a note is typed in the window of the output it is on.
        connect(canvas, &CanvasView::noteFieldShown, pane.window, &OverlayWindow::setTyping);
        connect(canvas, &CanvasView::documentChanged, this, &OverlayController::syncViews);
        connect(canvas, &CanvasView::commandRequested, this, &OverlayController::perform);
        connect(canvas, &CanvasView::areaChanged, this, [this, canvas](const QRect &area) {
            for (const Pane &other : std::as_const(panes_))
                if (other.canvas && other.canvas != canvas)
                    other.canvas->update(area);
        });
        canvas->show(); // above the guides, which came first
    }

    placeToolbar(r);
    toolbar_->show();
    syncViews();
}

void OverlayController::followNote()
{
    const std::optional<AnnotationDocument::Note> &note = session_->document().note();
    const std::optional<QRectF> selection = session_->selection();
    if (!note || !selection || !canvas_)
        return;
    // The note's place in overlay space (the canvas shows the image at one point per point).
    const QPointF at(selection->x() + note->anchor.x(), selection->y() + selection->height() - note->anchor.y());
    for (const Pane &pane : std::as_const(panes_))
        if (pane.canvas && pane.canvas != canvas_ && pane.area.contains(at)) {
            canvas_->setRole(CanvasView::Role::mirror);
            pane.canvas->setRole(CanvasView::Role::canvas);
            canvas_ = pane.canvas;
            return;
        }
}

void OverlayController::syncViews()
{
    followNote();
    if (canvas_)
        canvas_->sync();
    for (const Pane &pane : std::as_const(panes_))
        if (pane.canvas && pane.canvas != canvas_)
            pane.canvas->sync();
    if (toolbar_)
        AnnotationSupport::showOnToolbar(*toolbar_, session_->document(), customColor());
}

AnnotationToolbar *OverlayController::makeToolbar()
{
    auto *bar = new AnnotationToolbar(backdrop_);
    bar->setSpaceAction(SaveSettings::read(*services_.prefs).space);
    connect(bar, &AnnotationToolbar::commandRequested, this, &OverlayController::perform);
    bar->adjustSize();
    return bar;
}

void OverlayController::hideForAdjusting()
{
    for (const Pane &pane : std::as_const(panes_))
        if (pane.canvas)
            pane.canvas->hide();
    if (toolbar_)
        toolbar_->hide();
    if (failureNote_)
        failureNote_->hide();
}

void OverlayController::showCanvasAgain()
{
    if (toolbar_) {
        toolbar_->show();
        toolbar_->raise();
    }
    if (failureNote_) {
        failureNote_->show();
        failureNote_->raise();
    }
    for (const Pane &pane : std::as_const(panes_))
        if (pane.canvas)
            pane.canvas->show();
}

void OverlayController::resizeSelection(const QRectF &rect)
{
    carryOut(session_->adjustSelection(rect));
}

void OverlayController::perform(const Command &command)
{
    carryOut(session_->apply(command));
}

void OverlayController::carryOut(const Effects &e)
{
    if (e.has(Effect::select)) {
        beginAnnotating(e.rect); // W took the window under the pointer
        return;
    }
    if (e.has(Effect::layout) && canvas_) {
        // The marks moved with the document (or nothing changed, when the session refused):
        // the canvas shows the selection's image where the selection is, the toolbar follows.
        const QRectF r = *session_->selection();
        for (const Pane &pane : std::as_const(panes_))
            if (pane.canvas)
                pane.canvas->place();
        placeToolbar(r);
        syncViews();
        backdrop_->refreshGuides();
        for (const Pane &pane : std::as_const(panes_))
            pane.backdrop->updateCursorAreas();
        showCanvasAgain();
    }
    if (e.has(Effect::storeColor))
        AnnotationSupport::storeCustomColor(prefs_, session_->document());
    if (e.has(Effect::storeSize))
        sizeChanged(); // the views follow too
    else if (e.has(Effect::repaint) || e.has(Effect::storeColor))
        syncViews(); // the cursor and the toolbar follow
    if (e.has(Effect::openColorPanel))
        openColorPanel();
    if (e.has(Effect::readText))
        readText();
    if (e.has(Effect::saveFailed))
        showSaveFailure();
    if (e.has(Effect::longCapture))
        startLongCapture();
    if (e.has(Effect::pin))
        pin();
    else if (e.has(Effect::exportImage))
        exportImage();
    else if (e.has(Effect::saveAs)) {
        if (onSaveAsRequest)
            onSaveAsRequest();
        else
            saveAs();
    } else if (e.has(Effect::close))
        close();
}

QColor OverlayController::customColor() const
{
    return AnnotationSupport::customColor(prefs_);
}

void OverlayController::sizeChanged()
{
    AnnotationSupport::storeSize(prefs_, session_->document());
    syncViews();
    if (canvas_) {
        // Beside the pointer when it is over the canvas, else in the canvas's middle. On several
        // outputs: over the part of it on the pointer's output, where the pointer was last seen.
        if (panes_.size() > 1) {
            for (const Pane &pane : std::as_const(panes_))
                if (pane.backdrop == pointerOn_ && pane.canvas && pane.canvas->geometry().contains(pointerAt_)) {
                    pane.canvas->showSizePreview(QPointF(pointerAt_ - pane.canvas->pos()));
                    return;
                }
            canvas_->showSizePreview(QPointF(canvas_->rect().center()));
            return;
        }
        const QPointF at = QPointF(canvas_->mapFromGlobal(QCursor::pos()));
        canvas_->showSizePreview(canvas_->rect().contains(at.toPoint()) ? at
                                                                        : QPointF(canvas_->rect().center()));
    }
}

void OverlayController::openColorPanel()
{
    if (colorPanel_) {
        colorPanel_->raise();
        return;
    }
    // Inside the overlay, not a window of its own: the overlay stays above every window.
    auto *panel = new QColorDialog(backdrop_);
    panel->setWindowFlags(Qt::Widget);
    panel->setOption(QColorDialog::DontUseNativeDialog);
    panel->setAutoFillBackground(true);
    const QColor start = customColor().isValid() ? customColor() : session_->document().color();
    panel->setCurrentColor(start);
    colorPanel_ = panel;
    connect(panel, &QColorDialog::colorSelected, this,
            [this](const QColor &c) { perform(Command::pickCustomColor(c)); });
    connect(panel, &QDialog::finished, this, [this, panel] {
        panel->deleteLater();
        syncViews();
    });
    panel->adjustSize();
    // Above the toolbar, inside the screen.
    const QRect bar = toolbar_ ? toolbar_->geometry() : QRect(backdrop_->rect().center(), QSize());
    QPoint at(bar.right() - panel->width(), bar.top() - panel->height() - 8);
    if (at.y() < 4)
        at.setY(bar.bottom() + 8);
    const QRect area = backdrop_->toView(hostArea()).toRect();
    at.setX(std::clamp(at.x(), area.left() + 4, std::max(area.left() + 4, area.right() + 1 - panel->width() - 4)));
    at.setY(std::clamp(at.y(), area.top() + 4, std::max(area.top() + 4, area.bottom() + 1 - panel->height() - 4)));
    panel->move(at);
    panel->show();
    panel->raise();
    panel->setFocus(Qt::OtherFocusReason); // Return takes the colour, Esc closes the panel
}

void OverlayController::pin()
{
    const std::optional<QRectF> selection = session_->selection();
    const std::optional<Picture> picture = renderCanvas();
    if (!selection || !picture) {
        QApplication::beep();
        return;
    }
    const QPoint at = backdrop_->mapToGlobal(backdrop_->toView(*selection).topLeft().toPoint());
    const qreal dpr = session_->image().devicePixelRatio();
    // The pin keeps the rendered pixels themselves, as they are; without marks they are the
    // frozen screen's, and the pin keeps a copy of the selection instead of the whole screen.
    Picture kept = *picture;
    if (session_->viewsFrozen(kept.image))
        kept.image = kept.image.copy();
    close();
    PinBoard::application(platform_.clipboard()).pin(kept, dpr, at);
}

std::optional<Picture> OverlayController::renderCanvas()
{
    if (!canvas_)
        return std::nullopt;
    std::optional<Picture> picture = session_->renderPicture();
    syncViews();
    return picture;
}

void OverlayController::handleKey(uint32_t code, Qt::KeyboardModifiers modifiers, const QString &characters)
{
    carryOut(session_->key(code, modifiers, characters));
}

void OverlayController::routeKeys(bool on)
{
    if (on == routing)
        return;
    routing = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool OverlayController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Enter) {
        // Where the next capture shows its read-out before the pointer moves (Wayland).
        auto *widget = qobject_cast<QWidget *>(watched);
        if (auto *pointer = dynamic_cast<QSinglePointEvent *>(event); widget && pointer && !closed)
            notePointer(*widget, pointer->position());
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (closed || !widget || !ownsWindow(widget->window()))
        return false;
    // The colour panel, while open, edits with its own keys (Esc closes it).
    if (colorPanel_ && (widget == colorPanel_ || colorPanel_->isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (long_) {
        // While the page scrolls only the keys that end it mean something.
        const int k = key->key();
        if (type == QEvent::KeyPress && (k == Qt::Key_Escape || k == Qt::Key_Space || k == Qt::Key_Return ||
                                         k == Qt::Key_Enter))
            long_->stop();
        key->accept();
        return true;
    }
    if (panel_ && panel_->isVisible()) {
        // The result panel's field edits with every key but these two.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (type == QEvent::KeyPress && enter && (key->modifiers() & Qt::ControlModifier)) {
            copyText(panel_->text());
            return true;
        }
        return false;
    }
    // Every other key goes to the session (an open note's field edits with its own).
    return AnnotationSupport::routeKey(watched, key, *session_, canvas_, canvas_ ? canvas_->window() : window_.get(),
                                       [this](const Effects &e) { carryOut(e); });
}

bool OverlayController::handPicture()
{
    if (onExport && session_->selection())
        onExport(*session_->selection());
    if (!onPicture)
        return false;
    const auto hand = onPicture;
    hand(renderCanvas());
    close();
    return true;
}

void OverlayController::exportImage()
{
    if (handPicture())
        return;
    QPointer<OverlayController> self(this);
    const Exporter::QuickSave saved = exporter.exportImage(renderCanvas(), [self] {
        if (self)
            self->close();
    });
    // No file: the capture stays open and says why; the picture is on the clipboard.
    if (self && saved.failure)
        carryOut(session_->quickSaveFailed(*saved.failure));
}

void OverlayController::saveAs()
{
    // The save dialog runs its own event loop, in which the closed overlay is freed. It
    // must not run inside the canvas's key handler, whose widget would be gone on return:
    // the picture is rendered now and the rest follows on the next turn.
    if (handPicture())
        return;
    std::optional<Picture> picture = renderCanvas();
    QPointer<OverlayController> self(this);
    QTimer::singleShot(0, [self, picture = std::move(picture)] {
        if (self)
            self->exporter.saveAs(picture, [self] {
                if (self)
                    self->close();
            });
    });
}

void OverlayController::readText()
{
    if (reading_ || closed || !session_->annotating())
        return;
    // The selection's frozen pixels at full resolution; the marks are not part of them.
    QImage pixels = session_->image();
    pixels.setDevicePixelRatio(1);
    if (toolbar_)
        toolbar_->setReadingText(true);
    reading_ = TextReadingTask::start(std::move(pixels), prefs_, recognition_, this,
                                      [this](const Recognition &result) { showTextResult(result); });
}

void OverlayController::stopReading()
{
    if (!reading_)
        return;
    const std::shared_ptr<TextReadingTask> state = std::move(reading_);
    state->cancelAndWait();
}

void OverlayController::showTextResult(const Recognition &result)
{
    reading_.reset();
    if (toolbar_)
        toolbar_->setReadingText(false);
    if (closed || !session_->selection())
        return;
    delete panel_;
    panel_ = new TextResultPanel(result, backdrop_);
    connect(panel_, &TextResultPanel::copyRequested, this, &OverlayController::copyText);
    connect(panel_, &TextResultPanel::backRequested, this, &OverlayController::closeTextResult);
    const QRectF selection = backdrop_->toView(*session_->selection());
    const QRectF area = backdrop_->toView(hostArea());
    AnnotationSupport::showTextPanel(*panel_, selection & area, area);
}

void OverlayController::copyText(const QString &text)
{
    AnnotationSupport::copyText(services_, text);
    close();
}

void OverlayController::closeTextResult()
{
    if (panel_)
        panel_->deleteLater();
    panel_ = nullptr;
    if (canvas_)
        canvas_->setFocus(Qt::OtherFocusReason);
}

void OverlayController::startLongCapture()
{
    if (long_ || closed || !session_->annotating() || !screen_)
        return;
    const QRectF view = backdrop_->toView(*session_->selection());
    const qreal dpr = shot_.devicePixelRatio();
    const QRect pixels =
        QRectF(view.topLeft() * dpr, view.size() * dpr).toAlignedRect() & QRect(QPoint(), shot_.size());
    if (pixels.height() <= PageStitcher::minOverlap * 2) {
        QApplication::beep();
        return;
    }
    stopReading();
    if (panel_)
        panel_->deleteLater();
    if (colorPanel_)
        colorPanel_->close();
    hideForAdjusting();
    backdrop_->setAttribute(Qt::WA_TransparentForMouseEvents);

    std::unique_ptr<PageScroller> scroller = platform_.makePageScroller();
    const bool scrolls = scroller != nullptr;
    const QRegion outside = QRegion(window_->rect()) - QRegion(view.toAlignedRect());
    if (scrolls && !outside.isEmpty()) {
        // The live window shows through the selection and takes the wheel there; the
        // outline and the preview stay outside it, so no grab holds any of our pixels.
        window_->setMask(outside);
        longPreview_ = new QLabel(backdrop_);
        longPreview_->setObjectName(QStringLiteral("longPreview"));
        longPreview_->setFrameStyle(QFrame::Box);
        longPreview_->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
        longPreview_->setStyleSheet(QStringLiteral("QLabel { background: rgba(30, 30, 30, 200); color: #ddd; }"));
        const QRect r = view.toAlignedRect();
        const int gap = 12, width = 180;
        const int height = std::clamp(r.height(), 120, std::max(120, backdrop_->height() - 2 * gap));
        const int x = r.right() + gap + width < backdrop_->width() ? r.right() + gap
                      : r.left() - gap - width >= 0                 ? r.left() - gap - width
                                                                    : backdrop_->width() - width - gap;
        const int y = std::clamp(r.top(), gap, std::max(gap, backdrop_->height() - height - gap));
        longPreview_->setGeometry(x, y, width, height);
        longPreview_->setText(tr("Đang cuộn… (Esc hoặc Space để dừng)"));
        longPreview_->setWordWrap(true);
        longPreview_->show();
    } else {
        // The desktop draws nothing under a full-screen window (and a selection of the
        // whole screen leaves no overlay to show): the overlay steps aside meanwhile, on
        // every output.
        window_->withdraw();
        for (const std::unique_ptr<OverlayWindow> &more : moreWindows_)
            more->withdraw();
    }

    LongCapture::Options options;
    if (const std::optional<qint64> rows = prefs_.integer(longMaxHeightKey))
        options.maxHeight = int(std::clamp<qint64>(*rows, 1000, 100000));
    long_ = std::make_unique<LongCapture>(platform_, ScreenInfo::from(screen_), pixels, std::move(scroller), options);
    connect(long_.get(), &LongCapture::progressed, this, &OverlayController::showLongPreview);
    if (onLongProgress) {
        connect(long_.get(), &LongCapture::progressed, this, [this] {
            if (long_ && onLongProgress)
                onLongProgress(true, long_->preview().height());
        });
        onLongProgress(true, 0);
    }
    // Queued: the capture that says it finished is gone by the time the overlay closes.
    connect(long_.get(), &LongCapture::finished, this, &OverlayController::finishLongCapture, Qt::QueuedConnection);
    long_->start(scrolls ? 120 : 400);
}

void OverlayController::showLongPreview()
{
    if (!long_ || !longPreview_)
        return;
    const QImage picture = long_->preview();
    if (picture.isNull())
        return;
    // The newest rows, as wide as the preview.
    const QSize box = longPreview_->contentsRect().size() * longPreview_->devicePixelRatioF();
    const qreal scale = std::min(1.0, qreal(box.width()) / picture.width());
    const int rows = std::min(picture.height(), int(box.height() / scale));
    const QImage part = picture.copy(0, picture.height() - rows, picture.width(), rows);
    QPixmap pixmap = QPixmap::fromImage(
        part.scaled(QSize(int(picture.width() * scale), int(rows * scale)), Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(longPreview_->devicePixelRatioF());
    longPreview_->setPixmap(pixmap);
}

void OverlayController::stopLongCapture()
{
    if (long_)
        long_->stop();
}

void OverlayController::pauseLongCapture(bool paused)
{
    if (long_)
        long_->setPaused(paused);
}

void OverlayController::finishLongCapture(const QImage &picture, const QString &note)
{
    if (onLongProgress)
        onLongProgress(false, picture.height());
    if (closed)
        return;
    const LongPictureDone done = onLongPicture;
    QPointer<OverlayController> self(this);
    if (!done) {
        // Copied and quick-saved as the capture's picture would be.
        std::optional<Picture> rendered = picture.isNull() ? std::nullopt : Picture::render(picture, {});
        exporter.exportImage(std::move(rendered), [self] {
            if (self)
                self->close();
        });
        if (self)
            close();
        return;
    }
    close(); // may free this controller
    done(picture, tr("Ảnh chụp cuộn"), note);
}

void OverlayController::releaseLater(std::function<void()> release)
{
    // Freeing the capture (the grab, the window's buffers: tens of megabytes at 4K) takes as
    // long as answering the request itself, and the request comes from the event loop a
    // moment after Space. The window is gone already; the memory waits for the answer.
    auto once = std::make_shared<std::function<void()>>(std::move(release));
    const auto run = [once] {
        if (std::function<void()> f = std::exchange(*once, nullptr))
            f();
    };
    ImageMimeData *item = exporter.offered();
    if (!item || item->wasServed()) {
        QTimer::singleShot(0, qApp, run);
        return;
    }
    // Queued: the answer is sent when the request's handler returns.
    connect(item, &ImageMimeData::served, qApp, run, Qt::QueuedConnection);
    connect(item, &QObject::destroyed, qApp, run, Qt::QueuedConnection);
    QTimer::singleShot(servedWaitMs, qApp, run);
}

void OverlayController::close()
{
    if (closed)
        return;
    closed = true;
    stopReading();
    if (long_ && long_->running() && onLongProgress)
        onLongProgress(false, 0); // dropped with the overlay: nothing is captured any more
    // A note still open is not kept, and nothing of its composition may reach another window.
    if (canvas_)
        canvas_->releaseComposition();
    routeKeys(false);
    for (const Pane &pane : std::as_const(panes_)) {
        pane.window->withdraw();
        pane.window->close();
    }
    if (onClose)
        onClose();
}
