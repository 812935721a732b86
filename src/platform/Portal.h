// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>

// What every call to the desktop portal (org.freedesktop.portal.Desktop) shares.
namespace Portal {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The request object the portal makes for `handleToken` on `bus`: its Response signal must
// be watched before the call, or a fast answer is lost.
QString requestPath(const QDBusConnection &bus, const QString &handleToken);

} // namespace Portal
