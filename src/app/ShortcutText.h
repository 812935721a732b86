#pragma once

#include "shortcut/Shortcut.h"

#include <QString>

// The glyph text of the saved capture shortcut, for the menu title and the settings window.
inline QString savedShortcutDisplay()
{
    return Shortcut::saved().display();
}
