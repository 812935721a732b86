// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/FallbackCommand.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Checks how a captured area becomes text for two command-line tools, grim and import. A
// fractional rectangle is first cut to whole numbers by region(), and that one QRect then feeds
// both geometry strings, so both tools are asked for the same area. Separate tests cover the full
// argument lists and the temporary picture's name.
struct RegionCase {
    const char *name;
    QRectF target;
    QRect region;
    const char *grim;
    const char *import;
};

class FallbackRegionTest : public testing::TestWithParam<RegionCase> {};

TEST_P(FallbackRegionTest, RegionAndToolArguments)
{
    const RegionCase &c = GetParam();
    const QRect region = FallbackCommand::region(c.target);
    EXPECT_EQ(region, c.region);
    EXPECT_EQ(FallbackCommand::grimGeometry(region).toStdString(), c.grim);
    // The sign itself separates import's offsets: x 0 and y -1919 must read +0-1919, not +0+-1919.
    EXPECT_EQ(FallbackCommand::importCrop(region).toStdString(), c.import);
}

// Position and size are cut separately, not the edges: x 10.9 and width 1439.99 give 10 and 1439,
// so the right side lands at 1449 although the exact sum is 1450.89. Cutting toward zero turns
// -0.7 into 0, where rounding down would give -1.
INSTANTIATE_TEST_SUITE_P(
    Regions, FallbackRegionTest,
    testing::Values(
        RegionCase{"primary", {0, 0, 1512, 982}, {0, 0, 1512, 982}, "0,0 1512x982", "1512x982+0+0"},
        RegionCase{"right_of_primary",
                   {1440, 0, 1280, 1024},
                   {1440, 0, 1280, 1024},
                   "1440,0 1280x1024",
                   "1280x1024+1440+0"},
        RegionCase{"above_left_keeps_minus_signs",
                   {-1920, -120, 1920, 1080},
                   {-1920, -120, 1920, 1080},
                   "-1920,-120 1920x1080",
                   "1920x1080-1920-120"},
        RegionCase{"fractions_cut_toward_zero",
                   {10.9, 20.5, 1439.99, 899.5},
                   {10, 20, 1439, 899},
                   "10,20 1439x899",
                   "1439x899+10+20"},
        RegionCase{"negative_fractions_cut_toward_zero",
                   {-0.7, -1919.9, 800.6, 600.2},
                   {0, -1919, 800, 600},
                   "0,-1919 800x600",
                   "800x600+0-1919"}),
    [](const testing::TestParamInfo<RegionCase> &i) { return std::string(i.param.name); });

TEST(FallbackCommandTest, GrimAndImportArgumentLists)
{
    const QRect region(-1280, 0, 1280, 1024);
    const FallbackCommand grim = FallbackCommand::make(FallbackCommand::Tool::grim, QStringLiteral("grim"),
                                                       region, QStringLiteral("/t/a.png"));
    EXPECT_EQ(grim.program, QStringLiteral("grim"));
    EXPECT_EQ(grim.arguments, QStringList({"-g", "-1280,0 1280x1024", "/t/a.png"}));

    const FallbackCommand import = FallbackCommand::make(
        FallbackCommand::Tool::import, QStringLiteral("/opt/im"), region, QStringLiteral("/t/a.png"));
    EXPECT_EQ(import.program, QStringLiteral("/opt/im"));
    // +repage follows -crop to drop the page offset that cropping leaves in the picture.
    EXPECT_EQ(import.arguments, QStringList({"-silent", "-window", "root", "-crop", "1280x1024-1280+0",
                                             "+repage", "/t/a.png"}));
}

TEST(FallbackCommandTest, TemporaryFileIsTselUpperCaseUuidPng)
{
    // A fixed id makes the name predictable; its braces are dropped and its hex letters become
    // upper case.
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(FallbackCommand::temporaryFile(QStringLiteral("/tmp"), id),
              QStringLiteral("/tmp/tsel-0F8FAD5B-D9CB-469F-A165-70867728950E.png"));
}

} // namespace
