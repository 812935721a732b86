// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Text that comes from outside the program (a file name, a feed, a bus error, an image's
// codes), made safe for where it goes: a terminal, or a desktop notification whose server
// may read markup.
namespace SafeText {

// The bidirectional controls: U+061C, U+200E, U+200F, U+202A–U+202E and U+2066–U+2069.
// Any of them can turn the text around it on screen ("gnp.exe" for "exe.png").
bool isBidiControl(QChar c);

// The text as a terminal should get it: every control character (C0, DEL, C1) and every
// bidirectional control or invisible mark (zero-width space and joiners, the byte-order mark,
// line and paragraph separators) written as an escape ("\x1b", "\u202e"), so nothing in it moves
// the cursor, changes colours or the title, or turns text around. Newlines and tabs stay
// where `keepLines` says so (text of several lines); otherwise they are escaped too.
QString forTerminal(const QString &text, bool keepLines = false);

// The text as a notification's body: bidirectional controls dropped, other control
// characters shown as U+FFFD, and, for a server that reads markup in the body, "&", "<" and
// ">" written as entities, so the text shows as it is.
QString forNotification(const QString &text, bool markup);

} // namespace SafeText
