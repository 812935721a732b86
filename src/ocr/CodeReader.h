// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"

#include <QImage>
#include <QList>

// Every barcode and QR code ZXing finds in the image, dark on light or light on dark,
// top to bottom and then left to right. Boxes are in the image's pixels (y down).
QList<RecognizedCode> readCodes(const QImage &image);
