// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/AnnotationDocument.h"

#include "canvas/CanvasRenderer.h"

#include <QLineF>

#include <algorithm>
#include <utility>

namespace {

// Turns mouse presses, drags and typed notes into a list of marks, with undo, redo and a record of
// the picture areas to repaint. A press starts a mark in current_, drags grow it, and release()
// hands it to replaceMarks(), the usual way into marks_ and the history. Live moves and reopened
// notes change marks_ directly, so they take a snapshot first and push that one when they finish.
// Old bounds have to be measured before a list is overwritten. selected_ is an index into marks_,
// so it is cleared before a mark is taken out or a snapshot put back.
constexpr qreal smallestDrag = 3; // box marks must be longer than this

bool bigEnough(const Annotation &a)
{
    switch (a.tool) {
    case Tool::pen:
    case Tool::highlight:
        return a.points.size() >= 2;
    case Tool::rect:
    case Tool::ellipse:
    case Tool::arrow:
    case Tool::blur:
        // The length is that of the diagonal, and the limit itself is too short: a drag of (3, 0)
        // has length 3 and is dropped, one of (3, 1) has about 3.16 and is kept.
        return a.points.size() == 2 && QLineF(a.points[0], a.points[1]).length() > smallestDrag;
    case Tool::text:
    case Tool::number:
        return true;
    }
    return false;
}

// The label each mark shows: its place among the number marks, 0 for other kinds.
std::vector<int> numbers(const QList<Annotation> &marks)
{
    std::vector<int> out;
    out.reserve(size_t(marks.size()));
    // Counting in list order gives the numbers that are drawn, because the drawing order only
    // brings blur marks forward and leaves the number marks in sequence.
    int n = 0;
    for (const Annotation &a : marks)
        out.push_back(a.tool == Tool::number ? ++n : 0);
    return out;
}

} // namespace

QString trimSpacesAndTabs(const QString &s)
{
    qsizetype from = 0, to = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(s[from]))
        ++from;
    // The test against from stops this loop on a string of nothing but blanks, where the first
    // loop has already reached the end; the result is then empty.
    while (to > from && blank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

AnnotationDocument::AnnotationDocument() : color_(Palette::colors()[0]) {}

QRectF AnnotationDocument::bounds(const Annotation &mark, int number) const
{
    return CanvasRenderer::markBounds(mark, number, textDevice);
}

void AnnotationDocument::damage(const QRectF &r)
{
    // markBounds() gives a null rectangle for a mark without the points its tool needs, and there
    // is nothing to repaint for it.
    if (!r.isNull())
        damaged.append(r);
}

QList<QRectF> AnnotationDocument::takeDamage()
{
    return std::exchange(damaged, {});
}

// Compares the lists index by index, so an insertion or removal also damages the marks after it
// wherever neighbours differ. Taking the first of three number marks A, B, C compares A with B,
// then B with C, and then finds C only in the old list: all three areas are repainted, as B and C
// now show 1 and 2.
void AnnotationDocument::damageChanges(const QList<Annotation> &before, const QList<Annotation> &after)
{
    // A mark is repainted where it was and where it is when it, or the number it shows, changed.
    const std::vector<int> nb = numbers(before), na = numbers(after);
    const qsizetype n = std::max(before.size(), after.size());
    for (qsizetype i = 0; i < n; ++i) {
        const bool inBefore = i < before.size(), inAfter = i < after.size();
        if (inBefore && inAfter && before[i] == after[i] && nb[size_t(i)] == na[size_t(i)])
            continue;
        if (inBefore)
            damage(bounds(before[i], nb[size_t(i)]));
        if (inAfter)
            damage(bounds(after[i], na[size_t(i)]));
    }
}

// Takes the new list by value and makes it one step of history. The damage comes first, while
// marks_ still holds the old list that it is compared with and that goes onto the undo stack.
void AnnotationDocument::replaceMarks(QList<Annotation> next)
{
    damageChanges(marks_, next);
    undoStack.push_back(marks_);
    redoStack.clear();
    marks_ = std::move(next);
}

void AnnotationDocument::setTool(Tool tool)
{
    commitNote();
    setSelecting(false);
    tool_ = tool;
}

void AnnotationDocument::setColor(const QColor &color)
{
    color_ = color;
    // Drawing a blur mark ignores its colour, so recolouring one would only add an undo step that
    // shows no change. An equal colour is left out for the same reason.
    if (selecting_ && selected_ && marks_[*selected_].tool != Tool::blur &&
        marks_[*selected_].color != color) {
        QList<Annotation> next = marks_;
        next[*selected_].color = color;
        replaceMarks(std::move(next));
    }
}

void AnnotationDocument::setSize(MarkSize size)
{
    size_ = size;
    if (selecting_ && selected_ && marks_[*selected_].size != size) {
        QList<Annotation> next = marks_;
        next[*selected_].size = size;
        replaceMarks(std::move(next));
    }
}

// Also serves to drop the selection without changing the mode: undo() and redo() pass the current
// mode back in. The outline's area is measured through selected_, so marks_ must still be the list
// that the index was taken from.
void AnnotationDocument::setSelecting(bool on)
{
    if (selected_)
        damage(bounds(marks_[*selected_], 0).adjusted(-3, -3, 3, 3)); // the outline goes
    selecting_ = on;
    selected_.reset();
    moveFrom_.reset();
    beforeMove_.reset();
    moved_ = false;
}

std::optional<int> AnnotationDocument::markAt(QPointF p) const
{
    // Walked from the last drawn to the first. Blur marks are drawn first, so one is found only
    // where no other kind of mark has p in its bounds, even if it was added later.
    const std::vector<PlacedMark> order = drawingOrder(marks_);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (bounds(*it->mark, it->number).contains(p))
            return int(it->mark - marks_.constData());
    return std::nullopt;
}

bool AnnotationDocument::removeSelected()
{
    if (!selected_)
        return false;
    QList<Annotation> next = marks_;
    damage(bounds(marks_[*selected_], 0).adjusted(-3, -3, 3, 3));
    next.removeAt(*selected_);
    selected_.reset();
    replaceMarks(std::move(next));
    return true;
}

void AnnotationDocument::press(QPointF p)
{
    commitNote();
    if (selecting_) {
        if (selected_)
            damage(bounds(marks_[*selected_], 0).adjusted(-3, -3, 3, 3));
        selected_ = markAt(p);
        if (selected_) {
            moveFrom_ = p;
            // The snapshot shares its data with marks_ until the first drag writes to a mark,
            // which detaches marks_ and leaves the old positions here for release() to push.
            beforeMove_ = marks_;
            damage(bounds(marks_[*selected_], 0).adjusted(-3, -3, 3, 3));
        }
        return;
    }
    if (picking_) {
        picking_ = false;
        if (sampler)
            if (const std::optional<QColor> c = sampler(p))
                color_ = *c;
        return;
    }
    switch (tool_) {
    case Tool::pen:
    case Tool::highlight:
        // A stroke starts with one point, so a click without a drag never reaches the two points
        // bigEnough() asks for and release() drops it.
        current_ = Annotation{tool_, {p}, color_, {}, size_};
        damage(bounds(*current_, 0));
        return;
    case Tool::rect:
    case Tool::ellipse:
    case Tool::arrow:
    case Tool::blur:
        // Both corners start at the press; drag() then overwrites points[1], so the mark has
        // exactly two points throughout.
        current_ = Annotation{tool_, {p, p}, color_, {}, size_};
        damage(bounds(*current_, 0));
        return;
    case Tool::text:
        openNote(p);
        return;
    case Tool::number: {
        QList<Annotation> next = marks_;
        next.append(Annotation{Tool::number, {p}, color_, {}, size_});
        replaceMarks(std::move(next));
        return;
    }
    }
}

void AnnotationDocument::drag(QPointF p)
{
    if (selecting_ && selected_ && moveFrom_) {
        // The picked mark follows the pointer; the history gets one step on release.
        Annotation &a = marks_[*selected_];
        const QRectF before = bounds(a, 0).adjusted(-3, -3, 3, 3);
        for (QPointF &q : a.points)
            q += p - *moveFrom_;
        // Each drag adds only the distance since the previous one: from x 10 to 13 moves the mark
        // by 3, and on to 15 by 2 more. Without this line the earlier distance would be added
        // again.
        moveFrom_ = p;
        moved_ = true;
        damage(before | bounds(a, 0).adjusted(-3, -3, 3, 3));
        return;
    }
    if (!current_)
        return;
    Annotation &a = *current_;
    if (a.tool == Tool::pen || a.tool == Tool::highlight) {
        a.points.append(p);
        // Only the new segment and the join at its start change.
        damage(bounds(Annotation{a.tool, a.points.mid(a.points.size() - 2), a.color, {}, a.size}, 0));
        return;
    }
    const QRectF before = bounds(a, 0);
    a.points[1] = p;
    damage(before | bounds(a, 0));
}

void AnnotationDocument::release()
{
    if (selecting_) {
        // A press that only picks a mark, or a drag that ends where it began, leaves equal lists
        // and no step of history. replaceMarks() does not fit here, since marks_ already holds the
        // moved mark.
        if (beforeMove_ && *beforeMove_ != marks_) {
            undoStack.push_back(std::move(*beforeMove_));
            redoStack.clear();
        }
        // Painted live while it moved, placed again now.
        if (moved_ && selected_)
            damage(bounds(marks_[*selected_], 0).adjusted(-3, -3, 3, 3));
        moveFrom_.reset();
        beforeMove_.reset();
        moved_ = false;
        return;
    }
    if (!current_)
        return;
    const Annotation a = std::move(*current_);
    // Moving the value out leaves the optional engaged, so it needs the reset for current() to
    // become null.
    current_.reset();
    // Kept or dropped, the mark's area is repainted from the model.
    damage(bounds(a, 0));
    if (bigEnough(a)) {
        QList<Annotation> next = marks_;
        next.append(a);
        replaceMarks(std::move(next));
    }
}

void AnnotationDocument::openNote(QPointF anchor)
{
    commitNote();
    note_ = Note{anchor, {}, {}, 0};
}

QString AnnotationDocument::setNoteText(const QString &text)
{
    if (!note_)
        return text;
    if (text.size() <= noteMaxLength) {
        note_->text = text;
    } else {
        // With a limit of 1000 and a sign of one unit, 999 units are kept. If the last of them is
        // the first half of a surrogate pair, 998 are kept and the note is 999 long.
        qsizetype keep = noteMaxLength - cutSign.size();
        if (keep > 0 && text[keep - 1].isHighSurrogate())
            --keep;
        note_->text = text.left(keep) + cutSign;
    }
    return note_->text;
}

void AnnotationDocument::placeNote(QPointF shownAt, qreal wrapWidth)
{
    if (!note_)
        return;
    note_->shownAt = shownAt;
    note_->wrapWidth = wrapWidth;
}

bool AnnotationDocument::commitNote()
{
    if (!note_)
        return false;
    const Note n = std::move(*note_);
    note_.reset(); // a second call does nothing
    // Newlines have to be tested here because trimming leaves them: a note of just "\n" would
    // otherwise be kept as a mark.
    const bool blank = std::all_of(n.text.cbegin(), n.text.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
    });
    const QString text = blank ? QString() : trimSpacesAndTabs(n.text);
    const Annotation kept{Tool::text, {n.shownAt.value_or(n.anchor)}, color_, text, size_, n.wrapWidth};
    if (beforeEdit_) {
        // An edited note goes back where it was in the list, as one step of history.
        QList<Annotation> before = std::move(*beforeEdit_);
        beforeEdit_.reset();
        QList<Annotation> next = marks_;
        if (!text.isEmpty())
            next.insert(std::min<qsizetype>(editedIndex_, next.size()), kept);
        damageChanges(marks_, next);
        // The step pushed is the list from before editNote() took the mark out, not marks_, which
        // lacks it. A note closed with nothing changed gives an equal list and adds no step.
        if (next != before) {
            undoStack.push_back(std::move(before));
            redoStack.clear();
        }
        marks_ = std::move(next);
        return true;
    }
    if (!text.isEmpty()) {
        QList<Annotation> next = marks_;
        next.append(kept);
        replaceMarks(std::move(next));
    }
    return true;
}

void AnnotationDocument::dropNote()
{
    note_.reset();
    if (beforeEdit_) {
        // Esc while editing a note: the note as it was.
        damageChanges(marks_, *beforeEdit_);
        marks_ = std::move(*beforeEdit_);
        beforeEdit_.reset();
    }
}

bool AnnotationDocument::editNote(int index)
{
    if (index < 0 || index >= marks_.size() || marks_[index].tool != Tool::text)
        return false;
    commitNote();
    // A copy, since the mark is removed from the list below while its text, point and look are
    // still needed.
    const Annotation mark = marks_[index];
    setSelecting(false);
    beforeEdit_ = marks_;
    editedIndex_ = index;
    damage(bounds(mark, 0));
    marks_.removeAt(index);
    // commitNote() builds the mark from the current colour and size, so these must be the note's
    // own or it would come back looking different.
    color_ = mark.color;
    size_ = mark.size;
    tool_ = Tool::text;
    note_ = Note{mark.points[0], mark.text, {}, 0};
    return true;
}

void AnnotationDocument::undo()
{
    if (note_) {
        dropNote();
        return;
    }
    if (undoStack.empty())
        return;
    // Clears the selection before the swap, since its index may name another mark, or none, in the
    // restored list.
    setSelecting(selecting_);
    QList<Annotation> previous = std::move(undoStack.back());
    undoStack.pop_back();
    damageChanges(marks_, previous);
    redoStack.push_back(std::move(marks_));
    marks_ = std::move(previous);
}

void AnnotationDocument::redo()
{
    // While a note is typed its field has its own redo; the marks' history waits.
    if (redoStack.empty() || note_)
        return;
    setSelecting(selecting_);
    QList<Annotation> next = std::move(redoStack.back());
    redoStack.pop_back();
    damageChanges(marks_, next);
    undoStack.push_back(std::move(marks_));
    marks_ = std::move(next);
}

void AnnotationDocument::shift(QPointF by)
{
    // The note's own anchor is not moved below; once committed, its mark moves along with the
    // others.
    commitNote();
    auto move = [by](QList<Annotation> &list) {
        for (Annotation &a : list)
            for (QPointF &p : a.points)
                p += by;
    };
    move(marks_);
    // The snapshots move too, or an undo after the shift would put marks back at their old
    // offsets.
    for (QList<Annotation> &snapshot : undoStack)
        move(snapshot);
    for (QList<Annotation> &snapshot : redoStack)
        move(snapshot);
    if (current_)
        for (QPointF &p : current_->points)
            p += by;
}
