// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/QrReader.h"

#include "ocr/OcrEngine.h"

std::optional<QString> readQrCode(const QImage &image, QrEffort effort)
{
    if (image.isNull())
        return std::nullopt;
    // ZXing is in the recognition module; without it nothing is read (the log says why).
    const OcrEngineApi *api = OcrModule::api();
    if (!api)
        return std::nullopt;
    return api->readQrCode(image, effort == QrEffort::thorough);
}
