// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Deterministic stand-ins for captures, in device pixels (device pixel ratio 1).

#include <QImage>
#include <QSize>
#include <QStringList>

namespace SampleImages {

// Desktop-like pixels: windows with title bars, flat panels, toolbars, icons and lots of
// antialiased text, light and dark areas. Same pixels for the same size on every run.
QImage screenshot(QSize size);
// Photo-like pixels: smooth colour gradients with fine noise, which compress poorly.
QImage photo(QSize size);
// A screenshot with a photo in it (an image viewer over part of the desktop): rows that are
// half flat panels and text, half photo.
QImage mixed(QSize size);

// Captures of real programs on a virtual X server (bench/canvas/capture-samples.sh), in
// bench/canvas/samples: a terminal with text, a text editor, Tessel's settings window and a
// photograph in an image viewer. Their names, and one of them as Format_RGB32 (a null image
// when the file is missing).
QStringList capturedNames();
QImage captured(const QString &name);

} // namespace SampleImages
