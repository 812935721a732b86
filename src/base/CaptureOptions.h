// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Regions are in the desktop's layout coordinates: logical pixels, origin at the top-left of
// the layout, y down (Qt's global screen space).

#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>

// What one capture asked for from outside (`tessel --capture --mode …`, the bus method
// org.merrow.tessel.Capture1.Capture) is checked here, by one validator for both, so a
// script gets the same refusal whichever way it asks.
struct CaptureOptions {
    enum class Mode {
        region,  // the overlay on the screen under the pointer (today's capture)
        screen,  // the whole screen under the pointer
        desktop, // every screen in one picture
        window,  // the window under the pointer, with its frame
        last,    // the region of the last capture again
    };
    Mode mode = Mode::region;
    // A region given in layout coordinates; only with Mode::region.
    std::optional<QRect> region;
    // Seconds before the grab, 1–60; 0: none.
    int delaySeconds = 0;
    // Export at once, without showing the overlay.
    bool noEdit = false;
    // Empty: the usual place (the clipboard and a quick save, as Space does). "-": the PNG goes
    // back to whoever asked. Otherwise an absolute path: an existing folder (the quick-save
    // name inside it) or a file (written, replacing what is there).
    QString output;
    // The clipboard only, no file.
    bool copyOnly = false;
    // The bus reply comes when the capture has ended (true) or as soon as it has been taken.
    bool wait = true;

    static constexpr int maxDelaySeconds = 60;

    // "region", "screen", "desktop", "window", "last".
    static std::optional<Mode> modeNamed(const QString &name);
    static QString modeName(Mode mode);
    static QString modeNames();
    // "WxH+X+Y" (X and Y may be negative: "WxH-10+0"); nothing for any other text, or an
    // empty or absurdly large rectangle.
    static std::optional<QRect> parseRegion(const QString &text);
    static QString regionText(const QRect &rect);
    // "1" … "60"; nothing for anything else.
    static std::optional<int> parseDelay(const QString &text);

    // Why these options cannot be carried out as given, in one line; empty when they can.
    // Looks at the file system for the output (an existing, writable folder; a file in one);
    // the region against the screens is the running program's to check.
    QString problem() const;

    // Relative output paths made absolute against `folder` ("-" stays).
    void makePathsAbsolute(const QString &folder);

    // The bus form: a dictionary with the keys "mode" (s), "region" (s, "WxH+X+Y"), "delay"
    // (an integer), "no-edit" (b), "output" (s), "copy-only" (b) and "wait" (b); absent keys
    // keep their defaults. Unknown keys and values of the wrong type are refused, with the
    // reason in `error`. problem() is not asked here.
    static std::optional<CaptureOptions> fromMap(const QVariantMap &map, QString *error);
    QVariantMap toMap() const;

    bool operator==(const CaptureOptions &) const = default;
};

// The named errors of the bus method, and the exit status `tessel --capture` gives for each.
namespace CaptureError {
inline constexpr const char *invalidArgs = "org.merrow.tessel.Error.InvalidArgs";
inline constexpr const char *grabFailed = "org.merrow.tessel.Error.GrabFailed";
inline constexpr const char *writeFailed = "org.merrow.tessel.Error.WriteFailed";
inline constexpr const char *cancelled = "org.merrow.tessel.Error.Cancelled";
inline constexpr const char *notPossible = "org.merrow.tessel.Error.NotPossible";
inline constexpr const char *busy = "org.merrow.tessel.Error.Busy";

// 2 bad options, 3 no picture could be taken (the grab failed, not possible here, another
// capture runs), 4 the file could not be written, 5 cancelled; 1 for any other error (the
// running program could not be asked).
int exitStatus(const QString &errorName);
} // namespace CaptureError
