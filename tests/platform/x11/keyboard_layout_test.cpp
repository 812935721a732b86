// SPDX-License-Identifier: GPL-3.0-or-later
// Key names through real keymaps compiled from the system's keyboard data (xkb-data).
#include "base/KeyCodes.h"
#include "platform/x11/KeyboardLayout.h"
#include "shortcut/Shortcut.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct LayoutCase {
    const char *name;
    const char *layouts; // as setxkbmap takes them: "ru,us"
    uint32_t code;
    const char *expected; // the key's text, before upper-casing
};

class KeyboardLayoutTest : public testing::TestWithParam<LayoutCase> {
protected:
    static xkb_keymap *keymap(const char *layouts)
    {
        static xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
        return xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
};

TEST_P(KeyboardLayoutTest, NamesTheKeyThroughTheFirstLatinLayout)
{
    const LayoutCase &c = GetParam();
    xkb_keymap *map = keymap(c.layouts);
    ASSERT_NE(map, nullptr) << c.layouts;
    EXPECT_EQ(KeyboardLayout::keyText(map, c.code), QString::fromUtf8(c.expected));
    xkb_keymap_unref(map);
}

using namespace KeyCodes;

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardLayoutTest,
    testing::Values(LayoutCase{"UsLetter", "us", k, "k"}, LayoutCase{"UsDigit", "us", two, "2"},
                    LayoutCase{"UsPunctuation", "us", leftBracket, "["},
                    // Russian first: the US layout behind it names the keys.
                    LayoutCase{"RussianUsLetter", "ru,us", a, "a"},
                    LayoutCase{"RussianUsDigit", "ru,us", two, "2"},
                    LayoutCase{"RussianUsSemicolon", "ru,us", semicolon, ";"},
                    LayoutCase{"UsRussianLetter", "us,ru", a, "a"},
                    // No Latin layout at all: the keys as printed on a US keyboard.
                    LayoutCase{"RussianOnlyLetter", "ru", a, "a"}, LayoutCase{"GreekLetter", "gr", a, "a"},
                    LayoutCase{"GreekDigit", "gr", two, "2"}, LayoutCase{"GreekComma", "gr", comma, ","},
                    // Vietnamese puts letters on the digit row; the key is still the "2" key.
                    LayoutCase{"VietnameseDigit", "vn", two, "2"},
                    LayoutCase{"VietnameseZero", "vn", zero, "0"},
                    LayoutCase{"VietnameseLetter", "vn", a, "a"},
                    LayoutCase{"VietnameseBracketKey", "vn", leftBracket, "ư"},
                    // Layout-dependent letters come from the layout.
                    LayoutCase{"FrenchAPosition", "fr", a, "q"},
                    LayoutCase{"FrenchSemicolonPosition", "fr", semicolon, "m"},
                    LayoutCase{"FrenchDigit", "fr", two, "2"}, LayoutCase{"GermanY", "de", y, "z"},
                    LayoutCase{"GermanSharpS", "de", minus, "ß"},
                    // A dead key at the first level: the next printable level.
                    LayoutCase{"GermanDeadCircumflex", "de", grave, "°"},
                    // Num Lock off: the keypad's digit from the next level.
                    LayoutCase{"KeypadOne", "us", 83, "1"}, LayoutCase{"KeypadPlus", "us", 69, "+"},
                    // Keys that print nothing.
                    LayoutCase{"Escape", "us", escape, ""}, LayoutCase{"Arrow", "ru,us", left, ""},
                    LayoutCase{"KeypadEnter", "us", keypadEnter, ""}, LayoutCase{"NotAKey", "us", 127, ""}),
    [](const testing::TestParamInfo<LayoutCase> &i) { return std::string(i.param.name); });

TEST(KeyboardLayoutNameTest, WithoutAConnectionKeysAreNamedAsOnAUsKeyboard)
{
    const KeyboardLayout none(nullptr);
    EXPECT_EQ(none.keyText(a), QStringLiteral("a"));
    EXPECT_EQ(none.keyText(left), QString());
    EXPECT_EQ(Shortcut::keyName(k, [&none](uint32_t code) { return none.keyText(code); }),
              QStringLiteral("K"));
}

} // namespace
