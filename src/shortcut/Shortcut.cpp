// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut/Shortcut.h"

#include <QCoreApplication>
#include <QStringList>

#include "base/Preferences.h"
#include "base/KeyCodes.h"

#include <QKeyEvent>

#include <limits>
#include <utility>

namespace {

QString usName(uint32_t code)
{
    return KeyCodes::usLabel(code);
}

Shortcut::KeyTranslator &installedTranslator()
{
    // Created on first use with the US names, so keyName() works before the platform installs a
    // translator. The reference lets setKeyTranslator() replace it in place.
    static Shortcut::KeyTranslator translator = usName;
    return translator;
}

// A stored field as a 32-bit value; nothing when it is not a whole number in range.
std::optional<uint32_t> storedField(const Preferences &prefs, const char *key)
{
    const std::optional<qint64> n = prefs.integer(key);
    // The range is checked while the value is still 64 bits wide: cast first, 4294967296 would
    // turn into key code 0 and pass as a real key.
    if (!n || *n < 0 || *n > qint64(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    return uint32_t(*n);
}

} // namespace

// Matched by full equality of code and mask, so adding ⌥ to one of these makes a combination that
// is not reserved.
const std::array<Shortcut, 6> Shortcut::reserved = {{
    {20, shift | command},           // ⇧⌘3
    {21, shift | command},           // ⇧⌘4
    {23, shift | command},           // ⇧⌘5
    {22, shift | command},           // ⇧⌘6
    {20, control | shift | command}, // ⌃⇧⌘3
    {21, control | shift | command}, // ⌃⇧⌘4
}};

Shortcut Shortcut::saved(const Preferences &prefs)
{
    // Presence is tested apart from validity because the two differ for the modifiers: missing
    // ones mean none, while unusable ones discard the stored code as well.
    if (!prefs.contains(PrefKey::hotkeyCode))
        return defaultShortcut();
    const std::optional<uint32_t> code = storedField(prefs, PrefKey::hotkeyCode);
    if (!code)
        return defaultShortcut();
    // A mask of 0 fails hasEnoughModifiers(), so HotKeyCenter refuses this value with
    // refusedStatus instead of grabbing a bare key.
    if (!prefs.contains(PrefKey::hotkeyMods))
        return {*code, 0};
    const std::optional<uint32_t> mods = storedField(prefs, PrefKey::hotkeyMods);
    if (!mods)
        return defaultShortcut();
    return {*code, *mods};
}

void Shortcut::store(Preferences &prefs) const
{
    // Widening to qint64 keeps the whole unsigned 32-bit range positive, which storedField() needs
    // to accept it when read back.
    prefs.setInteger(PrefKey::hotkeyCode, qint64(code));
    prefs.setInteger(PrefKey::hotkeyMods, qint64(mods));
}

QString Shortcut::display() const
{
    QString text;
    if (mods & control)
        text += QStringLiteral("⌃");
    if (mods & option)
        text += QStringLiteral("⌥");
    if (mods & shift)
        text += QStringLiteral("⇧");
    if (mods & command)
        text += QStringLiteral("⌘");
    // The key part goes through the installed translator, so the same stored code can read
    // differently under another keyboard layout.
    return text + keyName(code);
}

QString Shortcut::label() const
{
    QStringList parts;
    if (mods & control)
        parts << QStringLiteral("Ctrl");
    if (mods & option)
        parts << QStringLiteral("Alt");
    if (mods & shift)
        parts << QStringLiteral("Shift");
    if (mods & command)
        parts << QStringLiteral("Super");
    QString key = keyName(code);
    // These glyphs must stay the ones keyName() returns for codes 36 and 48; if one changes there,
    // the glyph itself shows up in the label.
    if (key == QStringLiteral("↩"))
        key = QStringLiteral("Enter");
    else if (key == QStringLiteral("⇥"))
        key = QStringLiteral("Tab");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

bool Shortcut::hasEnoughModifiers() const
{
    // Each comparison adds 0 or 1. The default mask 0x1300 counts three and passes; ⌥⇧ counts two
    // but has neither ⌃ nor ⌘, and ⌘ alone counts one, so both fail.
    const int count =
        ((mods & control) != 0) + ((mods & option) != 0) + ((mods & shift) != 0) + ((mods & command) != 0);
    return (mods & (command | control)) != 0 && count >= 2;
}

std::optional<QString> Shortcut::problem() const
{
    // The reserved list goes first because each of its entries has enough modifiers, so the rule
    // below would let them through.
    for (const Shortcut &r : reserved)
        if (*this == r)
            return QCoreApplication::translate(
                "Shortcut", "Đây là phím chụp màn hình của hệ thống. Nên giữ nó cho hệ thống để tránh xung đột.");
    if (!hasEnoughModifiers())
        return QCoreApplication::translate("Shortcut", "Cần ít nhất 2 phím bổ trợ, trong đó có Ctrl hoặc Super.");
    return std::nullopt;
}

QString Shortcut::keyName(uint32_t code)
{
    return keyName(code, installedTranslator());
}

QString Shortcut::keyName(uint32_t code, const KeyTranslator &translator)
{
    // The fixed names are settled before the translator is asked, so no layout can change them and
    // they work even with an empty translator. Code 36 gives "↩" here, which label() turns into
    // "Enter".
    switch (code) {
    case 49:
        return QStringLiteral("Space");
    case 36:
        return QStringLiteral("↩");
    case 48:
        return QStringLiteral("⇥");
    case 122:
        return QStringLiteral("F1");
    case 120:
        return QStringLiteral("F2");
    case 99:
        return QStringLiteral("F3");
    case 118:
        return QStringLiteral("F4");
    case 96:
        return QStringLiteral("F5");
    case 97:
        return QStringLiteral("F6");
    case 98:
        return QStringLiteral("F7");
    case 100:
        return QStringLiteral("F8");
    case 101:
        return QStringLiteral("F9");
    case 109:
        return QStringLiteral("F10");
    case 103:
        return QStringLiteral("F11");
    case 111:
        return QStringLiteral("F12");
    default:
        break;
    }
    // Layout translation takes 16-bit key codes only.
    if (code > 0xFFFF || !translator)
        return QStringLiteral("?");
    // A translator that knows no text for the key returns an empty string, shown as "?" so that a
    // combination never ends in a bare modifier.
    const QString text = translator(code);
    return text.isEmpty() ? QStringLiteral("?") : text.toUpper();
}

void Shortcut::setKeyTranslator(KeyTranslator translator)
{
    // An empty function puts the US names back, so the installed translator can always be called.
    installedTranslator() = translator ? std::move(translator) : usName;
}

uint32_t Shortcut::modsFromQt(Qt::KeyboardModifiers modifiers)
{
    // Flags are tested one by one and unknown ones add nothing: Ctrl+Shift with Keypad gives
    // 0x1200.
    uint32_t mods = 0;
    if (modifiers & Qt::ControlModifier)
        mods |= control;
    if (modifiers & Qt::AltModifier)
        mods |= option;
    if (modifiers & Qt::ShiftModifier)
        mods |= shift;
    // Qt reports Super as Meta on X11.
    if (modifiers & Qt::MetaModifier)
        mods |= command;
    return mods;
}

std::optional<Shortcut> Shortcut::fromEvent(const QKeyEvent &event)
{
    const std::optional<uint32_t> code = KeyCodes::fromEvent(event);
    if (!code)
        return std::nullopt;
    // No rule is applied here: a plain letter yields a shortcut with mask 0, which problem() then
    // reports.
    return Shortcut{*code, modsFromQt(event.modifiers())};
}
