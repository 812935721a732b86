/*
 * Turns mouse and key input over a captured image into marks kept in image points, and paints both
 * through CanvasRenderer. An accepted press starts m_current, places a number mark or opens a text
 * field; drags extend m_current, and the release moves it to m_annotations if it is big enough.
 * Positions enter through toImage, and damage scales mark bounds back so that only the touched
 * area repaints. commitText has to run before a new press, a tool change, a reframe or an export,
 * or the open note would be misplaced or left out. Refused presses and unhandled keys are ignored,
 * which lets Qt offer them to the parent.
 */
#include "canvas/CanvasView.h"

#include "canvas/CanvasRenderer.h"
#include "shortcut/KeyCodes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLineF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal cornerReach = 12; // presses this close to a corner resize the selection
constexpr qreal edgeReach = 5;    // presses this far inside an edge resize it too
constexpr qreal smallestDrag = 3; // box marks must be longer than this
constexpr qreal textFieldWidth = 260, textFieldHeight = 28, textFieldRise = 2;

bool commandHeld(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier);
}

// Narrows a range from both ends, so inner blanks stay: "  a b\t" gives from 2, to 5 and "a b". An
// all-blank string ends with from == to and comes back empty, which commitText treats as no note.
QString trimSpacesAndTabs(const QString &s)
{
    qsizetype from = 0, to = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(s[from]))
        ++from;
    while (to > from && blank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// What the key types without Control or Super: Qt's text() turns Ctrl+Z into a control
// character, so chords are read from the key itself. Shift still counts, as on the Mac.
QString charactersIgnoringModifiers(const QKeyEvent &e)
{
    const QString text = e.text();
    const bool printable = !text.isEmpty() && text[0].isPrint();
    if (printable && !commandHeld(e.modifiers()))
        return text;
    // Ctrl+Z lands here and gives "z", while Ctrl+Shift+Z gives "Z", which handleKey does not
    // match as undo.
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

// Decides whether mouseUp keeps a finished drag. Lengths are in image points, so the view's scale
// does not change the answer.
bool bigEnough(const Annotation &a)
{
    switch (a.tool) {
    case Tool::pen:
    case Tool::highlight:
        // A click without a drag leaves one point and is dropped.
        return a.points.size() >= 2;
    case Tool::rect:
    case Tool::ellipse:
    case Tool::arrow:
    case Tool::blur:
        // The diagonal is measured, not each side: a drag by (2, 2) is 2.83 long and dropped, one
        // by (3, 1) is 3.16 and kept.
        return a.points.size() == 2 && QLineF(a.points[0], a.points[1]).length() > smallestDrag;
    case Tool::text:
    case Tool::number:
        return true;
    }
    return false;
}

// Counted right after a number mark is appended, this is also that mark's label.
int numberCount(const QList<Annotation> &marks)
{
    return int(std::count_if(marks.begin(), marks.end(),
                             [](const Annotation &a) { return a.tool == Tool::number; }));
}

// Callbacks may be left unset, and calling an empty std::function throws.
void fire(const std::function<void()> &f)
{
    if (f)
        f();
}

} // namespace

CanvasView::CanvasView(const QImage &image, QWidget *parent)
    : QWidget(parent), m_image(image), m_color(Palette::colors()[0])
{
    const QSizeF size = CanvasRenderer::pointSize(image);
    setGeometry(0, 0, qRound(size.width()), qRound(size.height()));
    // Qt no longer clears the background first, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
}

CanvasView::~CanvasView() = default;

// Widget units per image point, taken from the widths alone and used for both axes. A view 600
// wide over an image of 400 points gives 1.5, so widget x 150 is image x 100. An image without
// width gives 1, which keeps toImage from dividing by zero.
qreal CanvasView::viewScale() const
{
    const qreal w = CanvasRenderer::pointSize(m_image).width();
    return w > 0 ? width() / w : 1.0;
}

QPointF CanvasView::toImage(QPointF pos) const
{
    return pos / viewScale();
}

void CanvasView::damage(const QRectF &imageRect)
{
    if (imageRect.isNull())
        return;
    const qreal s = viewScale();
    const QRectF r(imageRect.x() * s, imageRect.y() * s, imageRect.width() * s, imageRect.height() * s);
    update(r.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void CanvasView::setTool(Tool tool)
{
    // Committing comes first, so a note being typed is kept when the tool changes.
    commitText();
    m_tool = tool;
    setCursor(tool == Tool::text ? Qt::IBeamCursor : Qt::CrossCursor);
}

// Placed marks hold their own colour and do not change. An open note does, because commitText
// reads m_color only when the note is finished.
void CanvasView::setColor(const QColor &color)
{
    m_color = color;
    applyTextFieldColors();
}

void CanvasView::applyTextFieldColors()
{
    if (!m_textField)
        return;
    // A style sheet of its own, so one set on the overlay above cannot repaint the field.
    const QColor &c = m_color;
    m_textField->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgba(255, 255, 255, %1); color: "
                                              "rgba(%2, %3, %4, %5); border: none; padding: 0px; }")
                                   .arg(qRound(0.9 * 255))
                                   .arg(c.red())
                                   .arg(c.green())
                                   .arg(c.blue())
                                   .arg(c.alpha()));
    QPalette pal = m_textField->palette();
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::Base, QColor(255, 255, 255, qRound(0.9 * 255)));
    m_textField->setPalette(pal);
}

// Tells whether a press belongs to drawing; p is in the parent's coordinates, like geometry().
// With a frame starting at (100, 100), a press at (110, 108) is within 12 of the corner on both
// axes and refused, (103, 150) is in the 5-wide edge band and refused, and (110, 150) is accepted
// if the frame reaches well beyond it. A frame of 24 x 24 or less lies wholly within corner reach
// and accepts nothing.
bool CanvasView::acceptsPress(QPointF p, Qt::KeyboardModifiers modifiers) const
{
    const QRectF f(geometry());
    if (f.contains(p) && commandHeld(modifiers))
        return false;
    for (const QPointF &c : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
        if (std::abs(p.x() - c.x()) <= cornerReach && std::abs(p.y() - c.y()) <= cornerReach)
            return false;
    if (f.contains(p) && !f.adjusted(edgeReach, edgeReach, -edgeReach, -edgeReach).contains(p))
        return false;
    return f.contains(p);
}

void CanvasView::mouseDown(QPointF pos)
{
    // The old note must be stored before beginText overwrites m_textAnchor and m_textField.
    commitText();
    // Focus is taken before the switch, since beginText then hands it to the new field.
    setFocus(Qt::MouseFocusReason);
    const QPointF p = toImage(pos);
    switch (m_tool) {
    case Tool::pen:
    case Tool::highlight:
        m_current = Annotation{m_tool, {p}, m_color, {}};
        damage(CanvasRenderer::markBounds(*m_current, 0, this));
        return;
    case Tool::rect:
    case Tool::ellipse:
    case Tool::arrow:
    case Tool::blur:
        // Both corners start at the press; mouseDragged moves only the second, so the first stays
        // as the anchor.
        m_current = Annotation{m_tool, {p, p}, m_color, {}};
        damage(CanvasRenderer::markBounds(*m_current, 0, this));
        return;
    case Tool::text:
        beginText(p);
        return;
    case Tool::number:
        // One marker per click, placed at once; a drag after it does nothing.
        m_annotations.append(Annotation{Tool::number, {p}, m_color, {}});
        damage(CanvasRenderer::markBounds(m_annotations.last(), numberCount(m_annotations), this));
        return;
    }
}

// Does nothing without a mark in progress, which is the case after a number click or while a text
// field is open.
void CanvasView::mouseDragged(QPointF pos)
{
    if (!m_current)
        return;
    const QPointF p = toImage(pos);
    Annotation &a = *m_current;
    if (a.tool == Tool::pen || a.tool == Tool::highlight) {
        a.points.append(p);
        // Only the new segment and the join at its start change.
        const Annotation segment{a.tool, a.points.mid(a.points.size() - 2), a.color, {}};
        damage(CanvasRenderer::markBounds(segment, 0, this));
        return;
    }
    const QRectF before = CanvasRenderer::markBounds(a, 0, this);
    a.points[1] = p;
    // The old and new bounds are joined because a shrinking box must also erase what it covered
    // before.
    damage(before | CanvasRenderer::markBounds(a, 0, this));
}

void CanvasView::mouseUp(QPointF)
{
    if (!m_current)
        return;
    const Annotation a = std::move(*m_current);
    // A moved-from optional still holds a value, so it has to be reset or later drags would go on
    // editing it.
    m_current.reset();
    // Kept or dropped, the mark's area is repainted from the model.
    damage(CanvasRenderer::markBounds(a, 0, this));
    if (bigEnough(a))
        m_annotations.append(a);
}

// Expects no open field, as the pointer is simply replaced. Position and font follow the view
// scale, but the field's size and its rise of 2 are fixed widget units: an anchor at (100, 50) and
// scale 1.5 puts the field at (150, 73).
void CanvasView::beginText(QPointF anchor)
{
    m_textAnchor = anchor;
    const qreal s = viewScale();
    auto *field = new QLineEdit(this);
    field->setGeometry(
        QRectF(anchor.x() * s, anchor.y() * s - textFieldRise, textFieldWidth, textFieldHeight).toRect());
    field->setFont(CanvasRenderer::markFont(CanvasRenderer::textSize * s, QFont::DemiBold, field));
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setPlaceholderText(QStringLiteral("Ghi chú, Enter để xong"));
    field->installEventFilter(this);
    // Set before the colours are applied, because applyTextFieldColors returns at once while it is
    // null.
    m_textField = field;
    applyTextFieldColors();
    field->show();
    field->setFocus(Qt::OtherFocusReason);
}

// Closes the open field and turns its text into a mark at m_textAnchor. Blank text adds no mark,
// which is how undo and Escape discard a note: they clear the field and then call this.
void CanvasView::commitText()
{
    if (!m_textField)
        return;
    QLineEdit *field = m_textField;
    m_textField = nullptr; // a second call does nothing
    const QString text = trimSpacesAndTabs(field->text());
    field->removeEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    // The field may be inside its own key handler: unparent now, delete later.
    field->hide();
    field->setParent(nullptr);
    field->deleteLater();
    if (!text.isEmpty()) {
        m_annotations.append(Annotation{Tool::text, {m_textAnchor}, m_color, text});
        damage(CanvasRenderer::markBounds(m_annotations.last(), 0, this));
    }
}

void CanvasView::undo()
{
    // With a note open, undo only throws that note away; the placed marks stay until the next
    // call.
    if (m_textField) {
        m_textField->clear();
        commitText();
        return;
    }
    if (m_annotations.isEmpty())
        return;
    // The newest mark renumbers nothing after it, so only its own area changes.
    const int number = numberCount(m_annotations);
    const Annotation removed = m_annotations.takeLast();
    damage(CanvasRenderer::markBounds(removed, number, this));
}

// Swaps the image and moves every placed mark so it stays on the same content: with a shift of
// (20, 0), a point at (5, 5) goes to (25, 5). The open note is committed first, so that it is
// shifted with the rest.
void CanvasView::reframe(const QImage &image, QPointF shift)
{
    commitText();
    m_image = image;
    for (Annotation &a : m_annotations)
        for (QPointF &p : a.points)
            p += shift;
    update();
}

std::optional<QByteArray> CanvasView::renderPNG()
{
    commitText();
    return CanvasRenderer::renderPNG(m_image, m_annotations, current());
}

// Returns true when the key is used up, even if its callback is unset; on false keyPressEvent
// passes the event on. Fixed keys are tried first, then tool letters, then colour digits.
bool CanvasView::handleKey(uint32_t code, Qt::KeyboardModifiers modifiers, const QString &characters)
{
    if (commandHeld(modifiers)) {
        // With a text entry open, Command chords are the field's own editing keys.
        if (m_textField)
            return false;
        if (characters == QLatin1String("c")) {
            fire(onExport);
            return true;
        }
        if (characters == QLatin1String("z")) {
            undo();
            return true;
        }
        if (characters == QLatin1String("w")) {
            fire(onCancel);
            return true;
        }
        return false;
    }

    switch (code) {
    case KeyCodes::left:
    case KeyCodes::right:
    case KeyCodes::down:
    case KeyCodes::up: {
        const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
        const double dx = code == KeyCodes::left ? -step : code == KeyCodes::right ? step : 0;
        // Up is positive here, the opposite of the downward y of image points.
        const double dy = code == KeyCodes::down ? -step : code == KeyCodes::up ? step : 0;
        if (onNudge)
            onNudge(dx, dy, modifiers & Qt::AltModifier);
        return true;
    }
    case KeyCodes::keypadEnter:
    case KeyCodes::returnKey:
        fire(onSaveAs);
        return true;
    case KeyCodes::space:
        fire(onExport);
        return true;
    case KeyCodes::escape:
        fire(onCancel);
        return true;
    case KeyCodes::deleteKey:
    case KeyCodes::forwardDelete:
        undo();
        return true;
    default:
        break;
    }

    if (characters.isEmpty())
        return false;
    // Lowercased so that tool letters also work with Shift or Caps Lock.
    const QChar c = characters.toLower()[0];
    for (Tool t : allTools) {
        if (c == QLatin1Char(toolLetter(t))) {
            if (onSelectTool)
                onSelectTool(t);
            return true;
        }
    }
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
        // Digits count from 1 and colours from 0, so "3" selects index 2. A digit beyond the
        // palette falls through as unhandled.
        const int d = c.unicode() - u'0';
        if (d <= int(Palette::colors().size())) {
            if (onSelectColor)
                onSelectColor(d - 1);
            return true;
        }
    }
    return false;
}

void CanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal s = viewScale();
    const QSizeF size = CanvasRenderer::pointSize(m_image) * s;
    // The widget has whole-number sides, so the scaled image can fall just short of it. An image
    // of 400.5 x 300.5 points gets a 401 x 301 view; scaled by 401/400.5 its height is about
    // 300.9, and the last row needs the black beneath.
    if (m_image.isNull() || size.width() < width() || size.height() < height())
        painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    painter.scale(s, s);
    QRectF exposed;
    if (event->rect() != rect()) {
        const QRectF r(event->rect());
        // Widened by a point on each side so the clip lies inside it, as drawContent requires. On
        // a full repaint it stays null and no mark is skipped.
        exposed = QRectF(r.x() / s, r.y() / s, r.width() / s, r.height() / s).adjusted(-1, -1, 1, 1);
    }
    CanvasRenderer::drawContent(painter, m_image, m_annotations, current(), exposed);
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
    mouseDown(event->position());
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_declinedPress || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    mouseDragged(event->position());
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_declinedPress) {
        // The refusal lasts until every button is up, so the whole gesture goes to the same
        // receiver.
        if (event->buttons() == Qt::NoButton)
            m_declinedPress = false;
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton)
        mouseUp(event->position());
}

void CanvasView::keyPressEvent(QKeyEvent *event)
{
    // Keys the open text field leaves alone (arrows at its ends, Tab...) stop here, so they
    // neither nudge the selection nor pick a tool; Command chords still travel on.
    if (m_textField) {
        if (commandHeld(event->modifiers()))
            event->ignore();
        // Returning without ignore() leaves the event accepted, which stops it from reaching the
        // parent.
        return;
    }
    const std::optional<uint32_t> code = KeyCodes::fromEvent(*event);
    if (!code || !handleKey(*code, event->modifiers(), charactersIgnoringModifiers(*event)))
        event->ignore();
}

// Sees the text field's events before the field does. Returning true withholds an event from the
// field; breaking out of the switch lets the field handle it as usual.
bool CanvasView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_textField)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool escape = key->key() == Qt::Key_Escape;
        if (!enter && !escape)
            break;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key from application shortcuts; it arrives as a key press next.
            event->accept();
            return true;
        }
        if (escape)
            m_textField->clear();
        commitText();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Two steps, from field to canvas and from canvas to its parent, because acceptsPress
        // compares with geometry().
        const QPointF inParent = mapToParent(m_textField->mapToParent(mouse->position()));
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
