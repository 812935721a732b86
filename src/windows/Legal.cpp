// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Legal.h"

#include <QCoreApplication>

#include "BuildSettings.h"
#include "base/Preferences.h"

namespace Legal {

// Provides the legal links and texts from build settings and decides whether the terms notice is
// due. acknowledge() stores the current termsVersion and needsNotice() compares the stored one
// with it, so a changed version brings the notice back.
QUrl eula()
{
    static const QUrl url(QString::fromUtf8(build::eulaUrl));
    return url;
}

QUrl privacy()
{
    static const QUrl url(QString::fromUtf8(build::privacyUrl));
    return url;
}

QString siteName()
{
    return QString::fromUtf8(build::siteName);
}

bool needsNotice(const Preferences &prefs)
{
    const std::optional<QString> seen = prefs.string(PrefKey::legalSeenVersion);
    // A version never stored counts as unseen, and so does one that differs in any way, older or
    // newer.
    return !seen || *seen != QLatin1String(termsVersion);
}


void acknowledge(Preferences &prefs)
{
    prefs.setString(PrefKey::legalSeenVersion, QLatin1String(termsVersion));
}

QString noticeBody()
{
    return QCoreApplication::translate("Legal", "Tessel có Điều khoản sử dụng (EULA) và Chính sách quyền riêng tư, "
                                                "phiên bản %1, hiệu lực từ %2. Bạn đọc bản đầy đủ tại %3.")
        .arg(QLatin1String(termsVersion), QLatin1String(termsEffectiveDate), siteName());
}

} // namespace Legal
