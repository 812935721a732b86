// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/AboutDialog.h"

#include "BuildSettings.h"
#include "QtPrinters.h"
#include "UrlRecorder.h"
#include "windows/Legal.h"
#include "windows/Links.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// Opens the about dialog, reads back its labels and then follows one credit link from the
// keyboard. The name and the version must each be the whole text of some label, while the link
// addresses are looked for inside the credits' HTML. The recorder is created before the key
// presses, so the address they open is there to compare.
TEST(AboutDialogTest, ShowsNameVersionAndCreditsWithLiveLinks)
{
    AboutDialog about;
    QStringList texts;
    for (QLabel *l : about.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Tessel")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Phiên bản ") + QString::fromUtf8(build::version)));

    auto *credits = about.findChild<QLabel *>(QStringLiteral("credits"));
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits->textFormat(), Qt::RichText);
    EXPECT_TRUE(credits->openExternalLinks());
    for (const QUrl &u : {Links::product(), Legal::eula(), Legal::privacy(), Links::author()})
        EXPECT_TRUE(credits->text().contains(QStringLiteral("href=\"") + u.toString(QUrl::FullyEncoded) +
                                             QLatin1Char('"')))
            << u.toString().toStdString();

    // Choosing a link (here from the keyboard: Tab to the first, Return) reaches the desktop.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    UrlRecorder recorder;
    credits->setFocus();
    QTest::keyClick(credits, Qt::Key_Tab);
    QTest::keyClick(credits, Qt::Key_Return);
    // Stops here unless exactly one address was opened, so the index below is valid.
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], Links::author());
}
