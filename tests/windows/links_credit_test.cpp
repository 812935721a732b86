// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Credit.h"
#include "windows/Links.h"

#include "BuildSettings.h"
#include "UrlRecorder.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <memory>

namespace {

// Checks that link buttons open the address they carry and that the credit label shows its texts,
// opens the author page and blinks. A button keeps its address in the Links::urlProperty property;
// a click leads to Links::open, and UrlRecorder collects what would be opened. The recorder has to
// exist before the click. The blink is stepped by firing the label's own timer by hand, so no test
// waits for real time.
struct OpenCase {
    const char *name;
    QVariant identifier; // invalid: no property at all
    QString expected;    // empty: nothing opened
};

class LinksOpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(LinksOpenTest, OpensOnlyAnAddressThatParses)
{
    UrlRecorder recorder;
    QPushButton b;
    // Asks whether the variant holds a value, not whether the text is empty: EmptyIdentifier sets
    // the property to an empty text, NoIdentifier sets none.
    if (GetParam().identifier.isValid())
        b.setProperty(Links::urlProperty, GetParam().identifier);
    // The clicked signal carries no address, so the property set above is the only place these
    // rows provide one.
    QObject::connect(&b, &QPushButton::clicked, &Links::shared(), &Links::open);
    b.click();
    if (GetParam().expected.isEmpty()) {
        EXPECT_TRUE(recorder.opened.isEmpty());
    } else {
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0].toString(), GetParam().expected);
    }
}

// "keyButton" is a valid QUrl, only a relative one, so a validity check alone would let it
// through; the row holds the rule that an address needs a scheme as well.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinksOpenTest,
    testing::Values(OpenCase{"WebAddress", QStringLiteral("https://orvane.example/tsel"),
                             QStringLiteral("https://orvane.example/tsel")},
                    OpenCase{"MailAddress", QStringLiteral("mailto:a@b.example?subject=Tessel"),
                             QStringLiteral("mailto:a@b.example?subject=Tessel")},
                    OpenCase{"NoIdentifier", QVariant(), QString()},
                    OpenCase{"EmptyIdentifier", QString(), QString()},
                    OpenCase{"RelativeText", QStringLiteral("keyButton"), QString()},
                    OpenCase{"DoesNotParse", QStringLiteral("https://a.example/<script>"), QString()},
                    OpenCase{"NotText", QVariant(42), QString()}),
    [](const testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

TEST(LinksTest, MailAddressAsksForTheProductSubject)
{
    EXPECT_EQ(Links::mail().toString(), QStringLiteral("mailto:") + QString::fromUtf8(build::feedbackMail) +
                                            QStringLiteral("?subject=Tessel"));
    // Both halves are needed, since a relative address also counts as valid in QUrl.
    for (const QUrl &u : {Links::product(), Links::family(), Links::author(), Links::mail()})
        EXPECT_TRUE(u.isValid() && !u.isRelative()) << u.toString().toStdString();
}

TEST(LinksTest, ButtonCarriesItsAddressAndOpensIt)
{
    UrlRecorder recorder;
    // The button is made without a parent, so the test owns it and must delete it.
    std::unique_ptr<QPushButton> b(Links::button(QStringLiteral("Trang Tessel"), Links::product()));
    EXPECT_EQ(b->text(), QStringLiteral("Trang Tessel"));
    EXPECT_EQ(b->toolTip(), Links::product().toString());
    // The same property LinksOpenTest fills by hand, which ties the buttons made here to the rows
    // above.
    EXPECT_EQ(b->property(Links::urlProperty).toString(), Links::product().toString());
    b->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], Links::product());
}

TEST(CreditTest, ShowsTheCreditAndOpensTheAuthorPage)
{
    UrlRecorder recorder;
    std::unique_ptr<QWidget> label(Credit::label());
    auto *button = label->findChild<QPushButton *>(QStringLiteral("creditButton"));
    auto *handle = label->findChild<QLabel *>(QStringLiteral("handle"));
    auto *caret = label->findChild<QLabel *>(QStringLiteral("caret"));
    ASSERT_TRUE(button && handle && caret);
    EXPECT_EQ(button->text(), QStringLiteral("Tessel · Orvane"));
    EXPECT_EQ(handle->text(), QStringLiteral("/by_") + QString::fromUtf8(build::makerHandle));
    EXPECT_EQ(caret->text(), QStringLiteral("▍"));
    button->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], Links::author());
}

TEST(CreditTest, CaretBlinksAndItsTimerGoesWithTheLabel)
{
    // A plain pointer, because the label is deleted by hand below to see what goes with it.
    auto *label = Credit::label();
    auto *caret = label->findChild<QLabel *>(QStringLiteral("caret"));
    ASSERT_TRUE(caret);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(caret->graphicsEffect());
    ASSERT_TRUE(effect);
    // QPointer turns null when its object is destroyed, which lets the last line ask about the
    // timer after the label is gone.
    QPointer<QTimer> timer = label->findChild<QTimer *>(QStringLiteral("caretTimer"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    // In milliseconds, with one change per timeout: a full blink, shown and hidden, takes 1060.
    EXPECT_EQ(timer->interval(), 530);

    EXPECT_EQ(effect->opacity(), 1.0);
    // Emits the signal by name instead of waiting. The opacity goes 1.0, 0.0, 1.0 over two
    // timeouts, and no event loop runs in between, so the real timer cannot add a step.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(effect->opacity(), 0.0);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(effect->opacity(), 1.0);

    // Two labels blink on their own timers.
    std::unique_ptr<QWidget> other(Credit::label());
    EXPECT_NE(other->findChild<QTimer *>(QStringLiteral("caretTimer")), timer.data());

    delete label;
    EXPECT_TRUE(timer.isNull());
}

} // namespace
