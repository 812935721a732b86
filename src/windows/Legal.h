// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

class Preferences;

// The terms of use and privacy policy: their version, the pages and the due test of the
// notice that announces a new version.
namespace Legal {
// The version the user is asked to acknowledge; a new one brings the notice back once.
inline constexpr const char *termsVersion = "1.0";
// The day the terms apply from, day/month/year.
inline constexpr const char *termsEffectiveDate = "03/11/2026";

QUrl eula();
QUrl privacy();
// The maker's site address as plain text, named at the end of the notice.
QString siteName();

// Whether the notice is due: "legal.seenVersion" is absent or holds any other text than
// termsVersion, older or newer.
bool needsNotice(const Preferences &prefs);
// Records that the user has seen the current terms.
void acknowledge(Preferences &prefs);

// The notice's body line.
QString noticeBody();
} // namespace Legal
