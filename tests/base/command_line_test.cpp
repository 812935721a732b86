// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Checks what CommandLine::parse makes of argument lists: the mode, the word after --show, the
// file names and the capture options. Two table tests share one pattern: each row gives the
// arguments without the program name, the test puts a name in front, parses and compares. A
// refused line has the mode usageError and a reason in error. The plain tests cover what a table
// row cannot show, such as the wording of errors, the usage text and file names that look like
// switches.
struct Case {
    const char *name;
    QStringList args;
    CommandLine::Mode mode;
    std::optional<QString> show;
};

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ParsesTheSwitches)
{
    const Case &c = GetParam();
    // The first argument is the program's own path, as in argv, and the parser does not judge it
    // as a switch.
    QStringList args = {QStringLiteral("/usr/bin/tessel")};
    args += c.args;
    const CommandLine cl = CommandLine::parse(args);
    EXPECT_EQ(cl.mode, c.mode);
    // Compared as optionals: no --show and a --show with an empty word would be different results.
    EXPECT_EQ(cl.show, c.show);
}

using M = CommandLine::Mode;
// Order does not matter for --selftest, --read-text and --edit: they drop a --show given before
// them. Of two --show switches the first counts, so donate wins over about. -platform with its
// value belongs to Qt and must pass, while other unknown switches and stray words are refused.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    testing::Values(Case{"nothing", {}, M::run, std::nullopt},
                    Case{"selftest", {"--selftest"}, M::selftest, std::nullopt},
                    Case{"selftest_ignores_show", {"--show", "donate", "--selftest"}, M::selftest, std::nullopt},
                    Case{"capture", {"--capture"}, M::capture, std::nullopt},
                    Case{"show_donate", {"--show", "donate"}, M::run, QString("donate")},
                    Case{"show_settings", {"--show", "settings"}, M::run, QString("settings")},
                    Case{"show_unknown_word", {"--show", "anything"}, M::usageError, std::nullopt},
                    Case{"show_without_word", {"--show"}, M::usageError, std::nullopt},
                    Case{"first_show_counts", {"--show", "donate", "--show", "about"}, M::run, QString("donate")},
                    Case{"qt_platform_option", {"-platform", "offscreen"}, M::run, std::nullopt},
                    Case{"help", {"--help"}, M::help, std::nullopt},
                    Case{"version", {"--version"}, M::version, std::nullopt},
                    Case{"unknown_switch", {"--frobnicate"}, M::usageError, std::nullopt},
                    Case{"stray_word", {"capture"}, M::usageError, std::nullopt},
                    Case{"read_text_ignores_show", {"--show", "donate", "--read-text", "a.png"}, M::readText,
                         std::nullopt},
                    Case{"read_text_without_file", {"--read-text"}, M::usageError, std::nullopt},
                    Case{"edit_ignores_show", {"--show", "donate", "--edit", "a.png"}, M::edit, std::nullopt},
                    Case{"edit_without_file", {"--edit"}, M::usageError, std::nullopt}),
    [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// The user sees this text, so it has to quote the switch that was not understood.
TEST(CommandLineUsageTest, AnUnknownSwitchNamesItself)
{
    const CommandLine cl = CommandLine::parse({QStringLiteral("tessel"), QStringLiteral("--nope")});
    EXPECT_TRUE(cl.error.contains(QStringLiteral("--nope")));
    // Every refusal says why in the error, none in another field.
    for (const QStringList &args : {QStringList{"tessel", "--show"}, QStringList{"tessel", "--show", "nowhere"},
                                    QStringList{"tessel", "--read-text"}}) {
        const CommandLine refused = CommandLine::parse(args);
        EXPECT_EQ(refused.mode, CommandLine::Mode::usageError) << args.join(' ').toStdString();
        EXPECT_FALSE(refused.error.isEmpty()) << args.join(' ').toStdString();
        // The refused lines include --read-text without a file. Its reason must not end up in
        // readTextFile, where a caller would take it for a file name.
        EXPECT_TRUE(refused.readTextFile.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(CommandLine::usage().contains(QStringLiteral("--capture")));
}

TEST(CommandLineUsageTest, ReadTextTakesTheWordAfterItAsTheFile)
{
    // A file named like a switch is still the file: it follows --read-text.
    const CommandLine cl = CommandLine::parse({"tessel", "--read-text", "--help"});
    // The word after --read-text is taken before it can be read as a switch, so --help here must
    // not change the mode to help.
    EXPECT_EQ(cl.mode, CommandLine::Mode::readText);
    EXPECT_EQ(cl.readTextFile, "--help");
    // "-" after --edit is standard input, not a stray switch.
    EXPECT_EQ(CommandLine::parse({"tessel", "--edit", "-"}).editFile, "-");
}

} // namespace

// The capture options: what each command line becomes, or that it is refused (exit 2).
struct CaptureCase {
    const char *name;
    QStringList args;
    bool refused;
    // Left at the defaults in refused rows, where the test returns before comparing it.
    CaptureOptions want = {};
};

class CaptureOptionsLineTest : public testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureOptionsLineTest, ParsesOrRefuses)
{
    const CaptureCase &c = GetParam();
    // The program name is joined on here, so rows hold just what a user types after it.
    const CommandLine cl = CommandLine::parse(QStringList{"tessel"} + c.args);
    if (c.refused) {
        EXPECT_EQ(cl.mode, CommandLine::Mode::usageError);
        EXPECT_FALSE(cl.error.isEmpty());
        // The reason must fit on one line of output, so a line break inside it counts as a
        // failure.
        EXPECT_FALSE(cl.error.contains('\n')) << "one line: " << cl.error.toStdString();
        // The options of a refused line have no defined value for this test, so it stops before
        // the comparison below.
        return;
    }
    // Stops the test here if the line was refused, and prints the parser's reason instead of a
    // difference in options.
    ASSERT_EQ(cl.mode, CommandLine::Mode::capture) << cl.error.toStdString();
    EXPECT_TRUE(cl.captureOptionsGiven);
    EXPECT_EQ(cl.capture, c.want);
}

// Builds the expected options from the defaults plus the changes in the lambda. Fields a row does
// not mention are compared too, and must still have their default values.
CaptureOptions made(auto change)
{
    CaptureOptions o;
    change(o);
    return o;
}

using CM = CaptureOptions::Mode;
// --region alone leaves the expected mode at its default, and 300x200+10+20 gives x 10, y 20,
// width 300, height 200. A delay runs from 1 to 60 whole seconds: 0, 61, 1.5 and 3s are all
// refused. A relative output is kept as typed, since the parser does not know the folder to
// resolve it against. Capture options need --capture and cannot be joined with --selftest or
// --show, even when --capture is there.
INSTANTIATE_TEST_SUITE_P(
    Capture, CaptureOptionsLineTest,
    testing::Values(
        CaptureCase{"desktop_no_edit_stdout", {"--capture", "--mode", "desktop", "--no-edit", "--output", "-"}, false,
                    made([](auto &o) { o.mode = CM::desktop; o.noEdit = true; o.output = "-"; })},
        CaptureCase{"options_before_capture", {"--delay", "5", "--capture", "--mode", "window"}, false,
                    made([](auto &o) { o.mode = CM::window; o.delaySeconds = 5; })},
        CaptureCase{"region_alone_is_region_mode", {"--capture", "--region", "300x200+10+20"}, false,
                    made([](auto &o) { o.region = QRect(10, 20, 300, 200); })},
        CaptureCase{"region_left_of_the_primary", {"--capture", "--region", "300x200-1440+0"}, false,
                    made([](auto &o) { o.region = QRect(-1440, 0, 300, 200); })},
        CaptureCase{"relative_output_kept_as_typed", {"--capture", "--output", "shots/a.png"}, false,
                    made([](auto &o) { o.output = "shots/a.png"; })},
        CaptureCase{"copy_only", {"--capture", "--copy-only", "--mode", "last"}, false,
                    made([](auto &o) { o.mode = CM::last; o.copyOnly = true; })},
        CaptureCase{"delay_60", {"--capture", "--delay", "60"}, false, made([](auto &o) { o.delaySeconds = 60; })},
        CaptureCase{"bad_mode", {"--capture", "--mode", "fullscreen"}, true},
        CaptureCase{"mode_without_word", {"--capture", "--mode"}, true},
        CaptureCase{"delay_zero", {"--capture", "--delay", "0"}, true},
        CaptureCase{"delay_61", {"--capture", "--delay", "61"}, true},
        CaptureCase{"delay_not_a_number", {"--capture", "--delay", "3s"}, true},
        CaptureCase{"delay_negative", {"--capture", "--delay", "-1"}, true},
        CaptureCase{"delay_fraction", {"--capture", "--delay", "1.5"}, true},
        CaptureCase{"region_malformed", {"--capture", "--region", "300x200"}, true},
        CaptureCase{"region_empty", {"--capture", "--region", "0x200+0+0"}, true},
        CaptureCase{"region_with_screen_mode", {"--capture", "--mode", "screen", "--region", "10x10+0+0"}, true},
        CaptureCase{"copy_only_and_output", {"--capture", "--copy-only", "--output", "/tmp/x.png"}, true},
        CaptureCase{"output_without_path", {"--capture", "--output"}, true},
        CaptureCase{"options_without_capture", {"--no-edit"}, true},
        CaptureCase{"options_with_selftest", {"--selftest", "--mode", "screen"}, true},
        CaptureCase{"options_with_show", {"--capture", "--no-edit", "--show", "about"}, true}),
    [](const testing::TestParamInfo<CaptureCase> &i) { return std::string(i.param.name); });

// A plain TEST that needs no row. The suite name is the same as above, but the table's tests run
// under the prefix Capture/, so the two do not clash.
TEST(CaptureOptionsLineTest, PlainCaptureGivesNoOptions)
{
    const CommandLine cl = CommandLine::parse({"tessel", "--capture"});
    EXPECT_EQ(cl.mode, CommandLine::Mode::capture);
    // The flag tells a bare --capture from one with options, which the options alone could not
    // show when they equal the defaults.
    EXPECT_FALSE(cl.captureOptionsGiven);
    EXPECT_TRUE(CommandLine::usage().contains("--no-edit"));
}
