// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay's one command vocabulary: what each key asks for; that the same request from a
// key, a toolbar button and the mouse wheel is the same Command, with the same effects and the
// same capture afterwards; that the controller keeps what it keeps in the preferences it was
// handed; and that a toolbar gone while the overlay is open is never called back.
#include "app/SessionPlatform.h"
#include "base/KeyCodes.h"
#include "base/Preferences.h"
#include "canvas/CanvasKeys.h"
#include "canvas/Command.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/BackdropView.h"
#include "overlay/CanvasView.h"
#include "overlay/CaptureSession.h"
#include "overlay/CreditLink.h"
#include "overlay/OverlayController.h"

#include "Events.h"
#include "Printers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// GoogleTest finds this through the argument's type, so it has to stand in the namespace of
// Command, here the global one, and not in the unnamed namespace below. A failed comparison then
// shows the command's description and not its raw bytes.
inline void PrintTo(const Command &c, std::ostream *os)
{
    *os << describe(c).toStdString();
}

namespace {

using Kind = Command::Kind;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

// ---------------------------------------------------------------------------------------
// The key map.

struct KeyMapCase {
    const char *name;
    uint32_t code;
    Qt::KeyboardModifiers modifiers;
    // The text the key produced, which is what decides letters and digits; the code settles keys
    // such as Return, Esc and the arrows.
    const char *characters;
    const char *command; // describe() of the command; empty: the key asks for nothing
};

class KeyMap : public testing::TestWithParam<KeyMapCase> {};

// Exercises the mapping alone, with no session or window: a code, modifiers and text go in and an
// optional command comes out. A key that means nothing must give no command at all, which the
// comparison shows as an empty string.
TEST_P(KeyMap, EachKeyAsksForItsCommand)
{
    const KeyMapCase &c = GetParam();
    const std::optional<Command> command =
        CanvasKeys::interpret(c.code, c.modifiers, QString::fromUtf8(c.characters));
    EXPECT_EQ(command ? describe(*command) : QString(), QString::fromUtf8(c.command));
}

// Digits map to indexes one lower, so "1" is colour 0 and "6" is colour 5, while "7" lies beyond
// the palette and asks for nothing. Arrows move by 1, or by 10 with Shift, and Alt turns the move
// into a resize; up is positive, so Shift+Alt+Down gives 0,-10. Shift does not change a letter's
// meaning, but Ctrl does: Ctrl+P does not pick the pen.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyMap,
    testing::Values(
        KeyMapCase{"Space", KeyCodes::space, none, " ", "export"},
        KeyMapCase{"CtrlC", KeyCodes::c, ctrl, "c", "export"},
        KeyMapCase{"Return", KeyCodes::returnKey, none, "\r", "saveAs"},
        KeyMapCase{"ShiftReturn", KeyCodes::returnKey, shift, "\r", "saveAs"},
        KeyMapCase{"KeypadEnter", KeyCodes::keypadEnter, none, "\r", "saveAs"},
        KeyMapCase{"Esc", KeyCodes::escape, none, "\x1b", "cancel"},
        KeyMapCase{"CtrlW", KeyCodes::w, ctrl, "w", "cancel"},
        KeyMapCase{"SuperW", KeyCodes::w, super, "w", "cancel"},
        KeyMapCase{"Right", KeyCodes::right, none, "", "nudge 1,0"},
        KeyMapCase{"ShiftLeft", KeyCodes::left, shift, "", "nudge -10,0"},
        KeyMapCase{"Up", KeyCodes::up, none, "", "nudge 0,1"},
        KeyMapCase{"AltUp", KeyCodes::up, alt, "", "resize 0,1"},
        KeyMapCase{"ShiftAltDown", KeyCodes::down, shift | alt, "", "resize 0,-10"},
        KeyMapCase{"A", KeyCodes::a, none, "a", "tool a"}, KeyMapCase{"R", KeyCodes::r, none, "r", "tool r"},
        KeyMapCase{"O", KeyCodes::o, none, "o", "tool o"},
        KeyMapCase{"ShiftP", KeyCodes::p, shift, "P", "tool p"},
        KeyMapCase{"H", KeyCodes::h, none, "h", "tool h"}, KeyMapCase{"T", KeyCodes::t, none, "t", "tool t"},
        KeyMapCase{"N", KeyCodes::n, none, "n", "tool n"}, KeyMapCase{"B", KeyCodes::b, none, "b", "tool b"},
        KeyMapCase{"LetterByCharacterNotPosition", KeyCodes::q, none, "a", "tool a"},
        KeyMapCase{"Digit1", KeyCodes::one, none, "1", "color 0"},
        KeyMapCase{"Digit6", KeyCodes::six, none, "6", "color 5"},
        KeyMapCase{"Digit7", KeyCodes::seven, none, "7", ""},
        KeyMapCase{"LeftBracket", KeyCodes::leftBracket, none, "[", "sizeStep -1"},
        KeyMapCase{"RightBracket", KeyCodes::rightBracket, none, "]", "sizeStep +1"},
        KeyMapCase{"CtrlZ", KeyCodes::z, ctrl, "z", "undo"},
        KeyMapCase{"CtrlShiftZ", KeyCodes::z, ctrl | shift, "Z", "redo"},
        KeyMapCase{"CtrlY", KeyCodes::y, ctrl, "y", "redo"},
        KeyMapCase{"Backspace", KeyCodes::deleteKey, none, "", "deleteMark"},
        KeyMapCase{"Delete", KeyCodes::forwardDelete, none, "", "deleteMark"},
        KeyMapCase{"G", KeyCodes::g, none, "g", "pin"}, KeyMapCase{"I", KeyCodes::i, none, "i", "eyedropper"},
        KeyMapCase{"V", KeyCodes::v, none, "v", "selectMode"},
        KeyMapCase{"D", KeyCodes::d, none, "d", "readText"}, KeyMapCase{"CtrlD", KeyCodes::d, ctrl, "d", ""},
        KeyMapCase{"S", KeyCodes::s, none, "s", "longCapture"}, KeyMapCase{"CtrlS", KeyCodes::s, ctrl, "s", ""},
        KeyMapCase{"CtrlP", KeyCodes::p, ctrl, "p", ""}, KeyMapCase{"X", KeyCodes::x, none, "x", ""},
        KeyMapCase{"Tab", KeyCodes::tab, none, "\t", ""}, KeyMapCase{"NoCharacters", 200, none, "", ""}),
    [](const testing::TestParamInfo<KeyMapCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// One request, three ways of asking.

const QRectF s0(370, 225, 700, 450);

// One flat grey, because these tests compare commands and state and do not look at pixels.
QImage plainScreen()
{
    QImage img(1440, 900, QImage::Format_RGB32);
    img.fill(qRgb(230, 230, 230));
    return img;
}

// A capture with something to undo and something to redo: two boxes drawn, one undone.
std::unique_ptr<CaptureSession> preparedSession()
{
    // Returned by pointer so that a caller can hold it while a canvas refers to it. Each way of
    // asking gets a new one, which keeps an earlier command from influencing the next result.
    auto session = std::make_unique<CaptureSession>(plainScreen(), QSizeF(1440, 900));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(session->begin(s0));
    AnnotationDocument &doc = session->document();
    doc.setTool(Tool::rect);
    for (qreal x : {10, 100}) {
        doc.press({x, 10});
        doc.drag({x + 50, 60});
        doc.release();
    }
    // Leaves one mark drawn and one to bring back, so undo, redo and deleteMark all have something
    // to act on and a command that did nothing would show in the state.
    doc.undo();
    return session;
}

// What a capture is after a command, for comparing the ways of asking.
QString stateOf(const CaptureSession &s)
{
    const AnnotationDocument &d = s.document();
    // An empty rectangle stands in for a missing selection, so the function also works before
    // begin().
    const QRectF r = s.selection().value_or(QRectF());
    // QString fills the lowest numbered place still open with each arg(), so the calls below must
    // keep the order of the numbers. %10 and %11 are read as two-digit places, not as %1 followed
    // by a digit.
    return QStringLiteral(
               "tool %1 color %2 size %3 selecting %4 picking %5 marks %6 redo %7 selection %8,%9 %10x%11")
        .arg(QLatin1Char(toolLetter(d.tool())))
        .arg(d.color().name())
        .arg(sizeName(d.size()))
        .arg(d.selecting())
        .arg(d.picking())
        .arg(d.marks().size())
        .arg(d.canRedo())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

struct KeyPress {
    uint32_t code;
    Qt::KeyboardModifiers modifiers;
    const char *characters;
};

struct RequestCase {
    const char *name;
    // Empty when no key asks for this command, as for the colour panel or for picking a size
    // directly.
    std::optional<KeyPress> key;
    std::function<QAbstractButton *(AnnotationToolbar &)> button; // null: no button asks for it
    int wheel;                                                    // 0: the wheel does not ask for it
    const char *command;
    // What apply() answers on a prepared session, in the words of describe().
    const char *effects;
};

class SameRequest : public testing::TestWithParam<RequestCase> {};

// Works in two stages. First it collects the command that the key, the toolbar button and the
// wheel produce, as far as the row names them. Then it applies each to a fresh session and
// requires equal commands, equal effects and equal state. A difference between two ways of asking
// is therefore caught even if both look plausible alone.
TEST_P(SameRequest, IsOneCommandWithTheSameEffectsWhoeverAsks)
{
    const RequestCase &c = GetParam();
    struct Asked {
        // Names the way of asking in the trace of a failure, as the checks below run in one shared
        // loop.
        const char *by;
        Command command;
    };
    std::vector<Asked> asked;

    if (c.key) {
        const std::optional<Command> k =
            CanvasKeys::interpret(c.key->code, c.key->modifiers, QString::fromUtf8(c.key->characters));
        // Fatal, because the command is dereferenced on the next line.
        ASSERT_TRUE(k) << "the key asks for nothing";
        asked.push_back({"key", *k});
    }
    if (c.button) {
        AnnotationToolbar toolbar;
        // QAbstractButton::click() does nothing on a disabled button, so the redo rows would hear
        // no command without this.
        toolbar.setRedoEnabled(true);
        // Replaces the opening of links before the click. One row clicks the credit link, and a
        // test run must not launch a browser.
        toolbar.openUrl = [](const QUrl &) {};
        QList<Command> heard;
        QObject::connect(&toolbar, &AnnotationToolbar::commandRequested,
                         [&](const Command &x) { heard << x; });
        c.button(toolbar)->click();
        ASSERT_EQ(heard.size(), 1) << "one click, one command";
        asked.push_back({"toolbar", heard[0]});
    }
    if (c.wheel) {
        // Declared before the backdrop, so it is destroyed after it. The canvas refers to this
        // session and is deleted by the backdrop as its child.
        std::unique_ptr<CaptureSession> session = preparedSession();
        QWidget backdrop;
        backdrop.resize(1440, 900);
        auto *canvas = new CanvasView(*session, &backdrop);
        QList<Command> heard;
        QObject::connect(canvas, &CanvasView::commandRequested, [&](const Command &x) { heard << x; });
        const QPointF over(100, 100);
        // The vertical angle carries the row's wheel value. Qt counts 120 to a usual mouse notch,
        // and the sign gives the direction.
        QWheelEvent turn(over, canvas->mapToGlobal(over), {}, {0, c.wheel}, Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        // Delivered at once and not queued, so the command has been heard when the call returns.
        QApplication::sendEvent(canvas, &turn);
        ASSERT_EQ(heard.size(), 1) << "one notch, one command";
        asked.push_back({"wheel", heard[0]});
    }
    // Guards against a row that names no way of asking: the loop below would run zero times and
    // the test would pass without having checked anything.
    ASSERT_FALSE(asked.empty());

    // Filled by the first way of asking and then used as the measure for the others, so the table
    // need not spell out the expected state.
    std::optional<QString> stateAfter;
    for (const Asked &a : asked) {
        SCOPED_TRACE(a.by);
        EXPECT_EQ(describe(a.command), QString::fromUtf8(c.command));
        // Describing alike is not enough; the command values themselves must be equal as well.
        EXPECT_EQ(a.command, asked.front().command);
        std::unique_ptr<CaptureSession> session = preparedSession();
        EXPECT_EQ(describe(session->apply(a.command)), QString::fromUtf8(c.effects));
        if (!stateAfter)
            stateAfter = stateOf(*session);
        EXPECT_EQ(stateOf(*session), *stateAfter);
    }
    // The key pressed on the capture does the same as its command applied.
    if (c.key) {
        // Until here the key was interpreted and applied in two separate steps. This sends it
        // through session->key(), which must come to the same effects and state. The reference
        // state is present, because a row with a key has put at least one entry in the list.
        std::unique_ptr<CaptureSession> session = preparedSession();
        EXPECT_EQ(describe(session->key(c.key->code, c.key->modifiers, QString::fromUtf8(c.key->characters))),
                  QString::fromUtf8(c.effects));
        EXPECT_EQ(stateOf(*session), *stateAfter);
    }
}

// The toolbar numbers its tool buttons by the raw value of the tool. An id with no button gives a
// null pointer, which the test would then call click() on.
QAbstractButton *tool(AnnotationToolbar &t, Tool which)
{
    return t.toolGroup()->button(rawValue(which));
}

// The group ids match the commands: colour button 3 is the fourth colour, the one key 4 picks. The
// wheel and the brackets ask for a step up or down, while the size buttons name a size, so these
// are different commands and sit in separate rows. A size change also answers storeSize, which the
// palette colours have no counterpart for. The credit link asks for cancel, just as Ctrl+W does.
INSTANTIATE_TEST_SUITE_P(
    Requests, SameRequest,
    testing::Values(
        RequestCase{"toolRect", KeyPress{KeyCodes::r, none, "r"},
                    [](AnnotationToolbar &t) { return tool(t, Tool::rect); }, 0, "tool r", "repaint"},
        RequestCase{"toolText", KeyPress{KeyCodes::t, none, "t"},
                    [](AnnotationToolbar &t) { return tool(t, Tool::text); }, 0, "tool t", "repaint"},
        RequestCase{"toolBlur", KeyPress{KeyCodes::b, shift, "B"},
                    [](AnnotationToolbar &t) { return tool(t, Tool::blur); }, 0, "tool b", "repaint"},
        RequestCase{"colorGreen", KeyPress{KeyCodes::four, none, "4"},
                    [](AnnotationToolbar &t) { return t.colorGroup()->button(3); }, 0, "color 3", "repaint"},
        RequestCase{"larger",
                    KeyPress{KeyCodes::rightBracket, none, "]"},
                    {},
                    120,
                    "sizeStep +1",
                    "repaint storeSize"},
        RequestCase{"smaller",
                    KeyPress{KeyCodes::leftBracket, none, "["},
                    {},
                    -120,
                    "sizeStep -1",
                    "repaint storeSize"},
        RequestCase{"sizeSmall", std::nullopt,
                    [](AnnotationToolbar &t) { return t.sizeGroup()->button(int(MarkSize::small)); }, 0,
                    "size small", "repaint storeSize"},
        RequestCase{"undo", KeyPress{KeyCodes::z, ctrl, "z"},
                    [](AnnotationToolbar &t) { return t.undoButton(); }, 0, "undo", "repaint"},
        RequestCase{"redo", KeyPress{KeyCodes::y, ctrl, "y"},
                    [](AnnotationToolbar &t) { return t.redoButton(); }, 0, "redo", "repaint"},
        RequestCase{"redoShiftZ", KeyPress{KeyCodes::z, ctrl | shift, "Z"},
                    [](AnnotationToolbar &t) { return t.redoButton(); }, 0, "redo", "repaint"},
        RequestCase{"selectMode", KeyPress{KeyCodes::v, none, "v"},
                    [](AnnotationToolbar &t) { return t.selectButton(); }, 0, "selectMode", "repaint"},
        RequestCase{"eyedropper", KeyPress{KeyCodes::i, none, "i"},
                    [](AnnotationToolbar &t) { return t.eyedropperButton(); }, 0, "eyedropper", "repaint"},
        RequestCase{"colorPanel", std::nullopt, [](AnnotationToolbar &t) { return t.customColorButton(); }, 0,
                    "colorPanel", "openColorPanel"},
        RequestCase{"pin", KeyPress{KeyCodes::g, none, "g"},
                    [](AnnotationToolbar &t) { return t.pinButton(); }, 0, "pin", "pin"},
        RequestCase{"readText", KeyPress{KeyCodes::d, none, "d"},
                    [](AnnotationToolbar &t) { return t.readTextButton(); }, 0, "readText", "readText"},
        RequestCase{"longCapture", KeyPress{KeyCodes::s, none, "s"},
                    [](AnnotationToolbar &t) { return t.longCaptureButton(); }, 0, "longCapture", "longCapture"},
        RequestCase{"exportSpace", KeyPress{KeyCodes::space, none, " "},
                    [](AnnotationToolbar &t) { return t.copyButton(); }, 0, "export", "export"},
        RequestCase{"exportCtrlC", KeyPress{KeyCodes::c, ctrl, "c"},
                    [](AnnotationToolbar &t) { return t.copyButton(); }, 0, "export", "export"},
        RequestCase{"saveAs", KeyPress{KeyCodes::returnKey, none, "\r"},
                    [](AnnotationToolbar &t) { return t.saveButton(); }, 0, "saveAs", "saveAs"},
        RequestCase{"cancelEsc", KeyPress{KeyCodes::escape, none, "\x1b"},
                    [](AnnotationToolbar &t) { return t.cancelButton(); }, 0, "cancel", "close"},
        RequestCase{"cancelCredit", KeyPress{KeyCodes::w, ctrl, "w"},
                    [](AnnotationToolbar &t) { return static_cast<QAbstractButton *>(t.creditLink()); }, 0,
                    "cancel", "close"},
        RequestCase{"deleteMark", KeyPress{KeyCodes::deleteKey, none, ""}, {}, 0, "deleteMark", "repaint"},
        RequestCase{"nudge", KeyPress{KeyCodes::right, none, ""}, {}, 0, "nudge 1,0", "repaint layout"}),
    [](const testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

// Two half notches are one step: the wheel asks once, when they add up.
TEST(Wheel, PartsOfANotchAddUpToOneCommand)
{
    // As in the wheel part above, the session has to outlive the canvas that refers to it, so it
    // is declared ahead of the backdrop.
    std::unique_ptr<CaptureSession> session = preparedSession();
    QWidget backdrop;
    backdrop.resize(1440, 900);
    auto *canvas = new CanvasView(*session, &backdrop);
    QList<Command> heard;
    QObject::connect(canvas, &CanvasView::commandRequested, [&](const Command &x) { heard << x; });
    // The first three turns add up to 60 + 30 + 30 = 120 and give a single step up, with nothing
    // left over. Then -120 gives one step down, and -240 gives one command of two steps, not two
    // commands. Five events thus lead to three commands.
    for (int angle : {60, 30, 30, -120, -240}) {
        const QPointF over(100, 100);
        QWheelEvent turn(over, canvas->mapToGlobal(over), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &turn);
    }
    EXPECT_EQ(heard, (QList<Command>{Command::stepSize(1), Command::stepSize(-1), Command::stepSize(-2)}));
    EXPECT_EQ(session->document().size(), MarkSize::medium) << "the canvas only asks";
}

// ---------------------------------------------------------------------------------------
// The controller with preferences of its own.

class HandedPreferences : public testing::Test {
protected:
    // Members are destroyed in reverse order: the controller first, then the preferences it writes
    // to, and last the folder, which removes the file from disk. Keep this order when adding
    // members.
    QTemporaryDir folder;
    Preferences prefs{folder.filePath(QStringLiteral("Tessel.conf"))};
    // Needs a running QGuiApplication with a screen; the frozen picture in make() takes its size
    // from it.
    QScreen *screen = QGuiApplication::primaryScreen();
    std::unique_ptr<OverlayController> overlay;
    // Counts calls of onClose, so a test can tell one close from none and also from two.
    int closes = 0;

    // Not part of SetUp, because some tests have to write preferences before the controller
    // exists. It hands over a flat picture as the frozen screen, presents the overlay and goes
    // straight to annotating a 400 x 300 selection, with no pointer gestures.
    void make()
    {
        QImage shot(screen->geometry().size(), QImage::Format_RGB32);
        shot.fill(QColor(40, 90, 140));
        overlay = std::make_unique<OverlayController>(shot, screen, sessionPlatform(), prefs);
        overlay->onClose = [this] { ++closes; };
        overlay->present();
        overlay->beginAnnotating(QRectF(100, 100, 400, 300));
        ASSERT_TRUE(overlay->canvas());
    }
    // Valid after make() only, as the controller does not exist before that.
    AnnotationDocument &doc() { return overlay->session().document(); }
};

TEST_F(HandedPreferences, TheSizeAndTheCustomColourAreKeptInTheStoreTheControllerWasHanded)
{
    // Reads the user's own settings first, as optionals because they may never have been set. The
    // same values must come back at the end, so the test works whatever the machine has stored.
    const std::optional<QString> standardSize = Preferences::standard().string("canvas.size");
    const std::optional<QString> standardColor = Preferences::standard().string("canvas.customColor");
    // Has to come before make(), so that the controller finds the value when it starts.
    prefs.setString("canvas.size", QStringLiteral("small"));
    make();
    EXPECT_EQ(doc().size(), MarkSize::small) << "the last size, from the store handed over";

    overlay->toolbar()->sizeGroup()->button(int(MarkSize::large))->click();
    EXPECT_EQ(prefs.string("canvas.size"), QStringLiteral("large"));
    // Steps down from large, which the click above picked, to medium. The click and the key take
    // different ways in, and both must update the document and the store.
    events::key(overlay->backdrop(), Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("["));
    EXPECT_EQ(doc().size(), MarkSize::medium);
    EXPECT_EQ(prefs.string("canvas.size"), QStringLiteral("medium"));

    overlay->perform(Command::pickCustomColor(QColor(0x12, 0x34, 0x56)));
    EXPECT_EQ(doc().color(), QColor(0x12, 0x34, 0x56));
    // Stored as a # followed by two hexadecimal digits each for red, green and blue, so 0x12,
    // 0x34, 0x56 reads #123456.
    EXPECT_EQ(prefs.string("canvas.customColor"), QStringLiteral("#123456"));
    EXPECT_EQ(overlay->toolbar()->color(), -1) << "no palette chip is lit for it";

    EXPECT_EQ(Preferences::standard().string("canvas.size"), standardSize)
        << "the user's own store is untouched";
    EXPECT_EQ(Preferences::standard().string("canvas.customColor"), standardColor);
}

// Covers both directions: the stored colour fills the dialog when it opens, and the colour chosen
// there goes to the document and back to the store.
TEST_F(HandedPreferences, TheColourPanelStartsWithTheKeptColourAndItsChoiceIsACommand)
{
    prefs.setString("canvas.customColor", QStringLiteral("#abcdef"));
    make();
    overlay->toolbar()->customColorButton()->click();
    QColorDialog *panel = overlay->colorPanel();
    // The dialog is opened by the click above, so a null pointer here means the request never
    // reached the controller.
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->currentColor(), QColor(0xab, 0xcd, 0xef));
    // Emits the dialog's own signal in place of pressing its OK button, which tests the
    // controller's connection without depending on how the dialog is laid out.
    emit panel->colorSelected(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(doc().color(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(prefs.string("canvas.customColor"), QStringLiteral("#102030"));
}

// The controller keeps only a guarded pointer to its toolbar: once the toolbar is gone, every
// request that would update it (a tool, a size, undo, a nudge that moves it, the colour panel
// placed above it) still works and calls nothing on it.
TEST_F(HandedPreferences, AToolbarGoneWhileTheOverlayIsOpenIsNeverCalledBack)
{
    make();
    // Deleted directly, as if it had gone for reasons outside the controller. The accessor must
    // then give null and not the old address, which the next line checks before anything else is
    // asked.
    delete overlay->toolbar();
    EXPECT_EQ(overlay->toolbar(), nullptr);
    events::key(overlay->backdrop(), Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    EXPECT_EQ(doc().tool(), Tool::rect);
    // Starts from medium, as this store holds no size, so one step up gives large.
    events::key(overlay->backdrop(), Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]"));
    EXPECT_EQ(doc().size(), MarkSize::large);
    events::key(overlay->backdrop(), Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    // A copy taken before the nudge, since the frame itself changes with the selection.
    const QRectF before = *overlay->canvasFrame();
    events::key(overlay->backdrop(), Qt::Key_Right);
    EXPECT_EQ(overlay->canvasFrame(), before.translated(1, 0));
    // With no toolbar its frame is reported as empty, so code that places things around it gets a
    // defined value.
    EXPECT_EQ(overlay->toolbarFrame(), QRectF());
    overlay->perform(Command::of(Kind::colorPanel));
    ASSERT_TRUE(overlay->colorPanel());
    // Dismisses the dialog without a choice. The count on the next line shows that neither this
    // nor the earlier requests closed the overlay.
    overlay->colorPanel()->reject();
    EXPECT_EQ(closes, 0);
    // Cancelling still goes through without a toolbar, and onClose is called exactly once.
    events::key(overlay->backdrop(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

} // namespace
