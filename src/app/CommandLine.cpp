/*
 * Turns the argument list into one value holding a mode, an optional word for --show and an error
 * text. Parsing runs left to right from index 1, past the program name. Help, version and a usage
 * error return at once and drop what was gathered before, so the first of them decides. Nothing is
 * printed or started here.
 */
#include "app/CommandLine.h"

CommandLine CommandLine::parse(const QStringList &args)
{
    CommandLine cl;
    bool showSeen = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--selftest")) {
            cl.mode = Mode::selftest;
        } else if (a == QLatin1String("--capture")) {
            // The self-check wins in either order: after --selftest this leaves the mode alone,
            // and a later --selftest overwrites capture.
            if (cl.mode == Mode::run)
                cl.mode = Mode::capture;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return CommandLine{Mode::help, {}, {}};
        } else if (a == QLatin1String("--version")) {
            return CommandLine{Mode::version, {}, {}};
        } else if (a == QLatin1String("--show")) {
            // Only the first "--show" counts; a "--show" that is the last argument does nothing.
            if (!showSeen && i + 1 < args.size())
                cl.show = args[i + 1];
            // A repeated switch still has its word skipped below: `--show donate --show notices`
            // keeps "donate", and "notices" is not rejected as an unexpected argument.
            showSeen = true;
            if (i + 1 < args.size())
                ++i;
        } else if (a == QLatin1String("-platform") || a == QLatin1String("-display") ||
                   a == QLatin1String("-style")) {
            // Steps over the option's value, which would otherwise end parsing as an unexpected
            // argument.
            ++i; // Qt's own options, handled by the application object
        } else if (a.startsWith(QLatin1Char('-'))) {
            return CommandLine{Mode::usageError, {}, QStringLiteral("unknown option: ") + a};
        } else {
            return CommandLine{Mode::usageError, {}, QStringLiteral("unexpected argument: ") + a};
        }
    }
    // The self-check runs alone: it ignores every other switch.
    if (cl.mode == Mode::selftest)
        cl.show.reset();
    return cl;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: tessel [--capture | --selftest | --show donate|settings | --help | --version]\n"
        "\n"
        "Tray-resident screenshot and annotation tool.\n"
        "\n"
        "  (no option)        start Tessel in the tray (one instance per session)\n"
        "  --capture          ask the running Tessel to start a capture, then exit\n"
        "  --show donate      open the donation window after start\n"
        "  --show notices     open the notices window after start\n"
        "  --show WORD        open the settings window after start\n"
        "  --selftest         drive one capture overlay end to end and report on stdout\n"
        "  --help             show this help\n"
        "  --version          show the version\n");
}
