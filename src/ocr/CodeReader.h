// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"

#include <QImage>
#include <QList>

// Every barcode and QR code ZXing finds in the image, dark on light or light on dark,
// top to bottom and then left to right. Boxes are in the image's pixels (y down). Where
// `unreadable` is given it gets the boxes of matrix codes (QR, Data Matrix, Aztec, PDF417)
// found but not decoded.
QList<RecognizedCode> readCodes(const QImage &image, QList<QRect> *unreadable = nullptr);
