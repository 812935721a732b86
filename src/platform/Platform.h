// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens are Qt's (global device-independent coordinates); grabs are in device pixels.

#include "capture/Grab.h"
#include "capture/PageScroller.h"
#include "platform/ScreenInfo.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class HotKeyGrabber;
class QScreen;
class QWidget;

// Everything that depends on the kind of desktop session the program runs in, behind one
// object chosen once at start: X11, Wayland, or the null platform (offscreen tests, or a
// session nothing better fits). No other code asks which session it is in.
//
// All calls are made on the main thread unless said otherwise.
class Platform {
public:
    virtual ~Platform() = default;

    // Before any application object exists: whether some display server may be reached.
    static bool displayAvailable();

    // "x11", "xwayland", "wayland" or "null", for the log.
    virtual QString name() const = 0;

    // --- The grab

    // The screens one capture freezes. X11: the screen under the pointer. Wayland: every
    // output, since a client does not know where the pointer is; an overlay opens on each.
    virtual QList<QScreen *> captureScreens() const = 0;
    // Whether the primary grab can work at all in this session (the ready line says it).
    virtual bool screenRecordingGranted() const = 0;
    // Called once at launch: prepares the grab so the first capture costs what later ones do.
    virtual void warmUp() {}

    // Called once on the main thread with one Grab per screen asked for, in the same order;
    // a null Grab for a screen that could not be grabbed.
    using GrabDone = std::function<void(QList<Grab>)>;
    // The primary grab of `screens`. Never answers before it returns: the answer may come
    // from another thread or from a portal's reply.
    virtual void grab(const QList<ScreenInfo> &screens, GrabDone done) = 0;
    // The desktop's own screenshot tool, tried when the primary grab gave nothing. Same
    // contract as grab().
    virtual void fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done) = 0;
    // After a capture where both grabs failed: what the user can do on this desktop, for the
    // alert, and a command line that does it, if one does. Empty where the alert's usual
    // text says it.
    struct GrabAdvice {
        QString text;
        QString command;
        // Whether the log says more than the text can (the alert then opens its folder).
        bool offerLog = false;
        // The text in English, for the log's "alert:" line; empty where `text` is English.
        QString logText;
    };
    virtual GrabAdvice grabFailureAdvice() const { return {}; }

    // The outer frames of the windows the desktop shows, bottom of the stack first, in global
    // device pixels (top-left origin), without the windows `skip` (native ids of the
    // program's own). Empty where the session does not tell (Wayland, Xwayland, an X server
    // without a window manager). Any thread.
    virtual QList<QRect> windowFrames(const QList<quintptr> &skip) const
    {
        Q_UNUSED(skip);
        return {};
    }

    // Where windowFrames() is empty, the desktop may still let the user choose a window in a
    // dialog of its own (the Screenshot portal's interactive request, GNOME and KDE): whether
    // it does in this session, and the choice. `done` is called once on the main thread,
    // never before chooseWindow() returns, with the picture of what the user chose (at its
    // own pixels, device pixel ratio 1), or none: cancelled when the user closed the dialog,
    // else `error` says why, for the log.
    struct ChosenPicture {
        QImage image;
        bool cancelled = false;
        QString error;
    };
    virtual bool offersWindowChoice() const { return false; }
    virtual void chooseWindow(std::function<void(ChosenPicture)> done);

    // --- The long capture

    // What scrolls the window under the selection where the session lets a program send
    // wheel input to other windows (X11); none elsewhere, where the user scrolls and the
    // capture follows. Where there is one, the overlay window also lets the real window
    // show and take the pointer inside the selection (QWidget::setMask); where there is
    // none the overlay steps aside while the user scrolls.
    virtual std::unique_ptr<PageScroller> makePageScroller() { return nullptr; }

    // Calls `then` on the main thread once the windows `hidden` (native ids of the program's
    // own top-level windows, just hidden) are off the screen, so a grab that follows does not
    // show them: X11 waits until the server has unmapped them and the window manager their
    // frames (at most a second); elsewhere a short pause for the compositor's next frame.
    virtual void whenOffScreen(const QList<quintptr> &hidden, std::function<void()> then);

    // --- The tray

    // Whether trays of the XEmbed kind (an X11 tray manager) exist in this session, so one may
    // start after the program does.
    virtual bool hasXEmbedTrays() const { return false; }
    // Whether an XEmbed tray manager holds the tray selection now.
    virtual bool xembedTrayPresent() const { return false; }
    // Whether a menu of ours without a parent window pops up at the pointer. Under Wayland
    // it would open as a window of its own (a full-screen blank on sway).
    virtual bool parentlessMenusPopUp() const { return false; }

    // --- The global shortcut

    // The system-wide hotkey of this session. Where none is possible its grab() fails with
    // HotKeyGrabber::unavailableStatus, which the tray's capture item shows.
    virtual std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber() = 0;
    // Names keys for Shortcut::display through this session's keyboard layout (installs
    // Shortcut's key translator).
    virtual void installKeyNames() = 0;

    // --- The overlay window

    // Whether QCursor::pos() is the global pointer position before the overlay has seen the
    // pointer. A Wayland client learns it only when the pointer enters one of its windows.
    virtual bool knowsPointer() const { return true; }
    // Where one of the program's windows last saw the pointer, in global coordinates (the
    // overlay notes it as the pointer moves over it); none before any did. Where
    // knowsPointer() is false, the best guess of where the pointer is before it moves.
    std::optional<QPoint> lastPointer() const { return lastPointer_; }
    void notePointer(QPoint global) { lastPointer_ = global; }
    // Flags of the overlay's top-level window besides frameless, stay-on-top and tool.
    virtual Qt::WindowFlags overlayWindowFlags() const = 0;
    // Shows `window` exactly over `screen`, above everything on it, raised and asked to be
    // active. `serverBackground` is Grab::serverPixmap (0 for none): where the server can
    // use it, the window shows the frozen screen from the moment it maps.
    virtual void showOverlay(QWidget &window, QScreen *screen, quint32 serverBackground) = 0;
    // Calls done once the shown window's first frame is on screen, from when on input
    // reaches it; at once where showing puts it there (X11 maps it with its background).
    virtual void whenPresented(QWidget &window, std::function<void()> done)
    {
        Q_UNUSED(window);
        done();
    }
    // Takes the keyboard for the shown window. True while a grab is held (X11: every key
    // comes here whoever has the focus); false where the platform has none or it failed.
    virtual bool grabKeyboard(QWidget &window) = 0;
    virtual void releaseKeyboard(QWidget &window) = 0;
    // Whether keys reach the shown window now, given whether grabKeyboard() holds a grab.
    virtual bool overlayHasKeyboard(const QWidget &window, bool grabHeld) const = 0;

    // --- The clipboard

    // Where exports put the picture. Stays valid for the platform's life.
    virtual Clipboard &clipboard() = 0;

    // The picture on the clipboard, for the tray's item that opens it in an editor: `done`
    // is called once on the main thread, never before this returns, with the picture as Qt
    // sees it, or else its encoded bytes read another way (to be checked and decoded by
    // the caller), or neither: the clipboard holds no picture, and `problem` says why when
    // it could not be read at all.
    struct ClipboardPicture {
        QImage image;
        QByteArray bytes;
        QString problem;
        // The tool that reads it here (wl-paste) is not installed.
        bool toolMissing = false;
    };
    virtual void readClipboardPicture(std::function<void(ClipboardPicture)> done);

    // --- The display connection

    // Why the connection to the display server broke, for the log; empty while it holds.
    // Any thread, also from an exit handler (Qt's plugin ends the process when it breaks).
    virtual QString connectionLost() const { return {}; }

private:
    std::optional<QPoint> lastPointer_;

protected:
    // The screen under the pointer, else the primary screen; none without screens.
    static QList<QScreen *> screenUnderPointer();
    // Runs grabOne for each screen on the thread pool and answers on the main thread.
    static void grabEachOffMainThread(const QList<ScreenInfo> &screens,
                                      std::function<Grab(const ScreenInfo &)> grabOne, GrabDone done);
    // Answers `count` null grabs on the next turn of the main loop.
    static void answerLater(qsizetype count, GrabDone done);
};
