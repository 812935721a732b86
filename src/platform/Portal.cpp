// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Portal.h"

// Joins the bus's unique name and token: ":1.42" and "t" end in "/request/1_42/t".
QString Portal::requestPath(const QDBusConnection &bus, const QString &handleToken)
{
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return QStringLiteral("%1/request/%2/%3").arg(path, sender, handleToken);
}
