#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Reads a QR code back from an image: the decoded text of the first code found, nothing
// when there is none.
std::optional<QString> readQrCode(const QImage &image);
