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
#include <QFuture>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QScreen>
#include <QTimer>

using namespace SelectionGeometry;

namespace {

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
    window_->setContentView(backdrop_);

    // The controller is every connection's context: once it is gone, nothing reaches it.
    connect(backdrop_, &BackdropView::selected, this, &OverlayController::beginAnnotating);
    connect(backdrop_, &BackdropView::adjustStarted, this, &OverlayController::hideForAdjusting);
    connect(backdrop_, &BackdropView::adjusted, this, &OverlayController::resizeSelection);
    connect(backdrop_, &BackdropView::commandRequested, this, &OverlayController::perform);
}

OverlayController::~OverlayController()
{
    stopReading();
    routeKeys(false);
    // The views go before the session they show.
    window_.reset();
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
    window_->showAndTakeKeys();

    // The read-out shows at once, before the mouse moves, where the pointer is known; else
    // where the pointer first enters.
    if (platform_.knowsPointer())
        backdrop_->seedPointer(backdrop_->toOverlay(QPointF(backdrop_->mapFromGlobal(QCursor::pos()))));

    QTimer::singleShot(0, this, &OverlayController::focusRetry);

    appLog(QStringLiteral("overlay shown key=") + flag(window_->hasKeys()) + QStringLiteral(" active=") +
           flag(QGuiApplication::applicationState() == Qt::ApplicationActive));
}

void OverlayController::focusRetry()
{
    if (closed || window_->hasKeys())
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
    const QRectF frame(toolbarOrigin(selection, size, session_->bounds()), size);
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
    failureNote_->setFailure(*failure, int(session_->bounds().width()) - 8);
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
    const QRectF frame(toolbarMessageOrigin(toolbarFrame(), size, *selection, session_->bounds()), size);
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
    backdrop_->refreshGuides();
    backdrop_->updateCursorAreas();

    auto *canvas = new CanvasView(*session_, backdrop_); // placed over the selection
    canvas_ = canvas;
    connect(canvas, &CanvasView::documentChanged, this, &OverlayController::syncViews);
    connect(canvas, &CanvasView::commandRequested, this, &OverlayController::perform);
    // While a note is typed the input method's own switch keys must reach it (see
    // OverlayWindow::setTyping).
    connect(canvas, &CanvasView::noteFieldShown, window_.get(), &OverlayWindow::setTyping);
    canvas->show(); // above the guides, which came first

    toolbar_ = makeToolbar();
    placeToolbar(r);
    toolbar_->show();
    syncViews();
}

void OverlayController::syncViews()
{
    if (canvas_)
        canvas_->sync();
    if (toolbar_)
        AnnotationSupport::showOnToolbar(*toolbar_, session_->document(), customColor());
}

AnnotationToolbar *OverlayController::makeToolbar()
{
    auto *bar = new AnnotationToolbar(backdrop_);
    connect(bar, &AnnotationToolbar::commandRequested, this, &OverlayController::perform);
    bar->adjustSize();
    return bar;
}

void OverlayController::hideForAdjusting()
{
    if (canvas_)
        canvas_->hide();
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
    if (canvas_)
        canvas_->show();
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
        canvas_->place();
        placeToolbar(r);
        syncViews();
        backdrop_->refreshGuides();
        backdrop_->updateCursorAreas();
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
        // Beside the pointer when it is over the canvas, else in the canvas's middle.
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
    at.setX(std::clamp(at.x(), 4, std::max(4, backdrop_->width() - panel->width() - 4)));
    at.setY(std::clamp(at.y(), 4, std::max(4, backdrop_->height() - panel->height() - 4)));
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
    close();
    // The pin keeps the rendered pixels themselves, as they are.
    PinBoard::application(platform_.clipboard()).pin(*picture, dpr, at);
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
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (closed || !widget || widget->window() != window_.get())
        return false;
    // The colour panel, while open, edits with its own keys (Esc closes it).
    if (colorPanel_ && (widget == colorPanel_ || colorPanel_->isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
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
    return AnnotationSupport::routeKey(watched, key, *session_, canvas_, window_.get(),
                                       [this](const Effects &e) { carryOut(e); });
}

void OverlayController::exportImage()
{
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
    panel_->fitWithin(backdrop_->size() - QSize(16, 16));
    panel_->setGeometry(TextResultPanel::placement(selection, panel_->size(), QRectF(backdrop_->rect())).toRect());
    panel_->show();
    panel_->raise();
    if (!panel_->editor()->isHidden())
        panel_->editor()->setFocus(Qt::OtherFocusReason);
    else
        panel_->backButton()->setFocus(Qt::OtherFocusReason);
}

void OverlayController::copyText(const QString &text)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    data->setText(text);
    services_.clipboard->setContents(data);
    services_.sounds->play(Sound::pop);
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

void OverlayController::close()
{
    if (closed)
        return;
    closed = true;
    stopReading();
    // A note still open is not kept, and nothing of its composition may reach another window.
    if (canvas_)
        canvas_->releaseComposition();
    routeKeys(false);
    window_->withdraw();
    window_->close();
    if (onClose)
        onClose();
}
