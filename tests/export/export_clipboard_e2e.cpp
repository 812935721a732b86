// SPDX-License-Identifier: GPL-3.0-or-later
// On a real X server: another process reads what the quick save put on the clipboard while
// this process keeps serving it from its event loop.
#include "export/Exporter.h"
#include "platform/SystemClipboard.h"
#include "platform/SystemSounds.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Runs xclip on the CLIPBOARD selection and returns its output, running the event loop
// meanwhile so this process can answer the selection requests.
QByteArray xclip(const QString &target)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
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

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 3) & 0xff, (y * 5) & 0xff, ((x + y) * 7) & 0xff));
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

TEST(ExportClipboard, AnotherProgramReadsPngAndTiffAndTheSavedFileMatches)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir home;
    Preferences prefs(home.path() + QStringLiteral("/Tessel.conf"));
    const QString output = home.path() + QStringLiteral("/Annotated");
    prefs.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(output));
    Exporter::Services services;
    services.clipboard = &systemClipboard();
    services.sounds = &systemSounds();
    services.prefs = &prefs;
    Exporter exporter(services);

    // The overlay stand-in: a window on screen that the export must close.
    QWidget overlay;
    overlay.resize(400, 300);
    overlay.show();
    ASSERT_TRUE(overlay.isVisible());

    const QImage image = picture(600, 400);
    const QByteArray data = png(image);
    const std::optional<QString> saved = exporter.exportImage(Picture{image, data}, [&] {
        overlay.hide();
        overlay.close();
    }).file;

    EXPECT_FALSE(overlay.isVisible());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList{QFileInfo(*saved).fileName()});

    const QByteArray targets = xclip(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/tiff")) << targets.toStdString();

    QFile file(*saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fromFile = file.readAll();
    EXPECT_EQ(fromFile, data);
    const QByteArray fromClipboard = xclip(QStringLiteral("image/png"));
    EXPECT_EQ(fromClipboard.size(), fromFile.size());
    EXPECT_TRUE(fromClipboard == fromFile) << "the clipboard's PNG differs from the saved file";

    // The TIFF is made from the picture's pixels on request.
    const QImage tiff = QImage::fromData(xclip(QStringLiteral("image/tiff")), "TIFF");
    ASSERT_FALSE(tiff.isNull());
    EXPECT_EQ(tiff.convertToFormat(QImage::Format_RGB32), image);

    EXPECT_TRUE(systemSounds().flush(10'000));
}

} // namespace
