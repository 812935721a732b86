// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/SaveFailureNote.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Turns a failed save into one line of text and draws it on a rounded panel. setFailure drives it:
// message wraps the phrase that cause picks, with paths shortened by shown, and the whole line
// stays in full_ while the label displays a cut copy. The padding is both the label's margins and
// what setFailure takes off the width, so the two must agree.
constexpr int padX = 12, padY = 7;

// A path as the user knows it: "~/Pictures" for a folder in the home folder.
QString shown(const QString &path)
{
    const QString home = QDir::homePath();
    // The size check leaves paths alone when the home folder is the root "/", which would
    // otherwise be shown as "~".
    if (home.size() > 1 && path == home)
        return QStringLiteral("~");
    // The slash is part of the test so that a home of /home/me shortens /home/me/a to ~/a but
    // leaves /home/media/a whole.
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace

SaveFailureNote::SaveFailureNote(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("saveFailure"));
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    setContentsMargins(padX, padY, padX, padY);
    // The corners outside the rounded panel must let what lies behind show through.
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(255, 214, 153)); // amber on the dark panel
    setPalette(pal);
    setStyleSheet(QStringLiteral("QLabel { background: transparent; border: none; }"));
}

QString SaveFailureNote::cause(const SaveFailure &f)
{
    const QString where = shown(f.where);
    switch (f.cause) {
    case SaveFailure::Cause::danglingLink:
        return tr("%1 là liên kết tới %2, nơi không tồn tại").arg(where, shown(f.linkTarget));
    case SaveFailure::Cause::linkLoop:
        return tr("%1 là liên kết vòng, trỏ mãi về chính nó").arg(where);
    case SaveFailure::Cause::notAFolder:
        return tr("%1 là một tệp, không phải thư mục").arg(where);
    case SaveFailure::Cause::readOnly:
        return tr("%1 nằm trên ổ chỉ đọc").arg(where);
    case SaveFailure::Cause::full:
        return tr("ổ chứa %1 đã đầy").arg(where);
    case SaveFailure::Cause::denied:
        return tr("không có quyền ghi vào %1").arg(where);
    // Leaves the switch for the general line below, which names the folder and the reported reason
    // instead of f.where.
    case SaveFailure::Cause::other:
        break;
    }
    return tr("không ghi được vào %1 (%2)").arg(shown(f.folder), f.reason);
}

QString SaveFailureNote::message(const SaveFailure &failure)
{
    if (!failure.onClipboard)
        return tr("Chưa lưu được ảnh: %1. Enter để lưu chỗ khác.").arg(cause(failure));
    return tr("Chưa lưu được ảnh: %1. Ảnh đã ở clipboard; Enter để lưu chỗ khác.").arg(cause(failure));
}

void SaveFailureNote::setFailure(const SaveFailure &failure, int maxWidth)
{
    full_ = message(failure);
    // A maxWidth of 400 leaves 376 for the text. Below 64 the floor of 40 applies, so the room
    // never reaches zero or less.
    const int room = std::max(40, maxWidth - 2 * padX);
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, room));
    setToolTip(full_);
    setAccessibleName(full_);
    adjustSize();
}

void SaveFailureNote::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before QLabel::paintEvent starts its own on the same widget;
        // the text then lands on top of the panel.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The toolbar's panel, with an amber edge: something went wrong.
        p.fillPath(shape, QColor(28, 28, 32, 235));
        p.setPen(QPen(QColor(255, 170, 60, 200), 1));
        p.drawPath(shape);
    }
    QLabel::paintEvent(event);
}

void SaveFailureNote::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void SaveFailureNote::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void SaveFailureNote::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void SaveFailureNote::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
