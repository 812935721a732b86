// SPDX-License-Identifier: GPL-3.0-or-later
// The saving settings: file name patterns and what they give, the format a name's extension
// picks, and how the settings are kept. Runs under an Arabic locale and a fixed time zone
// (tests/export/CMakeLists.txt), so a name with the user's digits or UTC fails.
#include "export/SaveSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using SaveSettings::Format;
using SaveSettings::PatternProblem;

// Runs each pattern through both check() and expand(), which have to agree: a pattern with a
// problem expands to nothing, and one without gives exactly the listed name.
TEST(SaveSettingsTest, PatternsExpandOrAreRefused)
{
    // Month, day, hour, minute and second are all single digits, so a missing leading zero shows:
    // the default pattern must give 250304-090705. They also differ from one another, so swapping
    // %m (03) with %M (07) fails.
    const QDateTime when(QDate(2025, 3, 4), QTime(9, 7, 5));
    struct Case {
        const char *pattern;
        PatternProblem problem;
        // Null for a refused pattern, which the loop turns into an expected std::nullopt.
        const char *name; // when accepted, at `when` with counter 7
    };
    // The dot rule looks at how the pattern starts, not at whether it holds a dot: "a.b" passes
    // while "..%n" is refused, though it would expand to "..7". Blanks alone count as empty, and a
    // lone % at the end counts as an unknown field.
    const Case cases[] = {
        {SaveSettings::defaultPattern, PatternProblem::none, "merrow-250304-090705"},
        {"%Y-%m-%d %H.%M.%S", PatternProblem::none, "2025-03-04 09.07.05"},
        {"shot-%n", PatternProblem::none, "shot-7"},
        {"100%% done", PatternProblem::none, "100% done"},
        {"Ảnh chụp %d", PatternProblem::none, "Ảnh chụp 04"},
        {"a.b", PatternProblem::none, "a.b"},
        {"", PatternProblem::empty, nullptr},
        {"   ", PatternProblem::empty, nullptr},
        {"shots/%n", PatternProblem::slash, nullptr},
        {"/tmp/x", PatternProblem::slash, nullptr},
        {"..", PatternProblem::dots, nullptr},
        {".", PatternProblem::dots, nullptr},
        {"..%n", PatternProblem::dots, nullptr},
        {"tab\there", PatternProblem::control, nullptr},
        {"line\nbreak", PatternProblem::control, nullptr},
        {"%q", PatternProblem::unknownField, nullptr},
        {"ends in %", PatternProblem::unknownField, nullptr},
    };
    for (const Case &c : cases) {
        // The patterns are UTF-8, and one has Vietnamese letters that a Latin-1 conversion would
        // garble.
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(SaveSettings::check(pattern), c.problem) << c.pattern;
        const std::optional<QString> name = SaveSettings::expand(pattern, when, 7);
        if (c.name)
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.pattern;
        else
            EXPECT_EQ(name, std::nullopt) << c.pattern;
    }
}

// Only the last extension of the last path component counts, in either case. A known one leaves
// the name as typed, even against the JPEG passed in; otherwise ".jpg" is added, so "shot.txt"
// becomes "shot.txt.jpg" and no typed text is lost. A bare final dot is reused: "shot." gives
// "shot.jpg", not "shot..jpg".
TEST(SaveSettingsTest, ExtensionPicksTheFormat)
{
    struct Case {
        const char *typed;
        std::optional<Format> format;
        const char *written; // with JPEG as the format for other names
    };
    const Case cases[] = {
        {"shot.png", Format::png, "shot.png"},
        {"shot.PNG", Format::png, "shot.PNG"},
        {"shot.jpg", Format::jpeg, "shot.jpg"},
        {"/a/b/shot.JPEG", Format::jpeg, "/a/b/shot.JPEG"},
        {"shot.webp", Format::webp, "shot.webp"},
        {"shot", std::nullopt, "shot.jpg"},
        {"shot.", std::nullopt, "shot.jpg"},
        {"shot.txt", std::nullopt, "shot.txt.jpg"},
        {"shot.png.txt", std::nullopt, "shot.png.txt.jpg"},
        {"/a/b.png/shot", std::nullopt, "/a/b.png/shot.jpg"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SaveSettings::formatOf(QLatin1String(c.typed)), c.format) << c.typed;
        EXPECT_EQ(SaveSettings::withExtension(QLatin1String(c.typed), Format::jpeg), QLatin1String(c.written)) << c.typed;
    }
}

TEST(SaveSettingsTest, StoredValuesReadBackAndBadOnesGiveTheDefaults)
{
    // Declared before `prefs` so that the folder is removed only after the object using a file in
    // it is gone.
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Tessel.conf")));
    // Nothing has been stored yet, so this read yields the defaults that the bad values are
    // compared with at the end.
    const SaveSettings::Settings defaults = SaveSettings::read(prefs);
    // Spelled out instead of using defaultPattern, so a change to the constant fails here.
    EXPECT_EQ(defaults.pattern, QLatin1String("merrow-%y%m%d-%H%M%S"));
    EXPECT_EQ(defaults.format, Format::png);
    EXPECT_EQ(defaults.space, SaveSettings::SpaceAction::copyAndSave);

    // Pattern, format and space action all differ from the defaults checked above, so a value that
    // was not stored cannot pass by chance.
    SaveSettings::write(prefs, {QStringLiteral("x-%n"), Format::webp, 40, SaveSettings::SpaceAction::saveOnly});
    const SaveSettings::Settings back = SaveSettings::read(prefs);
    EXPECT_EQ(back.pattern, QLatin1String("x-%n"));
    EXPECT_EQ(back.format, Format::webp);
    EXPECT_EQ(back.quality, 40);
    EXPECT_EQ(back.space, SaveSettings::SpaceAction::saveOnly);

    // A hand-edited file: a pattern with a slash, an unknown format, a quality out of range.
    prefs.setString(PrefKey::saveNamePattern, QStringLiteral("a/b"));
    // These go in by key, past write(), and replace the good values stored above. The read must
    // therefore fall back to the defaults, not to webp, 40 or saveOnly.
    prefs.setString(PrefKey::saveFormat, QStringLiteral("gif"));
    prefs.setInteger(PrefKey::saveQuality, 0);
    // An unknown word for the space action is treated like the unknown format: the default,
    // copyAndSave, applies.
    prefs.setString(PrefKey::saveSpaceAction, QStringLiteral("never"));
    const SaveSettings::Settings bad = SaveSettings::read(prefs);
    EXPECT_EQ(bad.pattern, defaults.pattern);
    EXPECT_EQ(bad.format, Format::png);
    EXPECT_EQ(bad.quality, SaveSettings::defaultQuality);
    EXPECT_EQ(bad.space, SaveSettings::SpaceAction::copyAndSave);
}

} // namespace
