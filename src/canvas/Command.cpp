// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/Command.h"

#include <QStringList>

#include <utility>

// Builds command values, turns commands and effects into short text, and gathers wheel movement
// into size steps. The factories start from of(), which sets the kind and leaves the other fields
// at their defaults, then fill in what that kind uses. Equality compares the whole struct, so two
// requests of one kind with the same arguments are equal. Only WheelNotches keeps state between
// calls.
Command Command::of(Kind kind)
{
    Command c;
    c.kind = kind;
    return c;
}

Command Command::pickTool(Tool tool)
{
    Command c = of(Kind::tool);
    c.tool = tool;
    return c;
}

Command Command::pickColor(int paletteIndex)
{
    Command c = of(Kind::color);
    c.color = paletteIndex;
    return c;
}

Command Command::pickCustomColor(const QColor &color)
{
    Command c = of(Kind::customColor);
    c.customColor = color;
    return c;
}

Command Command::pickSize(MarkSize size)
{
    Command c = of(Kind::size);
    c.size = size;
    return c;
}

Command Command::stepSize(int steps)
{
    Command c = of(Kind::sizeStep);
    c.steps = steps;
    return c;
}

Command Command::nudgeBy(double dx, double dy, bool resize)
{
    Command c = of(Kind::nudge);
    c.dx = dx;
    c.dy = dy;
    c.resize = resize;
    return c;
}

QString describe(const Command &c)
{
    using Kind = Command::Kind;
    switch (c.kind) {
    case Kind::tool:
        return QStringLiteral("tool ") + QLatin1Char(toolLetter(c.tool));
    case Kind::color:
        return QStringLiteral("color %1").arg(c.color);
    case Kind::customColor:
        // HexRgb leaves out alpha, so colours differing only in opacity read the same here.
        return QStringLiteral("customColor ") + c.customColor.name(QColor::HexRgb);
    case Kind::size:
        return QStringLiteral("size ") + sizeName(c.size);
    case Kind::sizeStep:
        // Only a positive count needs a sign added: 2 gives "sizeStep +2", while -1 brings its own
        // minus.
        return QStringLiteral("sizeStep %1%2")
            .arg(c.steps > 0 ? QStringLiteral("+") : QString())
            .arg(c.steps);
    case Kind::undo:
        return QStringLiteral("undo");
    case Kind::redo:
        return QStringLiteral("redo");
    case Kind::deleteMark:
        return QStringLiteral("deleteMark");
    case Kind::selectMode:
        return QStringLiteral("selectMode");
    case Kind::eyedropper:
        return QStringLiteral("eyedropper");
    case Kind::colorPanel:
        return QStringLiteral("colorPanel");
    case Kind::nudge:
        return QStringLiteral("%1 %2,%3")
            .arg(c.resize ? QStringLiteral("resize") : QStringLiteral("nudge"))
            .arg(c.dx)
            .arg(c.dy);
    case Kind::readText:
        return QStringLiteral("readText");
    case Kind::pin:
        return QStringLiteral("pin");
    case Kind::longCapture:
        return QStringLiteral("longCapture");
    case Kind::exportImage:
        return QStringLiteral("export");
    case Kind::saveAs:
        return QStringLiteral("saveAs");
    case Kind::cancel:
        return QStringLiteral("cancel");
    }
    // Reached only if kind holds a value outside the enumerators; without a default case,
    // compilers can warn when a new kind is not handled above.
    return QStringLiteral("?");
}

QString describe(const Effects &e)
{
    // The table's order is the output order, whatever order the effects were combined in. An
    // effect without a row here would be left out of the text silently.
    static const std::pair<Effect, const char *> names[] = {
        {Effect::repaint, "repaint"},       {Effect::storeSize, "storeSize"},
        {Effect::storeColor, "storeColor"}, {Effect::layout, "layout"},
        {Effect::select, "select"},         {Effect::noteKey, "noteKey"},
        {Effect::exportImage, "export"},    {Effect::saveAs, "saveAs"},
        {Effect::close, "close"},           {Effect::pin, "pin"},
        {Effect::readText, "readText"},     {Effect::openColorPanel, "openColorPanel"},
        {Effect::saveFailed, "saveFailed"}, {Effect::longCapture, "longCapture"},
    };
    QStringList out;
    for (const auto &[effect, name] : names)
        if (e.has(effect))
            out << QLatin1String(name);
    return out.join(QLatin1Char(' '));
}

// Deltas of 50, 50 and 50 return nothing twice, then one step up with 30 carried over.
std::optional<Command> WheelNotches::turn(int angleDelta)
{
    remainder += angleDelta;
    // Division truncates toward zero, so both directions behave alike: -150 gives -1 step and
    // leaves -30. One large delta can give several steps in a single command.
    const int steps = remainder / 120;
    remainder -= steps * 120;
    if (steps == 0)
        return std::nullopt;
    return Command::stepSize(steps);
}
