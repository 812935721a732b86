// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/TextResultPanel.h"

#include "base/Language.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Builds TextResultPanel widgets from hand-made Recognition values and checks what a user reads,
// copies, clicks and sees on screen. Codes appear as labels and also lead the editable text, which
// is what Copy hands over. Links go out through the panel's replaceable openUrl, so the tests
// record addresses instead of opening them. For the screen check the order matters: fitWithin()
// settles the size, placement() turns that size into a position, and only then is the panel shown.
Recognition found(QList<RecognizedCode> codes, QString text)
{
    Recognition r;
    r.codes = std::move(codes);
    r.text = std::move(text);
    return r;
}

TEST(TextResultPanelTest, CodesComeFirstAndCopyHandsOverTheEditedText)
{
    TextResultPanel panel(found({{"QRCode", "https://example.com/x", {}}, {"EAN-13", "4006381333931", {}}},
                                QStringLiteral("Dòng một\nDòng hai")));
    panel.show();
    // One code per line, then a blank line, then the recognised text.
    EXPECT_EQ(panel.text(), QStringLiteral("https://example.com/x\n4006381333931\n\nDòng một\nDòng hai"));
    ASSERT_EQ(panel.codeLabels().size(), 2);
    EXPECT_TRUE(panel.messageLabel()->isHidden());
    QString copied;
    bool back = false;
    QObject::connect(&panel, &TextResultPanel::copyRequested, [&](const QString &t) { copied = t; });
    QObject::connect(&panel, &TextResultPanel::backRequested, [&] { back = true; });
    // Replacing the whole text before the click shows that Copy reads the editor at that moment,
    // not the Recognition the panel was built from.
    panel.editor()->setPlainText(QStringLiteral("sửa rồi"));
    // A disabled button ignores clicks, so this separates a disabled button from a signal that was
    // not sent.
    ASSERT_TRUE(panel.copyButton()->isEnabled());
    QTest::mouseClick(panel.copyButton(), Qt::LeftButton);
    EXPECT_EQ(copied, QStringLiteral("sửa rồi"));
    QTest::mouseClick(panel.backButton(), Qt::LeftButton);
    EXPECT_TRUE(back);
}

TEST(TextResultPanelTest, OnlyWebAddressesAreLinksAndTheyOpenOnlyTheCodesOwnAddress)
{
    TextResultPanel panel(found({{"QRCode", "https://example.com/a?b=1&c=2", {}}, {"QRCode", "javascript:alert(1)", {}},
                                 {"QRCode", "<a href=\"http://evil.example\">x</a>", {}}},
                                {}));
    QList<QUrl> opened;
    panel.openUrl = [&](const QUrl &u) { opened << u; };
    const QList<QLabel *> &labels = panel.codeLabels();
    ASSERT_EQ(labels.size(), 3);
    // QLabel makes an anchor clickable only in rich text. As plain text it prints tags as ordinary
    // characters, which is what the two codes that are not web addresses need.
    EXPECT_EQ(labels[0]->textFormat(), Qt::RichText);
    EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels[2]->textFormat(), Qt::PlainText) << "markup in a code is shown, not obeyed";
    // Whatever the label reports, the code's own address is the one opened.
    emit labels[0]->linkActivated(QStringLiteral("http://elsewhere.example"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/a?b=1&c=2")));
    // Without this flag a mouse click on the label cannot activate a link.
    EXPECT_EQ(labels[1]->textInteractionFlags() & Qt::LinksAccessibleByMouse, 0);
}

TEST(TextResultPanelTest, LinksShowExactlyTheAddressTheyOpen)
{
    struct Row {
        const char *name;
        QString code;
        QString shown;  // what the label shows
        QString opened; // what a click opens
    };
    // U+202E, the right-to-left override, makes the characters after it display in reverse:
    // "gpj.exe" would read as "exe.jpg".
    const QString rlo = QString(QChar(0x202E));
    // Shown and opened differ only in the last row. A host in a single script stays readable as
    // báo.vn while the encoded address is xn--bo-mia.vn; a host mixing scripts is shown as
    // punycode too, so the look-alike letter cannot pass for a Latin one.
    for (const Row &row : {
             Row{"plain", "https://example.com/a?b=1", "https://example.com/a?b=1", "https://example.com/a?b=1"},
             Row{"bidi_override_removed", "https://example.com/" + rlo + "gpj.exe", "https://example.com/gpj.exe",
                 "https://example.com/gpj.exe"},
             // "аpple.com" with a Cyrillic а: Latin and Cyrillic in one host.
             Row{"mixed_scripts_as_punycode", QString::fromUtf8("https://\xd0\xb0pple.com/login"),
                 "https://xn--pple-43d.com/login", "https://xn--pple-43d.com/login"},
             Row{"one_script_host_in_unicode", QString::fromUtf8("https://b\xc3\xa1o.vn/tin"),
                 QString::fromUtf8("https://b\xc3\xa1o.vn/tin"), "https://xn--bo-mia.vn/tin"},
         }) {
        TextResultPanel panel(found({{"QRCode", row.code, {}}}, {}));
        QList<QUrl> opened;
        panel.openUrl = [&](const QUrl &u) { opened << u; };
        ASSERT_EQ(panel.codeLabels().size(), 1) << row.name;
        QLabel *label = panel.codeLabels()[0];
        ASSERT_EQ(label->textFormat(), Qt::RichText) << row.name;
        // Rendering the label's HTML resolves its tags and entities, leaving the text a reader
        // sees to compare with the row.
        QTextDocument doc;
        doc.setHtml(label->text());
        // Zero-width spaces take no room on screen, so they are dropped before comparing. The
        // std::string conversion makes a failure print as readable text.
        EXPECT_EQ(doc.toPlainText().remove(QChar(0x200B)).toStdString(), row.shown.toStdString()) << row.name;
        EXPECT_FALSE(label->text().contains(QChar(0x202E))) << row.name;
        // A different address goes in with the signal, so a match below can only come from the
        // code itself.
        emit label->linkActivated(QStringLiteral("https://elsewhere.example"));
        ASSERT_EQ(opened.size(), 1) << row.name;
        // FullyEncoded gives the host in punycode, the form the rows list under opened.
        EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded).toStdString(), row.opened.toStdString()) << row.name;
    }
}

TEST(TextResultPanelTest, StaysInsideTheScreenWhateverItHolds)
{
    // A code of 2.4 KB without a space, and many lines of text: Back and Copy stay on screen.
    const QString longCode = QString(2400, QLatin1Char('A'));
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("Dòng %1 của một văn bản rất dài").arg(i);
    TextResultPanel panel(found({{"QRCode", longCode, {}}, {"QRCode", "https://example.com/" + longCode, {}}},
                                lines.join('\n')));
    const QSize screen(1024, 600);
    panel.fitWithin(screen);
    // The selection ends at x = 1000, leaving 24 points on its right, and sits low on a 600-point
    // screen, so both directions are put under pressure.
    const QRectF at = TextResultPanel::placement(QRectF(900, 500, 100, 80), panel.size(), QRectF(QPointF(0, 0), screen));
    panel.setGeometry(at.toRect());
    panel.show();
    // Lets pending layout and resize events run; before that the child buttons may not have their
    // final geometry.
    QApplication::processEvents();
    EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(panel.geometry())) << panel.width() << "x" << panel.height();
    for (QWidget *button : {static_cast<QWidget *>(panel.copyButton()), static_cast<QWidget *>(panel.backButton())}) {
        // A widget's own position is relative to its parent, so the button is mapped into panel
        // coordinates first.
        const QRect inPanel(button->mapTo(&panel, QPoint(0, 0)), button->size());
        EXPECT_TRUE(panel.rect().contains(inPanel)) << "a button is cut off";
    }
    // The first code leads the text, so its 2400 characters are the leftmost ones. Fitting the
    // panel limits the view, not the contents.
    EXPECT_EQ(panel.text().left(2400), longCode) << "the field keeps the code whole";
}

TEST(TextResultPanelTest, SaysWhatIsMissingOrWrong)
{
    Recognition none;
    none.status = Recognition::Status::noLanguageData;
    none.missingPackages = {"tesseract-ocr-vie", "tesseract-ocr-eng"};
    TextResultPanel missing(none);
    EXPECT_TRUE(missing.messageLabel()->text().contains("tesseract-ocr-vie, tesseract-ocr-eng"));
    EXPECT_FALSE(missing.copyButton()->isEnabled()) << "nothing to copy";

    Recognition nothing;
    nothing.status = Recognition::Status::nothingFound;
    EXPECT_FALSE(TextResultPanel::message(nothing).isEmpty());
    // A partial success: text was found, yet one language package is missing, so the message still
    // has to name it.
    Recognition half = found({}, "text");
    half.missingPackages = {"tesseract-ocr-vie"};
    EXPECT_TRUE(TextResultPanel::message(half).contains("tesseract-ocr-vie"));
    // A complete result has nothing to say, and that is expressed as an empty message.
    EXPECT_TRUE(TextResultPanel::message(found({}, "text")).isEmpty());

    // Without the reading module the panel names it, rather than showing nothing, in either
    // language (the English text is the translation's, not the Vietnamese source).
    Recognition noModule;
    noModule.status = Recognition::Status::unavailable;
    for (const char *locale : {"vi_VN", "en_US"}) {
        Language::install(QLocale(QLatin1String(locale)));
        const QString text = TextResultPanel::message(noModule);
        EXPECT_TRUE(text.contains("libtessel-ocr.so")) << locale;
        // Compares two booleans: the English opening must be there under en_US and absent under
        // vi_VN. A missing translation fails the first, a language that does not switch fails one
        // of the two.
        EXPECT_EQ(text.startsWith("Text reading is unavailable"), QLatin1String(locale) == QLatin1String("en_US"))
            << text.toStdString();
    }
    // The installed language outlives this test, so it is reset for those that run after it.
    Language::install(QLocale::c());
}

TEST(TextResultPanelTest, SitsBesideTheSelectionInsideTheScreen)
{
    const QRectF screen(0, 0, 1440, 900);
    const QSizeF size(440, 300);
    struct Row {
        const char *name;
        QRectF selection;
        QPointF topLeft;
    };
    // With an 8-point gap: right gives 100 + 400 + 8 = 508. From 900 the right side would end at
    // 1848, past 1440, so left gives 900 - 440 - 8 = 452. When neither side fits, the panel lies
    // over the selection, 8 inside its right edge: 1420 - 440 - 8 = 972. A top of 800 is pulled up
    // to 900 - 300 = 600.
    for (const Row &row : {Row{"right", {100, 100, 400, 300}, {508, 100}},
                           Row{"left_when_no_room_right", {900, 100, 500, 300}, {452, 100}},
                           Row{"over_the_right_edge_when_wide", {20, 100, 1400, 300}, {972, 100}},
                           Row{"kept_above_the_bottom", {100, 800, 300, 80}, {408, 600}}}) {
        const QRectF at = TextResultPanel::placement(row.selection, size, screen);
        EXPECT_EQ(at.topLeft(), row.topLeft) << row.name;
        EXPECT_TRUE(screen.contains(at)) << row.name;
    }
}

} // namespace
