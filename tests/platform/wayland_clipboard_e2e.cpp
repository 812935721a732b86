// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard on headless sway (tests/support/sway-session.sh): Qt's Wayland clipboard
// does not delete the data it is given; the program's clipboard must, once Qt lets it go.
#include "platform/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

QMimeData *textData(const char *text)
{
    auto *data = new QMimeData;
    data->setText(QString::fromLatin1(text));
    return data;
}

TEST(WaylandClipboard, DeletesReplacedDataAndWithdrawsTheLastAtQuit)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    QPointer<QMimeData> first = textData("first");
    waylandClipboard().setContents(first);
    ASSERT_TRUE(clipboard->ownsClipboard());
    EXPECT_EQ(clipboard->mimeData(), first.data());

    QPointer<QMimeData> second = textData("second");
    waylandClipboard().setContents(second);
    EXPECT_TRUE(first.isNull()) << "the replaced data stays in memory";
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(clipboard->mimeData(), second.data());

    // Quitting withdraws the offer and deletes the data.
    QMetaObject::invokeMethod(qApp, "aboutToQuit");
    EXPECT_TRUE(second.isNull()) << "the last data outlives the quit";
    EXPECT_FALSE(clipboard->ownsClipboard());
}

} // namespace
