// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/ToolbarIcons.h"

#include <QConicalGradient>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace ToolbarIcons {

namespace {

// The light ink of the dark panel.
QColor ink(QIcon::Mode mode)
{
    // Modes other than Disabled, such as Active and Selected, share the normal ink.
    QColor c(255, 255, 255, 235);
    if (mode == QIcon::Disabled)
        c.setAlpha(90);
    return c;
}

// An icon drawn with QPainter at whatever size and pixel ratio it is asked for. The drawing
// works in a square design box of `box` points.
class DrawnIconEngine final : public QIconEngine {
public:
    using Draw = std::function<void(QPainter &, QIcon::Mode)>;

    DrawnIconEngine(qreal box, Draw draw) : box_(box), draw_(std::move(draw)) {}

    // Fits the design box into the largest centred square of rect. A 40 by 24 rect with a box of
    // 16 gives a side of 24, an offset of 8 from the left and a scale of 1.5. The save and restore
    // pair matters because the drawings leave their pen, brush and even a mirrored transform
    // behind.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / box_, side / box_);
        draw_(*painter, mode);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size is multiplied into pixels: 16 by 16 at a scale of 2 makes a 32 by 32 pixmap
        // that reports itself as 16 by 16 points.
        QPixmap pm(size * scale);
        // A new pixmap's contents are undefined until filled.
        pm.fill(Qt::transparent);
        {
            // The block ends the painter before the pixmap is changed and returned.
            QPainter p(&pm);
            paint(&p, QRect(QPoint(), pm.size()), mode, state);
        }
        // Set after painting, because paint() was given the size in pixels. With the ratio set
        // earlier the painter would scale once more and the drawing would run off the pixmap.
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // Every size is granted as asked, since the drawing has no fixed sizes to choose from.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // QIcon clones the engine when a shared icon has to be detached; the copy carries the same box
    // and drawing.
    QIconEngine *clone() const override { return new DrawnIconEngine(box_, draw_); }
    QString key() const override { return QStringLiteral("TesselDrawnIcon"); }

private:
    // Side of the design square; paint() divides by it, so it must not be zero.
    qreal box_;
    Draw draw_;
};

// The icon takes ownership of the engine. The box must match the coordinates the drawing uses;
// most drawings here use 16.
QIcon drawn(DrawnIconEngine::Draw draw, qreal box = 16)
{
    return QIcon(new DrawnIconEngine(box, std::move(draw)));
}

// The width is in design units and grows with the icon: 1.5 in a box of 16 becomes 3 pixels at a
// side of 32.
QPen stroke(QIcon::Mode mode, qreal width = 1.5)
{
    return QPen(ink(mode), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A theme icon redrawn in the panel's light ink: theme icons are drawn for light
// backgrounds, and a dark glyph on the dark panel would not read.
QIcon themed(const QStringList &names)
{
    // The first name that yields at least one pixmap wins. A null icon means that none did, which
    // callers take as the sign to use their own drawing.
    for (const QString &name : names) {
        if (!QIcon::hasThemeIcon(name))
            continue;
        const QIcon source = QIcon::fromTheme(name);
        QIcon light;
        for (const int side : {16, 24, 32, 48}) {
            QPixmap pm = source.pixmap(QSize(side, side));
            if (pm.isNull())
                continue;
            // With a ratio of 1 the painter's units are the pixmap's own pixels, so pm.rect()
            // covers it exactly whatever ratio the theme delivered.
            pm.setDevicePixelRatio(1.0);
            QPainter p(&pm);
            // SourceIn takes the colour from the fill and multiplies its alpha by what is already
            // there. Empty pixels stay empty, and a soft edge of alpha 128 becomes 235 * 128 /
            // 255, about 118, so the glyph keeps its shape and loses its own colours.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pm.rect(), ink(QIcon::Normal));
            // The painter must be finished before the pixmap is added to the icon and copied.
            p.end();
            light.addPixmap(pm, QIcon::Normal);
            // The copy already carries the normal ink, so its alpha is multiplied a second time: a
            // solid pixel ends at 235 * 90 / 255, about 83. Painting detaches the copy and leaves
            // the normal pixmap as it was.
            QPixmap dim = pm;
            QPainter d(&dim);
            d.setCompositionMode(QPainter::CompositionMode_SourceIn);
            d.fillRect(dim.rect(), ink(QIcon::Disabled));
            d.end();
            light.addPixmap(dim, QIcon::Disabled);
        }
        if (!light.isNull())
            return light;
    }
    return {};
}

void drawScribble(QPainter &p, QIcon::Mode m)
{
    // The control points (6.5, 4) and (7.5, 12) lie in line with the joint at (7, 8), so the first
    // two curves meet without a kink.
    QPainterPath path(QPointF(2.5, 11));
    path.cubicTo(4, 4, 6.5, 4, 7, 8);
    path.cubicTo(7.5, 12, 10, 12.5, 11, 8);
    path.cubicTo(11.8, 5, 13, 5, 13.5, 6.5);
    p.setPen(stroke(m));
    p.drawPath(path);
}

void drawHighlighter(QPainter &p, QIcon::Mode m)
{
    // A broad translucent stroke under a slanted marker.
    QColor wash = ink(m);
    // Taken as a share of the ink's alpha, so the wash dims with the rest when disabled: 235 gives
    // about 106, 90 about 40.
    wash.setAlphaF(wash.alphaF() * 0.45);
    p.setPen(QPen(wash, 3.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(1.5, 14), QPointF(9, 14));
    p.setPen(stroke(m, 1.3));
    QPainterPath body;
    body.moveTo(5, 11);
    body.lineTo(11, 3);
    body.lineTo(14, 5.5);
    body.lineTo(8, 13);
    body.closeSubpath();
    p.drawPath(body);
    // The tip: two lines from the lower corners of the body to a point at (4, 13.5).
    p.drawLine(QPointF(5, 11), QPointF(4, 13.5));
    p.drawLine(QPointF(4, 13.5), QPointF(8, 13));
}

void drawRectangle(QPainter &p, QIcon::Mode m)
{
    p.setPen(stroke(m));
    p.drawRoundedRect(QRectF(2, 4, 12, 8), 1.5, 1.5);
}

void drawCircle(QPainter &p, QIcon::Mode m)
{
    p.setPen(stroke(m));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

void drawArrow(QPainter &p, QIcon::Mode m)
{
    p.setPen(stroke(m));
    p.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
    // Both legs of the head are 6 long and meet at the shaft's end; the shaft runs at 45 degrees,
    // so they lie evenly about it.
    p.drawPolyline(QList<QPointF>{{6.5, 3.5}, {12.5, 3.5}, {12.5, 9.5}});
}

void drawText(QPainter &p, QIcon::Mode m)
{
    // A serif-less "T" with a baseline bar: the text tool.
    p.setPen(stroke(m, 1.7));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 3.5));
    p.drawLine(QPointF(8, 3.5), QPointF(8, 13));
    p.drawLine(QPointF(6, 13), QPointF(10, 13));
}

void drawNumber(QPainter &p, QIcon::Mode m)
{
    p.setPen(stroke(m, 1.3));
    p.drawEllipse(QRectF(1.75, 1.75, 12.5, 12.5));
    // A drawn "1", so the face does not depend on a font.
    p.setPen(stroke(m, 1.5));
    p.drawPolyline(QList<QPointF>{{6.2, 6.2}, {8.4, 4.8}, {8.4, 11.2}});
    p.drawLine(QPointF(6.3, 11.2), QPointF(10.3, 11.2));
}

void drawCheckerboard(QPainter &p, QIcon::Mode m)
{
    // Five columns of 2.5 fill the width of 12.5 exactly. Four rows make 10 against a height of
    // 9.5, so the clip cuts the last row by 0.5 and rounds the corner cells.
    const QRectF frame(1.75, 3.25, 12.5, 9.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 1.5, 1.5);
    p.save();
    p.setClipPath(clip);
    QColor fill = ink(m);
    fill.setAlphaF(fill.alphaF() * 0.8);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col)
            if ((row + col) % 2 == 0)
                p.fillRect(QRectF(frame.x() + col * 2.5, frame.y() + row * 2.5, 2.5, 2.5), fill);
    // Drops the clip before the outline is drawn, or the outer half of its stroke would be cut
    // away.
    p.restore();
    p.setPen(stroke(m, 1.2));
    p.drawRoundedRect(frame, 1.5, 1.5);
}

void drawDashedSquare(QPainter &p, QIcon::Mode m)
{
    QPen pen = stroke(m, 1.3);
    // Dash lengths count in pen widths: 2 and 1.6 at a width of 1.3 are a dash of 2.6 and a gap of
    // 2.08. Round caps would add 0.65 at both ends of a dash and leave a gap of only 0.78.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2, 1.6});
    p.setPen(pen);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

void drawUndo(QPainter &p, QIcon::Mode m)
{
    // A U-turn arrow pointing back (left).
    p.setPen(stroke(m));
    QPainterPath path(QPointF(3.5, 6));
    path.lineTo(9.5, 6);
    // Starts at the top of the circle, (10, 6), and turns 180 degrees clockwise to (10, 12). arcTo
    // joins the current point to the arc's start with a line, which closes the step from 9.5 to
    // 10.
    path.arcTo(QRectF(7, 6, 6, 6), 90, -180);
    path.lineTo(6, 12);
    p.drawPath(path);
    p.drawPolyline(QList<QPointF>{{6, 3}, {3, 6}, {6, 9}});
}

void drawRedo(QPainter &p, QIcon::Mode m)
{
    // The undo arrow turned over: a U-turn pointing forward (right).
    p.translate(16, 0);
    p.scale(-1, 1);
    drawUndo(p, m);
}

void drawPin(QPainter &p, QIcon::Mode m)
{
    // A push pin: round head, a collar, the needle.
    p.setPen(stroke(m, 1.4));
    p.setBrush(Qt::NoBrush);
    // The ring's stroke reaches down to 8.7 and the collar's begins at 8.3, so head and collar
    // touch.
    p.drawEllipse(QPointF(8, 5), 3, 3);
    p.drawLine(QPointF(4.5, 9), QPointF(11.5, 9));
    p.drawLine(QPointF(8, 9), QPointF(8, 14));
}

void drawLongPage(QPainter &p, QIcon::Mode m)
{
    // A page taller than its frame, the frame drawn over its top, and an arrow down.
    p.setPen(stroke(m, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3.5, 1.5, 7, 13));
    p.setPen(stroke(m, 1.6));
    p.drawRect(QRectF(2, 3, 10, 5));
    p.setPen(stroke(m, 1.3));
    p.drawLine(QPointF(13.5, 6), QPointF(13.5, 14));
    p.drawPolyline(QList<QPointF>{{11.5, 12}, {13.5, 14}, {15.5, 12}});
}

void drawCross(QPainter &p, QIcon::Mode m)
{
    p.setPen(stroke(m, 1.6));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

// Theme names worth trying per tool: KDE's drawing actions first, then generic ones.
QStringList themeNames(Tool t)
{
    // Order is preference, as themed() stops at the first name that works. An empty list gives a
    // null icon and so leads to the drawn one.
    switch (t) {
    case Tool::pen:
        return {QStringLiteral("draw-freehand"), QStringLiteral("draw-brush")};
    case Tool::highlight:
        return {QStringLiteral("draw-highlight"), QStringLiteral("draw-marker")};
    case Tool::rect:
        return {QStringLiteral("draw-rectangle")};
    case Tool::ellipse:
        return {QStringLiteral("draw-ellipse"), QStringLiteral("draw-circle")};
    case Tool::arrow:
        return {QStringLiteral("draw-arrow")};
    case Tool::text:
        return {QStringLiteral("draw-text"), QStringLiteral("insert-text")};
    case Tool::number:
        return {QStringLiteral("draw-number")};
    case Tool::blur:
        return {QStringLiteral("blurfx"), QStringLiteral("draw-pixelate")};
    }
    return {};
}

} // namespace

// Does not ask the theme; tool() falls back to it. A value outside the cases gets the dashed
// square.
QIcon drawnTool(Tool t)
{
    switch (t) {
    case Tool::pen:
        return drawn(drawScribble);
    case Tool::highlight:
        return drawn(drawHighlighter);
    case Tool::rect:
        return drawn(drawRectangle);
    case Tool::ellipse:
        return drawn(drawCircle);
    case Tool::arrow:
        return drawn(drawArrow);
    case Tool::text:
        return drawn(drawText);
    case Tool::number:
        return drawn(drawNumber);
    case Tool::blur:
        return drawn(drawCheckerboard);
    }
    return placeholder();
}

QIcon tool(Tool t)
{
    const QIcon fromTheme = themed(themeNames(t));
    return fromTheme.isNull() ? drawnTool(t) : fromTheme;
}

QIcon undo()
{
    // The same choice as in tool(): the theme's icon in the panel's ink, else the drawing.
    const QIcon fromTheme = themed({QStringLiteral("edit-undo"), QStringLiteral("edit-undo-symbolic")});
    return fromTheme.isNull() ? drawn(drawUndo) : fromTheme;
}

QIcon redo()
{
    const QIcon fromTheme = themed({QStringLiteral("edit-redo"), QStringLiteral("edit-redo-symbolic")});
    return fromTheme.isNull() ? drawn(drawRedo) : fromTheme;
}

QIcon pin()
{
    const QIcon fromTheme = themed({QStringLiteral("window-pin"), QStringLiteral("pin")});
    return fromTheme.isNull() ? drawn(drawPin) : fromTheme;
}

QIcon longCapture()
{
    // Drawn in every theme; no theme name is tried.
    return drawn(drawLongPage);
}

QIcon size(qreal strokeScale)
{
    return drawn([strokeScale](QPainter &p, QIcon::Mode m) {
        // A dot as wide as the pen's stroke at that size (2, 4 and 8 points in a 16 box).
        const qreal d = 4 * strokeScale;
        // An outline would add its own width to the dot. Scales of 0.5, 1 and 2 give the three
        // diameters, and a scale above 4 would pass the edge of the box.
        p.setPen(Qt::NoPen);
        p.setBrush(ink(m));
        p.drawEllipse(QPointF(8, 8), d / 2, d / 2);
    });
}

QIcon customSwatch(const QColor &color)
{
    return drawn(
        [color](QPainter &p, QIcon::Mode) {
            // The inset of 1 on each side keeps the smooth edge and the stroke inside the box. A
            // valid colour fills the oval; an invalid one means none is chosen and gives a ring of
            // hues.
            const QRectF oval = QRectF(0, 0, swatchSize, swatchSize).adjusted(1, 1, -1, -1);
            if (color.isValid()) {
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawEllipse(oval);
            } else {
                QConicalGradient hues(oval.center(), 90);
                // Seven stops 60 degrees of hue apart. The last wraps to hue 0 like the first, so
                // the ring shows no seam at the top, where the gradient starts.
                for (int i = 0; i <= 6; ++i)
                    hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 230, 255));
                p.setPen(QPen(QBrush(hues), 2.5));
                p.setBrush(Qt::NoBrush);
                // Moved in by half the pen's width of 2.5, so the ring's outer edge matches the
                // filled oval's.
                p.drawEllipse(oval.adjusted(1.25, 1.25, -1.25, -1.25));
            }
            p.setPen(QPen(QColor(255, 255, 255, 230), 1.4));
            // The plus is fixed around (7, 7) and does not follow swatchSize; a change of that
            // size has to move it too.
            p.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
            p.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
        },
        swatchSize);
}

QIcon select()
{
    return drawn([](QPainter &p, QIcon::Mode m) {
        // An arrow pointer.
        p.setPen(stroke(m, 1.2));
        p.setBrush(Qt::NoBrush);
        // drawPolygon joins the last point to the first, so the outline closes at the tip.
        p.drawPolygon(QList<QPointF>{{4, 2.5}, {4, 13}, {7, 10}, {9.5, 14}, {11, 13}, {8.5, 9}, {12.5, 9}});
    });
}

QIcon eyedropper()
{
    const QIcon fromTheme = themed({QStringLiteral("color-picker"), QStringLiteral("color-select")});
    if (!fromTheme.isNull())
        return fromTheme;
    return drawn([](QPainter &p, QIcon::Mode m) {
        // A pipette: the bulb up right, the tube down to the tip at the lower left.
        p.setPen(stroke(m, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(3.5, 12.5), QPointF(9.5, 6.5));
        p.drawLine(QPointF(8, 5), QPointF(11, 8));
        // Only the bulb is filled; the brush is set after the tube's lines.
        p.setBrush(ink(m));
        p.drawEllipse(QPointF(11.5, 4.5), 2, 2);
    });
}

QIcon cancel()
{
    const QIcon fromTheme = themed({QStringLiteral("window-close"), QStringLiteral("window-close-symbolic")});
    return fromTheme.isNull() ? drawn(drawCross) : fromTheme;
}

QIcon readText()
{
    // Corner brackets of a scan frame around two lines of text.
    return drawn([](QPainter &p, QIcon::Mode m) {
        p.setPen(stroke(m));
        p.drawPolyline(QList<QPointF>{{2, 5.5}, {2, 2}, {5.5, 2}});
        p.drawPolyline(QList<QPointF>{{10.5, 2}, {14, 2}, {14, 5.5}});
        p.drawPolyline(QList<QPointF>{{14, 10.5}, {14, 14}, {10.5, 14}});
        p.drawPolyline(QList<QPointF>{{5.5, 14}, {2, 14}, {2, 10.5}});
        p.drawLine(QPointF(5, 6.5), QPointF(11, 6.5));
        p.drawLine(QPointF(5, 9.5), QPointF(9.5, 9.5));
    });
}

QIcon busy(int step)
{
    // A ring with a bright arc that moves on by 45 degrees each step.
    return drawn([step](QPainter &p, QIcon::Mode m) {
        QColor faint = ink(m);
        // A fixed alpha, the same for the normal and the disabled ring; only the arc follows the
        // mode.
        faint.setAlpha(70);
        p.setPen(QPen(faint, 2));
        const QRectF ring(3, 3, 10, 10);
        p.drawEllipse(ring);
        p.setPen(QPen(ink(m), 2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counterclockwise from the right, so the negative
        // span runs clockwise over 100 degrees. Step 0 starts at the top, step 2 at the right, and
        // step 8 is step 0 again. Each call makes a still icon; the caller animates by asking for
        // the next step.
        p.drawArc(ring, (90 - 45 * (step % 8)) * 16, -100 * 16);
    });
}

QIcon placeholder()
{
    return drawn(drawDashedSquare);
}

QIcon swatch(const QColor &color)
{
    return drawn(
        [color](QPainter &p, QIcon::Mode) {
            const QRectF oval = QRectF(0, 0, swatchSize, swatchSize).adjusted(1, 1, -1, -1);
            // The rim is white at 60 percent, alpha 153, so a dark colour still stands out from
            // the dark panel. Mode is ignored: a disabled swatch is drawn in the same colours.
            p.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.6)), 1));
            p.setBrush(color);
            p.drawEllipse(oval);
        },
        swatchSize);
}

} // namespace ToolbarIcons
