// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Points HOME and the XDG folders at a fresh temporary folder for this test process, so a
// test never reads or writes the developer's own preferences, log or pictures; the folder
// goes when the process ends. Called by the test mains before the application object
// exists. Kept when already isolated by the Xvfb session script (TESSEL_TEST_ISOLATED=1).
void isolateUserFolders();
// The temporary home of this test process.
QString testHome();
// Makes fontconfig see the tests' own fonts only (tests/support/fonts), so text renders the
// same whatever fonts the machine has. Called by the test mains before the application
// object exists, after isolateUserFolders (the font cache goes into the test's cache folder).
void useTestFonts();
// Where a failing test saves an image for a person to look at: a file in this process's own
// temporary folder, which is kept after the process ends once something asked for a path
// in it. The test prints the path with its failure.
QString failureImagePath(const QString &fileName);
