// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/OverlayController.h"

#include "overlay/SaveDialog.h"
#include "platform/SystemSounds.h"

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

struct OverlayController::TextReading {
    std::atomic_bool cancel{false};
    QFuture<void> done;
};

namespace {

// The last mark size chosen, for the next capture: "small", "medium" or "large".
constexpr const char *sizeKey = "canvas.size";
// The last colour chosen in the colour panel, as #RRGGBB.
constexpr const char *customColorKey = "canvas.customColor";
// The tallest long capture, in pixels (wide ones stop earlier: LongCapture::Options).
constexpr const char *longMaxHeightKey = "long.maxHeight";

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// What the caller left out of the export services, from the platform and the program's own.
Exporter::Services completed(Exporter::Services s, Platform &platform, Preferences &prefs)
{
    if (!s.clipboard)
        s.clipboard = &platform.clipboard();
    if (!s.sounds)
        s.sounds = &systemSounds();
    if (!s.prefs)
        s.prefs = &prefs;
    if (!s.askSavePath)
        s.askSavePath = runSaveDialog;
    // Services::saved stays the caller's: what follows a save (the notification) is the
    // program's to say, and without it nobody is told.
    return s;
}
} // namespace

OverlayController::OverlayController(const Grab &screenshot, QScreen *screen, Platform &platform,
                                     Preferences &prefs, Exporter::Services exportServices,
                                     RecognitionService *recognition)
    : window_(std::make_unique<OverlayWindow>(screen, platform)), grab_(screenshot), shot_(screenshot.image),
      screen_(screen), platform_(platform), prefs_(prefs), recognition_(recognition),
      services_(completed(std::move(exportServices), platform, prefs)), exporter(services_)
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
    if (const std::optional<QString> name = prefs_.string(sizeKey))
        session_->document().setSize(sizeFromName(*name).value_or(MarkSize::medium));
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
    if (toolbar_) {
        const AnnotationDocument &doc = session_->document();
        if (!doc.selecting())
            toolbar_->setTool(doc.tool());
        toolbar_->setSelecting(doc.selecting());
        toolbar_->setColor(int(Palette::colors().indexOf(doc.color())));
        toolbar_->setMarkSize(doc.size());
        toolbar_->setRedoEnabled(doc.canRedo());
        toolbar_->setCustomColor(customColor());
    }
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
        prefs_.setString(customColorKey, session_->document().color().name(QColor::HexRgb));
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
    const std::optional<QString> name = prefs_.string(customColorKey);
    return name && QColor::isValidColorName(*name) ? QColor::fromString(*name) : QColor();
}

void OverlayController::sizeChanged()
{
    prefs_.setString(sizeKey, sizeName(session_->document().size()));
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
    if (long_) {
        // While the page scrolls only the keys that end it mean something.
        const int k = key->key();
        if (type == QEvent::KeyPress && (k == Qt::Key_Escape || k == Qt::Key_Space || k == Qt::Key_Return ||
                                         k == Qt::Key_Enter))
            long_->stop();
        key->accept();
        return true;
    }
    // No application shortcut takes a key from the overlay; the press follows.
    if (type == QEvent::ShortcutOverride && !(panel_ && panel_->isVisible())) {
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
    key->accept(); // handled here: it travels no further up
    // Shift+Tab arrives as Backtab; either is the Tab key, which moves nothing.
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const std::optional<uint32_t> code = tab ? KeyCodes::tab : KeyCodes::fromEvent(*key);
    NoteField *field = canvas_ ? canvas_->textField() : nullptr;
    if (field && session_->document().note()) {
        const bool atField = watched == field;
        // The window's own focus, which holds whether or not the window is active.
        if (!atField && window_->focusWidget() == field)
            return true; // a key the field passed up to its parents: nothing more to do
        const Effects e =
            session_->key(code.value_or(~0u), key->modifiers(), CanvasView::unmodifiedText(*key));
        if (e.has(Effect::noteKey)) {
            if (atField)
                return false; // the field edits with it
            // The field lost the focus somehow: it gets it back with this key.
            field->setFocus(Qt::OtherFocusReason);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                           key->count());
            QCoreApplication::sendEvent(field, &copy);
            return true;
        }
        carryOut(e); // Return kept the note, Esc dropped it
        return true;
    }
    if (code)
        handleKey(*code, key->modifiers(), CanvasView::unmodifiedText(*key));
    return true;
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
    auto state = std::make_shared<TextReading>();
    reading_ = state;
    if (toolbar_)
        toolbar_->setReadingText(true);
    QPointer<OverlayController> self(this);
    state->done = QtConcurrent::run([state, pixels, self, &prefs = prefs_, recognition = recognition_] {
        Recognition result;
        if (recognition) {
            result = recognition->recognize(pixels, &state->cancel);
        } else {
            const std::unique_ptr<TextRecognizer> recognizer = ReadTextCommand::makeRecognizer(prefs);
            result = recognizer->recognize(pixels, &state->cancel);
        }
        if (result.status != Recognition::Status::ok && result.status != Recognition::Status::cancelled)
            appLog(QStringLiteral("read text: ") + result.detail);
        QMetaObject::invokeMethod(
            qApp,
            [self, state, result] {
                if (self && self->reading_ == state && !state->cancel)
                    self->showTextResult(result);
            },
            Qt::QueuedConnection);
    });
}

void OverlayController::stopReading()
{
    if (!reading_)
        return;
    const std::shared_ptr<TextReading> state = std::move(reading_);
    state->cancel = true;
    // Tesseract stops within a word.
    state->done.waitForFinished();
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
        // whole screen leaves no overlay to show): the overlay steps aside meanwhile.
        window_->withdraw();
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
    window_->withdraw();
    window_->close();
    if (onClose)
        onClose();
}
