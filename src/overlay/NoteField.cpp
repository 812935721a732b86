// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/NoteField.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace {

// Swallows the first input method event of the application that carries any text when it is
// the late commit of `held` (a commit of that text and nothing else). Events that carry no
// text pass and keep the watch (IBus engines hide their composition before they commit it);
// any other event with text, or a few seconds without one (an input method that dropped the
// composition sends nothing), ends it. Parented to the application: the late commit may come
// after the overlay closed.
class LateCommitFilter : public QObject {
public:
    explicit LateCommitFilter(QString held) : QObject(qApp), held_(std::move(held))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(3000, this, &LateCommitFilter::finish);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::InputMethod || done_)
            return false;
        const auto *im = static_cast<const QInputMethodEvent *>(event);
        if (im->commitString().isEmpty() && im->preeditString().isEmpty())
            return false;
        const bool echo = im->commitString() == held_ && im->preeditString().isEmpty() &&
                          im->replacementLength() == 0;
        finish();
        return echo;
    }

private:
    void finish()
    {
        if (done_)
            return;
        done_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QString held_;
    bool done_ = false;
};

} // namespace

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
    if (text == this->text() && composition().isEmpty())
        return;
    releaseComposition();
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

QString NoteField::composition() const
{
    const QTextCursor cursor = textCursor();
    const QTextLayout *layout = cursor.block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

QString NoteField::shownText() const
{
    QString shown = text();
    const QString preedit = composition();
    if (!preedit.isEmpty())
        shown.insert(textCursor().position(), preedit);
    return shown;
}

void NoteField::releaseComposition()
{
    const QString held = composition();
    if (held.isEmpty())
        return;
    new LateCommitFilter(held);
    // An input method that commits at once (fcitx5) does it inside the reset, to this field.
    QGuiApplication::inputMethod()->reset();
    // One that kept the composition on the screen still shows it here: the field no longer does.
    if (!composition().isEmpty()) {
        QInputMethodEvent clear;
        inputMethodEvent(&clear);
    }
}

void NoteField::inputMethodEvent(QInputMethodEvent *event)
{
    QPlainTextEdit::inputMethodEvent(event);
    emit shownTextChanged();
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
