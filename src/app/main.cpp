// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppMain.h"

int main(int argc, char **argv)
{
    // The process exit code is whatever tesselMain returns.
    return tesselMain(argc, argv);
}
