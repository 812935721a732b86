// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Preferences.h"
#include "shortcut/Shortcut.h"

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks the Shortcut value from storage to screen: reading and writing it through Preferences,
// the rules that problem() applies, its display text, and its creation from a Qt key event. A
// shortcut is a key code plus a mask of modifier bits, and most groups are tables of cases fed to
// one parameterized test. Key names come from a translator that is installed globally, so tests
// that depend on it or change it must put the default back.
constexpr uint32_t cmd = Shortcut::command, shift = Shortcut::shift, opt = Shortcut::option,
                   ctrl = Shortcut::control;
// Both messages are compared in full, so a change of wording in problem() has to be made here as
// well.
const QString reservedMessage =
    QStringLiteral("Đây là phím chụp màn hình của hệ thống. Nên giữ nó cho hệ thống để tránh xung đột.");
const QString modifierMessage = QStringLiteral("Cần ít nhất 2 phím bổ trợ, trong đó có Ctrl hoặc Super.");

// GoogleTest builds test names from this, so each case name must be unique within its suite and
// hold only letters, digits and underscores. T needs a member called name.
template <typename T> std::string nameOf(const testing::TestParamInfo<T> &info)
{
    return info.param.name;
}

// --- saved -------------------------------------------------------------------------------

struct SavedCase {
    const char *name;
    const char *code; // the text in the file; null: no such line
    const char *mods;
    Shortcut expected;
};

class SavedTest : public testing::TestWithParam<SavedCase> {};

// The file is written by hand, as an outside edit would leave it.
TEST_P(SavedTest, ReadsTheStoredPairOrFallsBack)
{
    const SavedCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessel.conf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\n");
    // A null pointer leaves the line out, while an empty string writes the key with nothing after
    // the equals sign. The two differ for the modifiers: a missing line means none, an empty one
    // makes the whole pair fall back.
    if (c.code)
        f.write(QByteArray("hotkey.code=") + c.code + "\n");
    if (c.mods)
        f.write(QByteArray("hotkey.mods=") + c.mods + "\n");
    // Closing flushes the text to disk before Preferences opens the same path.
    f.close();
    const Preferences prefs(path);
    EXPECT_EQ(Shortcut::saved(prefs), c.expected);
}

// The fallback replaces the pair as a whole: a good code 40 next to the unreadable modifiers
// "ctrl" gives this shortcut, not key 40 with other modifiers.
const Shortcut standard = Shortcut::defaultShortcut();

// Both numbers must fit in 32 unsigned bits: 4294967295 is kept and 4294967296 falls back. Code 0
// is a real key, so it must not be taken for a missing value. Stored modifiers without a code are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Shortcut, SavedTest,
    testing::Values(SavedCase{"NothingStored", nullptr, nullptr, standard},
                    SavedCase{"OnlyModsStored", nullptr, "2048", standard},
                    SavedCase{"BothStored", "40", "6144", {40, ctrl | opt}},
                    SavedCase{"CodeWithoutModsHasNoModifiers", "19", nullptr, {19, 0}},
                    SavedCase{"LargestValuesFit", "4294967295", "4294967295", {4294967295u, 4294967295u}},
                    SavedCase{"ZeroIsAKey", "0", "4096", {0, ctrl}},
                    SavedCase{"CodeNotANumber", "two", "4864", standard},
                    SavedCase{"CodeNegative", "-1", "4864", standard},
                    SavedCase{"CodeTooLarge", "4294967296", "4864", standard},
                    SavedCase{"CodeFraction", "19.5", "4864", standard},
                    SavedCase{"ModsNotANumber", "40", "ctrl", standard},
                    SavedCase{"ModsEmpty", "40", "", standard},
                    SavedCase{"ModsTooLarge", "40", "4294967296", standard}),
    nameOf<SavedCase>);

TEST(ShortcutStoreTest, StoredValuesReadBackAsTheSameShortcut)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Tessel.conf")));
    const Shortcut k{40, ctrl | opt};
    k.store(prefs);
    EXPECT_EQ(prefs.integer(PrefKey::hotkeyCode), 40);
    // Control is 4096 and option 2048, which add up to 6144.
    EXPECT_EQ(prefs.integer(PrefKey::hotkeyMods), 6144);
    // A second Preferences on the same path must see the values while the first one still exists.
    EXPECT_EQ(Shortcut::saved(Preferences(prefs.filePath())), k);
}

TEST(ShortcutStoreTest, ACodeStoredWithoutModsBreaksTheModifierRule)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Tessel.conf")));
    prefs.setInteger(PrefKey::hotkeyCode, 19);
    // saved() returns key 19 with no modifiers instead of the default, and leaves it to problem()
    // to reject the pair.
    EXPECT_EQ(Shortcut::saved(prefs).problem(), modifierMessage);
}

// --- problem -----------------------------------------------------------------------------

struct ProblemCase {
    const char *name;
    Shortcut shortcut;
    // No value means that the shortcut is acceptable.
    std::optional<QString> expected;
};

class ProblemTest : public testing::TestWithParam<ProblemCase> {};

TEST_P(ProblemTest, GivesTheFirstBrokenRule)
{
    EXPECT_EQ(GetParam().shortcut.problem(), GetParam().expected);
}

// The reserved combinations match on the exact mask, so Shift+Cmd+4 with the extra bit 0x1 is not
// one of them. The modifier rule looks at the four known bits only: cmd | 0x2 | 0x10000 counts as
// one modifier and is refused. Option with shift makes two, but fails for lack of control or
// command.
INSTANTIATE_TEST_SUITE_P(
    Shortcut, ProblemTest,
    testing::Values(ProblemCase{"ShiftCmd3", {20, shift | cmd}, reservedMessage},
                    ProblemCase{"ShiftCmd4", {21, shift | cmd}, reservedMessage},
                    ProblemCase{"ShiftCmd5", {23, shift | cmd}, reservedMessage},
                    ProblemCase{"ShiftCmd6", {22, shift | cmd}, reservedMessage},
                    ProblemCase{"CtrlShiftCmd3", {20, ctrl | shift | cmd}, reservedMessage},
                    ProblemCase{"CtrlShiftCmd4", {21, ctrl | shift | cmd}, reservedMessage},
                    ProblemCase{"DefaultIsFine", {19, ctrl | shift | cmd}, std::nullopt},
                    ProblemCase{"OptShiftCmd3IsNotReserved", {20, opt | shift | cmd}, std::nullopt},
                    ProblemCase{"AnExtraBitIsNotAReservedValue", {21, shift | cmd | 0x1}, std::nullopt},
                    ProblemCase{"CmdAlone", {19, cmd}, modifierMessage},
                    ProblemCase{"OptShiftWithoutCmdOrCtrl", {19, opt | shift}, modifierMessage},
                    ProblemCase{"CtrlOptIsEnough", {40, ctrl | opt}, std::nullopt},
                    ProblemCase{"CtrlShiftIsEnough", {40, ctrl | shift}, std::nullopt},
                    ProblemCase{"OtherBitsDoNotCount", {40, cmd | 0x2 | 0x10000}, modifierMessage},
                    ProblemCase{"NoModifiers", {40, 0}, modifierMessage}),
    nameOf<ProblemCase>);

// --- display and keyName -----------------------------------------------------------------

struct DisplayCase {
    const char *name;
    Shortcut shortcut;
    const char *expected;
};

// display() reads the globally installed translator, so it is reset before each case and not
// inherited from an earlier test.
class DisplayTest : public testing::TestWithParam<DisplayCase> {
protected:
    // The default translator: keys as printed on a US keyboard, whatever the machine's layout.
    void SetUp() override { Shortcut::setKeyTranslator(nullptr); }
};

TEST_P(DisplayTest, GlyphsInFixedOrderThenTheKeyName)
{
    EXPECT_EQ(GetParam().shortcut.display(), QString::fromUtf8(GetParam().expected));
}

// The glyph order is control, option, shift, command, whatever order the mask was built in. Bits
// outside these four add nothing, and a key without a printable name ends in a question mark.
INSTANTIATE_TEST_SUITE_P(
    Shortcut, DisplayTest,
    testing::Values(DisplayCase{"Default", {19, ctrl | shift | cmd}, "⌃⇧⌘2"},
                    DisplayCase{"OptShiftSpace", {49, opt | shift}, "⌥⇧Space"},
                    DisplayCase{"AllFourWithF5", {96, cmd | shift | opt | ctrl}, "⌃⌥⇧⌘F5"},
                    DisplayCase{"ReturnAndTab", {36, ctrl}, "⌃↩"}, DisplayCase{"Tab", {48, cmd}, "⌘⇥"},
                    DisplayCase{"OtherBitsShowNothing", {109, 0x1 | 0x400 | 0x80000}, "F10"},
                    DisplayCase{"LetterUpperCased", {40, ctrl | opt}, "⌃⌥K"},
                    DisplayCase{"KeyThatShowsNothing", {123, ctrl | opt}, "⌃⌥?"},
                    DisplayCase{"CodeAbove16Bits", {65536, ctrl}, "⌃?"}),
    nameOf<DisplayCase>);

TEST(KeyNameTest, TheFixedTableNamesTheFunctionKeysAndWhitespace)
{
    const std::pair<uint32_t, const char *> fixed[] = {{49, "Space"}, {36, "↩"},    {48, "⇥"},   {122, "F1"},
                                                       {120, "F2"},   {99, "F3"},   {118, "F4"}, {96, "F5"},
                                                       {97, "F6"},    {98, "F7"},   {100, "F8"}, {101, "F9"},
                                                       {109, "F10"},  {103, "F11"}, {111, "F12"}};
    // Stays at zero only if the fixed table is consulted before the translator. Otherwise a
    // keyboard layout could rename Space or F5.
    int asked = 0;
    const Shortcut::KeyTranslator counting = [&asked](uint32_t) {
        ++asked;
        return QStringLiteral("x");
    };
    for (const auto &[code, name] : fixed)
        EXPECT_EQ(Shortcut::keyName(code, counting), QString::fromUtf8(name)) << code;
    EXPECT_EQ(asked, 0);
}

TEST(KeyNameTest, OtherKeysAreTranslatedAndUpperCased)
{
    const Shortcut::KeyTranslator cyrillic = [](uint32_t code) {
        return code == 0 ? QStringLiteral("ф") : code == 50 ? QStringLiteral("ß") : QString();
    };
    EXPECT_EQ(Shortcut::keyName(0, cyrillic), QStringLiteral("Ф"));
    // Upper-casing can lengthen a name, so it has to work on the whole string and not character by
    // character.
    EXPECT_EQ(Shortcut::keyName(50, cyrillic), QStringLiteral("SS"));
    // Nothing translates: "?".
    EXPECT_EQ(Shortcut::keyName(123, cyrillic), QStringLiteral("?"));
    // An empty translator passed as an argument names nothing, whereas setKeyTranslator(nullptr)
    // brings the default names back.
    EXPECT_EQ(Shortcut::keyName(0, Shortcut::KeyTranslator()), QStringLiteral("?"));
}

TEST(KeyNameTest, CodesAbove16BitsAreNotTranslated)
{
    bool asked = false;
    const Shortcut::KeyTranslator t = [&asked](uint32_t) {
        asked = true;
        return QStringLiteral("x");
    };
    EXPECT_EQ(Shortcut::keyName(65535, t), QStringLiteral("X"));
    // The call with 65535, the last code that is translated, has set the flag. Clearing it lets
    // the final check cover only the two larger codes.
    asked = false;
    EXPECT_EQ(Shortcut::keyName(65536, t), QStringLiteral("?"));
    EXPECT_EQ(Shortcut::keyName(4294967295u, t), QStringLiteral("?"));
    EXPECT_FALSE(asked);
}

TEST(KeyNameTest, TheInstalledTranslatorNamesKeysUntilReplaced)
{
    Shortcut::setKeyTranslator([](uint32_t) { return QString(); });
    // display() has no translator parameter, so this shows that it goes through the installed one.
    EXPECT_EQ((Shortcut{19, ctrl | shift | cmd}.display()), QStringLiteral("⌃⇧⌘?"));
    Shortcut::setKeyTranslator([](uint32_t) { return QStringLiteral("я"); });
    EXPECT_EQ(Shortcut::keyName(40), QStringLiteral("Я"));
    // Also keeps the replacement from leaking into tests that run later in the same process.
    Shortcut::setKeyTranslator(nullptr);
    EXPECT_EQ(Shortcut::keyName(40), QStringLiteral("K"));
}

// --- from a key event --------------------------------------------------------------------

struct EventCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeScanCode;
    quint32 nativeModifiers; // the X11 state
    std::optional<Shortcut> expected;
};

class FromEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(FromEventTest, TakesTheKeyAndTheFourModifiers)
{
    const EventCase &c = GetParam();
    // The zero after the scan code is the native virtual key, unset in all cases, so the key has
    // to come from the scan code or the Qt key.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.nativeScanCode, 0, c.nativeModifiers);
    EXPECT_EQ(Shortcut::fromEvent(event), c.expected);
}

// The scan code identifies the physical key whatever character it typed: Key_Dollar with scan code
// 13 gives code 21, the same as Key_4 without a scan code. With no scan code the Qt key is used,
// and a key that has no counterpart gives no shortcut. Only control, option, shift and command
// survive in the mask.
INSTANTIATE_TEST_SUITE_P(
    Shortcut, FromEventTest,
    testing::Values(
        // X11 reports caps lock in the native state only; Qt adds no flag for it.
        EventCase{"CapsLockAndCmdShift", Qt::Key_Dollar, Qt::ShiftModifier | Qt::MetaModifier, 13,
                  0x1 | 0x2 | 0x40, Shortcut{21, 0x300}},
        EventCase{"CtrlAltK", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45, 0x4 | 0x8,
                  Shortcut{40, ctrl | opt}},
        EventCase{"KeypadAndGroupFlagsDropped", Qt::Key_1,
                  Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier, 87, 0x4 | 0x10,
                  Shortcut{83, ctrl}},
        EventCase{"AllFour", Qt::Key_F5,
                  Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 71,
                  0x4 | 0x8 | 0x1 | 0x40, Shortcut{96, ctrl | opt | shift | cmd}},
        EventCase{"SynthesizedWithoutNativeCode", Qt::Key_4, Qt::ShiftModifier | Qt::MetaModifier, 0, 0,
                  Shortcut{21, shift | cmd}},
        EventCase{"KeyWithoutVirtualCode", Qt::Key_LaunchMail, Qt::ControlModifier, 0, 0, std::nullopt}),
    nameOf<EventCase>);

} // namespace
