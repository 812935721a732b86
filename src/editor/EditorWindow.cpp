// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorWindow.h"

#include "base/Log.h"
#include "editor/EditorZoom.h"
#include "overlay/AnnotationSupport.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/CanvasView.h"
#include "overlay/PinWindow.h"
#include "overlay/SaveFailureNote.h"
#include "overlay/TextReadingTask.h"
#include "overlay/TextResultPanel.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The canvas shows the picture at its own pixels; the decoders' other formats are drawn on.
QImage editable(const QImage &picture)
{
    QImage image = picture;
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// Around the picture in the window, and between it and the toolbar.
constexpr int margin = 8;

} // namespace

EditorWindow::EditorWindow(const QImage &picture, const QString &title, Platform &platform, Preferences &prefs,
                           Exporter::Services exportServices, RecognitionService *recognition)
    : session_(editable(picture), QSizeF(picture.size())), platform_(platform), prefs_(prefs),
      recognition_(recognition),
      services_(AnnotationSupport::completedServices(std::move(exportServices), platform, prefs))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tesselEditor"));
    setWindowTitle(tr("%1 — Tessel").arg(title));
    session_.beginWhole();
    AnnotationSupport::restoreSize(prefs_, session_.document());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, margin);
    layout->setSpacing(margin);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_, 1);

    auto *canvas = new CanvasView(session_);
    canvas_ = canvas;
    scroll_->setWidget(canvas);
    connect(canvas, &CanvasView::documentChanged, this, &EditorWindow::syncViews);
    connect(canvas, &CanvasView::commandRequested, this, &EditorWindow::perform);
    // Ctrl+wheel zooms, over the picture, its note field and the space around it.
    canvas->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);

    toolbar_ = new AnnotationToolbar(this);
    toolbar_->adjustSize();
    connect(toolbar_, &AnnotationToolbar::commandRequested, this, &EditorWindow::perform);
    failureNote_ = new SaveFailureNote(this);
    failureNote_->hide();
    layout->addWidget(failureNote_, 0, Qt::AlignHCenter);
    layout->addWidget(toolbar_, 0, Qt::AlignHCenter);

    qApp->installEventFilter(this); // the key route: see eventFilter
    setZoom(1);
    syncViews();
}

EditorWindow::~EditorWindow()
{
    stopReading();
    qApp->removeEventFilter(this);
    // The views go before the session they show.
    delete scroll_;
}

void EditorWindow::present()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSizeF picture = session_.image().size();
    const int bar = toolbar_->sizeHint().height() + 3 * margin;
    // The frame the window manager adds is not known before the window shows: a little room
    // is left for it.
    setZoom(EditorZoom::fit(picture, QSizeF(room.width() - 2 * margin - 16, room.height() - bar - 48)));
    const QSize canvasSize = canvas_->size();
    QSize size(std::max(canvasSize.width() + 2 * margin, toolbar_->sizeHint().width() + 2 * margin),
               canvasSize.height() + bar);
    size = size.boundedTo(room.size());
    resize(size);
    move(room.center() - QPoint(size.width() / 2, size.height() / 2));
    show();
    raise();
    activateWindow();
    QTimer::singleShot(0, this, &EditorWindow::logPlacement);
}

void EditorWindow::logPlacement()
{
    if (!canvas_)
        return;
    const QPoint at = canvas_->mapToGlobal(QPoint(0, 0));
    appLog(QStringLiteral("editor shown: canvas at %1,%2 zoom %3% key=%4")
               .arg(at.x())
               .arg(at.y())
               .arg(qRound(zoom_ * 100))
               .arg(isActiveWindow() ? QStringLiteral("true") : QStringLiteral("false")));
}

void EditorWindow::setZoom(double zoom)
{
    zoom = std::clamp(zoom, EditorZoom::smallest, EditorZoom::largest);
    const QSize picture = session_.image().size();
    const QSize shown(std::max(1, int(std::lround(picture.width() * zoom))),
                      std::max(1, int(std::lround(picture.height() * zoom))));
    const bool changed = !canvas_ || canvas_->size() != shown;
    zoom_ = zoom;
    if (!canvas_ || !changed)
        return;
    canvas_->resize(shown); // the canvas's scale is its width over the picture's
    canvas_->sync();
    canvas_->update();
    if (isVisible())
        QTimer::singleShot(0, this, &EditorWindow::logPlacement);
}

bool EditorWindow::hasMarks() const
{
    const AnnotationDocument &doc = session_.document();
    return !doc.marks().isEmpty() || doc.current() || (doc.note() && !doc.note()->text.isEmpty());
}

void EditorWindow::perform(const Command &command)
{
    carryOut(session_.apply(command));
}

void EditorWindow::syncViews()
{
    if (canvas_)
        canvas_->sync();
    if (toolbar_)
        AnnotationSupport::showOnToolbar(*toolbar_, session_.document(), AnnotationSupport::customColor(prefs_));
}

void EditorWindow::carryOut(const Effects &e)
{
    // A whole picture never asks for a first selection or a layout: nothing moves it.
    if (e.has(Effect::storeColor))
        AnnotationSupport::storeCustomColor(prefs_, session_.document());
    if (e.has(Effect::storeSize)) {
        AnnotationSupport::storeSize(prefs_, session_.document());
        syncViews();
        if (canvas_) {
            const QPointF at = QPointF(canvas_->mapFromGlobal(QCursor::pos()));
            canvas_->showSizePreview(canvas_->rect().contains(at.toPoint()) ? at : QPointF(canvas_->rect().center()));
        }
    } else if (e.has(Effect::repaint) || e.has(Effect::storeColor)) {
        syncViews();
    }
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
    else if (e.has(Effect::saveAs))
        saveAs();
    else if (e.has(Effect::close))
        requestClose();
}

bool EditorWindow::handPicture()
{
    if (!onPicture)
        return false;
    const auto hand = onPicture;
    std::optional<Picture> picture = session_.renderPicture();
    syncViews();
    QPointer<EditorWindow> self(this);
    hand(std::move(picture));
    if (self)
        self->closeNow();
    return true;
}

void EditorWindow::exportImage()
{
    if (handPicture())
        return;
    std::optional<Picture> picture = session_.renderPicture();
    syncViews();
    QPointer<EditorWindow> self(this);
    Exporter exporter(services_);
    const Exporter::QuickSave saved = exporter.exportImage(std::move(picture), [self] {
        if (self)
            self->closeNow();
    });
    // No file: the window stays open and says why; the picture is on the clipboard.
    if (self && saved.failure)
        carryOut(session_.quickSaveFailed(*saved.failure));
}

void EditorWindow::saveAs()
{
    if (handPicture())
        return;
    // The dialog runs its own event loop; it must not run inside a key handler of this
    // window: the picture is rendered now and the rest follows on the next turn. The window
    // stays open under the dialog and closes once a file is written; a cancelled dialog
    // leaves the marks as they were.
    std::optional<Picture> picture = session_.renderPicture();
    syncViews();
    QPointer<EditorWindow> self(this);
    QTimer::singleShot(0, this, [self, services = services_, picture = std::move(picture)] {
        Exporter exporter(services);
        const std::optional<QString> written = exporter.saveAs(picture, [] {});
        if (self && written)
            self->closeNow();
    });
}

void EditorWindow::pin()
{
    std::optional<Picture> picture = session_.renderPicture();
    syncViews();
    if (!picture || !canvas_) {
        QApplication::beep();
        return;
    }
    // Where the picture shows now, at its own pixels; the window stays.
    PinBoard::application(*services_.clipboard).pin(*picture, 1, canvas_->mapToGlobal(QPoint(0, 0)));
}

void EditorWindow::openColorPanel()
{
    if (colorPanel_) {
        colorPanel_->raise();
        return;
    }
    // A dialog of its own beside the window (the overlay's sits inside it, above everything):
    // a small picture's window has no room for it.
    const QColor custom = AnnotationSupport::customColor(prefs_);
    auto *panel = new QColorDialog(custom.isValid() ? custom : session_.document().color(), this);
    panel->setOption(QColorDialog::DontUseNativeDialog);
    panel->setWindowTitle(windowTitle());
    panel->show();
    colorPanel_ = panel;
    connect(panel, &QColorDialog::colorSelected, this, [this](const QColor &c) { perform(Command::pickCustomColor(c)); });
    connect(panel, &QDialog::finished, this, [this, panel] {
        panel->deleteLater();
        syncViews();
    });
}

void EditorWindow::readText()
{
    if (reading_ || closing_)
        return;
    // The picture's own pixels; the marks are not part of them.
    QImage pixels = session_.image();
    pixels.setDevicePixelRatio(1);
    if (toolbar_)
        toolbar_->setReadingText(true);
    reading_ = TextReadingTask::start(std::move(pixels), prefs_, recognition_, this,
                                      [this](const Recognition &result) { showTextResult(result); });
}

void EditorWindow::stopReading()
{
    if (const std::shared_ptr<TextReadingTask> state = std::move(reading_))
        state->cancelAndWait();
}

void EditorWindow::showTextResult(const Recognition &result)
{
    reading_.reset();
    if (toolbar_)
        toolbar_->setReadingText(false);
    if (closing_)
        return;
    delete panel_;
    panel_ = new TextResultPanel(result, this);
    connect(panel_, &TextResultPanel::copyRequested, this, &EditorWindow::copyText);
    connect(panel_, &TextResultPanel::backRequested, this, &EditorWindow::closeTextResult);
    AnnotationSupport::showTextPanel(*panel_, QRectF(scroll_->geometry()), QRectF(rect()));
}

void EditorWindow::copyText(const QString &text)
{
    AnnotationSupport::copyText(services_, text);
    // The text is what was wanted; the picture and its marks stay for more.
    closeTextResult();
}

void EditorWindow::closeTextResult()
{
    if (panel_)
        panel_->deleteLater();
    panel_ = nullptr;
}

void EditorWindow::showSaveFailure()
{
    const std::optional<SaveFailure> &failure = session_.saveFailure();
    if (!failure || !failureNote_)
        return;
    failureNote_->setFailure(*failure, std::max(200, width() - 2 * margin));
    failureNote_->show();
}

void EditorWindow::requestClose()
{
    if (closing_)
        return;
    if (!hasMarks()) {
        closeNow();
        return;
    }
    if (confirmDiscard) {
        if (confirmDiscard())
            closeNow();
        return;
    }
    if (discardQuestion_) {
        discardQuestion_->raise();
        return;
    }
    // Asked without an event loop of its own: the key or the click that asked returns first.
    auto *box = new QMessageBox(QMessageBox::Question, windowTitle(), tr("Đóng ảnh mà không lưu các ghi chú?"),
                                QMessageBox::NoButton, this);
    box->setInformativeText(tr("Các ghi chú trên ảnh sẽ mất. Quay lại rồi nhấn Space để lưu nhanh, Enter để lưu vào chỗ khác."));
    QPushButton *discard = box->addButton(tr("Đóng, không lưu"), QMessageBox::DestructiveRole);
    // Return and Esc both go back: only choosing "close without saving" loses the marks.
    box->setDefaultButton(box->addButton(tr("Quay lại"), QMessageBox::RejectRole));
    box->setObjectName(QStringLiteral("editorDiscard"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *clicked) {
        if (clicked == discard)
            QTimer::singleShot(0, this, &EditorWindow::closeNow);
    });
    discardQuestion_ = box;
    box->open();
}

void EditorWindow::closeNow()
{
    if (closing_)
        return;
    closing_ = true;
    stopReading();
    if (canvas_)
        canvas_->releaseComposition();
    qApp->removeEventFilter(this);
    close();
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (!closing_) {
        // The window's close button: the same question as Esc.
        event->ignore();
        QTimer::singleShot(0, this, &EditorWindow::requestClose);
        return;
    }
    event->accept();
    emit closed();
}

void EditorWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || activeLogged_)
        return;
    // The first time the keys come here; the window has its size by then. The canvas's
    // place is in the window's own coordinates: a Wayland client does not learn where its
    // window is, so a global place would not be the screen's there.
    activeLogged_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!canvas_)
            return;
        const QPoint at = canvas_->mapTo(this, QPoint(0, 0));
        appLog(QStringLiteral("editor has the keys: canvas at %1,%2 in its window, zoom %3%")
                   .arg(at.x())
                   .arg(at.y())
                   .arg(qRound(zoom_ * 100)));
    });
}

bool EditorWindow::zoomKey(const QKeyEvent &key)
{
    if (!(key.modifiers() & Qt::ControlModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(EditorZoom::step(zoom_, +1));
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        setZoom(EditorZoom::step(zoom_, -1));
        return true;
    case Qt::Key_0:
        setZoom(1);
        return true;
    default:
        return false;
    }
}

void EditorWindow::wheelZoom(int angleDelta, QPointF at, QWidget *over)
{
    // Notches of 120; a touchpad's smaller turns add up to one.
    wheelRemainder_ += angleDelta;
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches == 0 || !canvas_)
        return;
    // The picture's pixel under the pointer stays under it.
    const QPointF inViewport = over->mapTo(scroll_->viewport(), at);
    const QPointF pixel = QPointF(canvas_->mapFrom(scroll_->viewport(), inViewport.toPoint())) / zoom_;
    setZoom(EditorZoom::step(zoom_, notches)); // the scroll area's range follows the canvas at once
    const QPointF now = pixel * zoom_;
    scroll_->horizontalScrollBar()->setValue(int(now.x() - inViewport.x()));
    scroll_->verticalScrollBar()->setValue(int(now.y() - inViewport.y()));
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Wheel && (watched == canvas_ || watched == scroll_->viewport())) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false; // the wheel over the picture sizes the marks, as in a capture
        wheelZoom(wheel->angleDelta().y(), wheel->position(), static_cast<QWidget *>(watched));
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (closing_ || !widget || widget->window() != this)
        return false;
    // The colour panel, while open, edits with its own keys (Esc closes it).
    if (colorPanel_ && (widget == colorPanel_ || colorPanel_->isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (panel_ && panel_->isVisible()) {
        // The result panel's field edits with every key but these two.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
            closeTextResult();
            return true;
        }
        if (type == QEvent::KeyPress && enter && (key->modifiers() & Qt::ControlModifier)) {
            copyText(panel_->text());
            return true;
        }
        return false;
    }
    if (type == QEvent::KeyPress && zoomKey(*key)) {
        key->accept();
        return true;
    }
    return AnnotationSupport::routeKey(watched, key, session_, canvas_, this,
                                       [this](const Effects &e) { carryOut(e); });
}
