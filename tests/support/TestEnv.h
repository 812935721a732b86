#pragma once

#include <QString>

// Points HOME and the XDG folders at a fresh temporary folder for this test process, so a
// test never reads or writes the developer's own preferences, log or pictures. Called by
// the test mains before the application object exists. Kept when already isolated by the
// Xvfb session script (TESSEL_TEST_ISOLATED=1).
void isolateUserFolders();
// The temporary home of this test process.
QString testHome();
