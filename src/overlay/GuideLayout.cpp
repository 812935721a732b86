// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/GuideLayout.h"

#include "BuildSettings.h"

#include <algorithm>
#include <cmath>

namespace GuideLayout {

namespace {
QString truncated(qreal v)
{
    // The fraction is dropped toward zero before the cast, so 99.9 reads 99 and -0.5 reads 0
    // without a minus sign.
    return QString::number(qint64(std::trunc(v)));
}
} // namespace

QString coordinates(QPointF p, qreal viewHeight)
{
    // Overlay y grows upward, so it is flipped: with a view 1080 high, p.y() = 1000 reads 80.
    return truncated(p.x()) + QStringLiteral("  ") + truncated(viewHeight - p.y());
}

QString sizeText(const QRectF &r)
{
    return truncated(r.width()) + QStringLiteral(" \u00D7 ") + truncated(r.height());
}

QString readout(const GuideState &s, qreal viewHeight)
{
    const QPointF p = s.pointer.value_or(QPointF());
    // Dragging is tested first, so it wins when resizing is set as well. Without a hole both fall
    // through to the plain coordinates.
    if (s.hole && s.dragging)
        return sizeText(*s.hole);
    if (s.hole && s.resizing)
        return coordinates(p, viewHeight) + QStringLiteral("  \u00B7  ") + sizeText(*s.hole);
    return coordinates(p, viewHeight);
}

QString credit(const QString &handle)
{
    return QStringLiteral("/by_") + handle;
}

QString credit()
{
    return credit(QString::fromUtf8(build::makerHandle));
}

QPointF crosshairCentre(QPointF p)
{
    // std::round rounds halves away from zero.
    return {std::round(p.x()) + 0.5, std::round(p.y()) + 0.5};
}

QRectF outputAt(const QList<QRectF> &outputs, QPointF p, const QRectF &whole)
{
    // Right and top edges are excluded, so a point on the border shared by two adjoining outputs
    // belongs to just one of them.
    for (const QRectF &o : outputs)
        if (p.x() >= o.left() && p.x() < o.right() && p.y() >= o.top() && p.y() < o.bottom())
            return o;
    return whole;
}

QRectF plateRect(QPointF p, QSizeF readoutSize, QSizeF creditSize, const QRectF &bounds)
{
    // With a read-out of 80 x 14 and a credit of 50 x 12, w is max(80, 58) + 12 = 92 and h is 34.
    // A pointer at (100, 500) then puts the plate at (114, 448). The 8 beside the credit leaves
    // room for the caret.
    const qreal w = std::max(readoutSize.width(), creditSize.width() + 8) + 12;
    const qreal h = readoutSize.height() + creditSize.height() + 8;
    qreal x = p.x() + 14;
    qreal y = p.y() - h - 18;
    if (x + w > bounds.x() + bounds.width() - 4)
        x = p.x() - w - 14;
    if (y < bounds.y() + 4)
        y = p.y() + 14;
    return {x, y, w, h};
}

QRectF caretRect(const QRectF &plate, QSizeF creditSize)
{
    // The 6 is the left inset at which GuidePainter::paint draws the credit; change both together
    // or the caret leaves the text's end.
    return {plate.x() + 6 + creditSize.width() + 2, plate.y() + 5, 1.5, creditSize.height() - 2};
}

QRectF caretDirtyRect(const QRectF &plate)
{
    return plate.adjusted(-2, -2, 2, 2);
}

} // namespace GuideLayout
