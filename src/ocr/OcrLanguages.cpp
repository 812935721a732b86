#include "ocr/OcrLanguages.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace OcrLanguages {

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
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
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
    return QLatin1String("tesseract-ocr-") + language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace OcrLanguages
