// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut/HotKeyCenter.h"

#include "base/Log.h"

#include <QTimer>

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeyGrabber> grabber_, QObject *parent)
    : QObject(parent), grabber(std::move(grabber_))
{
    grabber->onPress = [this] { pressed(); };
    grabber->onLateFailure = [this](int status) {
        // A session found to allow no global shortcut at all counts even with nothing
        // registered (the shortcut window may be recording).
        if (!ref && status != HotKeyGrabber::unavailableStatus)
            return;
        if (ref)
            appLog(QStringLiteral("hotkey %1 failed (%2)").arg(ref->display()).arg(status));
        ref.reset();
        lastStatus_ = status;
        if (failedLater)
            failedLater();
    };
}

HotKeyCenter::~HotKeyCenter()
{
    grabber->onPress = nullptr;
    grabber->onLateFailure = nullptr;
    unregister();
}

bool HotKeyCenter::registerShortcut(const Shortcut &shortcut)
{
    unregister();
    // Only a damaged preferences file can bring such a value here: the shortcut window
    // never stores one.
    const int status = shortcut.hasEnoughModifiers() ? grabber->grab(shortcut) : refusedStatus;
    lastStatus_ = status;
    if (status != 0) {
        appLog(QStringLiteral("hotkey %1 failed (%2)").arg(shortcut.display()).arg(status));
        return false;
    }
    ref = shortcut;
    return true;
}

void HotKeyCenter::unregister()
{
    if (!ref)
        return;
    grabber->release();
    ref.reset();
}

void HotKeyCenter::pressed()
{
    // The action runs on the next turn of the main loop, after the platform's event dispatch
    // has returned, and not at all once the center is gone.
    QTimer::singleShot(0, this, [this] {
        if (action)
            action();
    });
}
