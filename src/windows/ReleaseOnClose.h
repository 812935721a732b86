// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Gives a window of ours back once it has closed, so an idle program holds no window that
// nobody looks at: `release` runs on the turn of the event loop after the window was hidden
// (closed with its button, Esc or by the window manager), when it is still hidden then. A
// window only minimised stays. The watcher is the window's child and goes with it.
class ReleaseOnClose : public QObject {
    Q_OBJECT
public:
    static void watch(QWidget *window, std::function<void()> release);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReleaseOnClose(QWidget *window, std::function<void()> release);

    QPointer<QWidget> window_;
    std::function<void()> release_;
};
