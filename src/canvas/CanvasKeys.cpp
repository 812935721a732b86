// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/CanvasKeys.h"

#include "base/KeyCodes.h"

namespace CanvasKeys {

// Translates a key press into a Command, or into nothing when the key has no meaning here.
// interpret() asks commandHeld() first and settles chords completely, then matches keys by their
// code, and only then looks at the character typed. No state is kept, so the result depends on the
// arguments alone, together with the tool letters and the palette.
bool commandHeld(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier);
}

bool newLineInNote(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier) && !commandHeld(m);
}

std::optional<Command> interpret(uint32_t code, Qt::KeyboardModifiers modifiers, const QString &characters)
{
    using Kind = Command::Kind;
    if (commandHeld(modifiers)) {
        if (characters == QLatin1String("c"))
            return Command::of(Kind::exportImage);
        if (characters == QLatin1String("z"))
            return Command::of(Kind::undo);
        // Shift+Z types Z; some layouts give a lower-case letter with Shift held.
        if (characters.toLower() == QLatin1String("z") && (modifiers & Qt::ShiftModifier))
            return Command::of(Kind::redo);
        if (characters.toLower() == QLatin1String("y"))
            return Command::of(Kind::redo);
        if (characters == QLatin1String("w"))
            return Command::of(Kind::cancel);
        // Unknown chords end here, so that Ctrl+P, for instance, does not fall through and pick
        // the pen.
        return std::nullopt;
    }

    switch (code) {
    case KeyCodes::left:
    case KeyCodes::right:
    case KeyCodes::down:
    case KeyCodes::up: {
        const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
        const double dx = code == KeyCodes::left ? -step : code == KeyCodes::right ? step : 0;
        // Up is positive here, against the y-down image coordinates of the marks: Shift+Up gives
        // (0, 10) and Down gives (0, -1).
        const double dy = code == KeyCodes::down ? -step : code == KeyCodes::up ? step : 0;
        return Command::nudgeBy(dx, dy, modifiers & Qt::AltModifier);
    }
    case KeyCodes::keypadEnter:
    case KeyCodes::returnKey:
        return Command::of(Kind::saveAs);
    case KeyCodes::space:
        return Command::of(Kind::exportImage);
    case KeyCodes::escape:
        return Command::of(Kind::cancel);
    case KeyCodes::deleteKey:
    case KeyCodes::forwardDelete:
        return Command::of(Kind::deleteMark);
    default:
        break;
    }

    if (characters.isEmpty())
        return std::nullopt;
    // Only the first character counts, lower-cased so that Shift or Caps Lock does not change the
    // command.
    const QChar c = characters.toLower()[0];
    // Tool letters are tried first, so a letter used below must not also be a tool's, or its
    // command could not be reached.
    for (Tool t : allTools)
        if (c == QLatin1Char(toolLetter(t)))
            return Command::pickTool(t);
    if (c == QLatin1Char('['))
        return Command::stepSize(-1);
    if (c == QLatin1Char(']'))
        return Command::stepSize(+1);
    if (c == QLatin1Char('g'))
        return Command::of(Kind::pin);
    if (c == QLatin1Char('i'))
        return Command::of(Kind::eyedropper);
    if (c == QLatin1Char('v'))
        return Command::of(Kind::selectMode);
    // D: "đọc", read the text and codes of the selection.
    if (c == QLatin1Char('d'))
        return Command::of(Kind::readText);
    // S: the scrolling page under the selection, stitched.
    if (c == QLatin1Char('s'))
        return Command::of(Kind::longCapture);
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
        // Digits count from 1 and colours from 0: "3" gives index 2. A digit beyond the palette,
        // such as 7 with six colours, gives nothing.
        const int d = c.unicode() - u'0';
        if (d <= int(Palette::colors().size()))
            return Command::pickColor(d - 1);
    }
    return std::nullopt;
}

} // namespace CanvasKeys
