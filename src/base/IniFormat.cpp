// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/IniFormat.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

// Reads and writes settings as INI text through the two callbacks that format() registers with
// QSettings. On reading, read() splits the decoded text into lines, keeps the current section as a
// key prefix, and passes keys to unescapeKey and values to unescapeItems, whose items fromText
// turns into variants. On writing, write() groups the keys by their path and builds each line from
// escapeKey and toText. The escaping and unescaping helpers are pairs, so a change to one side
// must be matched on the other or saved settings will not read back. hexValue returns -1 for a
// non-digit, and both directions rely on that.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// "%XX" is one Latin-1 character, "%UXXXX" one UTF-16 unit, "\" a group separator.
QString unescapeKey(QStringView key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            // Only a capital U marks the four-digit form, which is why escapeKey uppercases what
            // it writes. "%41" gives "A"; "%U0416" gives the single unit 0x0416.
            const bool wide = i + 1 < key.size() && key[i + 1] == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype start = i + (wide ? 2 : 1);
            // An escape cut short by the end of the key, or one with a non-hex digit, is not an
            // error: the '%' is copied as it stands and the characters after it are read normally,
            // so "%4" stays "%4".
            if (start + digits <= key.size()) {
                int value = 0;
                bool ok = true;
                for (qsizetype j = start; j < start + digits && ok; ++j) {
                    const int h = hexValue(key[j]);
                    ok = h >= 0;
                    value = value * 16 + h;
                }
                if (ok) {
                    out += QChar(char16_t(value));
                    // Stops on the last digit, because the loop's ++i then moves past it.
                    i = start + digits - 1;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

// The inverse of unescapeKey. A slash becomes a backslash, so a backslash in the key itself has to
// go out as "%5C" or it would read back as a slash. '=', brackets and ';' fall into the hex
// branches too, which keeps them from being taken for INI syntax: '=' is written "%3D".
QString escapeKey(const QString &key)
{
    QString out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == '/') {
            out += QLatin1Char('\\');
        } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                   u == '-' || u == '.' || u == ' ') {
            out += c;
        } else if (u < 0x100) {
            // The first '%' is literal and "%1" is the placeholder. Zero padding to two digits
            // matters, as the reader takes exactly two.
            out += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            out += QStringLiteral("%U%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

// One value: items separated by unquoted commas, each trimmed of unquoted blanks, with C
// escapes; an unquoted ';' starts a comment.
QStringList unescapeItems(QStringView text)
{
    QStringList items;
    QString item;
    // For the text ` a b , "c "` the items are "a b" and "c ". The blank after b is appended but
    // leaves keep at 3, so endItem cuts it off; the blank inside the quotes advances keep to 2 and
    // survives.
    qsizetype keep = 0; // length of item without its trailing unquoted blanks
    bool inQuotes = false;
    bool started = false;
    const auto endItem = [&] {
        item.truncate(keep);
        items.append(item);
        item.clear();
        keep = 0;
        started = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!inQuotes && c == QLatin1Char(';'))
            break;
        if (!inQuotes && c == QLatin1Char(',')) {
            endItem();
            continue;
        }
        if (!inQuotes && c.isSpace()) {
            // Blanks before an item's first character are dropped. Later ones are appended
            // provisionally, since only what follows shows whether they are inside the item or
            // trail it.
            if (started)
                item += c;
            continue;
        }
        started = true;
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            // Quotes are not stored, but they move keep, so blanks already appended before a quote
            // become part of the item.
            keep = item.size();
            continue;
        }
        // Escapes work the same inside and outside quotes. Taking the next character here keeps \"
        // from toggling the quotes and "\," from ending the item. A lone backslash at the very end
        // of the text is kept as a character.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text[++i];
            switch (e.unicode()) {
            case 'a':
                item += QLatin1Char('\a');
                break;
            case 'b':
                item += QLatin1Char('\b');
                break;
            case 'f':
                item += QLatin1Char('\f');
                break;
            case 'n':
                item += QLatin1Char('\n');
                break;
            case 'r':
                item += QLatin1Char('\r');
                break;
            case 't':
                item += QLatin1Char('\t');
                break;
            case 'v':
                item += QLatin1Char('\v');
                break;
            case 'x': {
                // Takes as many hex digits as follow and keeps the low 16 bits: "\x12345" gives
                // 0x2345. With no digit after it, "\x" gives the character 0.
                uint value = 0;
                while (i + 1 < text.size() && hexValue(text[i + 1]) >= 0)
                    value = (value << 4 | uint(hexValue(text[++i]))) & 0xFFFF;
                item += QChar(char16_t(value));
                break;
            }
            default:
                if (e.unicode() >= '0' && e.unicode() <= '7') {
                    // Octal, with e as the first digit: "\101" runs 1, 8, 65 and gives "A".
                    uint value = e.unicode() - '0';
                    while (i + 1 < text.size() && text[i + 1].unicode() >= '0' &&
                           text[i + 1].unicode() <= '7')
                        value = (value << 3 | uint(text[++i].unicode() - '0')) & 0xFFFF;
                    item += QChar(char16_t(value));
                } else {
                    item += e; // \" \' \? \\ and anything else: the character itself
                }
            }
            // An escaped character counts as content even if it is a blank, so a trailing "\t" is
            // not trimmed.
            keep = item.size();
            continue;
        }
        item += c;
        keep = item.size();
    }
    // Runs even when nothing was read, so the result has at least one item: empty text gives one
    // empty string, and "a," gives "a" and "".
    endItem();
    return items;
}

// "@@x" is the text "@x"; "@ByteArray(...)" bytes; "@Invalid()" nothing. Every other
// "@Type(...)" is Qt's binary or geometry form, which nothing here writes: nothing.
QVariant fromText(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    // The prefix is 11 characters and the closing parenthesis one more, hence size - 12:
    // "@ByteArray(abc)" has 15 characters and yields 3 bytes.
    if (text.startsWith(QLatin1String("@ByteArray(")) && text.endsWith(QLatin1Char(')')))
        return QStringView(text).sliced(11, text.size() - 12).toLatin1();
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // Requires at least one character between '@' and '(', so "@(x)" stays text, as does "@home",
    // which has no parenthesis.
    if (open > 1 && text.endsWith(QLatin1Char(')')))
        return QVariant();
    return text;
}

// Quotes protect what unescapeItems would otherwise trim, split on or take for a comment.
// Characters outside ASCII go out unchanged, since write() encodes the file as UTF-8.
QString escapeText(const QString &text)
{
    const bool quote = !text.isEmpty() &&
                       (text.front().isSpace() || text.back().isSpace() || text.contains(QLatin1Char(',')) ||
                        text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('=')));
    QString out;
    if (quote)
        out += QLatin1Char('"');
    // The character 0x01 followed by "ag" is written "\x1\x61g": a plain 'a' would be read as part
    // of the number, giving 0x1A, while 'g' ends it.
    bool afterHexEscape = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hexDigit = hexValue(c) >= 0;
        switch (u) {
        case '\a':
            out += QLatin1String("\\a");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\v':
            out += QLatin1String("\\v");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            // A hex escape takes every hex digit after it, so digits that follow one are
            // escaped too.
            if (u < 0x20 || u == 0x7F || (afterHexEscape && hexDigit)) {
                out += QStringLiteral("\\x%1").arg(uint(u), 0, 16);
                afterHexEscape = true;
                // Skips the reset below, so a whole run of hex digits after an escape is escaped.
                continue;
            }
            out += c;
        }
        afterHexEscape = false;
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

// Doubles a leading '@' so that fromText does not take the text for a typed value: "@home" is
// stored as "@@home".
QString escapeItem(const QString &text)
{
    return escapeText(text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text);
}

QString toText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    // Latin-1 maps each byte to one character and back, so any byte value survives. This calls
    // escapeText directly because the leading '@' must stay single here.
    case QMetaType::QByteArray:
        return escapeText(QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) +
                          QLatin1Char(')'));
    case QMetaType::QString:
        return escapeItem(value.toString());
    case QMetaType::QStringList: {
        const QStringList items = value.toStringList();
        // Joining no items would give empty text, which reads back as an empty string and not as
        // an empty list.
        if (items.isEmpty())
            return QStringLiteral("@Invalid()");
        QStringList escaped;
        for (const QString &item : items)
            escaped.append(escapeItem(item));
        // The separating commas stay outside the items' quotes; commas within an item are quoted
        // by escapeText. A list of one item has no comma and therefore reads back as a plain
        // string.
        return escaped.join(QLatin1String(", "));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.canConvert<QString>() ? escapeItem(value.toString()) : QStringLiteral("@Invalid()");
    }
}

} // namespace

namespace IniFormat {

// The static makes registration happen once, on the first call. Each registerFormat call takes
// another of QSettings' limited custom formats, so later calls have to return the same value.
QSettings::Format format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("conf"), &IniFormat::read, &IniFormat::write);
    return registered;
}

// Malformed lines are skipped without failing the read. A key that occurs twice keeps its last
// value, and sections with the same name merge, because both end up as inserts under the same full
// key.
bool read(QIODevice &device, QSettings::SettingsMap &map)
{
    QString text = QString::fromUtf8(device.readAll());
    // A byte order mark left in place would become the first line's first character and hide a '['
    // there.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString section; // "" for [General], else "name/"
    qsizetype pos = 0;
    // A position equal to the size gives one last empty line, and end + 1 then leaves the loop.
    // "\r\n" also produces an empty line between its two characters, which is skipped.
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).sliced(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            // Without a closing bracket the rest of the line is the name.
            if (close < 0)
                close = line.size();
            const QStringView name = line.sliced(1, close - 1).trimmed();
            // Compared before unescaping. "[General]" holds the keys that have no group, so a
            // group really called General needs the spelling "%General".
            if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0)
                section = QStringLiteral("General/");
            else
                section = unescapeKey(name) + QLatin1Char('/');
            continue;
        }
        // The first '=' is the separator, as escapeKey never leaves one in a key; later ones
        // belong to the value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = unescapeKey(line.first(equals).trimmed());
        if (key.isEmpty())
            continue;
        const QStringList items = unescapeItems(line.sliced(equals + 1));
        if (items.size() == 1) {
            map.insert(section + key, fromText(items.front()));
        } else {
            // Items of a list stay strings: just the doubled '@' is undone, and typed forms are
            // not interpreted.
            QStringList list;
            for (const QString &item : items)
                list.append(item.startsWith(QLatin1String("@@")) ? item.mid(1) : item);
            map.insert(section + key, list);
        }
    }
    return true;
}

bool write(QIODevice &device, const QSettings::SettingsMap &map)
{
    // Keys without a group go under [General], the others under their group, as Qt does.
    std::map<QString, QStringList> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Splits at the last slash: "a/b/c" becomes the name "c" under "[a\b]", which read() turns
        // back into the prefix "a/b/".
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : it.key().left(slash);
        const QString name = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[group].append(escapeKey(name) + QLatin1Char('=') + toText(it.value()));
    }
    QString out;
    // The map is sorted and the empty group comes first, so "[General]" leads the file.
    for (const auto &[group, lines] : sections) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        const QString header = group.isEmpty()                     ? QStringLiteral("General")
                               : group == QLatin1String("General") ? QStringLiteral("%General")
                                                                   : escapeKey(group);
        out += QLatin1Char('[') + header + QLatin1String("]\n");
        for (const QString &line : lines)
            out += line + QLatin1Char('\n');
    }
    const QByteArray bytes = out.toUtf8();
    // A short write counts as a failure, not just an error from the device.
    return device.write(bytes) == bytes.size();
}

} // namespace IniFormat
