// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <atomic>

QString Language::fromPreferred(const QStringList &uiLanguages)
{
    const QString first = uiLanguages.isEmpty() ? QString() : uiLanguages.first();
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX") ||
        first.startsWith(QLatin1String("vi")))
        return QStringLiteral("vi");
    return QStringLiteral("en");
}

namespace {
QTranslator *own = nullptr;
QTranslator *qt = nullptr;

// What install() chose last, as 'v' or 'e'; 0 before the first install. Read by workers
// (the recogniser is made on one), written on the main thread.
std::atomic<char> installed{0};

void remove(QTranslator *&translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
}
} // namespace

QString Language::install(const QLocale &locale)
{
    const QString language = fromPreferred(locale.uiLanguages());
    installed = language == QLatin1String("vi") ? 'v' : 'e';
    remove(own);
    remove(qt);
    if (language == QLatin1String("vi") || !QCoreApplication::instance())
        return language;
    own = new QTranslator;
    if (own->load(QStringLiteral(":/i18n/tessel_en.qm")))
        QCoreApplication::installTranslator(own);
    // Qt's own dialogs (the file chooser, message box buttons) in the person's language.
    qt = new QTranslator;
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    return language;
}

QString Language::install()
{
    return install(QLocale::system());
}

QString Language::english(const char *context, const char *source)
{
    // Loaded on first use, kept for the process: each alert's log line needs it.
    static QTranslator *const translator = [] {
        auto *t = new QTranslator;
        if (!t->load(QStringLiteral(":/i18n/tessel_en.qm"))) {
            delete t;
            return static_cast<QTranslator *>(nullptr);
        }
        return t;
    }();
    const QString text = translator ? translator->translate(context, source) : QString();
    return text.isEmpty() ? QString::fromUtf8(source) : text;
}

QString Language::current()
{
    switch (installed.load()) {
    case 'v':
        return QStringLiteral("vi");
    case 'e':
        return QStringLiteral("en");
    default:
        return fromPreferred(QLocale::system().uiLanguages());
    }
}
