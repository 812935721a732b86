// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The capture's key map, on virtual key codes (KeyCodes), so real and synthesized keys read
// the same. Command is Ctrl or Super. What a key asks for is a Command, the same one the
// toolbar's button or the mouse wheel asks for (canvas/Command.h).

#include "canvas/Command.h"

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

namespace CanvasKeys {

bool commandHeld(Qt::KeyboardModifiers modifiers);

// Whether Return or keypad Enter with these modifiers starts a new line in an open note
// (Shift without Command) rather than keeping it.
bool newLineInNote(Qt::KeyboardModifiers modifiers);

// What a key asks for while no note is open: Command chords first (C export, Z undo,
// Shift+Z and Y redo, W cancel, other chords nothing), then arrows (a nudge, step 10 with
// Shift, a resize with Alt), Return and keypad Enter (save as), Space (export), Esc (cancel),
// Backspace and Delete (delete the picked mark, else undo), then the first character without
// modifiers, lower-cased: a tool letter, a digit 1-6 for a colour, [ and ] for a size step
// smaller and larger, g to pin, i for the eyedropper, v for select mode, d to read the text in
// the selection. Nothing for any other key. `characters` is what the key types without Control
// or Super (Shift still counts).
std::optional<Command> interpret(uint32_t virtualCode, Qt::KeyboardModifiers modifiers,
                                 const QString &characters);

} // namespace CanvasKeys
