// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The field a note is typed in: a plain text editor of several lines, without frame or
// scroll bars, which the canvas sizes and places (NoteLayout) as its text grows. Its text is
// kept as typed, lines joined by newlines.
//
// An input method shows the word it is composing (its preedit) at the caret before it
// commits it to the text. What the field shows is the note: shownText() has the composition,
// shownTextChanged() follows it, and a field whose note ends lets the input method go of the
// composition (releaseComposition) once its owner has kept the shown text.

#include <QPlainTextEdit>

class NoteField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteField(QWidget *parent = nullptr);

    // The text exactly as typed: paragraphs joined by '\n', nothing else changed (no-break
    // spaces and the like stay).
    QString text() const;
    // Replaces the text, the caret after it. A composition under way is let go first
    // (releaseComposition): the new text replaces what was shown.
    void setText(const QString &text);
    // The text with the input method's composition shown at the caret, as the field lays it out.
    QString shownText() const;
    // The input method's composition at the caret; empty when none.
    QString composition() const;
    // Tells the input method to forget the composition the field shows, which its owner has
    // kept (shownText): the field must still have the focus. Input methods differ in what they
    // do with a composition they are asked to end: fcitx5 commits it on a reset (at once) and
    // drops it on a commit; IBus commits it on a commit and again, a moment later, when its
    // engine is reset (ibus-unikey does). So the field resets the input method, the one request
    // after which both hold nothing, and the one late commit of exactly that composition that
    // may follow, before any other input method event, is swallowed wherever it arrives (the
    // next note's field, the save dialog): the word is not typed twice. Nothing without a
    // composition.
    void releaseComposition();
    // A new line at the caret (Shift+Return).
    void newLine();
    // The room between the frame and the text on every side, and the width the lines wrap
    // at: 0 for none; otherwise it must be the field's width less twice the margin.
    void setLayout(int margin, qreal wrapWidth);
    // Whether the field is big enough for all its text: it then never scrolls (the editor
    // would scroll to the caret while it is briefly smaller, as a line is added).
    void setHoldsAll(bool all);

signals:
    // The text or the composition changed: shownText() has the new state.
    void shownTextChanged();

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void pin();
    bool holdsAll_ = true;
};
