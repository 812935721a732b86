// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsWindow.h"

#include "BuildSettings.h"
#include "FakeAutostart.h"
#include "LogLines.h"
#include "UrlRecorder.h"
#include "base/Language.h"
#include "base/Preferences.h"
#include "platform/XdgAutostart.h"
#include "windows/ElidedLabel.h"
#include "windows/Legal.h"
#include "windows/Links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// Exercises the settings window: its text helpers, its rows and buttons, the folder chooser, the
// login box and the saving settings in both languages. What is changed in a widget is expected in
// the preferences at once, without a save step, while changes made elsewhere reach the widgets
// through refresh(). SettingsWindowTest works on the shared standard preferences and clears the
// folder key around each test; the saving settings get a preferences file of their own. The
// chooser blocks while it is open, so its answer has to be queued before pickFolder() is called.
struct HomeCase {
    const char *name;
    QString path, home, expected;
};

class AbbreviateHomeTest : public testing::TestWithParam<HomeCase> {};

TEST_P(AbbreviateHomeTest, WritesTheHomeFolderAsTilde)
{
    const HomeCase &c = GetParam();
    // Compared as std::string, so a failing case prints both paths as readable text.
    EXPECT_EQ(SettingsWindow::abbreviateHome(c.path, c.home).toStdString(),
              c.expected.toStdString());
}

// A match has to end at a folder boundary: "/home/anna" begins with the letters of "/home/an" but
// lies outside it. A slash at the end of the home path must not swallow the one after the tilde,
// so the result is "~/Pictures" and not "~Pictures". With "/" as home every absolute path would
// match, so it is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Rows, AbbreviateHomeTest,
    testing::Values(HomeCase{"Inside", "/home/an/Pictures/Annotated", "/home/an", "~/Pictures/Annotated"},
                    HomeCase{"HomeItself", "/home/an", "/home/an", "~"},
                    HomeCase{"HomeWithTrailingSlash", "/home/an/Pictures", "/home/an/", "~/Pictures"},
                    HomeCase{"SiblingWithTheSamePrefix", "/home/anna/Pictures", "/home/an",
                             "/home/anna/Pictures"},
                    HomeCase{"Outside", "/mnt/shots", "/home/an", "/mnt/shots"},
                    HomeCase{"RootHomeIsNotAbbreviated", "/srv/shots", "/", "/srv/shots"}),
    [](const testing::TestParamInfo<HomeCase> &info) { return std::string(info.param.name); });

TEST(SettingsWindowTextTest, VersionLineFallsBackToDev)
{
    EXPECT_EQ(SettingsWindow::versionLine(QStringLiteral("0.1.0")),
              QStringLiteral("Phiên bản 0.1.0"));
    // A null version stands for a build without a number and gives "dev".
    EXPECT_EQ(SettingsWindow::versionLine(QString()), QStringLiteral("Phiên bản dev"));
}

class SettingsWindowTest : public testing::Test {
protected:
    // The window is handed this object and ran is written by its actions, so both are declared
    // above window and are destroyed after it.
    FakeAutostart login;
    QStringList ran;
    std::unique_ptr<SettingsWindow> window;

    void SetUp() override
    {
        // The key lives in preferences shared by the tests; a folder left behind would replace the
        // default "~/Pictures/Annotated" that several of them expect. It has to go before the
        // window is built.
        Preferences::standard().remove(PrefKey::outputDir);
        // The actions are filled by position: shortcut, donate, notices. Each one notes its name,
        // so a swapped pair shows up in ran.
        window = std::make_unique<SettingsWindow>(
            SettingsWindow::Actions{[this] { ran << "shortcut"; }, [this] { ran << "donate"; },
                                              [this] { ran << "notices"; }},
            login, Preferences::standard());
    }
    void TearDown() override { Preferences::standard().remove(PrefKey::outputDir); }

    // Matches the whole text and gives null when no button has it, so a changed title appears here
    // as a missing button.
    QPushButton *buttonTitled(const QString &text)
    {
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

TEST_F(SettingsWindowTest, ShowsEveryRowWithItsText)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessel · Cài đặt nâng cao"));
    EXPECT_EQ(window->status->text(), QStringLiteral("Phiên bản ") + QString::fromUtf8(build::version));
    EXPECT_EQ(window->keyButton->text().toStdString(), "  Ctrl+Shift+Super+2  ·  Đổi…");
    // fullText() is the path before any shortening; text() may hold the version cut to the label's
    // width.
    EXPECT_EQ(window->folderLabel->fullText(), QStringLiteral("~/Pictures/Annotated"));
    EXPECT_EQ(window->loginBox->text(), QStringLiteral("Mở Tessel khi đăng nhập"));

    QStringList texts;
    // The headings and captions are looked up by their text among all labels, so they need no
    // object names.
    for (QLabel *l : window->findChildren<QLabel *>())
        texts << l->text();
    for (const QString &t :
         {QStringLiteral("Tessel"), QStringLiteral("1 phát chụp, khoanh và dán"), QStringLiteral("CÀI ĐẶT"),
          QStringLiteral("Phím chụp"), QStringLiteral("Lưu nhanh (Space) vào"),
          QStringLiteral("HƯỚNG DẪN NHANH"), QStringLiteral("LIÊN KẾT"),
          QStringLiteral(
              "Chụp một vùng màn hình, khoanh và ghi chú ngay tại chỗ, rồi dán thẳng vào chat, email hay "
              "tài liệu. Chạy offline, nhẹ, không cần cửa sổ phụ.")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    auto *guide = window->findChild<QLabel *>(QStringLiteral("guide"));
    ASSERT_TRUE(guide);
    // The whole guide, with the keys as a Linux keyboard names them.
    const QStringList lines = guide->text().split(QLatin1Char('\n'));
    const QStringList expected{
        QStringLiteral("1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ."),
        QStringLiteral("2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. Mũi tên "
                       "dời 1px (Shift 10px), Alt + mũi tên đổi kích thước."),
        QStringLiteral("3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · "
                       "B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác."),
        QStringLiteral("4. Space hoặc Ctrl+C: copy vào clipboard và lưu nhanh. Enter: lưu với tên và thư mục tự "
                       "chọn. Sau đó Ctrl+V để dán.")};
    // Compares the whole list, so a missing, extra or moved line fails as well as a changed one.
    EXPECT_EQ(lines, expected);

    // Each link carries its address; the notices link waits for a title.
    const QList<std::pair<QString, QUrl>> links{
        {QStringLiteral("Trang Tessel"), Links::product()},
        {QStringLiteral("Các công cụ Orvane · ") + QString::fromUtf8(build::familyShort), Links::family()},
        {QStringLiteral("Darvik · ") + QString::fromUtf8(build::authorShort), Links::author()},
        {QStringLiteral("Góp ý, báo lỗi"), Links::mail()},
        {QStringLiteral("Điều khoản sử dụng (EULA)"), Legal::eula()},
        {QStringLiteral("Quyền riêng tư"), Legal::privacy()}};
    for (const auto &[title, url] : links) {
        QPushButton *b = buttonTitled(title);
        ASSERT_TRUE(b) << title.toStdString();
        // The address is stored as a property and shown as the tooltip; both must be the same one.
        EXPECT_EQ(b->property(Links::urlProperty).toString(), url.toString());
        EXPECT_EQ(b->toolTip(), url.toString());
    }
    EXPECT_TRUE(buttonTitled(QStringLiteral("Ủng hộ Darvik")));
    // The window is not shown here, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the button would appear along with the window.
    EXPECT_FALSE(window->noticesButton->isVisibleTo(window.get()));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("caret")));
}

TEST_F(SettingsWindowTest, IsAsBigAsItsContentAndTheTextFits)
{
    // The labels get their final sizes from the layout once the window is shown, so the measuring
    // waits for that.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_EQ(window->width(), 518);
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->wordWrap()) {
            // A label lower than the height its text needs at this width would cut off the last
            // lines.
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
        }
    }
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SettingsWindowTest, ButtonsCallTheirActions)
{
    window->keyButton->click();
    buttonTitled(QStringLiteral("Ủng hộ Darvik"))->click();
    // Supplies both the visible title and the accessible name. Setting a source is what makes the
    // notices button appear.
    window->setNoticesTitleSource([] {
        return SettingsWindow::NoticesTitle{QStringLiteral("Thông báo (3)"),
                                                      QStringLiteral("Thông báo, 3 chưa đọc")};
    });
    EXPECT_TRUE(window->noticesButton->isVisibleTo(window.get()));
    EXPECT_EQ(window->noticesButton->text(), QStringLiteral("Thông báo (3)"));
    EXPECT_EQ(window->noticesButton->accessibleName(), QStringLiteral("Thông báo, 3 chưa đọc"));
    window->noticesButton->click();
    // The exact list shows that each click ran its own action once, and in this order.
    EXPECT_EQ(ran, (QStringList{"shortcut", "donate", "notices"}));
}

TEST_F(SettingsWindowTest, LongFolderIsCutInTheMiddle)
{
    // Far longer than the label can hold, with a recognisable folder at each end so that the cut
    // can be placed.
    const QString deep = QDir::homePath() + QStringLiteral("/a-very-long-folder-name-for-screenshots/") +
                         QStringLiteral("x").repeated(120) + QStringLiteral("/Cuối");
    Preferences::standard().setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(deep));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The stored folder was changed behind the window's back. Refreshing after it is on screen
    // lets the path be cut to the label's real width.
    window->refresh();
    const QString shown = window->folderLabel->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("~/a-very"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Cuối"))) << shown.toStdString();
    // U+2026 is the ellipsis; together with the intact start and end it proves that the cut is in
    // the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(window->width(), 518) << "a long path does not widen the window";
}

// Answers the folder chooser once it is on screen, from inside its modal loop.
void answerChooser(const std::function<void(QFileDialog *)> &answer, bool *seen)
{
    // The timer fires inside the chooser's modal loop. If no chooser is up yet, the function
    // queues itself again for another 50 ms. The lambda keeps a copy of answer but just a pointer
    // for seen, so the caller's flag must outlive the wait; the callers here stay blocked in
    // pickFolder().
    QTimer::singleShot(50, [answer, seen] {
        // The cast also gives null for a modal widget of another kind, which is then treated like
        // none.
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!chooser) {
            answerChooser(answer, seen);
            return;
        }
        *seen = true;
        answer(chooser);
    });
}

TEST_F(SettingsWindowTest, ChosenFolderIsStoredAndShown)
{
    // The folder has to exist for the chooser to start in it.
    QDir().mkpath(outputDir(Preferences::standard()));
    // Made inside the home folder, so the label can be checked in its short form; the X's are
    // replaced with random characters.
    QTemporaryDir picked(QDir::homePath() + QStringLiteral("/shots-XXXXXX"));
    bool seen = false;
    answerChooser(
        [&](QFileDialog *chooser) {
            EXPECT_EQ(chooser->labelText(QFileDialog::Accept), QStringLiteral("Chọn thư mục"));
            EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
            EXPECT_EQ(chooser->directory().absolutePath(), outputDir(Preferences::standard())) << "starts in the quick-save folder";
            // The user goes into the folder and confirms.
            chooser->setDirectory(picked.path());
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(chooser, "accept");
        },
        &seen);
    window->pickFolder();
    // The checks on the chooser sit in the callback; without this they could be skipped unnoticed.
    ASSERT_TRUE(seen);
    EXPECT_EQ(Preferences::standard().folderUrl(PrefKey::outputDir), QUrl::fromLocalFile(picked.path()));
    EXPECT_EQ(outputDir(Preferences::standard()), picked.path());
    // No refresh() is called here: picking a folder must update the label by itself.
    EXPECT_EQ(window->folderLabel->fullText(), QStringLiteral("~/") + QDir(picked.path()).dirName());
}

TEST_F(SettingsWindowTest, CancelledChooserChangesNothing)
{
    bool seen = false;
    answerChooser([](QFileDialog *chooser) { chooser->reject(); }, &seen);
    window->pickFolder();
    ASSERT_TRUE(seen);
    // Looks for the key and not for its value, since reading the folder would give the default
    // either way.
    EXPECT_FALSE(Preferences::standard().contains(PrefKey::outputDir));
    EXPECT_EQ(window->folderLabel->fullText(), QStringLiteral("~/Pictures/Annotated"));
}

TEST_F(SettingsWindowTest, LoginBoxFollowsTheRealStatus)
{
    // The click must reach the autostart object, and the box then shows the state that object
    // reports.
    window->loginBox->click();
    EXPECT_TRUE(login.enabled);
    EXPECT_TRUE(window->loginBox->isChecked());

    login.enabled = false; // switched off elsewhere
    // Nothing tells the window about the change, so it has to ask again here.
    window->refresh();
    EXPECT_FALSE(window->loginBox->isChecked());
}

TEST_F(SettingsWindowTest, NotificationBoxIsOnByDefaultAndStoresItsChoice)
{
    // With no stored value the box must come up checked, so the absence of the key means on.
    Preferences::standard().remove(PrefKey::notifyAfterSave);
    window->refresh();
    EXPECT_EQ(window->notifyBox->text(), QStringLiteral("Thông báo khi đã lưu ảnh"));
    EXPECT_TRUE(window->notifyBox->isChecked());
    window->notifyBox->click();
    EXPECT_EQ(Preferences::standard().boolean(PrefKey::notifyAfterSave), false);
    window->refresh();
    EXPECT_FALSE(window->notifyBox->isChecked());
    window->notifyBox->click();
    EXPECT_EQ(Preferences::standard().boolean(PrefKey::notifyAfterSave), true);
}

TEST(SettingsWindowLoginTest, RefusedChangeLeavesTheBoxUncheckedAndLogsOneLine)
{
    // The autostart folder cannot be made: a file is in its way.
    QTemporaryDir tmp;
    // A plain file where the folder should be makes its creation fail for any user, whereas
    // missing permissions would not stop root.
    QFile blocker(tmp.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart item(blocker.fileName(), QStringLiteral("/usr/bin/tessel"));
    SettingsWindow window({}, item, Preferences::standard());

    // The log may already hold such lines from earlier tests, so the growth is compared and not
    // the total.
    const int before = logLinesStartingWith(QStringLiteral("login item: "));
    window.loginBox->click();
    // The click had checked the box; it must fall back because the entry could not be written.
    EXPECT_FALSE(window.loginBox->isChecked());
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("login item: ")), before + 1);
}

} // namespace

namespace {

// The saving settings in both languages: the window shows what is stored, stores what is
// chosen, and refuses a pattern that gives no valid file name, saying why.
class SavingSettingsTest : public testing::TestWithParam<const char *> {
protected:
    // Runs before the test body builds its window, whose texts are made in the installed language.
    // TearDown puts the C locale back, so the last parameter does not leak into later tests.
    void SetUp() override { Language::install(QLocale(QLatin1String(GetParam()))); }
    void TearDown() override { Language::install(QLocale::c()); }
    QTemporaryDir dir;
    // Settings are written freely here, so they go to a file in dir, which has to stay declared
    // above.
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    FakeAutostart login;
};

TEST_P(SavingSettingsTest, ShowsStoresAndRefusesBadPatterns)
{
    // Wrapped in QLatin1String because comparing the two char pointers would compare addresses,
    // not text.
    const bool english = QLatin1String(GetParam()) == QLatin1String("en_US");
    // Stored before the window is built, and with values that differ from those chosen later, so
    // each widget must have read its own.
    SaveSettings::write(prefs, {QStringLiteral("shot-%n"), SaveSettings::Format::jpeg, 70,
                                SaveSettings::SpaceAction::copyOnly});
    SettingsWindow window({}, login, prefs);
    EXPECT_EQ(window.patternEdit->text(), QStringLiteral("shot-%n"));
    EXPECT_EQ(window.formatBox->currentText(), QStringLiteral("JPEG"));
    EXPECT_EQ(window.qualityBox->value(), 70);
    EXPECT_TRUE(window.qualityBox->isEnabled());
    EXPECT_EQ(window.spaceBox->currentText(),
              english ? QStringLiteral("Copy to the clipboard only") : QStringLiteral("Chỉ copy vào clipboard"));
    // The guide says what Space does now.
    const QString guide = window.findChild<QLabel *>(QStringLiteral("guide"))->text();
    EXPECT_TRUE(guide.contains(english ? QStringLiteral("Space or Ctrl+C: copy to the clipboard. ")
                                       : QStringLiteral("Space hoặc Ctrl+C: copy vào clipboard. ")))
        << guide.toStdString();
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("patternHelp"))->text().contains(QStringLiteral("%n")));

    window.formatBox->setCurrentIndex(window.formatBox->findText(QStringLiteral("PNG")));
    // Index 2 is "save only"; the test depends on the order of the entries in the box.
    window.spaceBox->setCurrentIndex(2);
    // Read back at once: choosing an entry must store it without a further step.
    SaveSettings::Settings stored = SaveSettings::read(prefs);
    EXPECT_EQ(stored.format, SaveSettings::Format::png);
    EXPECT_EQ(stored.space, SaveSettings::SpaceAction::saveOnly);
    EXPECT_FALSE(window.qualityBox->isEnabled()) << "PNG has no quality";

    struct Refused {
        const char *pattern;
        const char *vi, *en; // a word of the message
    };
    // A slash would lead into another folder, an empty pattern gives no name, the tab is a control
    // character and %q is no known placeholder. The leading dots are refused with their own
    // message.
    const Refused refused[] = {
        {"a/b", "“/”", "“/”"},
        {"", "trống", "empty"},
        {"..x", "“..”", "“..”"},
        {"a\tb", "điều khiển", "control"},
        {"%q", "“%”", "“%”"},
    };
    for (const Refused &r : refused) {
        window.patternEdit->setText(QString::fromUtf8(r.pattern));
        // Called by hand, because setText() does not emit the signals a QLineEdit sends when a
        // user edits.
        window.patternEdited();
        // The window is not shown, so isHidden() is used: it tells whether the label itself was
        // hidden, whatever its parent does.
        EXPECT_FALSE(window.patternProblem->isHidden()) << r.pattern;
        EXPECT_TRUE(window.patternProblem->text().contains(QString::fromUtf8(english ? r.en : r.vi)))
            << window.patternProblem->text().toStdString();
        // A refused pattern must leave the last valid one stored.
        EXPECT_EQ(SaveSettings::read(prefs).pattern, QStringLiteral("shot-%n")) << "kept: " << r.pattern;
    }
    window.patternEdit->setText(QStringLiteral("%Y%m%d-%n"));
    // A valid pattern must both clear the message left by the last refusal and replace the stored
    // one.
    window.patternEdited();
    EXPECT_TRUE(window.patternProblem->isHidden());
    EXPECT_EQ(SaveSettings::read(prefs).pattern, QStringLiteral("%Y%m%d-%n"));
}

// Each locale name is both the language to install and the key by which the test picks the texts
// it expects.
INSTANTIATE_TEST_SUITE_P(Languages, SavingSettingsTest, testing::Values("vi_VN", "en_US"));

} // namespace
