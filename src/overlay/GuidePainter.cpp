// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/GuidePainter.h"

#include "overlay/GuideLayout.h"
#include "overlay/OverlaySpace.h"
#include "overlay/SelectionGeometry.h"
#include "base/Brand.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace GuidePainter {

namespace {

// Overlay space to view space for a view of height h.
QRectF toView(const QRectF &r, qreal h)
{
    return OverlaySpace{h}.toView(r);
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QPen dashedPen(const QColor &colour)
{
    // Dash lengths count in pen widths, so at width 1 this is 5 points drawn and 4 skipped. The
    // flat cap keeps each dash from growing into its gaps.
    QPen pen(colour, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({5, 4});
    pen.setDashOffset(0);
    return pen;
}

// Draws a one-line text whose box has its bottom-left corner at origin (overlay space).
void drawLine(QPainter &p, const QString &text, const QFont &font, const QColor &colour, QPointF origin,
              qreal h)
{
    // Callers give the box's bottom in y-up space while QPainter wants a baseline in y-down space,
    // hence the detour through the box's top.
    const QFontMetricsF m(font);
    p.setFont(font);
    p.setPen(colour);
    // The box's top in view space, then down by the ascent to the baseline.
    const qreal top = OverlaySpace{h}.toView(QPointF(origin.x(), origin.y() + m.height())).y();
    p.drawText(QPointF(origin.x(), top + m.ascent()), text);
}

const QColor dimColour = QColor::fromRgbF(0, 0, 0, 0.30f);
const QColor outlineColour = QColor::fromRgbF(1, 1, 1, 0.90f);

// The hole's outline: a one-point line half a point outside it, stroked as a filled outline
// with mitred corners; Qt's thin-pen stroker would leave the ring's corner points only
// partly drawn.
void outline(QPainter &p, const QRectF &hole)
{
    QPainterPath ring;
    // Half a point out plus half the stroke's width makes the line run from the hole's edge to one
    // point beyond it, so no pixel of the selection is covered.
    ring.addRect(hole.adjusted(-0.5, -0.5, 0.5, 0.5));
    QPainterPathStroker stroker;
    stroker.setWidth(1);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    p.fillPath(stroker.createStroke(ring), outlineColour);
}

// A dark rounded plate holding one line of white read-out text, its top-left at `at`
// (view space).
void textPlate(QPainter &p, const QString &text, const QFont &font, QPointF at)
{
    const QFontMetricsF m(font);
    // The text gets 6 points of room on the left and right and 3 above and below. The painter's
    // font, pen and brush stay changed afterwards, so later drawing must set its own.
    const QRectF r(at, QSizeF(m.horizontalAdvance(text) + 12, m.height() + 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.72f));
    p.drawRoundedRect(r, 5, 5);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(r.x() + 6, r.y() + 3 + m.ascent()), text);
}

// The size textPlate will draw for the same text and font, needed beforehand to place the plate.
// Both must use the same padding, or the label and the hint end up off their intended spots.
QSizeF textPlateSize(const QString &text, const QFont &font)
{
    const QFontMetricsF m(font);
    return QSizeF(m.horizontalAdvance(text) + 12, m.height() + 6);
}

} // namespace

QString hintText(bool windows, SaveSettings::SpaceAction space)
{
    using SaveSettings::SpaceAction;
    // Each case is a whole literal sentence, not one assembled from pieces, so that each can be
    // looked up as one translation. Any action other than copyOnly and saveOnly gets the text that
    // names both.
    if (space == SpaceAction::copyOnly)
        return windows ? QCoreApplication::translate(
                             "GuidePainter", "Kéo để chọn vùng · W: chọn cửa sổ · Esc: thoát · Space: copy · Enter: lưu…")
                       : QCoreApplication::translate("GuidePainter", "Kéo để chọn vùng · Esc: thoát · Space: copy · Enter: lưu…");
    if (space == SpaceAction::saveOnly)
        return windows ? QCoreApplication::translate(
                             "GuidePainter", "Kéo để chọn vùng · W: chọn cửa sổ · Esc: thoát · Space: lưu nhanh · Enter: lưu…")
                       : QCoreApplication::translate("GuidePainter",
                                                     "Kéo để chọn vùng · Esc: thoát · Space: lưu nhanh · Enter: lưu…");
    if (!windows)
        return QCoreApplication::translate("GuidePainter",
                                           "Kéo để chọn vùng · Esc: thoát · Space: copy + lưu nhanh · Enter: lưu…");
    return QCoreApplication::translate(
        "GuidePainter", "Kéo để chọn vùng · W: chọn cửa sổ · Esc: thoát · Space: copy + lưu nhanh · "
                        "Enter: lưu…");
}

// Eight squares centred on the corners and on the middles of the sides, so half of each edge
// handle lies outside r. They stay in the space of r; paint turns them into view space one by one.
QList<QRectF> handleRects(const QRectF &r)
{
    using namespace SelectionGeometry;
    const qreal cx = (minX(r) + maxX(r)) / 2, cy = (minY(r) + maxY(r)) / 2;
    const QPointF at[] = {{minX(r), minY(r)}, {maxX(r), minY(r)}, {minX(r), maxY(r)}, {maxX(r), maxY(r)},
                          {cx, minY(r)},      {cx, maxY(r)},      {minX(r), cy},      {maxX(r), cy}};
    QList<QRectF> out;
    for (QPointF c : at)
        out.append(QRectF(c.x() - handleSide / 2, c.y() - handleSide / 2, handleSide, handleSide));
    return out;
}

const Styles &styles()
{
    // Built on the first call and kept from then on. It reads the application's font, so a
    // QGuiApplication must exist by then, and a font changed later is not picked up.
    static const Styles s = [] {
        Styles st;
        st.guide = withAlpha(Brand::cobaltOnDark(), 0.95);
        st.mono = QGuiApplication::font();
        st.mono.setPixelSize(11);
        st.mono.setWeight(QFont::Medium);
        st.brand = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        st.brand.setPixelSize(10);
        st.brand.setWeight(QFont::Normal);
        return st;
    }();
    return s;
}

// Paints from the bottom up: dimming, window frame, handles, labels, crosshair and lastly the
// plate, so the plate stays readable over everything else. Returns the plate in overlay space, not
// view space, which is the form caretRect takes; the result is empty while the pointer is unknown.
QRectF paint(QPainter &p, const GuideState &s, QSizeF viewSize, bool caretOn, const QString &credit)
{
    const Styles &st = styles();
    const qreal h = viewSize.height();
    const QRectF bounds(QPointF(0, 0), viewSize);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    if (s.hole) {
        // Everything but the hole, by the even-odd rule.
        const QRectF hole = toView(*s.hole, h);
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(bounds);
        dim.addRect(hole);
        p.fillPath(dim, dimColour);
        outline(p, hole);
    }

    // A hole takes precedence over a snap candidate, so the two dimming layers never add up.
    if (s.snap && !s.hole) {
        // The window W would take: the rest dimmed a little, the frame outlined.
        const QRectF frame = toView(*s.snap, h);
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(bounds);
        dim.addRect(frame);
        p.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.18f));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(st.guide, 2));
        // The 2-point pen is centred on its path, so moving the path in by 1 keeps the whole line
        // inside the frame, visible even when the window touches the screen's edge.
        p.drawRect(frame.adjusted(1, 1, -1, -1));
        const QString label = GuideLayout::sizeText(*s.snap) + QStringLiteral("  W");
        textPlate(p, label, st.mono, frame.topLeft() + QPointF(6, 6));
    }

    if (s.handles) {
        p.setBrush(Qt::white);
        p.setPen(QPen(st.guide, 1.5));
        for (const QRectF &r : handleRects(*s.handles))
            p.drawRoundedRect(toView(r, h), 2, 2);
    }

    if (s.sizeLabel) {
        // Above the selection's top-left corner, or inside it when the output it is on ends
        // there.
        const QString text = GuideLayout::sizeText(*s.sizeLabel);
        const QRectF r = toView(*s.sizeLabel, h);
        // Half a point inside the corner, because outputAt excludes an output's top edge. For a
        // selection reaching the top of an output that ends at y = 1080, 1080 would miss that
        // output, while 1079.5 finds it.
        const QPointF corner(s.sizeLabel->x() + 0.5, s.sizeLabel->y() + s.sizeLabel->height() - 0.5);
        const qreal top = toView(GuideLayout::outputAt(s.outputs, corner, bounds), h).top();
        const QSizeF size = textPlateSize(text, st.mono);
        // A plate 20 points high needs 28 free points above the selection. With the output's top
        // at 0, a selection starting at 28 gets its label at 0, and one starting at 27 gets it
        // inside, at 35.
        const QPointF at = r.top() - size.height() - 8 >= top ? QPointF(r.left(), r.top() - size.height() - 8)
                                                              : QPointF(r.left() + 8, r.top() + 8);
        textPlate(p, text, st.mono, at);
    }

    if (s.hint) {
        // At the top of the pointer's output (of the first one before the pointer is known).
        const QString text = hintText(s.hintWindows, s.hintSpace);
        const QSizeF size = textPlateSize(text, st.mono);
        // Without a pointer and without outputs, value() falls back to the whole view, so the hint
        // is still centred on something.
        const QRectF on = toView(s.pointer ? GuideLayout::outputAt(s.outputs, *s.pointer, bounds)
                                           : s.outputs.value(0, bounds),
                                 h);
        textPlate(p, text, st.mono, QPointF(on.left() + (on.width() - size.width()) / 2, on.top() + 12));
    }

    // The crosshair and the plate both hang on the pointer, so painting ends here without one. The
    // restore pairs with the save above and is needed on this path too.
    if (!s.pointer) {
        p.restore();
        return {};
    }
    const QPointF pointer = *s.pointer;

    if (!s.dragging) {
        // Lines run left to right and bottom to top, so the dashes start at the same ends
        // as in overlay space.
        const QPointF c = GuideLayout::crosshairCentre(pointer);
        p.setBrush(Qt::NoBrush);
        // A faint dark copy goes first, one point below and to the right, so the crosshair shows
        // on light pictures and the coloured lines stay on top where they cross. In a view 1080
        // high, a pointer at y = 1000 gives a centre of 1000.5: the line lies at 79.5 and its
        // shadow at 80.5.
        p.setPen(dashedPen(QColor::fromRgbF(0, 0, 0, 0.28f)));
        p.drawLine(QPointF(0, h - (c.y() - 1)), QPointF(viewSize.width(), h - (c.y() - 1)));
        p.drawLine(QPointF(c.x() + 1, h), QPointF(c.x() + 1, 0));
        p.setPen(dashedPen(st.guide));
        p.drawLine(QPointF(0, h - c.y()), QPointF(viewSize.width(), h - c.y()));
        p.drawLine(QPointF(c.x(), h), QPointF(c.x(), 0));
    }

    const QString text = GuideLayout::readout(s, h);
    const QFontMetricsF monoMetrics(st.mono);
    const QFontMetricsF brandMetrics(st.brand);
    const QSizeF textSize(monoMetrics.horizontalAdvance(text), monoMetrics.height());
    const QSizeF creditSize(brandMetrics.horizontalAdvance(credit), brandMetrics.height());
    // The bounds are those of the pointer's own output, so the plate flips at that monitor's edges
    // and not just at the edges of the whole view.
    const QRectF plate =
        GuideLayout::plateRect(pointer, textSize, creditSize, GuideLayout::outputAt(s.outputs, pointer, bounds));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.72f));
    p.drawRoundedRect(toView(plate, h), 5, 5);

    // The plate is still in y-up space, so its largest y is its visible top. With text heights of
    // 14 and 12 the plate is 34 high: the credit fills 4 to 16 and the read-out 17 to 31, counted
    // from the bottom, leaving one point between them.
    const qreal plateTop = SelectionGeometry::maxY(plate);
    drawLine(p, text, st.mono, Qt::white, {plate.x() + 6, plateTop - textSize.height() - 3}, h);
    drawLine(p, credit, st.brand, st.guide, {plate.x() + 6, plate.y() + 4}, h);

    // The caret lies within the plate, so a blink needs no more than the plate's surroundings
    // repainted.
    if (caretOn)
        p.fillRect(toView(GuideLayout::caretRect(plate, creditSize), h), st.guide);

    p.restore();
    return plate;
}

} // namespace GuidePainter
