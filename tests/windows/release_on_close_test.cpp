// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of ours are given back once closed: ReleaseOnClose runs its release on the next turn
// after a close, and not for a window that is only minimised or shown again at once.
#include "windows/ReleaseOnClose.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(ReleaseOnClose, FreesClosedWindowsOnly)
{
    struct Case {
        const char *name;
        std::function<void(QWidget &)> act;
        bool released;
    } cases[] = {
        {"closed", [](QWidget &w) { w.close(); }, true},
        {"hidden", [](QWidget &w) { w.hide(); }, true},
        {"closed and shown again in the same turn", [](QWidget &w) { w.close(); w.show(); }, false},
        {"minimised", [](QWidget &w) { w.showMinimized(); }, false},
        {"left open", [](QWidget &) {}, false},
    };
    for (const Case &c : cases) {
        auto window = std::make_unique<QWidget>();
        QWidget *watched = window.get();
        int releases = 0;
        ReleaseOnClose::watch(watched, [&] {
            ++releases;
            window.reset();
        });
        watched->show();
        QCoreApplication::processEvents();
        c.act(*watched);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(releases, c.released ? 1 : 0) << c.name;
        EXPECT_EQ(window == nullptr, c.released) << c.name;
    }
}
