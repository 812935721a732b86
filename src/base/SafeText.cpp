// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/SafeText.h"

namespace SafeText {

namespace {

// Rewrites text one UTF-16 unit at a time for the place it will be shown. The terminal form
// replaces each unit it refuses with a visible escape, while the notification form drops
// bidirectional controls and puts a placeholder in place of control characters. Both share the
// small range tests here and keep no state between calls.
bool isControl(char32_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Marks that show nothing and can hide or split what a line says.
bool isInvisible(char16_t u)
{
    return (u >= 0x200B && u <= 0x200D) || u == 0xFEFF || u == 0x2028 || u == 0x2029;
}

} // namespace

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString forTerminal(const QString &text, bool keepLines)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Must come before the control test, because newline and tab lie below 0x20 and would be
        // escaped there. A carriage return is escaped even when lines are kept.
        if (keepLines && (u == u'\n' || u == u'\t'))
            out += c;
        else if (isControl(u))
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else if (isBidiControl(c) || isInvisible(u))
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString forNotification(const QString &text, bool markup)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isBidiControl(c))
            continue;
        // Newlines and tabs count as controls here too.
        if (isControl(c.unicode()))
            out += QChar(0xFFFD);
        else if (markup && c == u'&')
            out += QStringLiteral("&amp;");
        else if (markup && c == u'<')
            out += QStringLiteral("&lt;");
        else if (markup && c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace SafeText
