// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The overlay's one command vocabulary: everything a capture can be asked to do once a region
// is chosen, whoever asks. The key map (CanvasKeys::interpret), the toolbar's buttons, the
// mouse wheel over the marks (WheelNotches) and the colour panel all produce a Command; the
// capture session applies it (CaptureSession::apply) and answers with its Effects, which the
// overlay's controller carries out in one place. The same request from a key, a button or the
// wheel is the same Command, and so has the same effects.

#include "canvas/Annotation.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

struct Command {
    enum class Kind {
        tool,        // pick `tool` (keeps an open note as a mark, leaves select mode)
        color,       // the palette colour at index `color` (an open note takes it)
        customColor, // `customColor`, chosen in the colour panel; kept for later captures
        size,        // the mark size `size` (a toolbar segment); kept for later captures
        sizeStep,    // `steps` sizes larger, smaller when negative, stopping at the ends
        undo,        // the note being typed, else the newest edit of the marks
        redo,        // what undo took back
        deleteMark,  // Delete, Backspace: the picked mark in select mode, else as undo
        selectMode,  // select mode on or off
        eyedropper,  // the next press takes its colour from the picture
        colorPanel,  // open the colour panel
        nudge,       // move by `dx`, `dy` (overlay space: right and up positive), or with
                     // `resize` move the bottom-right corner instead
        readText,    // read the text and codes of the selection
        pin,         // the picture in a pin window where it was taken; the overlay closes
        longCapture, // scroll the page under the selection and stitch it into one tall picture
        exportImage, // copy and quick-save
        saveAs,      // copy and ask where to save
        cancel,      // close without saving
    };

    Kind kind = Kind::cancel;
    Tool tool = Tool::arrow;
    int color = -1;
    QColor customColor;
    MarkSize size = MarkSize::medium;
    int steps = 0;
    double dx = 0, dy = 0;
    bool resize = false;

    static Command of(Kind kind);
    static Command pickTool(Tool tool);
    static Command pickColor(int paletteIndex);
    static Command pickCustomColor(const QColor &color);
    static Command pickSize(MarkSize size);
    static Command stepSize(int steps);
    static Command nudgeBy(double dx, double dy, bool resize);

    bool operator==(const Command &) const = default;
};

// "tool p", "color 4", "customColor #112233", "size large", "sizeStep +1", "nudge -10,0",
// "resize 1,0", "undo", "export", "saveAs", … : for tests and the log.
QString describe(const Command &command);

// What the overlay must do after the session applied a command or took a key. A set: a command
// may ask for several (a custom colour repaints and is stored).
enum class Effect : unsigned {
    repaint = 1u << 0,        // the document, tool or colour changed: the canvas and the toolbar show it
    storeSize = 1u << 1,      // keep the document's mark size for later captures; show it by the pointer
    storeColor = 1u << 2,     // keep the document's colour as the custom colour for later captures
    layout = 1u << 3,         // the selection was adjusted (or the adjustment refused): place the
                              // canvas and the toolbar on it and show them
    select = 1u << 4,         // a first selection, Effects::rect (W took the window under the pointer)
    noteKey = 1u << 5,        // a key for the open note's field: the field edits with it
    exportImage = 1u << 6,    // copy and quick-save, then close
    saveAs = 1u << 7,         // copy, close, ask where to save
    close = 1u << 8,          // close without saving
    pin = 1u << 9,            // pin the picture and close
    readText = 1u << 10,       // read the selection's text and codes
    openColorPanel = 1u << 11, // show the colour panel
    saveFailed = 1u << 12,     // a quick save wrote no file: say why beside the toolbar, stay open
    longCapture = 1u << 13     // capture the scrolling page under the selection (the marks are dropped)
};

class Effects {
public:
    Effects() = default;
    Effects(Effect e) : bits(unsigned(e)) {}

    bool has(Effect e) const { return bits & unsigned(e); }
    bool isEmpty() const { return bits == 0; }
    Effects &operator|=(Effects other)
    {
        bits |= other.bits;
        if (other.has(Effect::select))
            rect = other.rect;
        return *this;
    }
    friend Effects operator|(Effects a, Effects b) { return a |= b; }
    bool operator==(const Effects &) const = default;

    // The rectangle of select (overlay space).
    QRectF rect;

private:
    unsigned bits = 0;
};

// The effects' names in the order above, space-separated ("repaint storeSize"); empty for none.
QString describe(const Effects &effects);

// The mouse wheel over the marks: notches of 120, up for larger. Touchpads send parts of a
// notch; they add up, and a turn asks for a size step only once a whole notch is reached.
class WheelNotches {
public:
    std::optional<Command> turn(int angleDelta);

private:
    int remainder = 0;
};
