// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "TestEnv.h"

// Runs the linked GoogleTest cases under one QGuiApplication, which sees argv without GoogleTest's
// own flags.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    isolateUserFolders();
    useTestFonts();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
