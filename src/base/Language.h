#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The interface language. The texts in the sources are Vietnamese; an English translation is
// built into the program (translations/tessel_en.ts).
namespace Translations {
// "vi" when the first UI language is Vietnamese or none is set (the C or POSIX locale),
// otherwise "en". uiLanguages in QLocale::uiLanguages() order.
QString interfaceLanguage(const QStringList &uiLanguages);

// Installs the program's translation for the locale's UI languages, and Qt's own for the
// locale where the system has it (qt6-translations-l10n), in place of those installed
// before. Returns the language in use.
QString install(const QLocale &locale);
// The same for the system locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
QString install();
} // namespace Translations
