#include "canvas/NoteLayout.h"

#include <algorithm>

QRectF NoteLayout::fieldRect(QPointF anchor, const QString &text, const QString &placeholder,
                             const QFontMetricsF &metrics, QSizeF canvas)
{
    const QString shown = text.isEmpty() ? placeholder : text;
    qreal width = std::max(minimumWidth, metrics.horizontalAdvance(shown) + 2 * padding + 4);
    width = std::min(width, canvas.width());
    const qreal x = std::clamp(anchor.x(), 0.0, std::max(0.0, canvas.width() - width));

    // How far the glyphs go past the font's ascent and descent; the field grows by the
    // larger of the two on both sides, so the centred text keeps its baseline.
    const QRectF ink = metrics.tightBoundingRect(shown);
    const qreal above = std::max(0.0, -ink.top() - metrics.ascent());
    const qreal below = std::max(0.0, ink.bottom() - metrics.descent());
    const qreal grow = std::max(above, below) + (above > 0 || below > 0 ? 1 : 0);
    // Larger letters than one line of 28 points centre on where that line would be.
    const qreal line = std::max(lineHeight, metrics.height() + 4);
    return QRectF(x, anchor.y() - rise - (line - lineHeight) / 2 - grow, width, line + 2 * grow);
}
