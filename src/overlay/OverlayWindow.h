#pragma once

#include <QWidget>

class QScreen;

// The borderless window of one capture, exactly over one screen and above everything on it.
// On X11 it bypasses the window manager (an override-redirect window: above panels and
// docks whatever the window manager, placed exactly, never decorated) and so takes the
// keyboard itself with a grab while it is shown. Elsewhere it is a full-screen window.
class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWindow(QScreen *screen);

    // The one child, kept the size of the window.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return content; }
    QScreen *targetScreen() const { return screen_; }

    // Shows the window over its screen, raises it, asks for the focus and takes the keyboard.
    // Which widget inside has the focus is left as it is.
    void makeKeyAndOrderFront();
    // An X pixmap holding the frozen screen (ScreenGrab::serverPixmap) for the window's
    // background: the server paints it the moment the window maps, so the screen freezes
    // before the first paint of our own has reached it. 0 for none.
    void setServerBackground(quint32 pixmap) { serverBackground = pixmap; }
    // Hides the window and lets the keyboard go.
    void orderOut();

    // The window gets the keys: on X11 it holds the keyboard grab, elsewhere it is active.
    bool isKey() const;
    // The keyboard is grabbed for this window (X11 only).
    bool holdsKeyboard() const { return keyboardHeld; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool bypassesWindowManager() const;
    void grabKeyboardNow();
    void releaseKeyboardNow();
    void applyServerBackground();

    QScreen *screen_;
    QWidget *content = nullptr;
    bool keyboardHeld = false;
    quint32 serverBackground = 0;
};
