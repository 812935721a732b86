// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <functional>

// What the application delegate needs of the overlay of one capture.
class CaptureOverlay {
public:
    virtual ~CaptureOverlay() = default;
    // Shows the overlay window before it returns.
    virtual void present() = 0;
    // The overlay's own cancel: hide the window, close it, then call onClose.
    virtual void dismiss() = 0;

    // Called exactly once, after the window has closed.
    std::function<void()> onClose;
    // Called once the overlay's first frame is on screen on every output it covers (where the
    // platform cannot tell, as soon as it is shown): from then on, input reaches it.
    std::function<void()> onPresented;

    // Once closed: calls `release` (which deletes the overlay) when nothing it started needs
    // it any more; here on the next turn of the event loop, as the overlay may still be
    // inside its own call stack.
    virtual void releaseLater(std::function<void()> release) { QTimer::singleShot(0, std::move(release)); }
};
