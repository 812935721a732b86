// On a real X server, the settings window's "Mở" button hands the quick-save folder to the
// desktop's opener (a stand-in that records its argument).
#include "FakeLoginItem.h"
#include "QtPrinters.h"
#include "app/Preferences.h"
#include "windows/SettingsWindowController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(OpenFolderE2E, OpenButtonAsksTheDesktopToShowTheFolder)
{
    QTemporaryDir tmp;
    const QString record = tmp.filePath(QStringLiteral("opened.txt"));
    qputenv("TESSEL_FAKE_OPEN_LOG", QFile::encodeName(record));
    // xdg-open is the opener Qt uses on a desktop it does not know.
    QDir(tmp.path()).mkpath(QStringLiteral("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL_TEST_DATA "/../support/fake-xdg-open"),
                            tmp.filePath(QStringLiteral("bin/xdg-open"))));
    QFile::setPermissions(tmp.filePath(QStringLiteral("bin/xdg-open")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
    qputenv("PATH", QFile::encodeName(tmp.filePath(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));

    FakeLoginItem login;
    SettingsWindowController window({}, login);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPushButton *open = nullptr;
    for (QPushButton *b : window.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Mở"))
            open = b;
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);

    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record) && t.elapsed() < 5000)
        QTest::qWait(20);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the opener was not asked";
    const QString asked = QString::fromUtf8(f.readAll()).trimmed();
    EXPECT_EQ(QUrl(asked).toLocalFile(), outputDir());
    EXPECT_TRUE(QDir(outputDir()).exists());
}
