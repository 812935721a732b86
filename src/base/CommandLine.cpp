// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/CommandLine.h"

namespace {

// Built field by field: a new field can never take another's value by position.
CommandLine withMode(CommandLine::Mode mode, const QString &error = {})
{
    CommandLine cl;
    cl.mode = mode;
    cl.error = error;
    return cl;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &args)
{
    CommandLine cl;
    bool showSeen = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--selftest")) {
            cl.mode = Mode::selftest;
        } else if (a == QLatin1String("--read-text")) {
            if (i + 1 >= args.size())
                return withMode(Mode::usageError, QStringLiteral("--read-text needs an image file"));
            cl.mode = Mode::readText;
            cl.readTextFile = args[++i];
        } else if (a == QLatin1String("--edit")) {
            if (i + 1 >= args.size())
                return withMode(Mode::usageError, QStringLiteral("--edit needs a picture file (or - for standard input)"));
            cl.mode = Mode::edit;
            cl.editFile = args[++i];
        } else if (a == QLatin1String("--capture")) {
            if (cl.mode == Mode::run)
                cl.mode = Mode::capture;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return withMode(Mode::help);
        } else if (a == QLatin1String("--version")) {
            return withMode(Mode::version);
        } else if (a == QLatin1String("--show")) {
            if (i + 1 >= args.size())
                return withMode(Mode::usageError,
                                QStringLiteral("--show needs a window: ") + windowWords().join(QStringLiteral(", ")));
            const QString &word = args[++i];
            if (!windowWords().contains(word))
                return withMode(Mode::usageError, QStringLiteral("--show %1: no such window (%2)")
                                                      .arg(word, windowWords().join(QStringLiteral(", "))));
            // Only the first "--show" counts.
            if (!showSeen)
                cl.show = word;
            showSeen = true;
        } else if (a == QLatin1String("-platform") || a == QLatin1String("-display") ||
                   a == QLatin1String("-style")) {
            ++i; // Qt's own options, handled by the application object
        } else if (a.startsWith(QLatin1Char('-'))) {
            return withMode(Mode::usageError, QStringLiteral("unknown option: ") + a);
        } else {
            return withMode(Mode::usageError, QStringLiteral("unexpected argument: ") + a);
        }
    }
    // The self-check, reading a file and editing a picture run alone: they ignore every
    // other switch.
    if (cl.mode == Mode::selftest || cl.mode == Mode::readText || cl.mode == Mode::edit)
        cl.show.reset();
    return cl;
}

const QStringList &CommandLine::windowWords()
{
    static const QStringList words{QStringLiteral("settings"), QStringLiteral("donate"), QStringLiteral("notices"),
                                   QStringLiteral("about"), QStringLiteral("shortcut")};
    return words;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: tessel [--capture | --selftest | --read-text FILE | --edit FILE | --show WINDOW |\n"
        "              --help | --version]\n"
        "\n"
        "Tray-resident screenshot and annotation tool.\n"
        "\n"
        "  (no option)        start Tessel in the tray (one instance per session); when it\n"
        "                     already runs, open its settings window\n"
        "  --capture          start a capture in the running Tessel, starting Tessel first\n"
        "                     when none runs, then exit\n"
        "  --show WINDOW      open a window of Tessel (starting it when none runs): settings,\n"
        "                     donate, notices, about or shortcut\n"
        "  --selftest         drive one capture overlay end to end and report on stdout\n"
        "  --read-text FILE   print the text and the codes in an image file; exit status 0\n"
        "                     when something was found, 1 when nothing, 3 for an image that\n"
        "                     cannot be read, 4 when no language data is installed\n"
        "  --edit FILE        mark up a picture (PNG, JPEG, WebP; - reads it from standard\n"
        "                     input) in a window of the running Tessel, starting it when\n"
        "                     none runs; exit status 2 when it cannot be read\n"
        "  --help             show this help\n"
        "  --version          show the version\n");
}
