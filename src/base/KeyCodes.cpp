// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/KeyCodes.h"

#include <QKeyEvent>
#include <QString>

#include <array>
#include <utility>

namespace {

// (virtual key code, evdev code). X11 key codes are evdev codes + 8.
// clang-format off
constexpr std::pair<uint32_t, uint32_t> table[] = {
    // Letters.
    {0, 30},  {1, 31},  {2, 32},  {3, 33},  {4, 35},  {5, 34},  {6, 44},  {7, 45},  {8, 46},
    {9, 47},  {11, 48}, {12, 16}, {13, 17}, {14, 18}, {15, 19}, {16, 21}, {17, 20}, {31, 24},
    {32, 22}, {34, 23}, {35, 25}, {37, 38}, {38, 36}, {40, 37}, {45, 49}, {46, 50},
    // Digit row.
    {18, 2}, {19, 3}, {20, 4}, {21, 5}, {23, 6}, {22, 7}, {26, 8}, {28, 9}, {25, 10}, {29, 11},
    // Punctuation.
    {27, 12}, {24, 13}, {33, 26}, {30, 27}, {41, 39}, {39, 40}, {50, 41}, {42, 43}, {43, 51},
    {47, 52}, {44, 53}, {10, 86}, // 10: the extra key left of Z on ISO keyboards
    {93, 124}, {94, 89},          // Japanese keyboards: Yen and Ro
    // Editing and whitespace.
    {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1}, {117, 111}, {114, 110}, // 114: Help/Insert
    {115, 102}, {119, 107}, {116, 104}, {121, 109}, {110, 127}, // 110: the Menu key
    // Arrows.
    {123, 105}, {124, 106}, {125, 108}, {126, 103},
    // Function keys.
    {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66}, {101, 67},
    {109, 68}, {103, 87}, {111, 88}, {105, 183}, {107, 184}, {113, 185}, {106, 186}, {64, 187},
    {79, 188}, {80, 189}, {90, 190},
    // Keypad.
    {82, 82}, {83, 79}, {84, 80}, {85, 81}, {86, 75}, {87, 76}, {88, 77}, {89, 71}, {91, 72},
    {92, 73}, {65, 83}, {67, 55}, {69, 78}, {75, 98}, {76, 96}, {78, 74}, {81, 117}, {71, 69},
    {95, 121}, // 71: Clear sits where Num Lock is; 95: the keypad comma
    // Input-mode keys of Japanese keyboards (Eisu, Kana) and the volume keys.
    {102, 123}, {104, 122}, {72, 115}, {73, 114}, {74, 113},
    // Modifiers.
    {55, 125}, {54, 126}, {56, 42}, {60, 54}, {57, 58}, {58, 56}, {61, 100}, {59, 29}, {62, 97},
};
// clang-format on

} // namespace

// Searches the table from the virtual code's side. Code 0 is evdev 30 and gives 38. Because 0 is
// itself a valid virtual code, absence is reported by an empty optional and callers must not test
// the value for zero.
std::optional<uint32_t> KeyCodes::toX11(uint32_t virtualCode)
{
    for (const auto &[vk, evdev] : table)
        if (vk == virtualCode)
            return evdev + 8;
    return std::nullopt;
}

// The same table read the other way: 38 matches 30 + 8 and gives 0. The 8 is added to the table's
// value instead of being subtracted from the argument, so the unsigned arithmetic cannot wrap.
std::optional<uint32_t> KeyCodes::fromX11(uint32_t x11Code)
{
    // X11 key codes begin at 8, and the table's smallest sum is 9 (Escape, evdev 1).
    if (x11Code < 8)
        return std::nullopt;
    for (const auto &[vk, evdev] : table)
        if (evdev + 8 == x11Code)
            return vk;
    return std::nullopt;
}

// Checks run from the most specific to the most general: keypad, letters, digits, named keys and
// symbols, then function keys. The keypad has to come first because Qt uses the same key value for
// both places: Key_1 is 83 on the keypad and 18 in the digit row.
std::optional<uint32_t> KeyCodes::fromQtKey(int qtKey, bool keypad)
{
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Enter:
            return 76;
        case Qt::Key_0:
            return 82;
        case Qt::Key_1:
            return 83;
        case Qt::Key_2:
            return 84;
        case Qt::Key_3:
            return 85;
        case Qt::Key_4:
            return 86;
        case Qt::Key_5:
            return 87;
        case Qt::Key_6:
            return 88;
        case Qt::Key_7:
            return 89;
        case Qt::Key_8:
            return 91;
        case Qt::Key_9:
            return 92;
        case Qt::Key_Period:
            return 65;
        case Qt::Key_Asterisk:
            return 67;
        case Qt::Key_Plus:
            return 69;
        case Qt::Key_Slash:
            return 75;
        case Qt::Key_Minus:
            return 78;
        case Qt::Key_Equal:
            return 81;
        case Qt::Key_Comma:
            return 95;
        // With Num Lock off the keypad digits arrive as navigation keys.
        case Qt::Key_Insert:
            return 82;
        case Qt::Key_End:
            return 83;
        case Qt::Key_Down:
            return 84;
        case Qt::Key_PageDown:
            return 85;
        case Qt::Key_Left:
            return 86;
        case Qt::Key_Clear:
            return 87;
        case Qt::Key_Right:
            return 88;
        case Qt::Key_Home:
            return 89;
        case Qt::Key_Up:
            return 91;
        case Qt::Key_PageUp:
            return 92;
        case Qt::Key_Delete:
            return 65;
        // A key not listed for the keypad is not rejected; it goes on to the general lookup below.
        default:
            break;
        }
    }
    // Indexed by distance from Key_A, so the order is alphabetical while the values follow key
    // positions: Key_C is index 2 and gives 8.
    static constexpr std::array<uint32_t, 26> letters = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                                         45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return letters[size_t(qtKey - Qt::Key_A)];
    // Starts at the digit 0, and the codes are not in numeric order: 5 is 23 and 6 is 22, and 9 is
    // 25 while 7 is 26.
    static constexpr std::array<uint32_t, 10> digits = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return digits[size_t(qtKey - Qt::Key_0)];
    // Shifted digit-row symbols sit on the digit keys.
    switch (qtKey) {
    // Qt reports the symbol that was typed, not the digit, so '!' has to return the same 18 as
    // Key_1.
    case Qt::Key_Exclam:
        return 18;
    case Qt::Key_At:
        return 19;
    case Qt::Key_NumberSign:
        return 20;
    case Qt::Key_Dollar:
        return 21;
    case Qt::Key_Percent:
        return 23;
    case Qt::Key_AsciiCircum:
        return 22;
    case Qt::Key_Ampersand:
        return 26;
    // The digit row's '*' is Shift+8; the keypad's own '*' was already answered with 67.
    case Qt::Key_Asterisk:
        return 28;
    case Qt::Key_ParenLeft:
        return 25;
    case Qt::Key_ParenRight:
        return 29;
    case Qt::Key_Return:
        return 36;
    // Key_Enter gives the keypad's code even when the event lacks the keypad flag; the main key
    // arrives as Key_Return, 36.
    case Qt::Key_Enter:
        return 76;
    // Qt turns Shift+Tab into Key_Backtab, which is still the same physical key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 48;
    case Qt::Key_Space:
        return 49;
    case Qt::Key_Backspace:
        return 51;
    case Qt::Key_Escape:
        return 53;
    // The forward delete key, distinct from Backspace at 51. With the keypad flag the same Qt key
    // means the decimal point key, 65.
    case Qt::Key_Delete:
        return 117;
    // Shares 114 with Key_Help below, as the table has one position for both.
    case Qt::Key_Insert:
        return 114;
    case Qt::Key_Home:
        return 115;
    case Qt::Key_End:
        return 119;
    case Qt::Key_PageUp:
        return 116;
    case Qt::Key_PageDown:
        return 121;
    case Qt::Key_Left:
        return 123;
    case Qt::Key_Right:
        return 124;
    case Qt::Key_Down:
        return 125;
    case Qt::Key_Up:
        return 126;
    // From here on, each punctuation key is listed with its unshifted and its shifted symbol, so
    // holding Shift does not change the code.
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 27;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 24;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 33;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 30;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 41;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 39;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 50;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 42;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 43;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 47;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 44;
    case Qt::Key_Menu:
        return 110;
    case Qt::Key_Help:
        return 114;
    case Qt::Key_yen:
        return 93;
    case Qt::Key_VolumeUp:
        return 72;
    case Qt::Key_VolumeDown:
        return 73;
    case Qt::Key_VolumeMute:
        return 74;
    default:
        break;
    }
    // F1 to F20 are consecutive in Qt, so the distance from F1 is the index: F13 is index 12 and
    // gives 105. Higher function keys have no entry and fall through to the empty result.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) {
        static constexpr std::array<uint32_t, 20> fkeys = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                           103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        return fkeys[size_t(qtKey - Qt::Key_F1)];
    }
    // Symbols that a US layout does not have, such as accented letters, end here too.
    return std::nullopt;
}

// The native code is preferred because it names a position whatever the layout. On a French
// keyboard the key labelled A sits where a US one has Q: its X11 code 24 gives 12, whereas Key_A
// would give 0.
std::optional<uint32_t> KeyCodes::fromEvent(const QKeyEvent &event)
{
    // Zero means that the event carries no native code. A code the table lacks does not end the
    // lookup either: the Qt key gets its chance below.
    if (event.nativeScanCode() != 0)
        if (std::optional<uint32_t> vk = fromX11(event.nativeScanCode()))
            return vk;
    return fromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// Labels are not unique, so a label cannot be turned back into a code: 29 and 82 both give "0",
// one in the digit row and one on the keypad.
QString KeyCodes::usLabel(uint32_t virtualCode)
{
    // The printable keys of a US keyboard with what their caps show unshifted.
    static constexpr std::pair<uint32_t, char> labels[] = {
        {0, 'a'},  {11, 'b'}, {8, 'c'},  {2, 'd'},  {14, 'e'},  {3, 'f'},  {5, 'g'},   {4, 'h'},  {34, 'i'},
        {38, 'j'}, {40, 'k'}, {37, 'l'}, {46, 'm'}, {45, 'n'},  {31, 'o'}, {35, 'p'},  {12, 'q'}, {15, 'r'},
        {1, 's'},  {17, 't'}, {32, 'u'}, {9, 'v'},  {13, 'w'},  {7, 'x'},  {16, 'y'},  {6, 'z'},  {29, '0'},
        {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {23, '5'},  {22, '6'}, {26, '7'},  {28, '8'}, {25, '9'},
        {27, '-'}, {24, '='}, {33, '['}, {30, ']'}, {42, '\\'}, {41, ';'}, {39, '\''}, {50, '`'}, {43, ','},
        {47, '.'}, {44, '/'}, {10, '<'}, {82, '0'}, {83, '1'},  {84, '2'}, {85, '3'},  {86, '4'}, {87, '5'},
        {88, '6'}, {89, '7'}, {91, '8'}, {92, '9'}, {65, '.'},  {67, '*'}, {69, '+'},  {75, '/'}, {78, '-'},
        {81, '='}, {95, ','},
    };
    for (const auto &[vk, label] : labels)
        if (vk == virtualCode)
            return QString(QLatin1Char(label));
    // Space (49) ends here as well, so a caller that shows key names needs its own text for it.
    return {};
}

// Takes a Qt key, not a virtual key code; the two number ranges are unrelated. The lock keys count
// as modifiers too, so pressing Num Lock or Scroll Lock alone gives true.
bool KeyCodes::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Mode_switch:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}
