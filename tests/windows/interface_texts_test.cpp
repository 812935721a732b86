// SPDX-License-Identifier: GPL-3.0-or-later
// Every text a person reads, in Vietnamese (the sources) and in English (the translation):
// no macOS key glyphs and no macOS words; and each language shows where it should.
#include "FakeAutostart.h"
#include "base/Preferences.h"
#include "app/TrayMenu.h"
#include "base/Language.h"
#include "windows/PermissionAlert.h"
#include "overlay/AnnotationToolbar.h"
#include "shortcut/HotKeyCenter.h"
#include "shortcut/HotKeyGrabber.h"
#include "windows/ShortcutWindowController.h"
#include "windows/AboutDialog.h"
#include "windows/DonateWindowController.h"
#include "windows/LegalNoticeDialog.h"
#include "windows/SettingsWindow.h"
#include "notices/NoticeCenter.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/TextRecognizer.h"
#include "platform/wayland/WaylandAdvice.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// Lets a HotKeyCenter be built without taking a key from the session: grab and release touch
// nothing.
struct NoGrabber : HotKeyGrabber {
    int grab(const Shortcut &) override { return 0; }
    void release() override {}
};

// Appends the title, then each action's text and tooltip, entering a submenu right after the
// action that opens it. QAction returns its text as the tooltip when none was set, so a label can
// appear twice. Empty strings, such as a separator's, stay in the list.
void addMenu(const QMenu *menu, QStringList &out)
{
    out << menu->title();
    for (const QAction *a : menu->actions()) {
        out << a->text() << a->toolTip();
        if (const QMenu *sub = a->menu())
            addMenu(sub, out);
    }
}

// What the widget and everything in it show or say to a screen reader.
QStringList textsOf(const QWidget *root)
{
    QStringList out;
    // findChildren reaches every depth but leaves out the root itself, so the root is put in
    // first; its window title would be missed otherwise.
    QList<const QWidget *> all{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        all << w;
    for (const QWidget *w : all) {
        out << w->windowTitle() << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        // These are separate tests and not a chain, each adding what its class has beyond the four
        // texts common to all widgets. A new kind of widget with its own text needs a test here,
        // or that text goes unchecked.
        if (auto *l = qobject_cast<const QLabel *>(w))
            out << l->text();
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            out << b->text();
        if (auto *e = qobject_cast<const QLineEdit *>(w))
            out << e->placeholderText();
        if (auto *m = qobject_cast<const QMessageBox *>(w))
            out << m->text() << m->informativeText();
    }
    // Most widgets leave some of these texts unset; without this the empty strings would swell the
    // count that NoTextNamesMacKeysOrMacOS relies on.
    out.removeAll(QString());
    return out;
}

// Every window, the tray menu, the toolbar and the permission alert, built afresh in the
// language installed now.
struct Interface {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    FakeAutostart login;
    HotKeyCenter hotkeys{std::make_unique<NoGrabber>()};
    TrayMenu menu{{}, login};
    SettingsWindow settings{{}, login, prefs};
    ShortcutWindowController shortcut{hotkeys, {}, prefs};
    LegalNoticeDialog terms{prefs};
    AboutDialog about;
    DonateWindowController donate;
    AnnotationToolbar toolbar;
    QMessageBox alert;

    Interface()
    {
        // The label given here ends up in the capture item's title, which the rows below expect to
        // hold Ctrl+Shift+Super+2.
        menu.updateCaptureTitle(Shortcut::defaultShortcut().label(), false);
        menu.setDonateEntry([] { return new QMenu; }, [] {});
        PermissionAlert::setUp(alert);
    }
    // The menu's title and item titles, top to bottom.
    QStringList menuTexts() const
    {
        QStringList out{menu.menu()->title()};
        // Items without text, such as separators, are skipped, and submenus are not entered.
        for (const QAction *a : menu.menu()->actions())
            if (!a->text().isEmpty())
                out << a->text();
        return out;
    }
    // Gathers the texts of the whole interface. A new window has to be added to this list as well
    // as to the members, or its texts go unchecked.
    QStringList all() const
    {
        QStringList out;
        addMenu(menu.menu(), out);
        for (const QWidget *w : std::initializer_list<const QWidget *>{&settings, shortcut.window(), &terms, &about,
                                                                      donate.window(), &toolbar, &alert})
            out += textsOf(w);
        return out;
    }
};

// The macOS glyphs of the modifier keys, and the words. KDE Plasma's settings program has
// the same name as macOS's: a text that names it names KDE too.
const QRegularExpression kde(QStringLiteral("\\bKDE\\b"));

bool namesMac(const QString &text)
{
    if (text.contains(QRegularExpression(QStringLiteral("[⌃⌥⇧⌘]|macOS"))))
        return true;
    return text.contains(QLatin1String("System Settings")) && !text.contains(kde);
}

class InterfaceTextsTest : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override { Language::install(QLocale(QLatin1String(GetParam()))); }
    void TearDown() override { Language::install(QLocale::c()); }
};

TEST_P(InterfaceTextsTest, NoTextNamesMacKeysOrMacOS)
{
    Interface ui;
    const QStringList texts = ui.all();
    ASSERT_GT(texts.size(), 60) << "the windows were built";
    for (const QString &t : texts)
        EXPECT_FALSE(namesMac(t)) << t.toStdString();
}

// Letters only Vietnamese writes: an English text holds none of them.
const QRegularExpression vietnamese(QStringLiteral("[àáảãạăằắẳẵặâầấẩẫậèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợ"
                                                   "ùúủũụưừứửữựỳýỷỹỵđ]"),
                                    QRegularExpression::CaseInsensitiveOption);

// What only a Wayland session shows: the alert after a failed capture with each desktop's
// advice, its log line, the shortcut window's binding panel where no global shortcut is
// possible, and the tray's title for that. All in the installed language; the log in English.
TEST_P(InterfaceTextsTest, WaylandPathsSpeakTheLanguageAndTheLogEnglish)
{
    const bool vi = QLatin1String(GetParam()) == QLatin1String("vi_VN");
    using WaylandAdvice::Desktop;
    using WaylandAdvice::Failure;
    QStringList shown;
    for (Failure f : {Failure::portalRefused, Failure::portalFailed, Failure::screencopyFailed, Failure::grimMissing,
                      Failure::noWay})
        for (Desktop d : {Desktop::gnome, Desktop::kde, Desktop::wlroots, Desktop::weston, Desktop::other}) {
            WaylandAdvice::Facts facts;
            facts.failure = f;
            facts.desktop = d;
            facts.tried = QStringLiteral("screencopy: none");
            facts.permissionCommand = QStringLiteral("gdbus call …");
            facts.grimInstall = QStringLiteral("sudo apt install grim");
            const Platform::GrabAdvice advice = WaylandAdvice::advise(facts);
            EXPECT_FALSE(advice.logText.contains(vietnamese)) << "the log line: " << advice.logText.toStdString();
            QMessageBox box;
            PermissionAlert::setUpForDesktop(box, advice.text, advice.command, [] {});
            shown += textsOf(&box);
        }

    struct NoGrab : HotKeyGrabber {
        int grab(const Shortcut &) override { return unavailableStatus; }
        void release() override {}
    };
    for (const char *desktop : {"sway", "GNOME", "KDE", "weston"}) {
        QTemporaryDir dir;
        Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
        HotKeyCenter hotkeys{std::make_unique<NoGrab>()};
        hotkeys.registerShortcut(Shortcut::defaultShortcut());
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        ShortcutWindowController window(hotkeys, {}, prefs);
        qunsetenv("XDG_CURRENT_DESKTOP");
        ASSERT_FALSE(window.manualPanel()->isHidden()) << desktop;
        shown += textsOf(window.manualPanel());
    }
    FakeAutostart login;
    TrayMenu menu{{}, login};
    menu.updateCaptureTitle(Shortcut::defaultShortcut().label(), false, true);
    shown << menu.menu()->actions().value(0)->text();

    ASSERT_GT(shown.size(), 25);
    for (const QString &t : shown) {
        EXPECT_FALSE(namesMac(t)) << t.toStdString();
        // Vietnamese texts hold its letters ("Đóng", "Sao chép lệnh"); English ones none.
        EXPECT_EQ(t.contains(vietnamese), vi) << GetParam() << ": " << t.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, InterfaceTextsTest, testing::Values("vi_VN", "en_US"));

// The messages that come and go (the shortcut window's, the notification's) are all in
// the translation file: its Vietnamese sources and English translations, every one.
TEST(InterfaceTextsFileTest, NoSourceOrTranslationNamesMacKeysOrMacOS)
{
    QFile ts(QStringLiteral(TESSEL_SOURCE_DIR "/translations/tessel_en.ts"));
    ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    int sources = 0, translated = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const bool source = xml.name() == QLatin1String("source");
        if (!source && xml.name() != QLatin1String("translation"))
            continue;
        const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
        const QString text = xml.readElementText();
        EXPECT_FALSE(namesMac(text)) << text.toStdString();
        if (source)
            ++sources;
        else if (!unfinished && !text.isEmpty())
            ++translated;
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(translated, sources) << "every text has its English translation";
}

// One language for the whole program: the interface, the notices feed and the order in
// which text is recognised all follow the first preferred UI language. Locale rows go
// through install() and the pieces made the way the program makes them (the recogniser
// with its default language, which is the installed one); list rows stand for what the
// desktop may report beyond what a QLocale gives (LANGUAGE lists, an empty list).
struct LanguageCase {
    const char *name;
    const char *locale; // nullptr: the list below
    QStringList preferred;
    const char *language;
};

class OneLanguageTest : public testing::TestWithParam<LanguageCase> {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    QByteArray tessdata = qgetenv("TESSDATA_PREFIX");

    void SetUp() override
    {
        // Language data the recogniser finds (it only looks for the files until it reads).
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tessdata")));
        for (const char *name : {"vie.traineddata", "eng.traineddata"})
            ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("tessdata/") + QLatin1String(name)))
                            .open(QIODevice::WriteOnly));
        qputenv("TESSDATA_PREFIX", QFile::encodeName(dir.filePath(QStringLiteral("tessdata"))));
    }
    void TearDown() override
    {
        Language::install(QLocale::c());
        if (tessdata.isNull())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", tessdata);
    }
};

TEST_P(OneLanguageTest, InterfaceNoticesAndRecognitionAgree)
{
    const LanguageCase &c = GetParam();
    const bool vi = QLatin1String(c.language) == QLatin1String("vi");
    QString language;
    if (c.locale) {
        const QLocale locale =
            QLatin1String(c.locale) == QLatin1String("C") ? QLocale::c() : QLocale(QLatin1String(c.locale));
        EXPECT_EQ(Language::fromPreferred(locale.uiLanguages()), QLatin1String(c.language));
        language = Language::install(locale);
        EXPECT_EQ(Language::current(), language);
        EXPECT_EQ(QCoreApplication::translate("TrayMenu", "Thoát"),
                  vi ? QStringLiteral("Thoát") : QStringLiteral("Quit"))
            << "the interface texts";
        EXPECT_EQ(ReadTextCommand::makeRecognizer(prefs)->languages(),
                  vi ? QStringList({"vie", "eng"}) : QStringList({"eng", "vie"}))
            << "the recogniser made with the installed language";
    } else {
        language = Language::fromPreferred(c.preferred);
    }
    ASSERT_EQ(language, QLatin1String(c.language));

    // The notices feed in the language it is handed, which the program takes from here.
    AppNotice n;
    n.id = QStringLiteral("n1");
    n.products = {NoticeCenter::thisProduct};
    n.title = {{QStringLiteral("vi"), QStringLiteral("Mới")}, {QStringLiteral("en"), QStringLiteral("New")}};
    NoticeCache cache(dir.filePath(QStringLiteral("notices.json")));
    ASSERT_TRUE(cache.save({n}));
    NoticeCenter notices(NoticeCenter::thisProduct, language, prefs, cache,
                         [](const QUrl &) { return std::nullopt; });
    EXPECT_EQ(notices.language(), language);
    EXPECT_EQ(notices.menuTitle(notices.language()),
              vi ? QStringLiteral("Thông báo (1)") : QStringLiteral("Notices (1)"));
    EXPECT_EQ(AppNotice::pick(notices.notices().value(0).title, notices.language()),
              vi ? QStringLiteral("Mới") : QStringLiteral("New"));

    // Recognition reads both languages, the interface's first...
    EXPECT_EQ(ReadTextCommand::makeRecognizer(prefs, language)->languages(),
              vi ? QStringList({"vie", "eng"}) : QStringList({"eng", "vie"}));
    // ...unless the user chose otherwise.
    prefs.setString(PrefKey::ocrLanguages, QStringLiteral("eng"));
    EXPECT_EQ(ReadTextCommand::makeRecognizer(prefs, language)->languages(), QStringList{"eng"});
}

INSTANTIATE_TEST_SUITE_P(
    Preferred, OneLanguageTest,
    testing::Values(LanguageCase{"vi_VN", "vi_VN", {}, "vi"}, LanguageCase{"en_US", "en_US", {}, "en"},
                    LanguageCase{"C", "C", {}, "vi"}, LanguageCase{"POSIX", "POSIX", {}, "vi"},
                    LanguageCase{"fr_FR", "fr_FR", {}, "en"}, LanguageCase{"de_DE", "de_DE", {}, "en"},
                    LanguageCase{"PosixList", nullptr, {"POSIX"}, "vi"},
                    LanguageCase{"Empty", nullptr, {}, "vi"},
                    LanguageCase{"EnglishThenVietnamese", nullptr, {"en", "vi"}, "en"},
                    LanguageCase{"VietnameseThenEnglish", nullptr, {"vi", "en"}, "vi"},
                    LanguageCase{"VietnamThenEnglish", nullptr, {"vi-VN", "en"}, "vi"},
                    LanguageCase{"BritishThenVietnamese", nullptr, {"en-GB", "vi"}, "en"},
                    LanguageCase{"FrenchThenVietnamese", nullptr, {"fr", "vi"}, "en"},
                    // Language codes are taken as the desktop gives them; LANGUAGE=VI reaches
                    // the program as "VI".
                    LanguageCase{"UpperCase", nullptr, {"VI"}, "en"}),
    [](const testing::TestParamInfo<LanguageCase> &i) { return std::string(i.param.name); });

// The tray menu, the settings window, the toolbar's tooltips and the shortcut window, by
// their texts, in each language.
struct Expected {
    const char *locale;
    // The menu must match whole and in order, so a new tray item has to be added to both rows. The
    // other three lists need only be contained in their window's texts, so a new label there
    // breaks nothing.
    QStringList menu;
    QStringList settings;
    QStringList toolbar;
    QStringList shortcut;
};

class InterfaceLanguageTextsTest : public testing::TestWithParam<Expected> {
protected:
    void SetUp() override { Language::install(QLocale(QLatin1String(GetParam().locale))); }
    void TearDown() override { Language::install(QLocale::c()); }
};

TEST_P(InterfaceLanguageTextsTest, ShowTheirTexts)
{
    Interface ui;
    const Expected &e = GetParam();
    EXPECT_EQ(ui.menuTexts(), e.menu);
    const QStringList settings = textsOf(&ui.settings);
    // contains() on a string list matches whole strings, so each expected text must be a complete
    // label or tooltip, spaces included.
    for (const QString &t : e.settings)
        EXPECT_TRUE(settings.contains(t)) << t.toStdString();
    const QStringList toolbar = textsOf(&ui.toolbar);
    for (const QString &t : e.toolbar)
        EXPECT_TRUE(toolbar.contains(t)) << t.toStdString();
    const QStringList shortcut = textsOf(ui.shortcut.window());
    for (const QString &t : e.shortcut)
        EXPECT_TRUE(shortcut.contains(t)) << t.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, InterfaceLanguageTextsTest,
    testing::Values(
        Expected{"vi_VN",
                 {"Tessel", "Chụp và ghi chú  (Ctrl+Shift+Super+2)", "Mở thư mục ảnh đã lưu", "Ủng hộ Darvik",
                  "Giới thiệu Tessel", "Ghi chú lên ảnh trong bộ nhớ tạm", "Ảnh đã lưu gần đây", "Chụp sau…", "Hủy chụp hẹn giờ", "Phím tắt…", "Cài đặt nâng cao…", "Mở khi đăng nhập", "Thoát"},
                 {"Tessel · Cài đặt nâng cao", "1 phát chụp, khoanh và dán", "CÀI ĐẶT", "Phím chụp",
                  "Lưu nhanh (Space) vào", "Mở Tessel khi đăng nhập", "HƯỚNG DẪN NHANH", "LIÊN KẾT",
                  "  Ctrl+Shift+Super+2  ·  Đổi…", "Trang Tessel", "Góp ý, báo lỗi"},
                 {"Bút (P)", "Bút dạ quang (H)", "Khung (R)", "Khoanh tròn (O)", "Mũi tên (A)", "Chữ (T)",
                  "Đánh số (N)", "Làm mờ, che thông tin (B)", "Màu (1)", "Hoàn tác (Ctrl+Z)", "Huỷ (Esc)",
                  "Copy vào clipboard + lưu nhanh (Space hoặc Ctrl+C)", "Lưu với tên và thư mục tự chọn (Enter)"},
                 {"Tessel · Phím tắt", "Phím tắt chụp màn hình", "Về mặc định (Ctrl+Shift+Super+2)"}},
        Expected{"en_US",
                 {"Tessel", "Capture and annotate  (Ctrl+Shift+Super+2)", "Open the saved pictures folder",
                  "Support Darvik", "About Tessel", "Edit the picture on the clipboard", "Recent captures", "Capture in…", "Cancel delayed capture", "Shortcut…", "Advanced settings…", "Open at login", "Quit"},
                 {"Tessel · Advanced settings", "One shot: capture, mark up, paste", "SETTINGS", "Capture key",
                  "Quick save (Space) to", "Open Tessel at login", "QUICK GUIDE", "LINKS",
                  "  Ctrl+Shift+Super+2  ·  Change…", "Tessel's page", "Feedback, bug reports"},
                 {"Pen (P)", "Highlighter (H)", "Box (R)", "Ellipse (O)", "Arrow (A)", "Text (T)",
                  "Numbered marker (N)", "Pixelate, hide details (B)", "Colour (1)", "Undo (Ctrl+Z)",
                  "Cancel (Esc)", "Copy to the clipboard + quick save (Space or Ctrl+C)",
                  "Save under a name and folder of your choice (Enter)"},
                 {"Tessel · Shortcut", "Screen capture shortcut", "Back to the default (Ctrl+Shift+Super+2)"}}),
    [](const testing::TestParamInfo<Expected> &i) { return std::string(i.param.locale); });

} // namespace
