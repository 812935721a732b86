// SPDX-License-Identifier: GPL-3.0-or-later
// On a real X server, the settings window's "Mở" button hands the quick-save folder to the
// desktop's opener (a stand-in that records its argument).
#include "FakeAutostart.h"
#include "QtPrinters.h"
#include "Wait.h"
#include "base/Log.h"
#include "platform/FileManager.h"
#include "base/Preferences.h"
#include "windows/SettingsWindow.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Puts an xdg-open of the test's own first on PATH: the stand-in that records its argument,
// or one that fails as xdg-open does where no file manager is installed.
void useOpener(const QTemporaryDir &tmp, bool works)
{
    QDir(tmp.path()).mkpath(QStringLiteral("bin"));
    const QString opener = tmp.filePath(QStringLiteral("bin/xdg-open"));
    QFile::remove(opener);
    if (works) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL_TEST_DATA "/../support/fake-xdg-open"), opener));
    } else {
        QFile f(opener);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    }
    QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    const QByteArray bin = QFile::encodeName(tmp.filePath(QStringLiteral("bin")));
    if (!qgetenv("PATH").startsWith(bin + ':'))
        qputenv("PATH", bin + ':' + qgetenv("PATH"));
}
} // namespace

TEST(OpenFolderE2E, OpenButtonAsksTheDesktopToShowTheFolder)
{
    QTemporaryDir tmp;
    const QString record = tmp.filePath(QStringLiteral("opened.txt"));
    qputenv("TESSEL_FAKE_OPEN_LOG", QFile::encodeName(record));
    useOpener(tmp, true);
    QDir(outputDir(Preferences::standard())).removeRecursively();

    FakeAutostart login;
    SettingsWindow window({}, login, Preferences::standard());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPushButton *open = nullptr;
    for (QPushButton *b : window.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Mở"))
            open = b;
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);

    waitFor([&] { return QFile::exists(record); }, 5000);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the opener was not asked";
    const QString asked = QString::fromUtf8(f.readAll()).trimmed();
    EXPECT_EQ(QUrl(asked).toLocalFile(), outputDir(Preferences::standard()));
    EXPECT_TRUE(QDir(outputDir(Preferences::standard())).exists());
}

// No file manager: xdg-open fails. The log says so and the user is told.
TEST(OpenFolderE2E, AFailedOpenIsLoggedAndShown)
{
    QTemporaryDir tmp;
    useOpener(tmp, false);
    QStringList shown;
    setFolderOpenFailureHandler([&](const QString &dir, const QString &reason) { shown << dir << reason; });
    QFile::remove(appLogPath());

    openOutputFolder(Preferences::standard());
    waitFor([&] { return !shown.isEmpty(); }, 5000);
    setFolderOpenFailureHandler({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], outputDir(Preferences::standard()));
    EXPECT_EQ(shown[1], QStringLiteral("xdg-open exited with status 3"));
    QFile log(appLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral(" open folder failed: ") + outputDir(Preferences::standard()) +
                              QStringLiteral(": xdg-open exited with status 3\n")));
}
