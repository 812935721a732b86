// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rectangles and points are X root-window device pixels.

#include <QImage>
#include <QString>

// Test helpers that put known pixels on an X server's root window and read them back with
// the tools a user would use. `display` is an X display name; empty means $DISPLAY.
namespace XRoot {

// Random colours, one per pixel, so any offset, scaling or mix-up of screens shows.
QImage noise(QSize size, quint32 seed);

// Makes `pattern` (the root window's size) the root window's background and waits until the
// server has drawn it.
bool paint(const QImage &pattern, const QString &display = {});

// Moves the pointer, so a grab that wrongly includes the cursor differs from the pattern.
bool warpPointer(QPoint to, const QString &display = {});

// ImageMagick's `import -window root` of the whole root window.
QImage import(const QString &display = {});

// Pixels whose colour differs (the unused fourth byte of RGB32 is ignored); -1 when the sizes
// differ. `first` receives the first differing pixel.
qint64 differingPixels(const QImage &a, const QImage &b, QPoint *first = nullptr);

// Starts a private Xvfb with the given extra arguments and returns its display name (":N"),
// or an empty string; the server is stopped by stopServer or at exit.
QString startServer(const QStringList &arguments);
void stopServer(const QString &display);

} // namespace XRoot
