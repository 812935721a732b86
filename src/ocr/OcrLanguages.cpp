// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/OcrLanguages.h"

#include "base/SystemPackages.h"
#include "ocr/OcrEngine.h"

#include <QFileInfo>
#include <QRegularExpression>


namespace OcrLanguages {

// One bad name discards the whole preference, not just that name: "vie++eng" has an empty part and
// "vie + eng" has spaces inside, so both fall back to the defaults. Repeats are dropped at their
// later places, so "vie+eng+vie" gives vie, eng. Any interface language other than "en" puts
// Vietnamese first.
QStringList choose(const std::optional<QString> &preference, const QString &interfaceLanguage)
{
    if (preference) {
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
        const QStringList parts = preference->trimmed().split(QLatin1Char('+'));
        QStringList chosen;
        bool valid = true;
        for (const QString &part : parts) {
            if (!name.match(part).hasMatch()) {
                valid = false;
                break;
            }
            if (!chosen.contains(part))
                chosen << part;
        }
        if (valid && !chosen.isEmpty())
            return chosen;
    }
    return interfaceLanguage == QLatin1String("en")
               ? QStringList{QStringLiteral("eng"), QStringLiteral("vie")}
               : QStringList{QStringLiteral("vie"), QStringLiteral("eng")};
}

QString dataDir()
{
    // Looked up on each call; a set prefix returns before the recognition module has to be loaded.
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    // The folder the Tesseract library was built to read (each distribution has its own),
    // as the recognition module finds it; nothing without the module.
    static const QString libraryDefault = [] {
        // Evaluated once for the whole run. An empty answer is kept too, which loses nothing:
        // OcrModule::api() does not try again after a failed load either.
        const OcrEngineApi *api = OcrModule::api();
        return api ? api->defaultDataDir() : QString();
    }();
    return libraryDefault;
}

QStringList installed(const QStringList &wanted, const QString &dir)
{
    QStringList found;
    for (const QString &language : wanted) {
        if (QFileInfo(dir + QLatin1Char('/') + language + QLatin1String(".traineddata")).isFile())
            found << language;
    }
    return found;
}

QString packageFor(const QString &language)
{
    const QString package = SystemPackages::tesseractData(SystemPackages::family(), language);
    // Where this system's packages are not known, the file itself.
    return package.isEmpty() ? language + QLatin1String(".traineddata") : package;
}

} // namespace OcrLanguages
