// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/FallbackCommand.h"

#include <QUuid>

QRect FallbackCommand::region(const QRectF &target)
{
    // A conversion to int cuts toward zero, which is what the tools' integer offsets need.
    return QRect(int(target.x()), int(target.y()), int(target.width()), int(target.height()));
}

QString FallbackCommand::grimGeometry(const QRect &region)
{
    // QRect(10, 20, 300, 400) becomes "10,20 300x400".
    return QStringLiteral("%1,%2 %3x%4")
        .arg(region.x())
        .arg(region.y())
        .arg(region.width())
        .arg(region.height());
}

QString FallbackCommand::importCrop(const QRect &region)
{
    // The sign doubles as the separator between the numbers, so zero and positive offsets need an
    // explicit plus: QRect(-5, 0, 300, 400) becomes "300x400-5+0".
    auto offset = [](int v) {
        return (v < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(qAbs(v));
    };
    return QStringLiteral("%1x%2").arg(region.width()).arg(region.height()) + offset(region.x()) +
           offset(region.y());
}

FallbackCommand FallbackCommand::make(Tool tool, const QString &program, const QRect &region,
                                      const QString &file)
{
    FallbackCommand command;
    command.program = program;
    switch (tool) {
    case Tool::grim:
        // The geometry contains a space but stays one list entry, so grim receives it as a single
        // argument.
        command.arguments = {QStringLiteral("-g"), grimGeometry(region), file};
        break;
    case Tool::import:
        // After a crop ImageMagick remembers the offset within the larger canvas; +repage discards
        // it, leaving an image of just the region. The output file has to come last.
        command.arguments = {QStringLiteral("-silent"),
                             QStringLiteral("-window"),
                             QStringLiteral("root"),
                             QStringLiteral("-crop"),
                             importCrop(region),
                             QStringLiteral("+repage"),
                             file};
        break;
    }
    return command;
}

QString FallbackCommand::temporaryFile(const QString &folder, const QUuid &id)
{
    // QUuid writes its hex digits in lower case, hence toUpper(). A fresh id for each grab keeps
    // two grabs from sharing a file, and import picks the PNG format from the ending.
    return folder + QStringLiteral("/tsel-") + id.toString(QUuid::WithoutBraces).toUpper() +
           QStringLiteral(".png");
}
