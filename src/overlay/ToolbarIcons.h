// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/Annotation.h"

#include <QColor>
#include <QIcon>

// The faces of the annotation toolbar. Each comes from the desktop's icon theme when it has
// a fitting icon (drawn light, for the dark panel), else from our own drawing, so every
// button has a face even with no icon theme at all. Sizes are in points.
namespace ToolbarIcons {

// The icon of a tool picker segment.
QIcon tool(Tool tool);
QIcon undo();
QIcon redo();
QIcon pin();
// A size segment: a dot as wide as a pen stroke scaled by strokeScale.
QIcon size(qreal strokeScale);
QIcon cancel();
// Reading the text of the selection: a scan frame around lines.
QIcon readText();
// A tall page under a short frame, an arrow running down: the scrolling capture.
QIcon longCapture();
// One of eight frames of the busy ring shown while text is being read.
QIcon busy(int step);
// The face for a missing symbol: a dashed square.
QIcon placeholder();

// Our own drawing only, whatever the theme has (tests and the fallback).
QIcon drawnTool(Tool tool);

// A colour chip: the oval of a 14 x 14 box inset by 1 point, filled with the colour and
// outlined in white at 60 % opacity, 1 point wide. Sharp at any device pixel ratio.
QIcon swatch(const QColor &color);
// The custom colour chip: the colour (a rainbow ring when none was chosen yet) with a plus.
QIcon customSwatch(const QColor &color);
QIcon eyedropper();
QIcon select();
inline constexpr int swatchSize = 14;

} // namespace ToolbarIcons
