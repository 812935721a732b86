// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Preferences.h"
#include "shortcut/SystemShortcut.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Calls SystemShortcut::restoreIfTakenOver twice on fresh preferences in a temporary folder. The
// first call must set the systemShortcutRestored flag, and the second must find it set and leave
// it true.
TEST(SystemShortcutTest, SetsTheOnceOnlyFlagAndLeavesASetFlagAlone)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("t.conf")));
    EXPECT_FALSE(prefs.contains(PrefKey::systemShortcutRestored));
    SystemShortcut::restoreIfTakenOver(prefs);
    EXPECT_EQ(prefs.boolean(PrefKey::systemShortcutRestored), true);
    SystemShortcut::restoreIfTakenOver(prefs);
    EXPECT_EQ(prefs.boolean(PrefKey::systemShortcutRestored), true);
}
