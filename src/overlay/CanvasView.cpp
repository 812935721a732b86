// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/CanvasView.h"

#include "canvas/CanvasKeys.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NoteLayout.h"
#include "overlay/CaptureSession.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

QString CanvasView::unmodifiedText(const QKeyEvent &e)
{
    const QString text = e.text();
    const bool printable = !text.isEmpty() && text[0].isPrint();
    if (printable && !CanvasKeys::commandHeld(e.modifiers()))
        return text;
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        const QChar c(char16_t(u'a' + (k - Qt::Key_A)));
        return e.modifiers() & Qt::ShiftModifier ? QString(c.toUpper()) : QString(c);
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return QString(QChar(char16_t(u'0' + (k - Qt::Key_0))));
    if (k == Qt::Key_Space)
        return QStringLiteral(" ");
    return printable ? text : QString();
}

CanvasView::CanvasView(CaptureSession &s, QWidget *parent) : CanvasView(s, parent, Role::canvas) {}

CanvasView::CanvasView(CaptureSession &s, QWidget *parent, Role role) : QWidget(parent), session(s), m_role(role)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
    place();
    if (m_role == Role::canvas)
        doc().setTextDevice(this);
    sync();
}

CanvasView::~CanvasView()
{
    if (m_role == Role::canvas)
        doc().setTextDevice(nullptr);
}

void CanvasView::setRole(Role role)
{
    if (role == m_role)
        return;
    if (role == Role::mirror) {
        closeField();
        doc().setTextDevice(nullptr);
    }
    m_role = role;
    if (role == Role::canvas)
        doc().setTextDevice(this);
    sync();
}

AnnotationDocument &CanvasView::doc() const
{
    return session.document();
}

const QImage &CanvasView::image() const
{
    return session.image();
}

void CanvasView::place()
{
    if (const std::optional<QRectF> selection = session.selection())
        setGeometry(session.space().toView(*selection).toAlignedRect());
    update();
}

qreal CanvasView::viewScale() const
{
    const qreal w = CanvasRenderer::pointSize(image()).width();
    return w > 0 ? width() / w : 1.0;
}

QPointF CanvasView::toImage(QPointF pos) const
{
    return pos / viewScale();
}

void CanvasView::sync()
{
    if (m_role == Role::mirror) {
        // The note's field is the canvas's: a mirror only follows the cursor and repaints.
        setCursor(doc().picking() ? Qt::PointingHandCursor : Qt::CrossCursor);
        const qreal s = viewScale();
        for (const QRectF &r : doc().takeDamage()) {
            const QRect area =
                QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s).toAlignedRect().adjusted(-1, -1, 1, 1);
            update(area);
            emit areaChanged(area);
        }
        return;
    }
    const std::optional<AnnotationDocument::Note> &note = doc().note();
    if (m_textField && (!note || m_textField->property("anchor").toPointF() != note->anchor))
        closeField();
    if (note && !m_textField)
        openField(note->anchor);
    // A new note where the last one was keeps the field but not its text.
    if (m_textField && m_textField->shownText() != note->text)
        m_textField->setText(note->text);
    applyTextFieldColors();
    // A size chosen while typing (the wheel) is the note's: the field shows it at once.
    if (m_textField && m_textField->font() != noteFont(m_textField)) {
        m_textField->setFont(noteFont(m_textField));
        keepWhatFits(); // larger letters may hold fewer lines
    }
    setCursor(doc().picking()              ? Qt::PointingHandCursor
              : doc().tool() == Tool::text ? Qt::IBeamCursor
                                           : Qt::CrossCursor);
    const qreal s = viewScale();
    for (const QRectF &r : doc().takeDamage()) {
        const QRect area =
            QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s).toAlignedRect().adjusted(-1, -1, 1, 1);
        update(area);
        emit areaChanged(area);
    }
}

void CanvasView::applyTextFieldColors()
{
    if (!m_textField)
        return;
    // A style sheet of its own, so one set on the overlay above cannot repaint the field.
    const QColor c = doc().color();
    const QString sheet = QStringLiteral("QPlainTextEdit { background-color: rgba(255, 255, 255, %1); color: "
                                         "rgba(%2, %3, %4, %5); border: none; padding: 0px; }")
                              .arg(qRound(0.9 * 255))
                              .arg(c.red())
                              .arg(c.green())
                              .arg(c.blue())
                              .arg(c.alpha());
    if (m_textField->styleSheet() == sheet)
        return;
    m_textField->setStyleSheet(sheet);
    QPalette pal = m_textField->palette();
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::Base, QColor(255, 255, 255, qRound(0.9 * 255)));
    m_textField->setPalette(pal);
}

bool CanvasView::acceptsPress(QPointF p, Qt::KeyboardModifiers modifiers) const
{
    return session.pressMakesMark(session.space().toOverlay(p), CanvasKeys::commandHeld(modifiers));
}

void CanvasView::press(QPointF pos)
{
    const bool picking = doc().picking();
    doc().press(toImage(pos));
    sync();
    // A press on a mirror may open a note, whose field the canvas shows.
    if (picking || m_role == Role::mirror)
        emit documentChanged();
}

QFont CanvasView::noteFont(const QWidget *field) const
{
    return CanvasRenderer::markFont(CanvasRenderer::textSize * letterScale(doc().size()) * viewScale(),
                                    QFont::DemiBold, field);
}

void CanvasView::openField(QPointF anchor)
{
    auto *field = new NoteField(this);
    field->setProperty("anchor", anchor);
    field->setFont(noteFont(field));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setPlaceholderText(tr("Ghi chú, Enter để xong"));
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
    // The document holds the text as the field shows it, the input method's composition
    // included: however the note ends (Return, a press elsewhere, a tool, an export, a move of
    // the selection), it keeps the word still being composed. The field is where it is
    // typed, and shows a cut note.
    const auto keep = [this, field] {
        if (m_textField == field)
            keepWhatFits();
    };
    connect(field, &QPlainTextEdit::textChanged, this, keep);
    connect(field, &NoteField::shownTextChanged, this, keep);
    m_textField = field;
    if (const std::optional<AnnotationDocument::Note> &note = doc().note(); note && !note->text.isEmpty())
        field->setText(note->text); // a finished note opened again
    placeField();
    applyTextFieldColors();
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    emit noteFieldShown(true);
}

void CanvasView::keepWhatFits()
{
    NoteField *field = m_textField;
    if (!field)
        return;
    // The note's own limit first, then what the canvas can show whole: the field shows
    // exactly the text the note keeps and the picture draws, cut with the same sign.
    const QString text = field->shownText();
    QString kept = doc().setNoteText(text);
    const QString fitted =
        NoteLayout::fit(kept, field->placeholderText(), field->font(), QSizeF(size()), AnnotationDocument::cutSign);
    if (fitted != kept)
        kept = doc().setNoteText(fitted);
    if (kept != text)
        field->setText(kept); // comes back here once, with nothing left to cut
    placeField();
}

void CanvasView::placeField()
{
    NoteField *field = m_textField;
    if (!field)
        return;
    // The field grows with its text, stays inside the canvas and never cuts a glyph; the
    // note is kept where its text shows, wrapped as it is shown.
    const qreal s = viewScale();
    const NoteLayout::Placement p =
        NoteLayout::place(field->property("anchor").toPointF() * s, field->shownText(), field->placeholderText(),
                          field->font(), QSizeF(size()));
    field->setLayout(p.margin, p.wrapWidth);
    field->setHoldsAll(!p.scrolls);
    if (field->geometry() != p.field)
        field->setGeometry(p.field);
    doc().placeNote(p.textOrigin() / s, p.wrapWidth / s);
}

void CanvasView::closeField()
{
    NoteField *field = m_textField;
    m_textField = nullptr;
    if (!field)
        return;
    field->removeEventFilter(this);
    // The document kept what the field showed; the input method lets go of it while the
    // field still has the focus, so nothing of it reaches the next note.
    field->releaseComposition();
    // The field may be inside its own key handler: unparent now, delete later.
    field->hide();
    field->setParent(nullptr);
    field->deleteLater();
    emit noteFieldShown(false);
}

void CanvasView::releaseComposition()
{
    if (m_textField)
        m_textField->releaseComposition();
}

void CanvasView::commitText()
{
    doc().commitNote();
    sync();
}

QRectF CanvasView::sizePreviewRect() const
{
    if (!m_previewAt)
        return QRectF();
    // The pen's width at this size, at least big enough to see; the ring around it.
    const qreal d = std::max(6.0, CanvasRenderer::penWidth * strokeScale(doc().size()) * viewScale()) + 4;
    return QRectF(*m_previewAt - QPointF(d / 2, d / 2), QSizeF(d, d));
}

void CanvasView::showSizePreview(QPointF pos)
{
    if (!m_previewTimer) {
        m_previewTimer = new QTimer(this);
        m_previewTimer->setSingleShot(true);
        m_previewTimer->setInterval(700);
        connect(m_previewTimer, &QTimer::timeout, this, [this] {
            const QRect was = sizePreviewRect().toAlignedRect().adjusted(-2, -2, 2, 2);
            m_previewAt.reset();
            update(was);
        });
    }
    const QRect was = sizePreviewRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    m_previewAt = pos;
    update(was | sizePreviewRect().toAlignedRect().adjusted(-2, -2, 2, 2));
    m_previewTimer->start();
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // In select mode a double click on a note opens it for editing.
    if (event->button() == Qt::LeftButton && doc().selecting())
        if (const std::optional<int> i = doc().markAt(toImage(event->position())); i && doc().editNote(*i)) {
            sync();
            emit documentChanged();
            event->accept();
            return;
        }
    QWidget::mouseDoubleClickEvent(event);
}

void CanvasView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    turnWheel(event->angleDelta().y(), event->position());
}

void CanvasView::turnWheel(int angleDelta, QPointF pos)
{
    if (const std::optional<Command> step = wheel.turn(angleDelta))
        emit commandRequested(*step);
    showSizePreview(pos);
}

void CanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal s = viewScale();
    const QSizeF size = CanvasRenderer::pointSize(image()) * s;
    if (image().isNull() || size.width() < width() || size.height() < height())
        painter.fillRect(rect(), Qt::black);
    if (image().isNull())
        return;
    painter.scale(s, s);
    QRectF exposed;
    if (event->rect() != rect()) {
        const QRectF r(event->rect());
        exposed = QRectF(r.x() / s, r.y() / s, r.width() / s, r.height() / s).adjusted(-1, -1, 1, 1);
    }
    CanvasRenderer::drawContent(painter, image(), doc().marks(), doc().current(), exposed, &session.markCache(),
                                doc().moving());
    if (const std::optional<int> picked = doc().selected(); picked && *picked < doc().marks().size()) {
        // The picked mark, outlined in select mode: dark and light dashes show on anything.
        const QRectF r = CanvasRenderer::markBounds(doc().marks()[*picked], 0, this).adjusted(-2, -2, 2, 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 1.5));
        painter.drawRect(r);
        QPen dashes(QColor(255, 255, 255, 230), 1.5, Qt::DashLine);
        painter.setPen(dashes);
        painter.drawRect(r);
    }
    if (m_previewAt) {
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = sizePreviewRect();
        painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
        painter.setBrush(doc().color());
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void CanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton ||
        !acceptsPress(mapToParent(event->position()), event->modifiers())) {
        // Left to the backdrop beneath, with the moves and the release that follow.
        m_declinedPress = true;
        event->ignore();
        return;
    }
    m_declinedPress = false;
    press(event->position());
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_declinedPress || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    doc().drag(toImage(event->position()));
    sync();
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_declinedPress) {
        if (event->buttons() == Qt::NoButton)
            m_declinedPress = false;
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        doc().release();
        sync();
        if (m_role == Role::mirror)
            emit documentChanged();
    }
}

bool CanvasView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_textField || (watched != m_textField && watched != m_textField->viewport()))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool escape = key->key() == Qt::Key_Escape;
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!enter && !escape && !tab)
            break;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key from application shortcuts; it arrives as a key press next.
            event->accept();
            return true;
        }
        // Tab moves nothing and types nothing.
        if (tab)
            return true;
        if (enter && CanvasKeys::newLineInNote(key->modifiers())) {
            m_textField->newLine();
            return true;
        }
        if (escape)
            doc().dropNote();
        commitText();
        return true;
    }
    case QEvent::Wheel: {
        // The field does not scroll: its text always fits. The wheel sizes the marks, as
        // over the rest of the canvas.
        auto *wheel = static_cast<QWheelEvent *>(event);
        turnWheel(wheel->angleDelta().y(), static_cast<QWidget *>(watched)->mapTo(this, wheel->position()));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF inParent = mapToParent(static_cast<QWidget *>(watched)->mapTo(this, mouse->position()));
        if (mouse->button() == Qt::LeftButton && acceptsPress(inParent, mouse->modifiers()))
            break;
        // Ignored here, the press travels to the canvas, which passes it to the backdrop.
        m_declinedPress = true;
        event->ignore();
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (m_declinedPress) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
