#include "overlay/TextResultPanel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(panel.text(), QStringLiteral("https://example.com/x\n4006381333931\n\nDòng một\nDòng hai"));
    ASSERT_EQ(panel.codeLabels().size(), 2);
    EXPECT_TRUE(panel.messageLabel()->isHidden());
    QString copied;
    bool back = false;
    QObject::connect(&panel, &TextResultPanel::copyRequested, [&](const QString &t) { copied = t; });
    QObject::connect(&panel, &TextResultPanel::backRequested, [&] { back = true; });
    panel.editor()->setPlainText(QStringLiteral("sửa rồi"));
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
    EXPECT_EQ(labels[0]->textFormat(), Qt::RichText);
    EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels[2]->textFormat(), Qt::PlainText) << "markup in a code is shown, not obeyed";
    // Whatever the label reports, the code's own address is the one opened.
    emit labels[0]->linkActivated(QStringLiteral("http://elsewhere.example"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/a?b=1&c=2")));
    EXPECT_EQ(labels[1]->textInteractionFlags() & Qt::LinksAccessibleByMouse, 0);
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
    Recognition half = found({}, "text");
    half.missingPackages = {"tesseract-ocr-vie"};
    EXPECT_TRUE(TextResultPanel::message(half).contains("tesseract-ocr-vie"));
    EXPECT_TRUE(TextResultPanel::message(found({}, "text")).isEmpty());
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
