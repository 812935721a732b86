// SPDX-License-Identifier: GPL-3.0-or-later
// paint_root SEED: random pixels as the root window's background of $DISPLAY (XRoot), for
// shell tests that compare a grab with the X server's own image.
#include "XRoot.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: paint_root WIDTH HEIGHT SEED\n");
        return 2;
    }
    const QSize size(std::atoi(argv[1]), std::atoi(argv[2]));
    if (!XRoot::paint(XRoot::noise(size, quint32(std::strtoul(argv[3], nullptr, 10))))) {
        std::fprintf(stderr, "paint_root: the root window could not be painted\n");
        return 1;
    }
    return 0;
}
