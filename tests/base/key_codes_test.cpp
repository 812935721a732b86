// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/KeyCodes.h"

#include <QKeyEvent>
#include <QString>
#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the mapping between virtual key codes and X11 key codes, the code found for a Qt key
// event, and the labels of a US keyboard. The table test asks for known pairs in both directions,
// and a second test walks the code range to find two keys sharing one X11 code. Event tests build
// QKeyEvent objects by hand, with and without a native code. Code 0 is a real key, A, so a missing
// mapping is an empty optional and never 0.
struct KeyCase {
    const char *name;
    uint32_t virtualCode;
    uint32_t x11Code;
};

class KeyCodesTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodesTest, VirtualAndX11CodesNameTheSamePhysicalKey)
{
    const KeyCase &c = GetParam();
    // Both functions return an optional, and an empty one is unequal to any code, so a missing
    // entry fails here as well.
    EXPECT_EQ(KeyCodes::toX11(c.virtualCode), c.x11Code);
    EXPECT_EQ(KeyCodes::fromX11(c.x11Code), c.virtualCode);
}

// X11 key codes as Xvfb and evdev keyboards report them (xev).
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodesTest,
    testing::Values(KeyCase{"A", 0, 38}, KeyCase{"Z", 6, 52}, KeyCase{"two", 19, 11}, KeyCase{"four", 21, 13},
                    KeyCase{"five", 23, 14}, KeyCase{"six", 22, 15}, KeyCase{"zero", 29, 19},
                    KeyCase{"Return", 36, 36}, KeyCase{"Space", 49, 65}, KeyCase{"Escape", 53, 9},
                    KeyCase{"BackSpace", 51, 22}, KeyCase{"Delete", 117, 119}, KeyCase{"KP_Enter", 76, 104},
                    KeyCase{"Left", 123, 113}, KeyCase{"Right", 124, 114}, KeyCase{"Down", 125, 116},
                    KeyCase{"Up", 126, 111}, KeyCase{"F1", 122, 67}, KeyCase{"F5", 96, 71},
                    KeyCase{"F12", 111, 96}, KeyCase{"Tab", 48, 23}, KeyCase{"F13", 105, 191},
                    KeyCase{"F20", 90, 198}, KeyCase{"Minus", 27, 20}, KeyCase{"Grave", 50, 49},
                    KeyCase{"Backslash", 42, 51}, KeyCase{"Slash", 44, 61}, KeyCase{"LessGreater", 10, 94},
                    KeyCase{"Insert", 114, 118}, KeyCase{"Home", 115, 110}, KeyCase{"PageDown", 121, 117},
                    KeyCase{"Menu", 110, 135}, KeyCase{"KP_0", 82, 90}, KeyCase{"KP_7", 89, 79},
                    KeyCase{"KP_Divide", 75, 106}, KeyCase{"KP_Decimal", 65, 91},
                    KeyCase{"KP_Equal", 81, 125}, KeyCase{"KP_Separator", 95, 129},
                    KeyCase{"NumLockIsClear", 71, 77}, KeyCase{"Yen", 93, 132}, KeyCase{"Ro", 94, 97},
                    KeyCase{"SuperL", 55, 133}),
    [](const testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

TEST(KeyCodesTableTest, TheTableIsOneToOne)
{
    std::set<uint32_t> x11Seen;
    // Codes without an X11 partner are skipped, as gaps in the range are allowed. The test asks
    // that no partner is used twice and that each one leads back to its own code.
    for (uint32_t vk = 0; vk < 128; ++vk) {
        if (const auto x = KeyCodes::toX11(vk)) {
            // insert().second is false when the code was already in the set, which means an
            // earlier virtual code claimed it.
            EXPECT_TRUE(x11Seen.insert(*x).second) << "x11 code " << *x << " used twice";
            EXPECT_EQ(KeyCodes::fromX11(*x), vk);
        }
    }
    // X11 key codes start at 8, so 0 can never be a key. 255 is in range but has no entry.
    EXPECT_EQ(KeyCodes::fromX11(0), std::nullopt);
    EXPECT_EQ(KeyCodes::fromX11(255), std::nullopt);
}

TEST(KeyCodesEventTest, EventsWithoutANativeCodeMapThroughTheirQtKey)
{
    const QKeyEvent shiftP(QEvent::KeyPress, Qt::Key_P, Qt::ShiftModifier, QStringLiteral("P"));
    EXPECT_EQ(KeyCodes::fromEvent(shiftP), 35u);
    const QKeyEvent at(QEvent::KeyPress, Qt::Key_At, Qt::ShiftModifier, QStringLiteral("@"));
    // @ is Shift+2 on a US keyboard, so the key is that of the digit 2, code 19, and not a key of
    // its own.
    EXPECT_EQ(KeyCodes::fromEvent(at), 19u);
    const QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    // The keypad's Enter must stay apart from Return, which has code 36.
    EXPECT_EQ(KeyCodes::fromEvent(enter), 76u);
    const QKeyEvent keypad5(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
    // The keypad modifier decides here: the 5 of the main block has code 23.
    EXPECT_EQ(KeyCodes::fromEvent(keypad5), 87u);
    // With Num Lock off the keypad sends navigation keys: still the keypad's positions.
    const QKeyEvent keypadHome(QEvent::KeyPress, Qt::Key_Home, Qt::KeypadModifier);
    // 89 is the keypad's 7, which carries Home when Num Lock is off. The separate Home key below
    // gives 115.
    EXPECT_EQ(KeyCodes::fromEvent(keypadHome), 89u);
    const QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    EXPECT_EQ(KeyCodes::fromEvent(home), 115u);
    const QKeyEvent keypadDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::KeypadModifier);
    // The keypad's Delete sits on its decimal key, code 65, while the separate Delete key has 117.
    EXPECT_EQ(KeyCodes::fromEvent(keypadDelete), 65u);
    // A native code wins over the Qt key (a non-US layout names the key differently).
    const QKeyEvent native(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, 38, 0, 0, QStringLiteral("q"));
    // X11 code 38 is the key labelled A on a US keyboard. A French layout has Q there, and the
    // position must win over the letter.
    EXPECT_EQ(KeyCodes::fromEvent(native), 0u);
}

} // namespace

TEST(KeyCodesLabelTest, UsLabelsAreTheUnshiftedCaps)
{
    // Letters are lower case, because the label shows what the key gives without Shift.
    EXPECT_EQ(KeyCodes::usLabel(KeyCodes::a), QStringLiteral("a"));
    EXPECT_EQ(KeyCodes::usLabel(KeyCodes::two), QStringLiteral("2"));
    EXPECT_EQ(KeyCodes::usLabel(KeyCodes::quote), QStringLiteral("'"));
    EXPECT_EQ(KeyCodes::usLabel(KeyCodes::backslash), QStringLiteral("\\"));
    EXPECT_EQ(KeyCodes::usLabel(83), QStringLiteral("1")); // keypad 1
    // Keys that type no character give an empty label, so a caller must have another name for
    // them.
    EXPECT_EQ(KeyCodes::usLabel(KeyCodes::escape), QString());
    EXPECT_EQ(KeyCodes::usLabel(KeyCodes::left), QString());
    // Every letter and digit key has a label, and the labels of the main block are unique.
    std::set<QString> seen;
    // The range stops at 50 because the keypad repeats the digits: code 83 is labelled 1 like the
    // key in the main block, and would break the check for unique labels.
    for (uint32_t vk = 0; vk <= 50; ++vk) {
        const QString label = KeyCodes::usLabel(vk);
        if (vk == 36 || vk == 48 || vk == 49)
            continue; // Return, Tab and Space show no character
        // Stops at the first gap and prints its code, as an empty label would also upset the check
        // for duplicates.
        ASSERT_FALSE(label.isEmpty()) << vk;
        EXPECT_TRUE(seen.insert(label).second) << label.toStdString();
    }
}
