// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ReleaseOnClose.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

ReleaseOnClose::ReleaseOnClose(QWidget *window, std::function<void()> release)
    : QObject(window), window_(window), release_(std::move(release))
{
    window->installEventFilter(this);
}

void ReleaseOnClose::watch(QWidget *window, std::function<void()> release)
{
    if (window && release)
        new ReleaseOnClose(window, std::move(release));
}

bool ReleaseOnClose::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Hide && !window_->isMinimized()) {
        // The owner deletes the window: never from inside the window's own event.
        QPointer<ReleaseOnClose> self(this);
        QTimer::singleShot(0, [self] {
            if (!self || !self->window_ || self->window_->isVisible() || self->window_->isMinimized())
                return;
            // A copy: the call deletes the window, and this watcher with it.
            const std::function<void()> release = self->release_;
            release();
        });
    }
    return QObject::eventFilter(watched, event);
}
