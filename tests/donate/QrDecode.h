#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Reads the one QR code in image with ZXing; nothing when none is found.
std::optional<QString> decodeQr(const QImage &image);

// A screenshot of the whole X screen taken by ImageMagick's import; a null image on failure.
QImage screenshotRoot(const QString &savePath);
