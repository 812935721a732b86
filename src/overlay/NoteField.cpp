// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/NoteField.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

NoteField::NoteField(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Left to right, as NoteLayout lays the finished note out.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &NoteField::pin);
        connect(bar, &QScrollBar::rangeChanged, this, &NoteField::pin);
    }
}

void NoteField::setHoldsAll(bool all)
{
    holdsAll_ = all;
    pin();
}

void NoteField::pin()
{
    if (!holdsAll_)
        return;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

QString NoteField::text() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

void NoteField::setText(const QString &text)
{
    if (text == this->text())
        return;
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

QString NoteField::shownText() const
{
    QString shown = text();
    const QTextCursor cursor = textCursor();
    const QString preedit = cursor.block().layout()->preeditAreaText();
    if (!preedit.isEmpty())
        shown.insert(cursor.position(), preedit);
    return shown;
}

void NoteField::newLine()
{
    // A paragraph, as the text's own newline makes: not the line separator that the
    // editor's Shift+Return inserts.
    textCursor().insertBlock();
    ensureCursorVisible();
}

void NoteField::setLayout(int margin, qreal wrapWidth)
{
    if (document()->documentMargin() != margin)
        document()->setDocumentMargin(margin);
    const LineWrapMode mode = wrapWidth > 0 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    if (lineWrapMode() != mode)
        setLineWrapMode(mode);
}
