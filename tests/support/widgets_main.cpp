// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <gtest/gtest.h>

#include "TestEnv.h"

// Runs the linked GoogleTest cases under one QApplication.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    isolateUserFolders();
    useTestFonts();
    QApplication app(argc, argv);
    // By default Qt quits when the last window closes, ending running event loops.
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
