// SPDX-License-Identifier: GPL-3.0-or-later
// What the program knows of its system without asking it: the Flatpak sandbox's own file,
// the family of distributions an os-release file names with the package and command it
// installs from, and the portal permission's command for a sandboxed or a host program.
#include "base/Sandbox.h"
#include "base/SystemPackages.h"
#include "platform/wayland/WaylandPlatform.h"

#include <gtest/gtest.h>

namespace {

using SystemPackages::Family;

// Both groups carry a name key, so a parser that ignored the groups would return not-this. The
// spaces around the equals sign must not end up in the id, and without an Application group the id
// is empty.
TEST(SandboxInfo, TakesTheAppIdFromTheApplicationGroupOnly)
{
    const Sandbox::Info info = Sandbox::parse(QStringLiteral("[Instance]\nname=not-this\n\n[Application]\n"
                                                             "runtime=runtime/org.kde.Platform/x86_64/6.8\n"
                                                             "name = org.merrow.tessel\n"));
    EXPECT_TRUE(info.flatpak);
    EXPECT_EQ(info.appId, QStringLiteral("org.merrow.tessel"));
    EXPECT_TRUE(Sandbox::parse(QStringLiteral("[Instance]\nname=x\n")).appId.isEmpty());
}

TEST(SandboxInfo, OutsideASandboxThereIsNone)
{
    // The test runs on the host, where /.flatpak-info does not exist.
    if (qEnvironmentVariableIsSet("TESSEL_TEST_FLATPAK_INFO"))
        GTEST_SKIP() << "runs as if sandboxed";
    EXPECT_FALSE(Sandbox::flatpak());
    EXPECT_TRUE(Sandbox::current().appId.isEmpty());
}

// One row of the table below. name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct OsCase {
    const char *name;
    const char *osRelease;
    Family family;
};

class OsFamilyTest : public testing::TestWithParam<OsCase> {};

// ID decides when it is known by itself; otherwise the words of ID_LIKE are tried. Mint's own ID
// is not a family, but debian among its ID_LIKE words makes it one.
TEST_P(OsFamilyTest, ReadsTheFamilyFromIdThenIdLike)
{
    // Compared as numbers, so a failure prints two readable values.
    EXPECT_EQ(int(SystemPackages::familyOf(QString::fromUtf8(GetParam().osRelease))), int(GetParam().family));
}

// The rows cover values in double quotes, in single quotes and bare. Being like a family is not
// always enough: CentOS lists fedora and SLES lists suse, yet both must stay unknown, while Leap
// and Tumbleweed count as openSUSE. A commented ID line is ignored.
INSTANTIATE_TEST_SUITE_P(
    Rows, OsFamilyTest,
    testing::Values(
        OsCase{"Debian", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\nVERSION_ID=\"12\"\n", Family::debian},
        OsCase{"Ubuntu", "NAME=\"Ubuntu\"\nID=ubuntu\nID_LIKE=debian\n", Family::debian},
        OsCase{"Mint", "ID=linuxmint\nID_LIKE=\"ubuntu debian\"\n", Family::debian},
        OsCase{"Fedora", "NAME=\"Fedora Linux\"\nID=fedora\nVERSION_ID=41\n", Family::fedora},
        OsCase{"CentOSHasDnfButNotThePackages", "ID=\"centos\"\nID_LIKE=\"rhel fedora\"\n", Family::unknown},
        OsCase{"Arch", "NAME=\"Arch Linux\"\nID=arch\n", Family::arch},
        OsCase{"Manjaro", "ID=manjaro\nID_LIKE=arch\n", Family::arch},
        OsCase{"Tumbleweed", "ID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"\n", Family::opensuse},
        OsCase{"Leap", "ID='opensuse-leap'\nID_LIKE='suse opensuse'\n", Family::opensuse},
        OsCase{"SlesIsNotOpenSuse", "ID=\"sles\"\nID_LIKE=\"suse\"\n", Family::unknown},
        OsCase{"Alpine", "ID=alpine\n", Family::unknown},
        OsCase{"FlatpakRuntime", "ID=org.kde.Platform\nNAME=\"KDE Flatpak runtime\"\n", Family::unknown},
        OsCase{"CommentedOut", "# ID=debian\nID=nixos\n", Family::unknown},
        OsCase{"Empty", "", Family::unknown}),
    [](const testing::TestParamInfo<OsCase> &info) { return std::string(info.param.name); });

// The texts expected for one family. Empty strings mean that nothing can be offered, as for an
// unknown system.
struct PackageCase {
    Family family;
    const char *grimCommand;
    const char *vie;
    // Debian's package name writes the language code chi_sim with a hyphen; the other families
    // keep the underscore.
    const char *chiSim;
};

TEST(SystemPackages, EachFamilyGetsItsOwnCommandAndNames)
{
    const PackageCase rows[] = {
        {Family::debian, "sudo apt install grim", "tesseract-ocr-vie", "tesseract-ocr-chi-sim"},
        {Family::fedora, "sudo dnf install grim", "tesseract-langpack-vie", "tesseract-langpack-chi_sim"},
        {Family::arch, "sudo pacman -S grim", "tesseract-data-vie", "tesseract-data-chi_sim"},
        {Family::opensuse, "sudo zypper install grim", "tesseract-ocr-traineddata-vie",
         "tesseract-ocr-traineddata-chi_sim"},
        {Family::unknown, "", "", ""},
    };
    for (const PackageCase &row : rows) {
        // Adds the family's number to any failure inside the loop, which would otherwise not tell
        // the rows apart.
        SCOPED_TRACE(int(row.family));
        // The package name comes from grim() and goes straight into the command, so this checks
        // both together. For the unknown family the whole command must be empty, not a command
        // with no package.
        EXPECT_EQ(SystemPackages::installCommand(row.family, {SystemPackages::grim(row.family)}).toStdString(),
                  row.grimCommand);
        EXPECT_EQ(SystemPackages::tesseractData(row.family, QStringLiteral("vie")).toStdString(), row.vie);
        EXPECT_EQ(SystemPackages::tesseractData(row.family, QStringLiteral("chi_sim")).toStdString(), row.chiSim);
    }
    // With no packages to install there is no command, even for a known family.
    EXPECT_TRUE(SystemPackages::installCommand(Family::debian, {}).isEmpty());
}

// Only the end of each command is compared. A host program has an empty id, which must appear as a
// quoted empty argument; left out, the permission list after it would move into the id's place.
TEST(PortalPermission, NamesTheSandboxedAppOrTheHostsEmptyId)
{
    const QString host = WaylandPlatform::permissionCommand({});
    EXPECT_TRUE(host.endsWith(QStringLiteral("SetPermission screenshot true screenshot '' \"['yes']\""))) << host.toStdString();
    const QString sandboxed = WaylandPlatform::permissionCommand(QStringLiteral("org.merrow.tessel"));
    EXPECT_TRUE(sandboxed.endsWith(QStringLiteral("SetPermission screenshot true screenshot org.merrow.tessel \"['yes']\"")))
        << sandboxed.toStdString();
}

} // namespace
