#include "app/CommandLine.h"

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
                return CommandLine{Mode::usageError, {}, {}, QStringLiteral("--read-text needs an image file")};
            cl.mode = Mode::readText;
            cl.readTextFile = args[++i];
        } else if (a == QLatin1String("--capture")) {
            if (cl.mode == Mode::run)
                cl.mode = Mode::capture;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return CommandLine{Mode::help, {}, {}, {}};
        } else if (a == QLatin1String("--version")) {
            return CommandLine{Mode::version, {}, {}, {}};
        } else if (a == QLatin1String("--show")) {
            // Only the first "--show" counts; a "--show" that is the last argument does nothing.
            if (!showSeen && i + 1 < args.size())
                cl.show = args[i + 1];
            showSeen = true;
            if (i + 1 < args.size())
                ++i;
        } else if (a == QLatin1String("-platform") || a == QLatin1String("-display") ||
                   a == QLatin1String("-style")) {
            ++i; // Qt's own options, handled by the application object
        } else if (a.startsWith(QLatin1Char('-'))) {
            return CommandLine{Mode::usageError, {}, {}, QStringLiteral("unknown option: ") + a};
        } else {
            return CommandLine{Mode::usageError, {}, {}, QStringLiteral("unexpected argument: ") + a};
        }
    }
    // The self-check and reading a file run alone: they ignore every other switch.
    if (cl.mode == Mode::selftest || cl.mode == Mode::readText)
        cl.show.reset();
    return cl;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: tessel [--capture | --selftest | --read-text FILE | --show donate|settings | --help |\n"
        "              --version]\n"
        "\n"
        "Tray-resident screenshot and annotation tool.\n"
        "\n"
        "  (no option)        start Tessel in the tray (one instance per session)\n"
        "  --capture          ask the running Tessel to start a capture, then exit\n"
        "  --show donate      open the donation window after start\n"
        "  --show notices     open the notices window after start\n"
        "  --show WORD        open the settings window after start\n"
        "  --selftest         drive one capture overlay end to end and report on stdout\n"
        "  --read-text FILE   print the text and the codes in an image file; exit status 0\n"
        "                     when something was found, 1 when nothing, 3 for an image that\n"
        "                     cannot be read, 4 when no language data is installed\n"
        "  --help             show this help\n"
        "  --version          show the version\n");
}
