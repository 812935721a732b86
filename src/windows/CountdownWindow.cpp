// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/CountdownWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CountdownWindow::CountdownWindow(std::function<void()> cancel)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), cancel_(std::move(cancel))
{
    setObjectName(QStringLiteral("captureCountdown"));
    // Showing the window leaves the keyboard with the active application; enterEvent() takes it
    // later.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without this a QWidget subclass does not paint the background and border from its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(tr("Tessel — chụp sau"));
    setCursor(Qt::PointingHandCursor);
    // The first selector is the class name, so renaming the class means changing it here too.
    setStyleSheet(QStringLiteral("CountdownWindow { background: #202124; border: 1px solid #5f6368; }"
                                 "QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(2);
    number_ = new QLabel(this);
    number_->setAlignment(Qt::AlignCenter);
    QFont big = number_->font();
    big.setPixelSize(32);
    big.setBold(true);
    number_->setFont(big);
    auto *hint = new QLabel(tr("Bấm vào đây hoặc Esc để hủy"), this);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(number_);
    layout->addWidget(hint);
}

void CountdownWindow::setSecondsLeft(int seconds)
{
    seconds_ = seconds;
    // Nothing here counts down: the caller passes each new value, and the cancel callback is not
    // run at zero.
    number_->setText(tr("%1 giây").arg(seconds));
}

void CountdownWindow::showNearPointer()
{
    // The size must be settled first, since the clamping below uses width() and height().
    adjustSize();
    const QPoint pointer = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(pointer);
    // screenAt() gives null when the pointer lies on no screen, such as in a gap between monitors.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint at = pointer + QPoint(24, 24);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919, a window 200 wide goes no further right than 1719: a pointer
        // at 1900 asks for 1924 and gets 1719.
        at.setX(qBound(area.left(), at.x(), area.right() - width()));
        at.setY(qBound(area.top(), at.y(), area.bottom() - height()));
    }
    move(at);
    show();
    raise();
}

void CountdownWindow::mousePressEvent(QMouseEvent *)
{
    if (cancel_)
        cancel_();
}

void CountdownWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc without a callback goes to the base class like any other key.
    if (event->key() == Qt::Key_Escape && cancel_)
        cancel_();
    else
        QWidget::keyPressEvent(event);
}

void CountdownWindow::enterEvent(QEnterEvent *event)
{
    // The keys only while the pointer is here: Esc "on it" cancels.
    activateWindow();
    // Activation brings the keyboard to the window; focus on this widget makes keyPressEvent()
    // receive Esc.
    setFocus(Qt::MouseFocusReason);
    QWidget::enterEvent(event);
}
