// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/CommandLine.h"

namespace {

// Built field by field: a new field can never take another's value by position.
CommandLine withMode(CommandLine::Mode mode, const QString &error = {})
{
    // A fresh object: whatever parse had read before, such as a window or a capture mode, is not
    // carried into the result.
    CommandLine cl;
    cl.mode = mode;
    cl.error = error;
    return cl;
}

// A refused capture option: said in one line, without the whole usage after it.
CommandLine refusedOption(const QString &error)
{
    CommandLine cl = withMode(CommandLine::Mode::usageError, error);
    // Tells this usage error from those made by withMode alone, which leave the flag false.
    cl.captureOptionsGiven = true;
    return cl;
}

} // namespace

// Reads the list once from left to right and returns at the first bad argument, with
// Mode::usageError and the reason in `error`. Rules about combinations wait until the loop is
// over, because the switches may come in any order.
CommandLine CommandLine::parse(const QStringList &args)
{
    CommandLine cl;
    bool showSeen = false;
    bool modeGiven = false;
    // The first capture option seen, for the refusal when "--capture" is missing.
    QString firstCaptureOption;
    // Takes the argument after a capture option and moves the caller's `i` onto it, so the loop
    // goes on behind the value. The option is recorded before the value is looked for. A value may
    // start with a dash, which "--output -" needs; so in "--mode --delay" the word is "--delay",
    // and modeNamed turns it down.
    auto captureValue = [&](int &i, const QString &a) -> std::optional<QString> {
        if (firstCaptureOption.isEmpty())
            firstCaptureOption = a;
        cl.captureOptionsGiven = true;
        if (i + 1 >= args.size())
            return std::nullopt;
        return args[++i];
    };
    // Starts at 1 because the first entry is the program path.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--selftest")) {
            // Set without looking at the mode so far, as for --read-text and --edit: the last of
            // the three wins.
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
            // Gives way to a mode already chosen, and the three modes that run alone overwrite
            // this one, so "--capture --edit a.png" and "--edit a.png --capture" both end as edit.
            if (cl.mode == Mode::run)
                cl.mode = Mode::capture;
        } else if (a == QLatin1String("--mode")) {
            const std::optional<QString> word = captureValue(i, a);
            const std::optional<CaptureOptions::Mode> mode =
                word ? CaptureOptions::modeNamed(*word) : std::nullopt;
            // A missing word and an unknown one both end here, and only the latter is quoted:
            // "--mode foo" adds ", not 'foo'" after the list of names. Both texts go into one arg
            // call, so a "%1" typed by the user is not replaced in turn.
            if (!mode)
                return refusedOption(QStringLiteral("--mode needs one of %1%2")
                                                      .arg(CaptureOptions::modeNames(),
                                                           word ? QStringLiteral(", not '%1'").arg(*word) : QString()));
            cl.capture.mode = *mode;
            modeGiven = true;
        } else if (a == QLatin1String("--region")) {
            const std::optional<QString> text = captureValue(i, a);
            // A repeated --region replaces the earlier one, but a bad one is refused even after a
            // good one.
            cl.capture.region = text ? CaptureOptions::parseRegion(*text) : std::nullopt;
            if (!cl.capture.region)
                return refusedOption(
                                QStringLiteral("--region needs WxH+X+Y (layout pixels)%1")
                                    .arg(text ? QStringLiteral(", not '%1'").arg(*text) : QString()));
        } else if (a == QLatin1String("--delay")) {
            const std::optional<QString> text = captureValue(i, a);
            const std::optional<int> seconds = text ? CaptureOptions::parseDelay(*text) : std::nullopt;
            // "--delay 0" is refused, as parseDelay starts at 1; no delay is asked for by leaving
            // the switch out. The user's text is inserted last, so a place marker typed in it
            // stays as it is.
            if (!seconds)
                return refusedOption(
                                QStringLiteral("--delay needs a number of seconds from 1 to %1%2")
                                    .arg(CaptureOptions::maxDelaySeconds)
                                    .arg(text ? QStringLiteral(", not '%1'").arg(*text) : QString()));
            cl.capture.delaySeconds = *seconds;
        } else if (a == QLatin1String("--output")) {
            const std::optional<QString> path = captureValue(i, a);
            // An empty path has to be refused here: in CaptureOptions an empty output means the
            // usual place, so it would pass as if --output had not been given.
            if (!path || path->isEmpty())
                return refusedOption(QStringLiteral("--output needs a file, a folder or - (standard output)"));
            cl.capture.output = *path;
        } else if (a == QLatin1String("--no-edit") || a == QLatin1String("--copy-only")) {
            // These two take no value, so captureValue would swallow the next argument; its
            // bookkeeping is repeated instead.
            if (firstCaptureOption.isEmpty())
                firstCaptureOption = a;
            cl.captureOptionsGiven = true;
            (a == QLatin1String("--no-edit") ? cl.capture.noEdit : cl.capture.copyOnly) = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Returns at once, so nothing after it is examined: "--help --bogus" shows the help,
            // while "--bogus --help" is a usage error.
            return withMode(Mode::help);
        } else if (a == QLatin1String("--version")) {
            return withMode(Mode::version);
        } else if (a == QLatin1String("--show")) {
            if (i + 1 >= args.size())
                return withMode(Mode::usageError,
                                QStringLiteral("--show needs a window: ") + windowWords().join(QStringLiteral(", ")));
            const QString &word = args[++i];
            // Checked for each --show, so an unknown window is refused even in a second one whose
            // word would not be used.
            if (!windowWords().contains(word))
                return withMode(Mode::usageError, QStringLiteral("--show %1: no such window (%2)")
                                                      .arg(word, windowWords().join(QStringLiteral(", "))));
            // Only the first "--show" counts.
            if (!showSeen)
                cl.show = word;
            showSeen = true;
        } else if (a == QLatin1String("-platform") || a == QLatin1String("-display") ||
                   a == QLatin1String("-style")) {
            // Steps over the option's value, which would otherwise be refused as an unexpected
            // argument. If the value is missing, the index merely passes the end and the loop
            // stops.
            ++i; // Qt's own options, handled by the application object
        } else if (a.startsWith(QLatin1Char('-'))) {
            // A lone "-" lands here as well, unless --edit, --output or another switch has taken
            // it as its value.
            return withMode(Mode::usageError, QStringLiteral("unknown option: ") + a);
        } else {
            return withMode(Mode::usageError, QStringLiteral("unexpected argument: ") + a);
        }
    }
    // Skipped for a plain --capture, which may therefore be combined with --show.
    if (cl.captureOptionsGiven) {
        // The mode may also have been taken over: "--capture --delay 5 --edit a.png" ends as edit
        // and is refused with "--delay goes with --capture".
        if (cl.mode != Mode::capture)
            return refusedOption(firstCaptureOption + QStringLiteral(" goes with --capture"));
        if (cl.capture.region && modeGiven && cl.capture.mode != CaptureOptions::Mode::region)
            return refusedOption(QStringLiteral("--region goes with --mode region (or no --mode), not %1")
                                                  .arg(CaptureOptions::modeName(cl.capture.mode)));
        // CaptureOptions::problem() has the same rule; here it is told in terms of the switches.
        // That --no-edit needs a region in region mode is not checked in parse, only in problem().
        if (cl.capture.copyOnly && !cl.capture.output.isEmpty())
            return refusedOption(QStringLiteral("--copy-only and --output contradict each other"));
        if (cl.show)
            return refusedOption(QStringLiteral("--show does not go with capture options"));
    }
    // The self-check, reading a file and editing a picture run alone: they ignore every
    // other switch.
    if (cl.mode == Mode::selftest || cl.mode == Mode::readText || cl.mode == Mode::edit)
        cl.show.reset();
    // --show leaves the mode alone: "--show about" returns Mode::run with `show` set, so a caller
    // has to look at both.
    return cl;
}

const QStringList &CommandLine::windowWords()
{
    // Built on the first call and kept, so the returned reference stays valid while the program
    // runs. parse uses the list both to check a word and to name the choices, but the help text
    // spells the windows out itself.
    static const QStringList words{QStringLiteral("settings"), QStringLiteral("donate"), QStringLiteral("notices"),
                                   QStringLiteral("about"), QStringLiteral("shortcut")};
    return words;
}

QString CommandLine::usage()
{
    // Written out by hand, so it must be changed together with what it repeats: the mode names,
    // CaptureOptions::maxDelaySeconds, windowWords() and the numbers from
    // CaptureError::exitStatus.
    return QStringLiteral(
        "Usage: tessel [--capture [CAPTURE OPTIONS] | --selftest | --read-text FILE |\n"
        "              --edit FILE | --show WINDOW | --help | --version]\n"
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
        "  --version          show the version\n"
        "\n"
        "Capture options (after --capture):\n"
        "  --mode MODE        region (the default: choose it in the overlay), screen (the\n"
        "                     screen under the pointer), desktop (every screen in one\n"
        "                     picture), window (the window under the pointer, with its\n"
        "                     frame), last (the region of the last capture)\n"
        "  --region WxH+X+Y   this region of the desktop, in layout pixels (region mode)\n"
        "  --delay S          wait S seconds (1 to 60) first, with a countdown that a click\n"
        "                     or Esc cancels\n"
        "  --no-edit          take the picture at once, without the overlay\n"
        "  --output PATH      write the PNG to this file, into this folder (under the usual\n"
        "                     name) or, for -, to standard output (not a terminal)\n"
        "  --copy-only        the clipboard only, no file\n"
        "With --no-edit or --output the command waits for the picture. Exit status: 0 done,\n"
        "1 Tessel could not be reached or started, 2 bad options, 3 the screen could not be\n"
        "grabbed, 4 the file could not be written, 5 cancelled.\n");
}
