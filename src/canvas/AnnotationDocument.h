// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The marks of one capture and how they are edited, without any widget: the finished marks,
// the mark a drag is drawing, the tool and colour for the next mark, the open note and its
// text, and the undo history. Geometry is in image coordinates (points of the selected
// region, origin top-left, y down). Every edit records what it changed on the picture as
// damaged rectangles, which the view collects with takeDamage() and repaints.
//
// History: each finished edit of the marks (a mark added, a mark removed by undo) pushes the
// list as it was before onto the undo stack; the list is implicitly shared, so a snapshot
// costs a pointer until the marks change. Undo puts the last snapshot back and keeps the
// list it replaced for redo; a new edit forgets what could be redone. The tool, the colour,
// the size and the note are plain values outside the history.

#include "canvas/Annotation.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPaintDevice;

class AnnotationDocument {
public:
    // A note being typed: where it was opened and what has been typed so far; and, once a
    // view shows it, where its text shows (the field moves it to stay inside the picture)
    // and the width its lines wrap at there.
    struct Note {
        QPointF anchor;
        QString text;
        std::optional<QPointF> shownAt;
        qreal wrapWidth = 0;
        bool operator==(const Note &) const = default;
    };

    AnnotationDocument();

    const QList<Annotation> &marks() const { return marks_; }
    // The mark being drawn by a drag in progress, or null.
    const Annotation *current() const { return current_ ? &*current_ : nullptr; }
    const std::optional<Note> &note() const { return note_; }

    Tool tool() const { return tool_; }
    // Commits an open note first.
    void setTool(Tool tool);
    QColor color() const { return color_; }
    // The colour of the next mark; an open note takes it and typing goes on.
    void setColor(const QColor &color);

    // The eyedropper: the next press takes the colour of the picture under it instead of
    // making a mark, through `sampler` (image points to a colour; nothing outside the
    // picture, which leaves the colour alone). The press ends picking either way.
    void startPicking() { picking_ = true; }
    void stopPicking() { picking_ = false; }
    bool picking() const { return picking_; }
    std::function<std::optional<QColor>(QPointF)> sampler;

    // The size of the next mark; an open note takes it too.
    MarkSize size() const { return size_; }
    void setSize(MarkSize size);

    // Select mode: a press picks the topmost mark under it instead of making one, a drag
    // moves the picked mark, and colour and size changes apply to it. Every such edit is
    // one step of undo and redo. Choosing a tool leaves the mode.
    void setSelecting(bool on);
    bool selecting() const { return selecting_; }
    // The picked mark's index in marks(), or nothing.
    std::optional<int> selected() const { return selected_; }
    // The picked mark while a drag is moving it (it is painted live meanwhile), or nothing.
    std::optional<int> moving() const { return moved_ ? selected_ : std::nullopt; }
    // The topmost mark (the last drawn) whose drawn area holds p, or nothing.
    std::optional<int> markAt(QPointF p) const;
    // Removes the picked mark; false when none is picked.
    bool removeSelected();
    // Opens the note mark at `index` for editing, with its text, colour and size: keeping
    // it replaces the mark in place (one step of undo; blank text removes it), Esc puts it
    // back unchanged. False when that mark is not a note.
    bool editNote(int index);

    // The device text marks are measured for (their damaged area); none measures at 72 dpi.
    void setTextDevice(const QPaintDevice *device) { textDevice = device; }

    // A press, drag and release of the mouse at image points. A press commits an open note,
    // then does what the tool does: starts a stroke or a box, opens a note (text), or places
    // a numbered marker at once (a drag after it does nothing). A release keeps the mark when
    // it is big enough: a box, ellipse, arrow or pixelated box longer than 3 points, a stroke
    // of two points or more.
    void press(QPointF p);
    void drag(QPointF p);
    void release();

    // The note at `anchor`, replacing (committing) one already open.
    void openNote(QPointF anchor);
    // The longest note, in UTF-16 units: a thousand characters already fill a large part of
    // any screen.
    static constexpr int noteMaxLength = 1000;
    // The sign a cut note ends with.
    static inline const QString cutSign = QStringLiteral("…");
    // What the field holds now. Text past noteMaxLength is cut, and the note then ends with
    // cutSign (still within the limit, never splitting a surrogate pair), so the cut shows.
    // Returns the text the note holds, for the field to show.
    QString setNoteText(const QString &text);
    // Where the open note's text shows and the width its lines wrap at (0: none), image
    // points: the note is kept there, as it was seen.
    void placeNote(QPointF shownAt, qreal wrapWidth);
    // Closes the note, keeping its text trimmed of spaces and tabs at its two ends as a mark
    // (newlines and everything between stay as typed), unless it is blank: nothing but
    // spaces, tabs and newlines. False when no note was open.
    bool commitNote();
    // Closes the note and keeps nothing.
    void dropNote();

    // Drops the note being typed, or else takes back the newest edit of the marks. The mark
    // a drag is drawing is never touched.
    void undo();
    bool canUndo() const { return note_ || !undoStack.empty(); }
    // Puts back what the last undo took; nothing once a new edit was made since, nor while
    // a note is open.
    void redo();
    bool canRedo() const { return !redoStack.empty(); }

    // Every mark, the one being drawn, the note and the history move by `by`: the selection
    // changed and the marks stay where they were on the screen. Commits an open note first.
    void shift(QPointF by);

    // The rectangles (image coordinates) changed since the last call.
    QList<QRectF> takeDamage();

private:
    void replaceMarks(QList<Annotation> next);
    void damageChanges(const QList<Annotation> &before, const QList<Annotation> &after);
    void damage(const QRectF &r);
    QRectF bounds(const Annotation &mark, int number) const;

    QList<Annotation> marks_;
    std::optional<Annotation> current_;
    std::optional<Note> note_;
    Tool tool_ = Tool::arrow;
    QColor color_;
    MarkSize size_ = MarkSize::medium;
    bool picking_ = false;
    bool selecting_ = false;
    // While a finished note is edited: the marks before, and where the note was in them.
    std::optional<QList<Annotation>> beforeEdit_;
    int editedIndex_ = -1;
    std::optional<int> selected_;
    std::optional<QPointF> moveFrom_;             // where a drag of the picked mark started
    std::optional<QList<Annotation>> beforeMove_; // the marks before that drag
    bool moved_ = false;                          // that drag has moved the mark
    std::vector<QList<Annotation>> undoStack;
    std::vector<QList<Annotation>> redoStack;
    QList<QRectF> damaged;
    const QPaintDevice *textDevice = nullptr;
};

// "  hi\t " -> "hi": spaces and tabs go at both ends, nothing else.
QString trimSpacesAndTabs(const QString &s);
