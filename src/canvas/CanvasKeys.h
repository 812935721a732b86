#pragma once

// The capture's key map, on virtual key codes (KeyCodes), so real and synthesized keys read
// the same. Command is Ctrl or Super.

#include "canvas/Annotation.h"

#include <QRectF>
#include <QString>
#include <Qt>

#include <cstdint>

namespace CanvasKeys {

struct Request {
    enum class Kind {
        none,
        exportImage,
        saveAs,
        cancel,
        undo,
        redo,
        nudge,
        tool,
        color,
        smaller,
        larger,
        pin,
        eyedropper,
        selectMode,
        readText
    };
    Kind kind = Kind::none;
    Tool tool = Tool::arrow; // tool
    int color = -1;          // color: the palette index
    double dx = 0, dy = 0;   // nudge, overlay space (right and up positive)
    bool resize = false;     // nudge with Alt: resize instead of move

    bool operator==(const Request &) const = default;
};

bool commandHeld(Qt::KeyboardModifiers modifiers);

// Whether Return or keypad Enter with these modifiers starts a new line in an open note
// (Shift without Command) rather than keeping it.
bool newLineInNote(Qt::KeyboardModifiers modifiers);

// What a key asks for while no note is open: Command chords first (C export, Z undo,
// Shift+Z and Y redo, W cancel, other chords nothing), then arrows (step 10 with Shift,
// resize with Alt), Return and keypad Enter, Space, Esc, Backspace and Delete, then the
// first character without modifiers, lower-cased: a tool letter, a digit 1-6 for a colour,
// [ and ] for a smaller and a larger size, g to pin, i for the eyedropper, v for select mode,
// d to read the text in the selection. `characters` is what the key types without Control or
// Super (Shift still counts).
Request interpret(uint32_t virtualCode, Qt::KeyboardModifiers modifiers, const QString &characters);

} // namespace CanvasKeys

namespace CanvasKeys {
// Whether a left press at p goes to the marks of the selection `frame` rather than to the
// selection itself (both in one space; the rule is the same either way up): inside the frame,
// but not within 12 points of a corner, not within 5 inside an edge, not with Command held.
// Those presses resize and move the selection.
bool pressReachesMarks(const QRectF &frame, QPointF p, bool command);
} // namespace CanvasKeys
