#pragma once

// Where the note field goes while a note is typed. Canvas coordinates: points, origin at the
// canvas's top-left corner, y down.

#include <QFontMetricsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace NoteLayout {

// The narrowest the field gets, so the placeholder and the first letters show.
inline constexpr qreal minimumWidth = 120;
// The field's own padding left and right of the text, and the caret's room at the end.
inline constexpr qreal padding = 6;
// The field's top sits this far above the anchor, as the finished note's plate does.
inline constexpr qreal rise = 2;
// The height of the field for one line of ordinary letters at the usual size.
inline constexpr qreal lineHeight = 28;

// The field for `text` (or, empty, the placeholder) opened at `anchor`: as wide as the text
// and never narrower than minimumWidth, moved left where it would pass the canvas's right
// edge and never wider than the canvas; grown equally above and below, keeping the text's
// baseline, where the letters reach above or below the font's line (stacked marks such as
// Ổ, Ẩ, Ỗ), so no glyph is cut.
QRectF fieldRect(QPointF anchor, const QString &text, const QString &placeholder,
                 const QFontMetricsF &metrics, QSizeF canvas);

} // namespace NoteLayout
