// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The interface language, "vi" or "en". The texts in the sources are Vietnamese; an English
// translation is built into the program (translations/tessel_en.ts). Everything that speaks
// to the user in a language of its own (the notices feed, the order in which text is
// recognised) follows this one decision instead of looking at the locale itself.
namespace Language {
// "vi" when the first UI language is Vietnamese or none is set (the C or POSIX locale, an
// empty list), otherwise "en". uiLanguages in QLocale::uiLanguages() order.
QString fromPreferred(const QStringList &uiLanguages);

// Installs the program's translation for the locale's UI languages, and Qt's own for the
// locale where the system has it (qt6-translations-l10n), in place of those installed
// before. Returns the language in use.
QString install(const QLocale &locale);
// The same for the system locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
QString install();

// The English text of a translatable `source` (QCoreApplication::translate's context and
// source), whatever language is installed: the log is English while the interface speaks
// the person's language. The source itself where the translation lacks it. Main thread.
QString english(const char *context, const char *source);

// The language the last install() chose; before any, the one of the system locale. Safe to
// call from any thread.
QString current();
} // namespace Language
