// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Wait.h"
#include "base/Brand.h"
#include "base/Log.h"

#include <QColor>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

// Runs the event loop for a while (to show that something does not happen).
inline void settle(int ms = 300)
{
    waitFor([] { return false; }, ms);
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

// A status message reads in the program's red or green: the same hue, at least 4.5:1
// against the window (the system colours themselves are too light on a light window).
inline testing::AssertionResult readsAs(const QColor &shown, const QColor &base, const QColor &window)
{
    const double ratio = Brand::contrastRatio(shown, window);
    if (std::abs(shown.hslHue() - base.hslHue()) > 4)
        return testing::AssertionFailure() << "hue " << shown.hslHue() << " instead of " << base.hslHue();
    if (ratio < 4.5)
        return testing::AssertionFailure() << "contrast " << ratio << ":1 on " << window.name().toStdString();
    return testing::AssertionSuccess();
}
