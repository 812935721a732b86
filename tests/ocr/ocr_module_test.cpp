// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition module: loaded at the first reading, and a missing or wrong module ends a
// reading with a message and a log line, not a crash.
#include "ocr/OcrEngine.h"
#include "ocr/TextRecognizer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// A shared library that is no recognition module: the one holding Qt's core.
QString someOtherLibrary()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void *>(&qVersion), &info);
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

TEST(OcrModule, LoadsAtTheFirstReadingOnly)
{
    ASSERT_FALSE(OcrModule::isLoaded()) << "nothing read yet, nothing loaded";
    TextRecognizer recognizer({});
    ASSERT_FALSE(OcrModule::isLoaded()) << "a recogniser alone loads nothing";
    QImage white(64, 32, QImage::Format_RGB32);
    white.fill(Qt::white);
    const Recognition r = recognizer.recognize(white);
    EXPECT_NE(r.status, Recognition::Status::unavailable) << r.detail.toStdString();
    EXPECT_TRUE(OcrModule::isLoaded());
}

TEST(OcrModule, RefusesWhatIsNotTheModule)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("libtessel-ocr.so"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x7f" "ELF but nothing after it");
    file.close();
    struct Case {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("none/libtessel-ocr.so")), "could not be loaded"},
        {"not a library", garbage, "could not be loaded"},
        {"another library", someOtherLibrary(), "is not Tessel's recognition module (no tessel_ocr_engine_api)"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(OcrModule::loadFrom(c.path, &error), nullptr) << c.name;
        EXPECT_TRUE(error.contains(c.path)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}

// The program with no module to load: `tessel --read-text` says that text reading is
// unavailable and which file is missing, on stderr and in the log, and exits with 4.
TEST(OcrModule, MissingModuleIsToldNotFatal)
{
    QTemporaryDir home;
    const QString image = home.filePath(QStringLiteral("page.png"));
    QImage page(200, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(image));
    const QString missing = home.filePath(QStringLiteral("gone/libtessel-ocr.so"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSEL_TEST_OCR_MODULE"), missing);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TESSEL_APP_BINARY), {QStringLiteral("--read-text"), image});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 4);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QLatin1String("text reading is unavailable"))) << err.toStdString();
    EXPECT_TRUE(err.contains(missing)) << err.toStdString();

    QFile log(home.filePath(QStringLiteral("state/Tessel/Tessel.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QLatin1String("read text: libtessel-ocr.so is not installed (looked for ") + missing))
        << logged.toStdString();
}
