// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the desktop portal's Screenshot call can grab again and again, for the long
// capture, which needs a grab every 60 ms or so to follow a page being scrolled: N requests
// one after the other (the portal takes one at a time), each one's time from the request
// to the decoded image, and how many of the shots of a screen that does not change differ
// from the first (a desktop that flashes the screen for each shot spoils the next ones).
//   portal_rate [N]      under tests/support/gnome-session.sh, or beside a portal stand-in
#include "platform/ScreenshotPortal.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 1000) : 20;
    ScreenshotPortal portal;
    std::vector<double> ms;
    QImage first;
    int differing = 0, failed = 0;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer one;
        one.start();
        std::optional<ScreenshotPortal::Result> result;
        QEventLoop loop;
        portal.request([&](ScreenshotPortal::Result r) {
            result = std::move(r);
            loop.quit();
        }, 10000);
        if (!result)
            loop.exec();
        ms.push_back(double(one.nsecsElapsed()) / 1e6);
        if (!result->error.isEmpty() || result->image.isNull()) {
            ++failed;
            std::fprintf(stderr, "portal_rate: request %d failed: %s\n", i, qPrintable(result->error));
            continue;
        }
        if (first.isNull())
            first = result->image;
        else if (result->image != first)
            ++differing;
    }
    const double seconds = double(all.nsecsElapsed()) / 1e9;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("portal_rate: %d requests, %d failed, %.1f grabs/s; per grab median %.0f ms, min %.0f, max %.0f; "
                "%dx%d; %d of %d shots of a still screen differ from the first\n",
                n, failed, n / seconds, sorted[sorted.size() / 2], sorted.front(), sorted.back(), first.width(),
                first.height(), differing, n - failed - 1);
    return failed ? 1 : 0;
}
