// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting in a test for what happens later: in this process (its event loop turns while it
// waits) or outside it (another process, a file, the X server).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

// Runs this thread's event loop until done() holds or ms milliseconds have passed, asking
// again every pollMs; whether done() held. It is asked once more when the time is up, and
// not again once it holds (a question may act: a key pressed until a window closes). A
// question that costs something (a process started, a file read) wants a longer pollMs.
template <typename Done> bool waitFor(Done &&done, int ms = 5000, int pollMs = 2)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (done())
            return true;
        if (timer.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pollMs > 0)
            QThread::msleep(ulong(pollMs));
    }
}
