// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NullPlatform.h"

#include <functional>

// The null platform with grabs the test supplies: each runs on the thread pool, one call per
// screen, as a real platform's would, and the answer comes on the main thread.
class TestPlatform : public NullPlatform {
public:
    std::function<Grab(const ScreenInfo &)> grabOne;     // unset: nothing grabbed
    std::function<Grab(const ScreenInfo &)> fallbackOne; // unset: nothing grabbed
    std::function<std::unique_ptr<HotKeyGrabber>()> hotKeys; // unset: no global shortcut

    std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber() override
    {
        return hotKeys ? hotKeys() : NullPlatform::makeHotKeyGrabber();
    }

    void grab(const QList<ScreenInfo> &screens, GrabDone done) override
    {
        grabEachOffMainThread(screens, grabOne, std::move(done));
    }
    void fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done) override
    {
        grabEachOffMainThread(screens, fallbackOne, std::move(done));
    }
};
