// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A preferences file of the test's own in a temporary folder, written as bytes where a test
// needs a file that the program did not write.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class PreferencesFileTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tessel.conf")); }
    void writeFile(const QByteArray &text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};
