// SPDX-License-Identifier: GPL-3.0-or-later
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
};
