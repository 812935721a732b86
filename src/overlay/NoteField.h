// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The field a note is typed in: a plain text editor of several lines, without frame or
// scroll bars, which the canvas sizes and places (NoteLayout) as its text grows. Its text is
// kept as typed, lines joined by newlines.

#include <QPlainTextEdit>

class NoteField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteField(QWidget *parent = nullptr);

    // The text exactly as typed: paragraphs joined by '\n', nothing else changed (no-break
    // spaces and the like stay).
    QString text() const;
    // Replaces the text, the caret after it.
    void setText(const QString &text);
    // The text with the input method's composition shown at the caret, as the field lays it out.
    QString shownText() const;
    // A new line at the caret (Shift+Return).
    void newLine();
    // The room between the frame and the text on every side, and the width the lines wrap
    // at: 0 for none; otherwise it must be the field's width less twice the margin.
    void setLayout(int margin, qreal wrapWidth);
    // Whether the field is big enough for all its text: it then never scrolls (the editor
    // would scroll to the caret while it is briefly smaller, as a line is added).
    void setHoldsAll(bool all);

private:
    void pin();
    bool holdsAll_ = true;
};
