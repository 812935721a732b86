#include "canvas/CanvasRenderer.h"

#include "canvas/PngEncoder.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The box of a two-point mark, whichever corners the points are.
QRectF boxOf(const Annotation &a)
{
    const QPointF p = a.points[0], q = a.points[1];
    return QRectF(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::abs(q.x() - p.x()), std::abs(q.y() - p.y()));
}

QRectF pointsBounds(const QList<QPointF> &points)
{
    qreal x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF &p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

bool needsTwo(const Annotation &a) { return a.points.size() == 2; }
bool needsOne(const Annotation &a) { return !a.points.isEmpty(); }

QString numberLabel(int number) { return QString::number(number); }

// Where the label of a number mark sits: its top-left corner and its measured size.
QRectF labelRect(const QFontMetricsF &fm, QPointF centre, const QString &label)
{
    const qreal w = fm.horizontalAdvance(label), h = fm.height();
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

// Box averages of the pixels in `px` (a rectangle of `image`) into cols x rows blocks.
QImage blockAverages(const QImage &image, const QRect &px, int cols, int rows)
{
    QImage source = image;
    QRect area = px;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) {
        source = image.copy(px).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        area = QRect(QPoint(0, 0), px.size());
    }
    QImage small(cols, rows, QImage::Format_ARGB32_Premultiplied);
    if (small.isNull() || source.isNull())
        return QImage();
    for (int j = 0; j < rows; ++j) {
        const int y0 = area.y() + int(int64_t(area.height()) * j / rows);
        const int y1 = area.y() + int(int64_t(area.height()) * (j + 1) / rows);
        QRgb *out = reinterpret_cast<QRgb *>(small.scanLine(j));
        for (int i = 0; i < cols; ++i) {
            const int x0 = area.x() + int(int64_t(area.width()) * i / cols);
            const int x1 = area.x() + int(int64_t(area.width()) * (i + 1) / cols);
            uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    const QRgb p = line[x];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            const uint64_t n = uint64_t(std::max(1, (x1 - x0) * (y1 - y0)));
            auto avg = [n](uint64_t sum) { return int((sum + n / 2) / n); };
            out[i] = qRgba(avg(r), avg(g), avg(b), avg(a));
        }
    }
    return small;
}

} // namespace

QSizeF CanvasRenderer::pointSize(const QImage &image)
{
    return image.deviceIndependentSize();
}

QFont CanvasRenderer::markFont(qreal size, QFont::Weight weight, const QPaintDevice *device)
{
    QFont f(QGuiApplication::font().family());
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

CanvasRenderer::ArrowGeometry CanvasRenderer::arrowGeometry(QPointF tail, QPointF tip)
{
    const qreal theta = std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
    auto back = [&](qreal length, qreal angle) {
        return QPointF(tip.x() - length * std::cos(angle), tip.y() - length * std::sin(angle));
    };
    return ArrowGeometry{back(arrowShaftEnd, theta),
                         {tip, back(arrowHeadLength, theta - arrowHeadAngle), back(arrowHeadLength, theta + arrowHeadAngle)}};
}

void CanvasRenderer::drawArrow(QPainter &painter, QPointF tail, QPointF tip, const QColor &color)
{
    const ArrowGeometry g = arrowGeometry(tail, tip);
    painter.setPen(roundPen(color, arrowShaftWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(tail, g.shaftEnd);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(g.head.data(), int(g.head.size()));
}

void CanvasRenderer::pixelate(QPainter &painter, const QImage &image, const QRectF &box)
{
    const QSizeF size = pointSize(image);
    const QRectF r = box.normalized() & QRectF(QPointF(0, 0), size);
    if (r.width() < smallestPixelated || r.height() < smallestPixelated || image.isNull())
        return;
    const qreal kx = image.width() / size.width(), ky = image.height() / size.height();
    const QRect px = QRect(QPoint(int(std::floor(kx * r.left())), int(std::floor(ky * r.top()))),
                           QPoint(int(std::ceil(kx * r.right())) - 1, int(std::ceil(ky * r.bottom())) - 1)) &
                     image.rect();
    if (px.isEmpty())
        return;
    const int cols = std::max(1, int(r.width() / pixelBlock));
    const int rows = std::max(1, int(r.height() / pixelBlock));
    const QImage small = blockAverages(image, px, cols, rows);
    if (small.isNull())
        return;

    // Each block becomes a hard-edged rectangle: no smoothing, no antialiased edges.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1);
    painter.drawImage(r, small, QRectF(0, 0, cols, rows));
    painter.restore();
}

void CanvasRenderer::drawMark(QPainter &painter, const Annotation &mark, int number, const QImage &base)
{
    const QColor &color = mark.color;
    switch (mark.tool) {
    case Tool::pen:
    case Tool::highlight: {
        if (!needsOne(mark))
            return;
        QColor c = color;
        qreal width = penWidth;
        if (mark.tool == Tool::highlight) {
            c.setAlphaF(float(c.alphaF() * highlightOpacity));
            width = highlightWidth;
        }
        painter.setPen(roundPen(c, width));
        painter.setBrush(Qt::NoBrush);
        // One polyline, stroked as a whole, so a translucent stroke never darkens where it crosses itself.
        painter.drawPolyline(mark.points.constData(), int(mark.points.size()));
        return;
    }
    case Tool::rect:
        if (!needsTwo(mark))
            return;
        painter.setPen(roundPen(color, boxStrokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(boxOf(mark), rectRadius, rectRadius);
        return;
    case Tool::ellipse:
        if (!needsTwo(mark))
            return;
        painter.setPen(roundPen(color, boxStrokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(boxOf(mark));
        return;
    case Tool::arrow:
        if (!needsTwo(mark))
            return;
        drawArrow(painter, mark.points[0], mark.points[1], color);
        return;
    case Tool::text: {
        if (!needsOne(mark))
            return;
        const QPointF at = mark.points[0];
        const QFont font = markFont(textSize, QFont::DemiBold, painter.device());
        const QFontMetricsF fm(font, painter.device());
        const qreal w = fm.horizontalAdvance(mark.text), h = fm.height();
        QColor plate(Qt::white);
        plate.setAlphaF(float(plateOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(QRectF(at.x() - plateMarginX, at.y() - plateMarginY, w + 2 * plateMarginX,
                                       h + 2 * plateMarginY),
                                plateRadius, plateRadius);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(at.x(), at.y() + fm.ascent()), mark.text);
        return;
    }
    case Tool::number: {
        if (!needsOne(mark))
            return;
        const QPointF c = mark.points[0];
        const qreal r = numberDiameter / 2;
        painter.setPen(QPen(Qt::white, numberOutline));
        painter.setBrush(color);
        painter.drawEllipse(QRectF(c.x() - r, c.y() - r, numberDiameter, numberDiameter));
        const QFont font = markFont(numberSize, QFont::Bold, painter.device());
        const QFontMetricsF fm(font, painter.device());
        const QString label = numberLabel(number);
        const QRectF at = labelRect(fm, c, label);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(at.left(), at.top() + fm.ascent()), label);
        return;
    }
    case Tool::blur:
        if (!needsTwo(mark))
            return;
        pixelate(painter, base, boxOf(mark));
        return;
    }
}

QRectF CanvasRenderer::markBounds(const Annotation &mark, int number, const QPaintDevice *device)
{
    constexpr qreal aa = 1; // antialiased edges reach one pixel past the geometry
    if (mark.points.isEmpty())
        return QRectF();
    switch (mark.tool) {
    case Tool::pen:
    case Tool::highlight: {
        const qreal half = (mark.tool == Tool::pen ? penWidth : highlightWidth) / 2 + aa;
        return pointsBounds(mark.points).adjusted(-half, -half, half, half);
    }
    case Tool::rect:
    case Tool::ellipse:
    case Tool::blur: {
        if (!needsTwo(mark))
            return QRectF();
        const qreal m = (mark.tool == Tool::blur ? 0 : boxStrokeWidth / 2) + aa;
        return boxOf(mark).adjusted(-m, -m, m, m);
    }
    case Tool::arrow: {
        if (!needsTwo(mark))
            return QRectF();
        // The head's corners lie within its length of the tip; the shaft's caps within half its width.
        const qreal s = arrowShaftWidth / 2 + aa, h = arrowHeadLength + aa;
        const QRectF tail(mark.points[0] - QPointF(s, s), mark.points[0] + QPointF(s, s));
        const QRectF tip(mark.points[1] - QPointF(h, h), mark.points[1] + QPointF(h, h));
        return tail | tip;
    }
    case Tool::text: {
        const QPointF at = mark.points[0];
        const QFontMetricsF fm(markFont(textSize, QFont::DemiBold, device), device);
        const QRectF plate(at.x() - plateMarginX, at.y() - plateMarginY,
                           fm.horizontalAdvance(mark.text) + 2 * plateMarginX, fm.height() + 2 * plateMarginY);
        const QRectF glyphs = fm.boundingRect(mark.text).translated(at.x(), at.y() + fm.ascent());
        return (plate | glyphs).adjusted(-aa, -aa, aa, aa);
    }
    case Tool::number: {
        const QPointF c = mark.points[0];
        const qreal r = numberDiameter / 2 + numberOutline / 2 + aa;
        const QFontMetricsF fm(markFont(numberSize, QFont::Bold, device), device);
        const QString label = numberLabel(number);
        const QRectF at = labelRect(fm, c, label);
        const QRectF glyphs = fm.boundingRect(label).translated(at.left(), at.top() + fm.ascent());
        return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r) | (at | glyphs).adjusted(-aa, -aa, aa, aa);
    }
    }
    return QRectF();
}

void CanvasRenderer::drawContent(QPainter &painter, const QImage &base, const QList<Annotation> &marks,
                                 const Annotation *current, const QRectF &exposed)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1);
    // The image's device pixel ratio sizes it in points, so a 2x capture blits 1:1 onto a 2x device.
    painter.drawImage(QPointF(0, 0), base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const bool everything = exposed.isNull();
    for (const PlacedMark &placed : drawingOrder(marks, current)) {
        if (!everything && !markBounds(*placed.mark, placed.number, painter.device()).intersects(exposed))
            continue;
        drawMark(painter, *placed.mark, placed.number, base);
    }
    painter.restore();
}

QImage CanvasRenderer::render(const QImage &base, const QList<Annotation> &marks, const Annotation *current)
{
    if (base.isNull())
        return QImage();
    QImage out(base.size(), base.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    // Same device pixel ratio as the capture: the painter then works in image points.
    out.setDevicePixelRatio(base.devicePixelRatio());
    QPainter painter(&out);
    if (!painter.isActive())
        return QImage();
    drawContent(painter, base, marks, current);
    painter.end();
    return out;
}

std::optional<QByteArray> CanvasRenderer::renderPNG(const QImage &base, const QList<Annotation> &marks,
                                                    const Annotation *current)
{
    const QImage image = render(base, marks, current);
    if (image.isNull())
        return std::nullopt;
    return PngEncoder::encode(image);
}
