// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/SyntheticInput.h"

#include "base/KeyCodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <optional>

namespace {

// The Qt key of a virtual key code, as a US keyboard reports it.
std::optional<int> qtKey(uint32_t code)
{
    switch (code) {
    case KeyCodes::returnKey:
        return Qt::Key_Return;
    case KeyCodes::keypadEnter:
        return Qt::Key_Enter;
    case KeyCodes::space:
        return Qt::Key_Space;
    case KeyCodes::escape:
        return Qt::Key_Escape;
    case KeyCodes::tab:
        return Qt::Key_Tab;
    case KeyCodes::deleteKey:
        return Qt::Key_Backspace;
    case KeyCodes::forwardDelete:
        return Qt::Key_Delete;
    case KeyCodes::left:
        return Qt::Key_Left;
    case KeyCodes::right:
        return Qt::Key_Right;
    case KeyCodes::down:
        return Qt::Key_Down;
    case KeyCodes::up:
        return Qt::Key_Up;
    default:
        break;
    }
    // Letters and digits: Qt's key is the upper-case character on the cap.
    const QString label = KeyCodes::usLabel(code);
    if (label.size() == 1 && label[0].isLetterOrNumber())
        return int(label[0].toUpper().unicode());
    return std::nullopt;
}

} // namespace

SyntheticInput::SyntheticInput(QWidget *window) : window(window) {}

QPointF SyntheticInput::windowPoint(const QWidget *widget, QPointF local) const
{
    const QPointF inWindow = widget->mapTo(window, local);
    return {inWindow.x(), window->height() - inWindow.y()};
}

void SyntheticInput::mouse(QWidget *target, int type, QPointF windowPos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const
{
    // Window coordinates turn over to Qt's top-down window space, then into the target's.
    const QPointF scene(windowPos.x(), window->height() - windowPos.y());
    const QPointF local = target->mapFrom(window, scene);
    const QPointF global = window->mapToGlobal(scene);
    QMouseEvent event(QEvent::Type(type), local, scene, global, button, buttons, modifiers);
    event.setTimestamp(0);
    QApplication::sendEvent(target, &event);
}

void SyntheticInput::pressAt(QWidget *target, QPointF windowPos, Qt::KeyboardModifiers modifiers) const
{
    mouse(target, QEvent::MouseButtonPress, windowPos, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void SyntheticInput::dragTo(QWidget *target, QPointF windowPos) const
{
    mouse(target, QEvent::MouseMove, windowPos, Qt::NoButton, Qt::LeftButton, {});
}

void SyntheticInput::releaseAt(QWidget *target, QPointF windowPos) const
{
    mouse(target, QEvent::MouseButtonRelease, windowPos, Qt::LeftButton, Qt::NoButton, {});
}

bool SyntheticInput::pressKey(QWidget *target, uint32_t virtualCode, const QString &characters,
                             Qt::KeyboardModifiers modifiers) const
{
    const std::optional<uint32_t> x11 = KeyCodes::toX11(virtualCode);
    const std::optional<int> key = qtKey(virtualCode);
    if (!x11 || !key)
        return false;
    // The X11 key code travels as the native scan code, as on a real key press, so the
    // receiver finds the virtual key code the same way.
    QKeyEvent event(QEvent::KeyPress, *key, modifiers, *x11, 0, 0, characters);
    event.setTimestamp(0);
    QApplication::sendEvent(target, &event);
    return true;
}
