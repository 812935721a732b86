// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/CaptureOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// The program's switches. Parsing is pure so it can be tested without starting anything.
struct CommandLine {
    enum class Mode { run, capture, selftest, readText, edit, help, version, usageError };
    Mode mode = Mode::run;
    // The window named after "--show": one of windowWords().
    std::optional<QString> show;
    // The image file after "--read-text".
    QString readTextFile;
    // What follows "--capture": the mode, region, delay, output and the rest. Relative
    // output paths are left as typed (CaptureOptions::makePathsAbsolute).
    CaptureOptions capture;
    // Whether any of those options was given: a plain "--capture" keeps its fast path.
    bool captureOptionsGiven = false;
    // The picture after "--edit": a file, or "-" for standard input.
    QString editFile;
    QString error;

    // args is the whole argument list, program path first.
    static CommandLine parse(const QStringList &args);
    static QString usage();
    // The windows --show can open: settings, donate, notices, about, shortcut.
    static const QStringList &windowWords();
};
