// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHotKeyGrabber.h"
#include "TestSupport.h"
#include "base/Preferences.h"
#include "shortcut/HotKeyCenter.h"
#include "windows/ShortcutWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include "base/Brand.h"
#include "base/Language.h"

#include <gtest/gtest.h>

namespace {

// Drives a ShortcutWindowController through clicks, synthetic key events and direct calls, then
// compares its texts with the stored shortcut, the one held by HotKeyCenter and the number of
// change callbacks. The fixture joins these over a temporary preferences file and a fake grabber;
// two standalone tests use a grabber that refuses, to reach the manual binding panel. Recording
// releases the registered hotkey, takes a key press, and either saves and registers the result,
// restores the old one or goes on recording. Setup must store and register a shortcut before the
// window is built. Language, font and environment belong to the whole process, so tests that alter
// them put them back.
constexpr uint32_t cmd = Shortcut::command, shift = Shortcut::shift, opt = Shortcut::option,
                   ctrl = Shortcut::control;
// The first value is the key code, the second the modifier mask: pressing Qt::Key_J with Ctrl+Alt
// must be saved as code 38, and K as code 40.
constexpr Shortcut ctrlOptJ{38, ctrl | opt};
constexpr Shortcut ctrlOptK{40, ctrl | opt};
// Expected on the record button while recording. The fixture installs no language, so its tests
// compare with the Vietnamese source texts.
const QString recordingTitle = QStringLiteral("Bấm tổ hợp phím mới… (Esc để huỷ)");

// Builds the idle title from the shortcut's own label, so ctrlOptJ gives "  Ctrl+Alt+J  ·  Đổi…".
// Some tests spell the whole title out instead, which also checks label().
QString buttonTitle(const Shortcut &s)
{
    return QStringLiteral("  ") + s.label() + QStringLiteral("  ·  Đổi…");
}

// The window over a fake grabber; the stored shortcut starts as ⌃⌥J, so "unchanged" and
// "back to the default" differ.
class ShortcutWindowTest : public testing::Test {
protected:
    // Declaration order matters from here on: prefs needs the directory's path, hotkeys needs the
    // grabber, and the window, declared last, is destroyed first, while the center and preferences
    // it works on still exist.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    // The center owns this object through the unique_ptr below. The raw pointer is kept so that
    // tests can mark combinations as taken or simulate the hotkey, and must not be deleted.
    FakeHotKeyGrabber *grabber = new FakeHotKeyGrabber;
    HotKeyCenter hotkeys{std::unique_ptr<HotKeyGrabber>(grabber)};
    // Raised by the callback given to the window. Tests compare exact counts, so a change reported
    // twice fails just as a missing one does.
    int changes = 0;
    // Raised by the center's action, that is, when the global hotkey itself fires.
    int fired = 0;
    std::unique_ptr<ShortcutWindowController> window;

    void SetUp() override
    {
        // The translator is static state shared by the process; clearing it gives each fixture
        // test the same starting point for labels.
        Shortcut::setKeyTranslator(nullptr);
        // Must come before the registration and the window, because both start from the shortcut
        // saved in prefs.
        ctrlOptJ.store(prefs);
        hotkeys.action = [this] { ++fired; };
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // window.
        ASSERT_TRUE(hotkeys.registerShortcut(Shortcut::saved(prefs)));
        window = std::make_unique<ShortcutWindowController>(
            hotkeys, [this] { ++changes; }, prefs);
        window->show();
    }

    // A key press as the platform delivers it to the focused object.
    static void press(QObject *target, int key, Qt::KeyboardModifiers modifiers)
    {
        // Qt sends ShortcutOverride ahead of KeyPress to ask whether the focused object wants the
        // key. Both are sent so that code handling either one is exercised. sendEvent is
        // synchronous, so the results can be checked as soon as press() returns.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        QApplication::sendEvent(target, &override);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(target, &up);
    }
    // Sends to the shortcut window itself. It dereferences the controller, so after window.reset()
    // the static overload with another target must be used.
    void press(int key, Qt::KeyboardModifiers modifiers) { press(window->window(), key, modifiers); }

    QColor messageColour() const { return window->message()->palette().color(QPalette::WindowText); }
};

TEST(ShortcutWindowUnavailable, SaysWhyAndHowToBindTheCommandWithoutRecording)
{
    // A session where no global shortcut can exist (Wayland without the portal).
    struct NoGrab : HotKeyGrabber {
        // Refuses whatever shortcut is asked for with the status meaning that grabbing is
        // impossible here, as opposed to one combination being taken.
        int grab(const Shortcut &) override { return unavailableStatus; }
        void release() override {}
    };
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    HotKeyCenter hotkeys{std::make_unique<NoGrab>()};
    // The refusal reaches the center through grab(), so a registration has to be tried before
    // unavailable() can be expected to hold.
    EXPECT_FALSE(hotkeys.registerShortcut(Shortcut::defaultShortcut()));
    ASSERT_TRUE(hotkeys.unavailable());
    // Set before the window is built and shown, so that the panel offers sway's syntax.
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    ShortcutWindowController window(hotkeys, [] {}, prefs);
    window.show();
    // Cleared before the next fatal assertion, which could otherwise return early and leave the
    // variable set for later tests.
    qunsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_FALSE(window.recordButton()->isEnabled());
    EXPECT_FALSE(window.resetButton()->isEnabled());
    ASSERT_TRUE(window.manualPanel()->isVisible());
    // The default shortcut in sway's notation: Super is written Mod4, so Ctrl+Shift+Super+2
    // becomes Ctrl+Shift+Mod4+2.
    EXPECT_EQ(window.manualCommand()->text(), QStringLiteral("bindsym Ctrl+Shift+Mod4+2 exec tessel --capture"));
    window.copyButton()->click();
    // Compared with the field rather than a second literal: what is copied must be what is shown.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window.manualCommand()->text());
}

// The window grows with its texts: in each language, with the desktop's font (GNOME's is
// larger than Qt's default), with the binding panel of each desktop and with a message,
// every label gets the height its text needs at its width, inside the window, and every
// button its width.
struct LayoutCase {
    const char *locale;
    const char *desktop; // with no global shortcut possible: the binding panel; else none
    // 0 keeps the application's own font; other values are a pixel size.
    int fontPixels;
    // When true, resetDefault() is called after show() to bring up a message.
    bool message;
};

// Builds a fresh window for each row and measures its visible labels and buttons. The checks in
// the loop are EXPECTs, so a failing row still reaches the lines that restore the font and
// environment, and the remaining rows run.
TEST(ShortcutWindowLayout, EveryTextGetsTheRoomItNeeds)
{
    struct NoGrab : HotKeyGrabber {
        int grab(const Shortcut &) override { return unavailableStatus; }
        void release() override {}
    };
    const LayoutCase cases[] = {
        {"vi_VN", nullptr, 0, false}, {"en_US", nullptr, 0, true},  {"vi_VN", "sway", 0, false},
        {"en_US", "sway", 16, false}, {"vi_VN", "GNOME", 16, true}, {"en_US", "GNOME", 16, false},
        {"en_US", "KDE", 0, false},
    };
    // Kept so that a row with 16-pixel text does not enlarge the rows after it.
    const QFont standard = QApplication::font();
    for (const LayoutCase &c : cases) {
        // Names the row in failure output, for example "en_US sway 16". A null desktop is printed
        // as "-" because a std::string must not be built from a null pointer.
        const std::string row = std::string(c.locale) + " " + (c.desktop ? c.desktop : "-") + " " +
                                std::to_string(c.fontPixels);
        // Installed before the controller is constructed, so that its texts are created in the
        // row's language.
        Language::install(QLocale(QLatin1String(c.locale)));
        if (c.fontPixels) {
            QFont large = standard;
            large.setPixelSize(c.fontPixels);
            QApplication::setFont(large);
        }
        QTemporaryDir dir;
        Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
        std::unique_ptr<HotKeyGrabber> grabber;
        // A desktop name goes with the refusing grabber, since the binding panel appears when
        // global shortcuts are unavailable. Rows without one get the fake grabber and no panel.
        if (c.desktop)
            grabber = std::make_unique<NoGrab>();
        else
            grabber = std::make_unique<FakeHotKeyGrabber>();
        HotKeyCenter hotkeys{std::move(grabber)};
        // The result is ignored on purpose: with NoGrab this fails, and that failure is what marks
        // shortcuts as unavailable.
        hotkeys.registerShortcut(Shortcut::defaultShortcut());
        if (c.desktop)
            qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        // The change callback is left empty, yet rows with a message still call resetDefault(), so
        // the controller has to cope with having none.
        ShortcutWindowController controller(hotkeys, {}, prefs);
        controller.show();
        // Has to follow show(), which opens the window with an empty message.
        if (c.message)
            controller.resetDefault();
        qunsetenv("XDG_CURRENT_DESKTOP");
        QWidget *w = controller.window();
        // Applies pending layout work at once. No event loop runs here, so the sizes below could
        // otherwise predate the last text change.
        w->layout()->activate();
        EXPECT_EQ(controller.manualPanel()->isVisible(), c.desktop != nullptr) << row;
        // Equal minimum and maximum sizes are how a fixed-size widget shows itself in Qt.
        EXPECT_EQ(w->minimumSize(), w->maximumSize()) << row << ": not resizable";
        // findChildren searches recursively, so labels nested inside the binding panel are
        // measured too.
        for (const QLabel *l : w->findChildren<QLabel *>()) {
            // Hidden labels, such as those of an unused panel, may have stale geometry, and an
            // empty one needs no room.
            if (!l->isVisible() || l->text().isEmpty())
                continue;
            // A wrapping label needs more height the narrower it is, so its need is worked out at
            // its actual width; for a single-line label the size hint is enough.
            const int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            EXPECT_GE(l->height(), needed) << row << ": " << l->text().toStdString();
            // A wrapping label can adapt to its width, so its bound is 0 and the check has force
            // for unwrapped labels alone.
            EXPECT_GE(l->width(), l->wordWrap() ? 0 : l->sizeHint().width()) << row << ": " << l->text().toStdString();
            // A label's position is relative to its parent, which may be a nested panel; mapTo
            // converts it to window coordinates before the containment check.
            const QRect inWindow(l->mapTo(w, QPoint(0, 0)), l->size());
            EXPECT_TRUE(w->rect().contains(inWindow)) << row << ": " << l->text().toStdString();
        }
        for (const QPushButton *b : w->findChildren<QPushButton *>()) {
            if (!b->isVisible())
                continue;
            EXPECT_GE(b->width(), b->sizeHint().width()) << row << ": " << b->text().toStdString();
            EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size())))
                << row << ": " << b->text().toStdString();
        }
        // Undone at the end of each row, before the next one reads or replaces the font.
        QApplication::setFont(standard);
    }
    Language::install(QLocale::c());
}

TEST_F(ShortcutWindowTest, BuildsTheWindowWithItsTexts)
{
    QWidget *w = window->window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tessel · Phím tắt"));
    // 400 wide where the fonts allow; wider fonts widen it so the recording title fits.
    EXPECT_GE(w->width(), 400);
    // Recording puts the longer title on the button, which is the width to be checked.
    window->record();
    w->layout()->activate();
    EXPECT_GE(window->recordButton()->width(), window->recordButton()->sizeHint().width());
    // Closing ends the recording, so after reopening the button shows the saved shortcut again, as
    // expected below.
    window->close();
    window->show();
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "not resizable";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(window->recordButton()->text(), QStringLiteral("  Ctrl+Alt+J  ·  Đổi…"));
    EXPECT_EQ(window->resetButton()->text(), QStringLiteral("Về mặc định (Ctrl+Shift+Super+2)"));
    EXPECT_TRUE(window->message()->text().isEmpty());
    QStringList labels;
    for (const QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Phím tắt chụp màn hình")));
    EXPECT_TRUE(labels.contains(
        QStringLiteral("Khuyến nghị: không dùng phím chụp có sẵn của màn hình nền (Print, Shift+Print, Alt+Print). "
                       "Giữ chúng cho màn hình nền để không bị chụp hai lần hay lỗi phím.")));
}

// One row of each outcome: what the user does, and what the window, the preferences and the
// hotkey center show afterwards.
struct OutcomeCase {
    // Becomes part of the gtest test name, so it must be unique and made of letters and digits.
    const char *name;
    bool reset; // the reset button; otherwise record and press key + modifiers
    int key;
    Qt::KeyboardModifiers modifiers;
    // Marked as taken in the fake grabber before the action, so that registering it fails.
    std::optional<Shortcut> takenElsewhere;
    const char *message; // null: the message stays as it was
    // Read only when message is set; rows with a null message leave it default.
    QColor colour;
    Shortcut stored;
    // Expected once recording has ended. For rows that keep recording the test expects nothing
    // registered instead of this value.
    std::optional<Shortcut> registered;
    // Expected right after the first action, before the follow-up press made for refused rows.
    int changes;
    // A refused combination: the window says why and goes on recording; the next
    // acceptable press (Ctrl+Alt+K) is then recorded.
    bool keepsRecording = false;
};

// Inherits SetUp, so each row starts with ⌃⌥J stored and registered, an open window and counters
// at zero.
class ShortcutWindowOutcomeTest : public ShortcutWindowTest,
                                  public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ShortcutWindowOutcomeTest, ShowsStoresAndRegistersAsTheTableSays)
{
    const OutcomeCase &c = GetParam();
    // Done after SetUp has registered ⌃⌥J, so it affects the grabs made by the action under test
    // and not the initial one.
    if (c.takenElsewhere)
        grabber->taken.insert({c.takenElsewhere->code, c.takenElsewhere->mods});
    const QString before = QStringLiteral("earlier message");
    // Written after show(), which would clear it. It lets the Escape rows tell an untouched
    // message from one that was emptied.
    window->message()->setText(before);

    if (c.reset) {
        window->resetButton()->click();
    } else {
        window->recordButton()->click();
        ASSERT_TRUE(window->isRecording());
        EXPECT_EQ(window->recordButton()->text(), recordingTitle);
        EXPECT_EQ(hotkeys.registered(), std::nullopt) << "recording unregisters the hotkey";
        press(c.key, c.modifiers);
    }

    EXPECT_EQ(window->isRecording(), c.keepsRecording);
    if (c.message) {
        EXPECT_EQ(window->message()->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(readsAs(messageColour(), c.colour, window->message()->palette().color(QPalette::Window)));
    } else {
        EXPECT_EQ(window->message()->text(), before);
    }
    EXPECT_EQ(Shortcut::saved(prefs), c.stored);
    // A refused key leaves recording on, and the hotkey stays released for as long as that lasts.
    EXPECT_EQ(hotkeys.registered(), c.keepsRecording ? std::nullopt : c.registered);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(window->recordButton()->text(), c.keepsRecording ? recordingTitle : buttonTitle(c.stored));
    if (!c.keepsRecording)
        return;
    // Refused rows go on to prove that the window still listens. They had 0 changes so far, so the
    // accepted key must bring the count to exactly 1.
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(window->isRecording());
    EXPECT_EQ(window->message()->text(), QStringLiteral("Đã đổi phím tắt thành Ctrl+Alt+K."));
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptK);
    EXPECT_EQ(hotkeys.registered(), ctrlOptK);
    EXPECT_EQ(changes, 1);
}

// Expected message colours: red for a refusal or a failed registration, green for success.
const QColor red(0xFF, 0x3B, 0x30), green(0x34, 0xC7, 0x59);
const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

// Three kinds of failure differ here. A combination that breaks the rules keeps recording. One
// taken by another application ends it and restores ⌃⌥J with 0 changes. A reset to a taken default
// still stores the default and counts 1 change, but leaves nothing registered.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ShortcutWindowOutcomeTest,
    testing::Values(
        OutcomeCase{"Escape", false, Qt::Key_Escape, Qt::NoModifier, {}, nullptr, {}, ctrlOptJ, ctrlOptJ, 0},
        OutcomeCase{
            "EscapeWithModifiers", false, Qt::Key_Escape, ctrlAlt, {}, nullptr, {}, ctrlOptJ, ctrlOptJ, 0},
        OutcomeCase{"ReservedCombination",
                    false,
                    Qt::Key_4,
                    Qt::ShiftModifier | Qt::MetaModifier,
                    {},
                    "Đây là phím chụp màn hình của hệ thống. Nên giữ nó cho hệ thống để tránh xung đột.",
                    red,
                    ctrlOptJ,
                    ctrlOptJ,
                    0,
                    true},
        OutcomeCase{"TooFewModifiers",
                    false,
                    Qt::Key_K,
                    Qt::MetaModifier,
                    {},
                    "Cần ít nhất 2 phím bổ trợ, trong đó có Ctrl hoặc Super.",
                    red,
                    ctrlOptJ,
                    ctrlOptJ,
                    0,
                    true},
        // The input method's own switch key, refused; Ctrl+Alt+K then records.
        OutcomeCase{"ControlSpace",
                    false,
                    Qt::Key_Space,
                    Qt::ControlModifier,
                    {},
                    "Cần ít nhất 2 phím bổ trợ, trong đó có Ctrl hoặc Super.",
                    red,
                    ctrlOptJ,
                    ctrlOptJ,
                    0,
                    true},
        OutcomeCase{"TakenElsewhere", false, Qt::Key_K, ctrlAlt, ctrlOptK,
                    "Ctrl+Alt+K đang được ứng dụng khác dùng. Chọn tổ hợp khác.", red, ctrlOptJ, ctrlOptJ, 0},
        OutcomeCase{"Accepted",
                    false,
                    Qt::Key_K,
                    ctrlAlt,
                    {},
                    "Đã đổi phím tắt thành Ctrl+Alt+K.",
                    green,
                    ctrlOptK,
                    ctrlOptK,
                    1},
        OutcomeCase{"ResetDefaultFree",
                    true,
                    0,
                    {},
                    {},
                    "Đã về mặc định Ctrl+Shift+Super+2.",
                    green,
                    Shortcut::defaultShortcut(),
                    Shortcut::defaultShortcut(),
                    1},
        OutcomeCase{"ResetDefaultTaken",
                    true,
                    0,
                    {},
                    Shortcut::defaultShortcut(),
                    "Ctrl+Shift+Super+2 đang được ứng dụng khác dùng. Chọn tổ hợp khác.",
                    red,
                    Shortcut::defaultShortcut(),
                    std::nullopt,
                    1}),
    [](const testing::TestParamInfo<OutcomeCase> &i) { return std::string(i.param.name); });

// The key pressed after the reset must be ignored: had recording survived, Ctrl+Alt+K would
// replace the stored default and the count would be 2.
TEST_F(ShortcutWindowTest, ResetWhileRecordingStopsRecording)
{
    window->record();
    window->resetDefault();
    EXPECT_FALSE(window->isRecording());
    press(Qt::Key_K, ctrlAlt);
    EXPECT_EQ(Shortcut::saved(prefs), Shortcut::defaultShortcut());
    EXPECT_EQ(changes, 1);
}

// The second click must neither cancel the recording nor cause the key to be handled twice.
TEST_F(ShortcutWindowTest, PressingRecordTwiceRecordsOneKeyOnly)
{
    window->recordButton()->click();
    window->recordButton()->click();
    press(Qt::Key_K, ctrlAlt);
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptK);
    EXPECT_EQ(changes, 1);
    // The next press is an ordinary key press again.
    press(Qt::Key_L, ctrlAlt);
    // Ctrl+Alt+L would be acceptable while recording, so an unchanged K shows that the recording
    // ended with the first key.
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptK);
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutWindowTest, ModifiersAloneDoNothingAndTheNextKeyTakesTheHeldOnes)
{
    window->record();
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Alt, ctrlAlt);
    press(Qt::Key_Super_L, Qt::MetaModifier);
    press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(window->isRecording());
    // An empty message shows that a lone modifier is not refused as a bad combination; it is
    // simply passed over.
    EXPECT_TRUE(window->message()->text().isEmpty());
    // The modifiers come from this event: the Super and Shift pressed just before must not leak
    // in, so the result is Ctrl+Alt+K alone.
    press(Qt::Key_K, ctrlAlt);
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptK);
}

TEST_F(ShortcutWindowTest, WhileRecordingAKeyPressReachesNothingElse)
{
    // A separate top-level widget, so recording has to catch keys across the application and not
    // just those sent to its own window.
    QLineEdit elsewhere;
    elsewhere.show();
    window->record();
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&elsewhere, &override);
    EXPECT_TRUE(override.isAccepted()) << "no key binding may act on the press";
    // The event carries the text "x" because that is what a QLineEdit inserts; without it the
    // field would stay empty whether or not recording worked.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&elsewhere, &down);
    EXPECT_TRUE(elsewhere.text().isEmpty());
    // It was recorded instead: a bare key breaks the modifier rule.
    EXPECT_EQ(window->message()->text(), QStringLiteral("Cần ít nhất 2 phím bổ trợ, trong đó có Ctrl hoặc Super."));
    // Still recording: the next press is taken too, until Esc ends it.
    QApplication::sendEvent(&elsewhere, &down);
    EXPECT_TRUE(elsewhere.text().isEmpty());
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(window->isRecording());
    // Afterwards keys type again.
    QApplication::sendEvent(&elsewhere, &down);
    // Also the control for the checks above: the same event does type when nothing intercepts it.
    EXPECT_EQ(elsewhere.text(), QStringLiteral("x"));
}

// Recording the combination that is already saved counts as a normal success: it is confirmed,
// reported as 1 change and registered again.
TEST_F(ShortcutWindowTest, TheCurrentShortcutIsRecordedInsteadOfFiring)
{
    window->record();
    grabber->press(); // nothing is grabbed while recording
    press(Qt::Key_J, ctrlAlt);
    settle(50);
    // Covers both the simulated hotkey and the Ctrl+Alt+J key press: neither may run the action.
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptJ);
    EXPECT_EQ(window->message()->text(), QStringLiteral("Đã đổi phím tắt thành Ctrl+Alt+J."));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(hotkeys.registered(), ctrlOptJ);
}

// Goes through three ways of ending a recording: close(), a bare close event and destruction.
// After each, the saved shortcut must be registered again.
TEST_F(ShortcutWindowTest, ClosingWhileRecordingStopsAndRegistersTheSavedShortcutAgain)
{
    window->record();
    window->close();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(window->isRecording());
    EXPECT_EQ(hotkeys.registered(), ctrlOptJ);
    EXPECT_EQ(window->recordButton()->text(), buttonTitle(ctrlOptJ));

    // The close box closes the window the same way, without going through close().
    window->show();
    window->record();
    // Sent straight to the widget, so the controller must react to the event itself and not rely
    // on its own close() being called.
    QCloseEvent closeBox;
    QApplication::sendEvent(window->window(), &closeBox);
    EXPECT_FALSE(window->isRecording());
    EXPECT_EQ(hotkeys.registered(), ctrlOptJ);
    press(Qt::Key_K, ctrlAlt);
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptJ) << "no key is recorded after closing";

    // Freed while recording (the program gives a hidden window back, whether or not a close
    // event came first): the saved shortcut is registered again, and nothing filters keys.
    window->show();
    window->record();
    // Makes sure the hotkey really was released; otherwise finding ⌃⌥J registered after the reset
    // would prove nothing.
    ASSERT_EQ(hotkeys.registered(), std::nullopt);
    window.reset();
    EXPECT_EQ(hotkeys.registered(), ctrlOptJ);
    // The controller is gone, so the key goes to an unrelated widget. An event filter left behind
    // by the destroyed window would still see it here.
    QWidget other;
    press(&other, Qt::Key_K, ctrlAlt);
    EXPECT_EQ(Shortcut::saved(prefs), ctrlOptJ);
}

TEST_F(ShortcutWindowTest, ClosingWhenNotRecordingRegistersNothing)
{
    // Emptied by hand so that an unconditional re-registration on close would show up as ⌃⌥J
    // instead of nothing.
    hotkeys.unregister();
    window->close();
    EXPECT_EQ(hotkeys.registered(), std::nullopt);
}

TEST_F(ShortcutWindowTest, ShowOpensWithAnEmptyMessageAndTheSavedShortcut)
{
    window->record();
    // Super alone is too few modifiers, so this leaves both a refusal message and an active
    // recording for close() and show() to clear.
    press(Qt::Key_K, Qt::MetaModifier);
    ASSERT_FALSE(window->message()->text().isEmpty());
    window->close();
    // Written straight to prefs, so the window can learn of it only by reading the preferences
    // again when shown.
    Shortcut{40, ctrl | shift}.store(prefs); // changed behind the window's back
    window->show();
    EXPECT_TRUE(window->message()->text().isEmpty());
    EXPECT_EQ(window->recordButton()->text(), QStringLiteral("  Ctrl+Shift+K  ·  Đổi…"));
}

} // namespace
