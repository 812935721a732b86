// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/Magnifier.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Draws an enlarged view of the pixels around the pointer into an image and works out where that
// image goes. render() takes pixelAt() as the centre of a square of device pixels, copies and
// enlarges it, outlines pointPixels() and writes caption() below. placement() and moveDirtyRect()
// build on the same size() as render(), so the picture, its place and its repaint area agree.
// Nothing is kept between calls.
constexpr int magnifierSide = 2 * Magnifier::reach + 1;
constexpr qreal magnifierGap = 16; // from the pointer to the magnifier's nearest corner
const QColor offScreenCell(38, 38, 42);

} // namespace

QSizeF Magnifier::size()
{
    return QSizeF(magnifierSide * cellPoints, magnifierSide * cellPoints + captionPoints);
}

QPoint Magnifier::pixelAt(QPointF pointer, qreal dpr)
{
    // floor, not a plain cast: a pointer at -0.5 must give pixel -1, off the screen, where
    // truncation would give pixel 0.
    return QPoint(int(std::floor(pointer.x() * dpr)), int(std::floor(pointer.y() * dpr)));
}

QRect Magnifier::pointPixels(QPointF pointer, qreal dpr)
{
    const qreal x = std::floor(pointer.x()), y = std::floor(pointer.y());
    // Rounded outwards, so a pixel the point only partly covers counts. At ratio 1.5 the point at
    // x = 1 spans 1.5 to 3 and gets pixels 1 and 2.
    const int x0 = int(std::floor(x * dpr)), y0 = int(std::floor(y * dpr));
    const int x1 = int(std::ceil((x + 1) * dpr)), y1 = int(std::ceil((y + 1) * dpr));
    return QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
}

QString Magnifier::caption(QPointF pointer, QColor colour)
{
    return QStringLiteral("%1, %2  %3")
        .arg(int(pointer.x()))
        .arg(int(pointer.y()))
        .arg(colour.name(QColor::HexRgb).toUpper());
}

QImage Magnifier::render(const QImage &frozen, QPointF pointer, qreal dpr, const QFont &font)
{
    const QSizeF logical = size();
    QImage out(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);

    // The pixels around the pointer, off-screen ones dark, then enlarged without smoothing.
    const QPoint centre = pixelAt(pointer, dpr);
    const QRect around(centre.x() - reach, centre.y() - reach, magnifierSide, magnifierSide);
    QImage cells(magnifierSide, magnifierSide, QImage::Format_RGB32);
    cells.fill(offScreenCell);
    // Keeps both scan lines within their images. With the pointer far off the screen this is
    // empty, the loops do not run and every cell stays dark.
    const QRect inside = around & frozen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(frozen.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(cells.scanLine(y - around.y()));
        for (int x = inside.left(); x <= inside.right(); ++x)
            dst[x - around.x()] = frozen.format() == QImage::Format_RGB32 ? src[x] : frozen.pixel(x, y);
    }
    // Off the screen the swatch and caption show the dark fill (#26262A).
    const QColor under = frozen.rect().contains(centre) ? QColor(frozen.pixel(centre)) : offScreenCell;

    QPainter p(&out);
    const QRectF square(0, 0, magnifierSide * cellPoints, magnifierSide * cellPoints);
    p.drawImage(square, cells);

    // The point under the pointer: white inside, black outside, so it shows on any colour.
    const QRect point = pointPixels(pointer, dpr).translated(-around.topLeft());
    // From cells to points: at ratio 1 the point is cell 8 of the square, so the box starts at 64.
    const QRectF box(point.x() * cellPoints, point.y() * cellPoints, point.width() * cellPoints,
                     point.height() * cellPoints);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    // A one-point pen centred 1.5 out covers 1 to 2 points outside the box, the white one 0 to 1,
    // so neither hides the outlined pixels.
    p.drawRect(box.adjusted(-1.5, -1.5, 1.5, 1.5));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));

    // The caption band, and an outline around everything.
    const QRectF band(0, square.bottom(), logical.width(), captionPoints);
    p.fillRect(band, QColor(0, 0, 0, 200));
    const qreal swatch = captionPoints - 10;
    p.fillRect(QRectF(band.right() - 5 - swatch, band.top() + (captionPoints - swatch) / 2, swatch, swatch),
               under);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band.adjusted(5, 0, -swatch - 8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               caption(pointer, under));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawRect(QRectF(0.5, 0.5, logical.width() - 1, logical.height() - 1));
    return out;
}

QRectF Magnifier::placement(QPointF pointer, const QRectF &bounds)
{
    const QSizeF s = size();
    qreal x = pointer.x() + magnifierGap;
    qreal y = pointer.y() - magnifierGap - s.height();
    // In bounds 1920 wide, a pointer at (1900, 50) would need 1916 + 136, so x becomes 1748; y
    // would be -122, so it becomes 66.
    if (x + s.width() > bounds.right() - 4)
        x = pointer.x() - magnifierGap - s.width();
    if (y < bounds.top() + 4)
        y = pointer.y() + magnifierGap;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires; bounds too small for the magnifier pin it to their left or top edge.
    x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() - s.width()));
    y = std::clamp(y, bounds.top(), std::max(bounds.top(), bounds.bottom() - s.height()));
    return QRectF(QPointF(x, y), s);
}

QRectF Magnifier::moveDirtyRect(QPointF from, QPointF to, const QRectF &bounds)
{
    return placement(from, bounds).united(placement(to, bounds)).adjusted(-1, -1, 1, 1);
}
