#pragma once

class QMimeData;

// The desktop clipboard, as export uses it: its whole contents replaced by one item.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's contents with data and takes ownership of it. The data must
    // stay valid for as long as other programs may ask for it, which is until the next
    // replacement (the process serves the clipboard while it runs).
    virtual void setContents(QMimeData *data) = 0;

    // QGuiApplication's clipboard (the X11 CLIPBOARD selection, or the Wayland one); the
    // platforms hand it out.
    static Clipboard &system();
    // The same on Wayland, where Qt (6.4) keeps the data it is given without ever deleting
    // it: this one deletes what Qt has let go of, and at quit withdraws its own offer.
    static Clipboard &wayland();
};
