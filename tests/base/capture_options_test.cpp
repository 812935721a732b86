// SPDX-License-Identifier: GPL-3.0-or-later
// The one validator of the command line's and the bus method's capture options.
#include "base/CaptureOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks how capture options are taken from a bus dictionary, judged as a combination, resolved
// against a folder and turned into exit statuses. The table test feeds dictionaries to fromMap and
// sends what it accepts through toMap and back. The plain tests build CaptureOptions directly and
// call problem(), makePathsAbsolute(), the region functions or exitStatus(). Tests of output paths
// use a real temporary folder, since the verdict depends on what exists there and who may write to
// it.
struct MapCase {
    const char *name;
    QVariantMap map;
    bool refused;
};

class CaptureOptionsMapTest : public testing::TestWithParam<MapCase> {};

TEST_P(CaptureOptionsMapTest, TakesOrRefusesTheDictionary)
{
    const MapCase &c = GetParam();
    QString error;
    const std::optional<CaptureOptions> o = CaptureOptions::fromMap(c.map, &error);
    EXPECT_EQ(!o, c.refused) << error.toStdString();
    // The result and the error text must agree: a refusal always has a reason, and an accepted
    // dictionary leaves the text empty.
    EXPECT_EQ(error.isEmpty(), !c.refused);
    if (o) { // what was taken survives the way back into a dictionary
        // The error pointer may be null when the caller does not want the reason.
        EXPECT_EQ(CaptureOptions::fromMap(o->toMap(), nullptr), o);
    }
}

// Delays are accepted in several integer types but not as text. 60 is the highest value taken and
// 61 is refused. 1 << 63 does not fit a signed 64-bit number, so a careless conversion would
// change its value before the range check. Wrong types and unknown keys are refused, not skipped.
INSTANTIATE_TEST_SUITE_P(
    Bus, CaptureOptionsMapTest,
    testing::Values(
        MapCase{"empty", {}, false},
        MapCase{"region_with_two_signs", {{"region", "10x20+-5+0"}}, true},
        MapCase{"every_key", {{"mode", "region"}, {"region", "10x20-5+0"}, {"delay", 3u},
                                          {"no-edit", true}, {"output", "-"}, {"wait", false}}, false},
        MapCase{"delay_as_int64", {{"delay", qlonglong(60)}}, false},
        MapCase{"delay_as_byte", {{"delay", QVariant::fromValue(uchar(2))}}, false},
        MapCase{"delay_too_long", {{"delay", 61}}, true},
        MapCase{"delay_negative", {{"delay", -1}}, true},
        MapCase{"delay_huge_unsigned", {{"delay", qulonglong(1) << 63}}, true},
        MapCase{"delay_as_string", {{"delay", "3"}}, true},
        MapCase{"mode_unknown", {{"mode", "all"}}, true},
        MapCase{"mode_as_number", {{"mode", 1}}, true},
        MapCase{"no_edit_as_string", {{"no-edit", "true"}}, true},
        MapCase{"output_as_bytes", {{"output", QByteArray("/tmp")}}, true},
        MapCase{"unknown_key", {{"format", "png"}}, true},
        MapCase{"region_huge", {{"region", "99999999x1+0+0"}}, true}),
    [](const testing::TestParamInfo<MapCase> &i) { return std::string(i.param.name); });

TEST(CaptureOptionsTest, ProblemsWithTheCombinationAndTheOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // An empty file is enough: the rows need a path that exists and is not a folder.
    QFile file(root + "/taken.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir(root).mkdir("sub"));

    struct Row {
        const char *name;
        CaptureOptions options;
        bool refused;
    };
    // Starts from the defaults and applies one change, so a refused row is refused for what its
    // lambda sets.
    auto with = [](auto change) {
        CaptureOptions o;
        change(o);
        return o;
    };
    // A new file needs an existing folder: new.png in the root is fine, none/a.png is not. A path
    // that goes through taken.png fails as well, because a file cannot hold another. Relative
    // paths are refused here, so makePathsAbsolute() has to run before problem().
    const Row rows[] = {
        {"defaults", {}, false},
        {"stdout", with([](auto &o) { o.output = "-"; }), false},
        {"existing_folder", with([&](auto &o) { o.output = root + "/sub"; }), false},
        {"new_file", with([&](auto &o) { o.output = root + "/new.png"; }), false},
        {"existing_file", with([&](auto &o) { o.output = root + "/taken.png"; }), false},
        {"file_in_missing_folder", with([&](auto &o) { o.output = root + "/none/a.png"; }), true},
        {"missing_folder_form", with([&](auto &o) { o.output = root + "/none/"; }), true},
        {"under_a_file", with([&](auto &o) { o.output = root + "/taken.png/a.png"; }), true},
        {"relative", with([](auto &o) { o.output = "a.png"; }), true},
        {"copy_only_with_output", with([](auto &o) { o.copyOnly = true; o.output = "-"; }), true},
        {"region_in_screen_mode",
         with([](auto &o) { o.mode = CaptureOptions::Mode::screen; o.region = QRect(0, 0, 5, 5); }), true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.options.problem().isEmpty(), !r.refused) << r.name << ": " << r.options.problem().toStdString();

    // A folder without write permission (root may write anywhere: not checked then).
    if (::geteuid() != 0) {
        // Mode 0500 lets the owner list and enter the folder but not create files in it. The mode
        // is set back to 0700 at the end so that QTemporaryDir can remove the folder.
        ASSERT_EQ(::chmod(QFile::encodeName(root + "/sub").constData(), 0500), 0);
        EXPECT_FALSE(with([&](auto &o) { o.output = root + "/sub"; }).problem().isEmpty());
        // The same lack of permission must be found when the output names a file inside the
        // folder, not just the folder.
        EXPECT_FALSE(with([&](auto &o) { o.output = root + "/sub/a.png"; }).problem().isEmpty());
        ::chmod(QFile::encodeName(root + "/sub").constData(), 0700);
    }
}

TEST(CaptureOptionsTest, RelativeOutputsBecomeAbsoluteAgainstTheCallersFolder)
{
    // "../b/c.png" typed in /home/u becomes /home/b/c.png, with the dots resolved. The slash at
    // the end of "shots/" has to survive, as it marks a folder. "-" and the empty text are not
    // paths and stay as they are.
    const struct {
        const char *typed, *want;
    } rows[] = {{"a.png", "/home/u/a.png"},
                {"../b/c.png", "/home/b/c.png"},
                {"shots/", "/home/u/shots/"},
                {"/abs/x.png", "/abs/x.png"},
                {"-", "-"},
                {"", ""}};
    for (const auto &r : rows) {
        CaptureOptions o;
        o.output = r.typed;
        o.makePathsAbsolute("/home/u");
        EXPECT_EQ(o.output, r.want) << r.typed;
    }
}

TEST(CaptureOptionsTest, RegionTextRoundTripsNegativeCoordinates)
{
    // The sign is part of the offset: x -1440 and y -20 with size 300x200 read as 300x200-1440-20.
    // A screen left of or above the primary one has such coordinates.
    for (const QRect r : {QRect(0, 0, 1, 1), QRect(-1440, -20, 300, 200), QRect(1440, 900, 64, 48)})
        EXPECT_EQ(CaptureOptions::parseRegion(CaptureOptions::regionText(r)), r);
    // Both offsets are required, and blanks around the text are not trimmed.
    EXPECT_FALSE(CaptureOptions::parseRegion("300x200+10"));
    EXPECT_FALSE(CaptureOptions::parseRegion(" 300x200+0+0"));
}

TEST(CaptureOptionsTest, EachErrorNameHasItsExitStatus)
{
    // Several names share status 3, so a script cannot tell them apart by the status alone. The
    // last row is an error of D-Bus itself, which is none of the program's own names and falls to
    // the general status 1.
    const struct {
        const char *name;
        int status;
    } rows[] = {{CaptureError::invalidArgs, 2}, {CaptureError::grabFailed, 3}, {CaptureError::notPossible, 3},
                {CaptureError::busy, 3},        {CaptureError::writeFailed, 4}, {CaptureError::cancelled, 5},
                {"org.freedesktop.DBus.Error.NoReply", 1}};
    for (const auto &r : rows)
        EXPECT_EQ(CaptureError::exitStatus(r.name), r.status) << r.name;
}

} // namespace
