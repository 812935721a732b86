// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/CommandLine.h"

#include <gtest/gtest.h>

namespace {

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
    QStringList args = {QStringLiteral("/usr/bin/tessel")};
    args += c.args;
    const CommandLine cl = CommandLine::parse(args);
    EXPECT_EQ(cl.mode, c.mode);
    EXPECT_EQ(cl.show, c.show);
}

using M = CommandLine::Mode;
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
        EXPECT_TRUE(refused.readTextFile.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(CommandLine::usage().contains(QStringLiteral("--capture")));
}

TEST(CommandLineUsageTest, ReadTextTakesTheWordAfterItAsTheFile)
{
    // A file named like a switch is still the file: it follows --read-text.
    const CommandLine cl = CommandLine::parse({"tessel", "--read-text", "--help"});
    EXPECT_EQ(cl.mode, CommandLine::Mode::readText);
    EXPECT_EQ(cl.readTextFile, "--help");
    // "-" after --edit is standard input, not a stray switch.
    EXPECT_EQ(CommandLine::parse({"tessel", "--edit", "-"}).editFile, "-");
}

} // namespace
