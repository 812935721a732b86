// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Preferences;

namespace SystemShortcut {
// Runs once per user account: sets "systemShortcutRestored" before looking at anything.
// Linux keeps no system table of screenshot shortcuts that this program could have taken
// over, so after the flag there is nothing to restore.
void restoreIfTakenOver(Preferences &prefs);
} // namespace SystemShortcut
