// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut/SystemShortcut.h"

#include "base/Preferences.h"

void SystemShortcut::restoreIfTakenOver(Preferences &prefs)
{
    // A missing flag counts as false, so the first call writes it and later ones stop here.
    if (prefs.boolean(PrefKey::systemShortcutRestored).value_or(false))
        return;
    prefs.setBoolean(PrefKey::systemShortcutRestored, true);
}
