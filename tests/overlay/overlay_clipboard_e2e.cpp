// SPDX-License-Identifier: GPL-3.0-or-later
// On a real X server: Space puts the picture on the clipboard and closes the overlay; the
// overlay's memory is freed only after the picture's first request was answered (or the item
// left the clipboard, or nobody asked for a while), and it is freed then.
#include "app/SessionPlatform.h"
#include "base/Preferences.h"
#include "export/ImageMimeData.h"
#include "overlay/OverlayController.h"
#include "overlay/OverlayWindow.h"

#include "Wait.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// xclip's output for `target` of the CLIPBOARD, the event loop running meanwhile so this
// process answers the request.
QByteArray xclip(const QString &target)
{
    QProcess process;
    QEventLoop loop;
    // QProcess emits finished only for a program that started, so errorOccurred ends the loop when
    // xclip can't be launched.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // If the clipboard is never answered, the loop still ends after 20 seconds and the process
    // state below shows that xclip is hanging.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-t"), target, QStringLiteral("-o")});
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "xclip did not finish";
    }
    return process.readAllStandardOutput();
}

QImage screenPixels(QSize size)
{
    // Each channel wraps at 256, so pixel (10, 20) is (30, 100, 210) and at x = 86 red is 258 &
    // 0xff = 2.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 3) & 0xff, (y * 5) & 0xff, ((x + y) * 7) & 0xff));
    return img;
}

// What happens to the clipboard once the overlay has closed; each value leads to the overlay's
// release by another route.
enum class After { pasted, replaced, nobodyAsks };

// With marks set, a rectangle is drawn before the export; otherwise the bare selection is
// exported.
struct ReleaseCase {
    const char *name;
    After after;
    bool marks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ReleaseCase &c, std::ostream *os)
{
    *os << c.name;
}

class Release : public testing::TestWithParam<ReleaseCase> {};

TEST_P(Release, TheClipboardIsAnsweredBeforeTheOverlayIsFreedAndItIsFreedThen)
{
    const ReleaseCase &c = GetParam();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir home;
    Preferences prefs(home.path() + QStringLiteral("/Tessel.conf"));
    const QString output = home.path() + QStringLiteral("/Annotated");
    prefs.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(output));

    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize points = screen->geometry().size();
    // Held by a raw pointer because the onClose callback set below deletes it; the QPointer turns
    // null at that moment.
    auto *overlay = new OverlayController(screenPixels(points * screen->devicePixelRatio()), screen,
                                          sessionPlatform(), prefs);
    QPointer<OverlayController> alive(overlay);
    // As the application does: closed, the overlay is released when it says so.
    overlay->onClose = [overlay] { overlay->releaseLater([overlay] { delete overlay; }); };
    // Long enough for xclip to start on any machine; short when nobody is to ask.
    overlay->servedWaitMs = c.after == After::nobodyAsks ? 50 : 60'000;
    overlay->present();
    overlay->beginAnnotating(QRectF(40, 40, 300, 200));
    if (c.marks) {
        // The points lie inside the 300 by 200 selection, so the rectangle is part of the exported
        // picture.
        AnnotationDocument &doc = overlay->session().document();
        doc.setTool(Tool::rect);
        doc.press({20, 20});
        doc.drag({200, 120});
        doc.release();
    }
    overlay->perform(Command::of(Command::Kind::exportImage));
    // An assertion, since the lines below dereference the overlay.
    ASSERT_TRUE(alive) << "freed before the event loop could answer the clipboard";
    EXPECT_FALSE(overlay->window()->isVisible());
    // No event loop has run since the export, so the file must have been written within perform().
    const QStringList files = QDir(output).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);

    bool aliveWhenServed = false;
    // Declared after the flag its lambda writes, so it is destroyed first and the connection ends
    // while the flag still exists.
    QObject test;
    if (auto *item = qobject_cast<const ImageMimeData *>(QGuiApplication::clipboard()->mimeData()))
        QObject::connect(item, &ImageMimeData::served, &test, [&] { aliveWhenServed = bool(alive); });
    else
        ADD_FAILURE() << "the picture is not on the clipboard";

    switch (c.after) {
    case After::pasted: {
        QFile file(QDir(output).filePath(files[0]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The overlay may already be freed when this nested event loop returns, so the flag set by
        // served is checked instead of the pointer.
        const QByteArray png = xclip(QStringLiteral("image/png"));
        EXPECT_FALSE(png.isEmpty());
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print both PNGs.
        EXPECT_TRUE(png == file.readAll()) << "the clipboard's PNG is the saved file";
        EXPECT_TRUE(aliveWhenServed);
        break;
    }
    case After::replaced: {
        auto *text = new QMimeData;
        text->setText(QStringLiteral("something else"));
        // The clipboard takes ownership of the new data and drops the picture's item.
        QGuiApplication::clipboard()->setMimeData(text);
        break;
    }
    case After::nobodyAsks:
        break;
    }
    // The 20 seconds are shorter than the 60-second servedWaitMs, so in the pasted and replaced
    // cases the fallback wait can't be what frees the overlay.
    EXPECT_TRUE(waitFor([&] { return alive.isNull(); }, 20'000)) << "the overlay was never freed";
    if (alive)
        delete overlay;
}

INSTANTIATE_TEST_SUITE_P(Closes, Release,
                         testing::Values(ReleaseCase{"pastedWithMarks", After::pasted, true},
                                         ReleaseCase{"pastedStraightFromTheGrab", After::pasted, false},
                                         ReleaseCase{"replacedOnTheClipboard", After::replaced, false},
                                         ReleaseCase{"nobodyAsks", After::nobodyAsks, true}),
                         [](const testing::TestParamInfo<ReleaseCase> &info) { return std::string(info.param.name); });

} // namespace
