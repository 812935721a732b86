#include "canvas/CanvasKeys.h"

#include "base/KeyCodes.h"

#include <cmath>

namespace CanvasKeys {

bool commandHeld(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier);
}

bool newLineInNote(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier) && !commandHeld(m);
}

Request interpret(uint32_t code, Qt::KeyboardModifiers modifiers, const QString &characters)
{
    using Kind = Request::Kind;
    if (commandHeld(modifiers)) {
        if (characters == QLatin1String("c"))
            return {Kind::exportImage};
        if (characters == QLatin1String("z"))
            return {Kind::undo};
        // Shift+Z types Z; some layouts give a lower-case letter with Shift held.
        if (characters.toLower() == QLatin1String("z") && (modifiers & Qt::ShiftModifier))
            return {Kind::redo};
        if (characters.toLower() == QLatin1String("y"))
            return {Kind::redo};
        if (characters == QLatin1String("w"))
            return {Kind::cancel};
        return {};
    }

    switch (code) {
    case KeyCodes::left:
    case KeyCodes::right:
    case KeyCodes::down:
    case KeyCodes::up: {
        const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
        Request r{Kind::nudge};
        r.dx = code == KeyCodes::left ? -step : code == KeyCodes::right ? step : 0;
        r.dy = code == KeyCodes::down ? -step : code == KeyCodes::up ? step : 0;
        r.resize = modifiers & Qt::AltModifier;
        return r;
    }
    case KeyCodes::keypadEnter:
    case KeyCodes::returnKey:
        return {Kind::saveAs};
    case KeyCodes::space:
        return {Kind::exportImage};
    case KeyCodes::escape:
        return {Kind::cancel};
    case KeyCodes::deleteKey:
    case KeyCodes::forwardDelete:
        return {Kind::undo};
    default:
        break;
    }

    if (characters.isEmpty())
        return {};
    const QChar c = characters.toLower()[0];
    for (Tool t : allTools) {
        if (c == QLatin1Char(toolLetter(t))) {
            Request r{Kind::tool};
            r.tool = t;
            return r;
        }
    }
    if (c == QLatin1Char('['))
        return {Kind::smaller};
    if (c == QLatin1Char(']'))
        return {Kind::larger};
    if (c == QLatin1Char('g'))
        return {Kind::pin};
    if (c == QLatin1Char('i'))
        return {Kind::eyedropper};
    if (c == QLatin1Char('v'))
        return {Kind::selectMode};
    // D: "đọc", read the text and codes of the selection.
    if (c == QLatin1Char('d'))
        return {Kind::readText};
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
        const int d = c.unicode() - u'0';
        if (d <= int(Palette::colors().size())) {
            Request r{Kind::color};
            r.color = d - 1;
            return r;
        }
    }
    return {};
}

} // namespace CanvasKeys

namespace CanvasKeys {

bool pressReachesMarks(const QRectF &f, QPointF p, bool command)
{
    constexpr qreal cornerReach = 12, edgeReach = 5;
    if (!f.contains(p) || command)
        return false;
    for (const QPointF &c : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
        if (std::abs(p.x() - c.x()) <= cornerReach && std::abs(p.y() - c.y()) <= cornerReach)
            return false;
    return f.adjusted(edgeReach, edgeReach, -edgeReach, -edgeReach).contains(p);
}

} // namespace CanvasKeys
