// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/CanvasRenderer.h"

#include "canvas/MarkCache.h"
#include "canvas/NoteLayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A note's plate: its lines with the plate's margins around them, grown wherever glyphs
// reach past the lines (stacked marks such as Ổ rise above the first line) so that it
// covers every glyph's ink with the same margins.
QRectF notePlate(QPointF at, const NoteLayout::Lines &lines)
{
    using namespace CanvasRenderer;
    const QRectF box(at, lines.size());
    const QRectF ink = lines.ink().translated(at);
    return (ink.isNull() ? box : box | ink).adjusted(-plateMarginX, -plateMarginY, plateMarginX, plateMarginY);
}

// The box of a two-point mark, whichever corners the points are.
QRectF boxOf(const Annotation &a)
{
    const QPointF p = a.points[0], q = a.points[1];
    return QRectF(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::abs(q.x() - p.x()),
                  std::abs(q.y() - p.y()));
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

bool needsTwo(const Annotation &a)
{
    return a.points.size() == 2;
}
bool needsOne(const Annotation &a)
{
    return !a.points.isEmpty();
}

QString numberLabel(int number)
{
    return QString::number(number);
}

// Where the label of a number mark sits: its top-left corner and its measured size.
QRectF labelRect(const QFontMetricsF &fm, QPointF centre, const QString &label)
{
    const qreal w = fm.horizontalAdvance(label), h = fm.height();
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

// The device's size in device pixels (images and pixmaps count pixels, a widget points).
QRect devicePixelRect(const QPaintDevice *device)
{
    if (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap)
        return QRect(0, 0, device->width(), device->height());
    const qreal dpr = device->devicePixelRatio();
    return QRect(0, 0, int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)));
}

// Larger strokes than this (in device pixels) skip the layer below rather than allocate it.
constexpr qint64 largestHighlightLayer = qint64(4) << 20;

// A highlighter stroke: one translucent layer, never darker where the stroke crosses itself.
// Qt's raster engine fills a wide translucent outline 5-10 times slower than an opaque one,
// so the stroke is drawn opaque into a transient layer just its size and blended once at
// 0.35. The layer sits on whole device pixels whatever the clip, so a partial repaint gives
// the same pixels as a full one.
void drawHighlight(QPainter &painter, const QList<QPointF> &points, const QColor &color, qreal width)
{
    QColor opaque = color;
    opaque.setAlpha(255);
    const qreal opacity = color.alphaF() * CanvasRenderer::highlightOpacity;
    const QPen pen = roundPen(opaque, width);
    const qreal dpr = painter.device()->devicePixelRatio();
    const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
    const qreal reach = width / 2 + 1;
    const QRect layerRect =
        toPixels.mapRect(pointsBounds(points).adjusted(-reach, -reach, reach, reach)).toAlignedRect() &
        devicePixelRect(painter.device());
    if (layerRect.isEmpty())
        return;
    if (toPixels.type() > QTransform::TxScale ||
        qint64(layerRect.width()) * layerRect.height() > largestHighlightLayer) {
        QColor translucent = opaque;
        translucent.setAlphaF(float(opacity));
        painter.setPen(roundPen(translucent, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points.constData(), int(points.size()));
        return;
    }
    QImage layer(layerRect.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(toPixels * QTransform::fromTranslate(-layerRect.x(), -layerRect.y()));
        lp.setPen(pen);
        lp.drawPolyline(points.constData(), int(points.size()));
    }
    layer.setDevicePixelRatio(dpr);
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(layerRect.topLeft()) / dpr, layer);
    painter.restore();
}

// Adds one row of pixels to per-column sums, two channels per 32-bit word in 16-bit lanes
// (red and blue, alpha and green); the caller flushes them before 257 rows.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize")))
#endif
void addRow(const QRgb *line, int n, uint32_t *rb, uint32_t *ag)
{
    for (int x = 0; x < n; ++x) {
        rb[x] += line[x] & 0x00ff00ffu;
        ag[x] += (line[x] >> 8) & 0x00ff00ffu;
    }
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
    // An opaque capture gives opaque blocks, which Qt scales much faster than ones with alpha.
    QImage small(cols, rows,
                 image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (small.isNull() || source.isNull())
        return QImage();
    const int w = area.width();
    std::vector<int> xs(size_t(cols) + 1);
    for (int i = 0; i <= cols; ++i)
        xs[size_t(i)] = int(int64_t(w) * i / cols);
    // Per-column sums over the rows of one block row, then per-block totals.
    std::vector<uint32_t> rb(static_cast<size_t>(w)), ag(static_cast<size_t>(w));
    std::vector<uint64_t> sums(size_t(cols) * 4);
    auto flush = [&] {
        for (int i = 0; i < cols; ++i) {
            uint64_t *sum = &sums[size_t(i) * 4];
            for (int x = xs[size_t(i)]; x < xs[size_t(i) + 1]; ++x) {
                sum[0] += rb[size_t(x)] >> 16;     // red
                sum[1] += rb[size_t(x)] & 0xffffu; // blue
                sum[2] += ag[size_t(x)] >> 16;     // alpha
                sum[3] += ag[size_t(x)] & 0xffffu; // green
            }
        }
        std::fill(rb.begin(), rb.end(), 0);
        std::fill(ag.begin(), ag.end(), 0);
    };
    const uchar *bits = source.constBits();
    const qsizetype bpl = source.bytesPerLine();
    for (int j = 0; j < rows; ++j) {
        const int y0 = area.y() + int(int64_t(area.height()) * j / rows);
        const int y1 = area.y() + int(int64_t(area.height()) * (j + 1) / rows);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            addRow(reinterpret_cast<const QRgb *>(bits + y * bpl) + area.x(), w, rb.data(), ag.data());
            if ((y - y0) % 256 == 255)
                flush();
        }
        flush();
        QRgb *out = reinterpret_cast<QRgb *>(small.scanLine(j));
        for (int i = 0; i < cols; ++i) {
            const uint64_t n = uint64_t(std::max(1, (xs[size_t(i) + 1] - xs[size_t(i)]) * (y1 - y0)));
            const uint64_t *sum = &sums[size_t(i) * 4];
            auto avg = [n](uint64_t total) { return int((total + n / 2) / n); };
            out[i] = qRgba(avg(sum[0]), avg(sum[3]), avg(sum[1]), avg(sum[2]));
        }
    }
    return small;
}

// One mark drawn alone into a transparent layer covering `rect` (device pixels), with the
// painter's mapping `toPixels` (image points to device pixels) and the device's pixel ratio
// and text resolution, so that it holds exactly the pixels the mark would put there.
QImage markLayer(const Annotation &mark, int number, const QImage &base, const QPaintDevice *device,
                 const QTransform &toPixels, qreal dpr, const QRect &rect)
{
    QImage layer(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return layer;
    layer.fill(Qt::transparent);
    // Text is measured and laid out for the device's resolution, not the layer's default.
    layer.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
    layer.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    layer.setDevicePixelRatio(dpr);
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing, true);
    lp.setRenderHint(QPainter::TextAntialiasing, true);
    lp.setRenderHint(QPainter::SmoothPixmapTransform, false);
    lp.setWorldTransform(toPixels * QTransform::fromTranslate(-rect.x(), -rect.y()) *
                         QTransform::fromScale(1 / dpr, 1 / dpr));
    CanvasRenderer::drawMark(lp, mark, number, base);
    return layer;
}

// The cache's key for a placed mark drawn with `toPixels` on `device`.
MarkCache::Key layerKey(const PlacedMark &placed, const QImage &base, const QTransform &toPixels,
                        const QPaintDevice *device)
{
    const Annotation &mark = *placed.mark;
    return MarkCache::Key{mark,
                          placed.number,
                          toPixels.m11(),
                          toPixels.m22(),
                          toPixels.dx() - std::floor(toPixels.dx()),
                          toPixels.dy() - std::floor(toPixels.dy()),
                          device->logicalDpiX(),
                          device->logicalDpiY(),
                          mark.tool == Tool::blur ? base.cacheKey() : 0};
}

void compositeLayer(QPainter &painter, const QImage &layer, QPoint at, qreal dpr)
{
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(at) / dpr, layer);
    painter.restore();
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

CanvasRenderer::ArrowGeometry CanvasRenderer::arrowGeometry(QPointF tail, QPointF tip, MarkSize size)
{
    const qreal k = letterScale(size);
    const qreal theta = std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
    auto back = [&](qreal length, qreal angle) {
        return QPointF(tip.x() - length * std::cos(angle), tip.y() - length * std::sin(angle));
    };
    return ArrowGeometry{back(arrowShaftEnd * k, theta),
                         {tip, back(arrowHeadLength * k, theta - arrowHeadAngle),
                          back(arrowHeadLength * k, theta + arrowHeadAngle)}};
}

void CanvasRenderer::drawArrow(QPainter &painter, QPointF tail, QPointF tip, const QColor &color,
                               MarkSize size)
{
    const ArrowGeometry g = arrowGeometry(tail, tip, size);
    painter.setPen(roundPen(color, arrowShaftWidth * strokeScale(size)));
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
    // Copy compositing; for opaque blocks source-over is the same and takes Qt's fast path.
    painter.setCompositionMode(small.hasAlphaChannel() ? QPainter::CompositionMode_Source
                                                       : QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    painter.drawImage(r, small, QRectF(0, 0, cols, rows));
    painter.restore();
}

void CanvasRenderer::drawMark(QPainter &painter, const Annotation &mark, int number, const QImage &base)
{
    const QColor &color = mark.color;
    const qreal stroke = strokeScale(mark.size), letters = letterScale(mark.size);
    switch (mark.tool) {
    case Tool::pen:
        if (!needsOne(mark))
            return;
        painter.setPen(roundPen(color, penWidth * stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(mark.points.constData(), int(mark.points.size()));
        return;
    case Tool::highlight:
        if (!needsOne(mark))
            return;
        drawHighlight(painter, mark.points, color, highlightWidth * stroke);
        return;
    case Tool::rect:
        if (!needsTwo(mark))
            return;
        painter.setPen(roundPen(color, boxStrokeWidth * stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(boxOf(mark), rectRadius, rectRadius);
        return;
    case Tool::ellipse:
        if (!needsTwo(mark))
            return;
        painter.setPen(roundPen(color, boxStrokeWidth * stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(boxOf(mark));
        return;
    case Tool::arrow:
        if (!needsTwo(mark))
            return;
        drawArrow(painter, mark.points[0], mark.points[1], color, mark.size);
        return;
    case Tool::text: {
        if (!needsOne(mark))
            return;
        // The lines as the note's field laid them out while they were typed.
        const QPointF at = mark.points[0];
        const QFont font = markFont(textSize * letters, QFont::DemiBold, painter.device());
        const NoteLayout::Lines lines(mark.text, font, mark.wrapWidth, painter.device());
        QColor plate(Qt::white);
        plate.setAlphaF(float(plateOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(notePlate(at, lines), plateRadius, plateRadius);
        painter.setFont(font);
        painter.setPen(color);
        lines.draw(painter, at);
        return;
    }
    case Tool::number: {
        if (!needsOne(mark))
            return;
        const QPointF c = mark.points[0];
        // The disc with its 2-wide white outline centred on the rim, as two filled circles:
        // the same shape as a stroked circle, at a third of the cost.
        const qreal outer = numberDiameter * letters / 2 + numberOutline / 2,
                    inner = numberDiameter * letters / 2 - numberOutline / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(c, outer, outer);
        painter.setBrush(color);
        painter.drawEllipse(c, inner, inner);
        const QFont font = markFont(numberSize * letters, QFont::Bold, painter.device());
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
    const qreal stroke = strokeScale(mark.size), letters = letterScale(mark.size);
    switch (mark.tool) {
    case Tool::pen:
    case Tool::highlight: {
        const qreal half = (mark.tool == Tool::pen ? penWidth : highlightWidth) * stroke / 2 + aa;
        return pointsBounds(mark.points).adjusted(-half, -half, half, half);
    }
    case Tool::rect:
    case Tool::ellipse:
    case Tool::blur: {
        if (!needsTwo(mark))
            return QRectF();
        const qreal m = (mark.tool == Tool::blur ? 0 : boxStrokeWidth * stroke / 2) + aa;
        return boxOf(mark).adjusted(-m, -m, m, m);
    }
    case Tool::arrow: {
        if (!needsTwo(mark))
            return QRectF();
        // The head's corners lie within its length of the tip; the shaft's caps within half its width.
        const qreal s = arrowShaftWidth * stroke / 2 + aa, h = arrowHeadLength * letters + aa;
        const QRectF tail(mark.points[0] - QPointF(s, s), mark.points[0] + QPointF(s, s));
        const QRectF tip(mark.points[1] - QPointF(h, h), mark.points[1] + QPointF(h, h));
        return tail | tip;
    }
    case Tool::text: {
        const QPointF at = mark.points[0];
        const NoteLayout::Lines lines(mark.text, markFont(textSize * letters, QFont::DemiBold, device),
                                      mark.wrapWidth, device);
        return notePlate(at, lines).adjusted(-aa, -aa, aa, aa);
    }
    case Tool::number: {
        const QPointF c = mark.points[0];
        const qreal r = numberDiameter * letters / 2 + numberOutline / 2 + aa;
        const QFontMetricsF fm(markFont(numberSize * letters, QFont::Bold, device), device);
        const QString label = numberLabel(number);
        const QRectF at = labelRect(fm, c, label);
        const QRectF glyphs = fm.boundingRect(label).translated(at.left(), at.top() + fm.ascent());
        return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r) | (at | glyphs).adjusted(-aa, -aa, aa, aa);
    }
    }
    return QRectF();
}

void CanvasRenderer::drawContent(QPainter &painter, const QImage &base, const QList<Annotation> &marks,
                                 const Annotation *current, const QRectF &exposed, MarkCache *cache,
                                 std::optional<int> live)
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
    const qreal dpr = painter.device()->devicePixelRatio();
    const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
    const bool layered = toPixels.type() <= QTransform::TxScale && toPixels.m11() > 0 && toPixels.m22() > 0;
    const QRect deviceRect = devicePixelRect(painter.device());
    const QRect exposedPixels = everything ? deviceRect : toPixels.mapRect(exposed).toAlignedRect() & deviceRect;
    const Annotation *dragged = live && *live >= 0 && *live < marks.size() ? &marks[*live] : nullptr;
    const QPaintDevice *device = painter.device();
    for (const PlacedMark &placed : drawingOrder(marks, current)) {
        const Annotation &mark = *placed.mark;
        const bool direct = !layered || placed.mark == current || placed.mark == dragged ||
                            (mark.tool == Tool::blur && base.hasAlphaChannel());
        if (direct) {
            if (everything || markBounds(mark, placed.number, device).intersects(exposed))
                drawMark(painter, mark, placed.number, base);
            continue;
        }
        // A kept layer knows its bounds: nothing of the mark is measured again.
        const MarkCache::Key key = layerKey(placed, base, toPixels, device);
        if (const MarkCache::Layer *kept = cache ? cache->find(key) : nullptr;
            kept && QRect(kept->at, kept->image.size()).contains(kept->bounds & deviceRect)) {
            if (kept->bounds.intersects(exposedPixels))
                compositeLayer(painter, kept->image, kept->at, dpr);
            continue;
        }
        const QRectF bounds = markBounds(mark, placed.number, device);
        if (!everything && !bounds.intersects(exposed))
            continue;
        const QRect whole = toPixels.mapRect(bounds).toAlignedRect();
        const bool keep = cache && cache->holds((whole & deviceRect).size());
        // A layer that is not kept covers only what is exposed.
        const QRect rect = whole & deviceRect & (keep ? deviceRect : exposedPixels);
        if (rect.isEmpty())
            continue;
        QImage layer = markLayer(mark, placed.number, base, device, toPixels, dpr, rect);
        if (layer.isNull())
            continue;
        compositeLayer(painter, layer, rect.topLeft(), dpr);
        if (keep)
            cache->keep(key, MarkCache::Layer{std::move(layer), rect.topLeft(), whole});
    }
    painter.restore();
}

QImage CanvasRenderer::render(const QImage &base, const QList<Annotation> &marks, const Annotation *current,
                              MarkCache *cache)
{
    if (base.isNull())
        return QImage();
    QImage out(base.size(),
               base.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    // Same device pixel ratio as the capture: the painter then works in image points.
    out.setDevicePixelRatio(base.devicePixelRatio());
    QPainter painter(&out);
    if (!painter.isActive())
        return QImage();
    drawContent(painter, base, marks, current, QRectF(), cache);
    painter.end();
    return out;
}
