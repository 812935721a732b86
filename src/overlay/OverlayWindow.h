// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <optional>

class Platform;
class QScreen;

// The borderless window of one capture, exactly over one screen and above everything on it.
// How it is placed and how it gets the keys is the platform's: on X11 it bypasses the window
// manager and takes the keyboard with a grab while it is shown; elsewhere it is a
// full-screen window that gets the keys by being active.
class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    OverlayWindow(QScreen *screen, Platform &platform);

    // The one child, kept the size of the window.
    void setContentView(QWidget *view);
    // The one child, larger than the window (the whole layout of several outputs): it keeps
    // its size, and the window shows it from `origin` (its own point at the window's corner).
    void setContentView(QWidget *view, QPoint origin);

    // Shows the window over its screen, raises it, asks for the focus and takes the keyboard.
    // Which widget inside has the focus is left as it is.
    void showAndTakeKeys();
    // The frozen screen as the display server holds it (Grab::serverPixmap), for the
    // window's background: the server paints it the moment the window maps, so the screen
    // freezes before the first paint of our own has reached it. 0 for none.
    void setServerBackground(quint32 pixmap) { serverBackground = pixmap; }
    // Hides the window and lets the keyboard go.
    void withdraw();
    // While a note is typed (true), the keyboard grab is let go and the window keeps the
    // focus: an input method's switch key, which the input method grabs on the server for
    // itself (IBus's Super+Space on X11), then reaches it as in any window with the focus.
    // Every other key still comes to the window. When typing ends (false), the grab is taken
    // again. Nothing where the platform has no grab.
    void setTyping(bool typing);

    // The window gets the keys: it holds the keyboard grab where the platform has one,
    // else it is active.
    bool hasKeys() const;
    // The keyboard is grabbed for this window.
    bool holdsKeyboard() const { return keyboardHeld; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void grabKeyboardNow();
    void releaseKeyboardNow();

    Platform &platform;
    QScreen *screen_;
    QWidget *content = nullptr;
    std::optional<QPoint> contentOrigin; // set: the child keeps its size
    bool keyboardHeld = false;
    bool typing = false;     // setTyping(true) let the grab go
    bool grabLetGo = false;  // ... and the grab is to come back when typing ends
    quint32 serverBackground = 0;
};
