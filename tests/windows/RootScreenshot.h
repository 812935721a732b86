// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// A screenshot of the whole X screen taken by ImageMagick's import; a null image on failure.
QImage screenshotRoot(const QString &savePath);
