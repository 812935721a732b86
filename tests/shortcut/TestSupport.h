#pragma once

#include "base/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

// Runs the event loop until pred holds or the time is up.
template <typename Pred> bool waitUntil(Pred pred, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return pred();
}

// Runs the event loop for a while (to show that something does not happen).
inline void settle(int ms = 300)
{
    waitUntil([] { return false; }, ms);
}

inline QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// xdotool with the given arguments; true when it ran and succeeded.
inline bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
