#pragma once

#include <QString>

// The glyph text of the saved capture shortcut, for the menu title and the settings window.
// The shortcut model is not part of this build yet, so this is the default shortcut's text;
// once it is, this returns Shortcut::saved().display().
inline QString savedShortcutDisplay()
{
    return QStringLiteral("⌃⇧⌘2");
}
