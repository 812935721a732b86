// SPDX-License-Identifier: GPL-3.0-or-later
// The screencopy grab on headless sway (tests/support/sway-session.sh), checked against grim,
// an independent reader of the same protocol, pixel for pixel. Each output shows its own
// full-screen pattern, so an image from the wrong output cannot pass.

#include "PatternWindows.h"
#include "SessionOutputs.h"

#include "platform/wayland/WaylandScreencopy.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The outputs the session script made: name, layout rectangle and scale.
std::vector<SessionOutput> swayOutputs()
{
    return parseSessionOutputs(qEnvironmentVariable("TESSEL_SWAY_OUTPUTS"));
}

// Has grim write one output to a file, loads it and deletes the file. If grim fails the test goes
// on with a null image, which then fails the comparison as well.
QImage grimOutput(const QString &name)
{
    const QString file = QDir::home().filePath(QStringLiteral("grim-%1.png").arg(name));
    EXPECT_EQ(QProcess::execute(QStringLiteral("grim"), {QStringLiteral("-o"), name, file}), 0);
    QImage image(file);
    QFile::remove(file);
    // QImage's equality is false for differing formats, so this matches the format the grab is
    // expected to have.
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(WaylandScreencopy, EveryOutputAtNativePixelsEqualsGrim)
{
    const std::vector<SessionOutput> outputs = swayOutputs();
    ASSERT_FALSE(outputs.empty()) << "run under tests/support/sway-session.sh";
    ASSERT_EQ(QGuiApplication::screens().size(), qsizetype(outputs.size()));
    ASSERT_TRUE(WaylandScreencopy::available());

    // Both lists are filled in the order of outputs, so one index serves the outputs, the pattern
    // colours and the grabbed images alike.
    QList<QScreen *> targets;
    QList<ScreenInfo> screens;
    for (const SessionOutput &output : outputs) {
        QScreen *screen = nullptr;
        for (QScreen *s : QGuiApplication::screens())
            if (s->name() == output.name)
                screen = s;
        ASSERT_TRUE(screen) << output.name.toStdString();
        EXPECT_EQ(screen->geometry(), output.layout);
        targets.append(screen);
        screens.append(ScreenInfo::from(screen));
    }
    const auto windows = showPatterns(targets);

    const WaylandScreencopy::Result result = WaylandScreencopy::grab(screens);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // Fatal, unlike the check above it, because the loop indexes images by the position of each
    // output.
    ASSERT_EQ(result.images.size(), screens.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i].name.toStdString());
        const QImage &image = result.images[qsizetype(i)];
        ASSERT_FALSE(image.isNull());
        // The layout is in logical units and the grab in device pixels: a width of 800 at scale
        // 1.5 must come back as 1200.
        const QSize native(qRound(outputs[i].layout.width() * outputs[i].scale),
                           qRound(outputs[i].layout.height() * outputs[i].scale));
        EXPECT_EQ(image.size(), native);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), outputs[i].scale);
        EXPECT_EQ(image.pixel(native.width() / 4, native.height() / 4), quadrantColor(int(i), 0));
        EXPECT_EQ(image.pixel(native.width() * 3 / 4, native.height() * 3 / 4), quadrantColor(int(i), 3));
        // The ratio is reset on a copy, to the 1 that a plain image file loads with, which leaves
        // the grabbed image as it was.
        QImage plain = image;
        plain.setDevicePixelRatio(1);
        EXPECT_TRUE(plain == grimOutput(outputs[i].name)) << "differs from grim";
    }
}

TEST(WaylandScreencopy, ScreenWithoutOutputIsNullAndSaysWhy)
{
    // Neither the name nor the far-off rectangle fits a real output, so a match by either one
    // would show.
    ScreenInfo ghost;
    ghost.name = QStringLiteral("NOWHERE-9");
    ghost.geometry = QRect(-5000, -5000, 100, 100);
    // The ghost comes first, so a grab that stopped at the first failure would leave the primary
    // screen without its image.
    QList<ScreenInfo> screens{ghost, ScreenInfo::from(QGuiApplication::primaryScreen())};
    const WaylandScreencopy::Result result = WaylandScreencopy::grab(screens);
    // The failed screen keeps its place as a null image, so results still line up with the
    // request.
    ASSERT_EQ(result.images.size(), 2);
    EXPECT_TRUE(result.images[0].isNull());
    EXPECT_FALSE(result.images[1].isNull());
    // The exact text also shows that the screen that worked added nothing to the error.
    EXPECT_EQ(result.error.toStdString(), "NOWHERE-9: no output matches the screen");
}

} // namespace
