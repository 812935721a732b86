// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The packages this system installs Tessel's optional parts from, and the command that
// installs them: one table for each family of distributions that is known here. A system
// of another family (or the runtime of a sandbox) gets no command and no package names,
// never one that would be wrong there.
namespace SystemPackages {

enum class Family { unknown, debian, fedora, arch, opensuse };

// The family an os-release file describes (its ID, then its ID_LIKE): Debian and Ubuntu
// with their derivatives; Fedora and its remixes (not RHEL and its rebuilds, whose
// repositories lack some of the packages); Arch and its derivatives; openSUSE Leap and
// Tumbleweed.
Family familyOf(const QString &osRelease);

// This system's family, from /etc/os-release (else /usr/lib/os-release), read once.
Family family();

// The package of the grim screenshot tool; empty for an unknown family.
QString grim(Family family);
// The package holding Tesseract's data for a language in Tesseract's form ("vie",
// "chi_sim"); empty for an unknown family.
QString tesseractData(Family family, const QString &language);
// The command line that installs packages, "sudo apt install grim"; empty for an unknown
// family or no packages.
QString installCommand(Family family, const QStringList &packages);

} // namespace SystemPackages
