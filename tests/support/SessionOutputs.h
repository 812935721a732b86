// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outputs a Wayland session script made, as it hands them to its command: one
// "NAME X,Y WxH [SCALE]" a line, in layout coordinates (sway-session.sh's
// TESSEL_SWAY_OUTPUTS, gnome-session.sh's TESSEL_GNOME_MONITORS, which has no scale).

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

struct SessionOutput {
    QString name;
    QRect layout;
    double scale = 1;
};

inline std::vector<SessionOutput> parseSessionOutputs(const QString &lines)
{
    std::vector<SessionOutput> outputs;
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        const QStringList pos = f[1].split(QLatin1Char(',')), size = f[2].split(QLatin1Char('x'));
        outputs.push_back({f[0], QRect(pos[0].toInt(), pos[1].toInt(), size[0].toInt(), size[1].toInt()),
                           f.size() > 3 ? f[3].toDouble() : 1.0});
    }
    return outputs;
}
