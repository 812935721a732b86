// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppDelegate.h"
#include "windows/CountdownWindow.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The state of one capture asked for with options (AppDelegate::startCaptureWith).
struct AppDelegate::ModeCapture {
    CaptureOptions options;
    OutcomeCallback done;
    // Whether a caller waits for the outcome (else a failure is shown here).
    bool waited = true;
    int left = 0;
    QTimer tick;
    std::unique_ptr<CountdownWindow> counter;
    // Our windows hidden while the screen is grabbed, shown again afterwards.
    QList<QPointer<QWidget>> hidden;
    // The region (layout) of region and last; the window's frame (native) of window.
    QRect region;
    QRect frame;
    // Window mode where the desktop lists no windows: its own dialog lets the user choose.
    bool chooseWindow = false;
    QElapsedTimer started;
};
